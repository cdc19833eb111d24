/*
 * Keeps the resize choices consistent while they change, and moves all settings between memory and
 * an ini file. A setter stores the new state first and then runs the matching rule, which may call
 * other setters; a setter given the state it already holds returns at once, and that ends the
 * chain. Loading and storing walk the same two tables, so keys and order agree, and loading goes
 * through the setters so a contradictory file still ends in a consistent state. A separate check
 * words the message for a settings file that cannot be used.
 */
#include "app/settings.h"

#include <sys/stat.h>

#include <QCoreApplication>

#include <array>

#include "platform/ini/ini_file.h"
#include "platform/streams/error_text.h"
#include "platform/ui/spin_range.h"

namespace {

// Values pass as int whatever the field's type; boolean picks the ini call and the 0/1 conversion.
// set must go through the Set... method, or loading would bypass the clamping and the rules.
struct SettingRow {
    const char* section;
    const char* key;
    bool boolean;
    int (*get)(const TMainSettings&);
    void (*set)(TMainSettings&, int);
};

// The order of the rows is the order of reading and of writing.
const std::array<SettingRow, 11> kRows{{
    {"JPEGCompress", "Quality", false, [](const TMainSettings& s) { return s.quality; },
     [](TMainSettings& s, int v) { s.SetQuality(v); }},
    {"JPEGCompress", "ReSize", false, [](const TMainSettings& s) { return s.percent; },
     [](TMainSettings& s, int v) { s.SetPercent(v); }},
    {"JPEGCompress", "ReSizeByProc", true,
     [](const TMainSettings& s) { return int(s.resizeByPercent); },
     [](TMainSettings& s, int v) { s.SetResizeByPercent(v != 0); }},
    {"JPEGCompress", "ReSizeTo", true, [](const TMainSettings& s) { return int(s.resizeToSize); },
     [](TMainSettings& s, int v) { s.SetResizeToSize(v != 0); }},
    {"JPEGCompress", "ReSizeToProp", true,
     [](const TMainSettings& s) { return int(s.proportional); },
     [](TMainSettings& s, int v) { s.SetProportional(v != 0); }},
    {"JPEGCompress", "ReSizeToWidth", true, [](const TMainSettings& s) { return int(s.fitWidth); },
     [](TMainSettings& s, int v) { s.SetFitWidth(v != 0); }},
    {"JPEGCompress", "ReSizeToHeight", true,
     [](const TMainSettings& s) { return int(s.fitHeight); },
     [](TMainSettings& s, int v) { s.SetFitHeight(v != 0); }},
    {"JPEGCompress", "ReSizeToWidthVal", false, [](const TMainSettings& s) { return s.width; },
     [](TMainSettings& s, int v) { s.SetWidth(v); }},
    {"JPEGCompress", "ReSizeToHeightVal", false, [](const TMainSettings& s) { return s.height; },
     [](TMainSettings& s, int v) { s.SetHeight(v); }},
    {"Scanner", "HideUI", true, [](const TMainSettings& s) { return int(s.hideSourceUI); },
     [](TMainSettings& s, int v) { s.SetHideSourceUI(v != 0); }},
    {"Scanner", "AutoSave", true, [](const TMainSettings& s) { return int(s.autoSave); },
     [](TMainSettings& s, int v) { s.SetAutoSave(v != 0); }},
}};

// After the eleven: the auto-save fields as text.
struct TextRow {
    // Text fields have no rule to run, so a pointer to the member is enough for both reading and
    // writing.
    const char* section;
    const char* key;
    std::string TMainSettings::*field;
};
const std::array<TextRow, 2> kTextRows{{
    {"Scanner", "AutoSaveName", &TMainSettings::fileName},
    {"Scanner", "AutoSaveFolder", &TMainSettings::folder},
}};

}  // namespace

void TMainSettings::SetQuality(int value) {
    quality = ClampSpinValue(value, QualityMin, QualityMax);
}

void TMainSettings::SetPercent(int value) {
    percent = ClampSpinValue(value, PercentMin, PercentMax);
}

void TMainSettings::SetResizeByPercent(bool ticked) {
    if (resizeByPercent == ticked) return;
    resizeByPercent = ticked;
    // Only ticking runs the rule. Unticking this one alone leaves both choices off, and
    // PageSaveOptionsFrom then resizes to a size.
    if (ticked) ResizeByPercentClicked();
}

void TMainSettings::SetResizeToSize(bool ticked) {
    if (resizeToSize == ticked) return;
    resizeToSize = ticked;
    if (ticked) ResizeToSizeClicked();
}

void TMainSettings::SetProportional(bool ticked) {
    if (proportional == ticked) return;
    proportional = ticked;
    ProportionalClicked();
}

void TMainSettings::SetFitWidth(bool ticked) {
    if (fitWidth == ticked) return;
    // Stored before the rule runs, because the rule reads it and nested setters compare with it.
    // With proportions and the width ticked, SetFitHeight(true) unticks the width, whose rule asks
    // for the height again; that is already ticked, so the chain stops.
    fitWidth = ticked;
    FitWidthClicked();
}

void TMainSettings::SetFitHeight(bool ticked) {
    if (fitHeight == ticked) return;
    fitHeight = ticked;
    FitHeightClicked();
}

void TMainSettings::ResizeByPercentClicked() {
    SetResizeToSize(false);
}

void TMainSettings::ResizeToSizeClicked() {
    SetResizeByPercent(false);
}

void TMainSettings::ProportionalClicked() {
    if (proportional) {
        // Both ticked is the state left by working without proportions; the width wins.
        // FitHeightClicked then asks for the width, which is already ticked.
        if (fitWidth && fitHeight) SetFitHeight(false);
    } else if (!(fitWidth && fitHeight)) {
        SetFitWidth(true);
        SetFitHeight(true);
    }
}

void TMainSettings::FitWidthClicked() {
    if (fitWidth) {
        if (proportional) SetFitHeight(false);
    } else if (proportional) {
        SetFitHeight(true);
    } else {
        // Without proportions both sides must stay ticked, so unticking is undone at once; the
        // nested call finds the box ticked and proportional off, and does nothing more.
        SetFitWidth(true);
    }
}

void TMainSettings::FitHeightClicked() {
    if (fitHeight) {
        if (proportional) SetFitWidth(false);
    } else if (proportional) {
        SetFitWidth(true);
    } else {
        SetFitHeight(true);
    }
}

// fitHeight is not passed on: with proportions it is the opposite of fitWidth, and without them
// neither is consulted. The scan resolution stays 0, unknown, until the caller fills it in.
PageSaveOptions PageSaveOptionsFrom(const TMainSettings& settings) {
    PageSaveOptions options;
    options.byPercent = settings.resizeByPercent;
    options.percent = settings.percent;
    options.proportional = settings.proportional;
    options.fitWidth = settings.fitWidth;
    options.width = settings.width;
    options.height = settings.height;
    options.quality = settings.quality;
    return options;
}

void LoadMainSettings(const TIniFile& ini, TMainSettings& settings) {
    for (const SettingRow& row : kRows) {
        // Read afresh for each row, since an earlier row's rule may have changed this field; it is
        // the default for a missing key. With ReSizeByProc and ReSizeTo both 1, the later row wins
        // and resizing is to a size.
        const int current = row.get(settings);
        const int value = row.boolean ? int(ini.ReadBool(row.section, row.key, current != 0))
                                      : ini.ReadInteger(row.section, row.key, current);
        row.set(settings, value);
    }
    for (const TextRow& row : kTextRows)
        settings.*row.field = ini.ReadString(row.section, row.key, settings.*row.field);
}

void StoreMainSettings(TIniFile& ini, const TMainSettings& settings) {
    for (const SettingRow& row : kRows) {
        if (row.boolean) {
            ini.WriteBool(row.section, row.key, row.get(settings) != 0);
        } else {
            ini.WriteInteger(row.section, row.key, row.get(settings));
        }
    }
    for (const TextRow& row : kTextRows) ini.WriteString(row.section, row.key, settings.*row.field);
}

namespace {

// "669 МБ", a no-break space before the unit so a message box never parts them; below 10 MB to
// a tenth, rounded up, so a file just past the limit does not read as being at it.
std::string megabytesText(std::uintmax_t bytes) {
    constexpr std::uintmax_t megabyte = std::uintmax_t(1) << 20;
    const std::string unit = "\u00A0" + QCoreApplication::translate("Settings", "МБ").toStdString();
    // From 10 MB on, or for whole megabytes, adding half a megabyte rounds to the nearest: 10.6 MB
    // reads as 11.
    if (bytes >= 10 * megabyte || bytes % megabyte == 0)
        return std::to_string((bytes + megabyte / 2) / megabyte) + unit;
    // Rounds up in integers: 1 MB and 1 byte gives 11 tenths, shown as 1,1.
    const std::uintmax_t tenths = (bytes * 10 + megabyte - 1) / megabyte;
    const std::string comma = QCoreApplication::translate("Settings", ",").toStdString();
    return std::to_string(tenths / 10) + comma + std::to_string(tenths % 10) + unit;
}

}  // namespace

std::optional<std::string> UnusableSettingsFileMessage(const std::string& path) {
    // The three values go into one arg call, which substitutes them in a single pass, so a %2
    // inside the file's name is not taken for a placeholder.
    if (const auto size = OversizedProfileFile(path))
        return QCoreApplication::translate("Settings",
                                           "Файл настроек %1 слишком велик (%2, допустимо до %3) "
                                           "и пропущен: действуют настройки по умолчанию, а сам "
                                           "файл не изменяется.")
            .arg(QString::fromStdString(ShownFileName(path)),
                 QString::fromStdString(megabytesText(*size)),
                 QString::fromStdString(megabytesText(MaxProfileFileBytes)))
            .toStdString();
    // stat does not open the file, so a FIFO cannot block here, and it follows links, so a link to
    // a regular file counts as usable. A failed stat, as for a missing file, gives no message.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
    return QCoreApplication::translate("Settings",
                                       "Файл настроек %1 не является обычным файлом и пропущен: "
                                       "действуют настройки по умолчанию.")
        .arg(QString::fromStdString(ShownFileName(path)))
        .toStdString();
}
