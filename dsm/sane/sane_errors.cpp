/*
 * Translates scanner statuses and the loss of the worker into a TWAIN condition code with a
 * message for the operator. DescribeSaneStatus covers statuses the device returned, and the stage
 * matters only where one status has different meanings during a scan. A lost worker leaves no
 * status to describe, so SaneLossError chooses between two fixed errors instead. Nothing is stored
 * between calls: texts are looked up in the "SaneSource" context when a function runs.
 */
#include "dsm/sane/sane_errors.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

namespace {

// The driver's library stays in the worker, and its texts with it.
QString statusName(SANE_Status status) {
    // Only statuses without a message of their own get here, so a number is enough for the rest:
    // status 42 becomes "код 42".
    if (status == SANE_STATUS_UNSUPPORTED)
        return QCoreApplication::translate("SaneSource", "операция не поддерживается");
    return QCoreApplication::translate("SaneSource", "код %1").arg(static_cast<int>(status));
}

}  // namespace

// The switch has no default, so a value outside the listed ones falls through to the general error
// at the end.
TSaneError DescribeSaneStatus(SANE_Status status, TSaneStage stage) {
    switch (status) {
        // The end of a frame is no error either, and the empty message means there is nothing to
        // show.
        case SANE_STATUS_GOOD:
        case SANE_STATUS_EOF:
            return {TWCC_SUCCESS, {}};
        // Carries a text but the success code, so a caller must not take a non-empty message for a
        // failure.
        case SANE_STATUS_CANCELLED:
            return {TWCC_SUCCESS,
                    QCoreApplication::translate("SaneSource", "Сканирование отменено.")};
        case SANE_STATUS_DEVICE_BUSY:
            return {TWCC_MAXCONNECTIONS,
                    QCoreApplication::translate(
                        "SaneSource",
                        "Сканер занят. Дождитесь окончания текущей работы или закройте "
                        "другую программу, которая с ним работает, и повторите.")};
        case SANE_STATUS_JAMMED:
            return {TWCC_PAPERJAM, QCoreApplication::translate(
                                       "SaneSource",
                                       "В сканере застряла бумага. Извлеките её и повторите "
                                       "сканирование.")};
        case SANE_STATUS_NO_DOCS:
            return {TWCC_NOMEDIA, QCoreApplication::translate(
                                      "SaneSource",
                                      "В автоподатчике нет бумаги. Вложите листы и повторите "
                                      "сканирование.")};
        case SANE_STATUS_COVER_OPEN:
            return {TWCC_CHECKDEVICEONLINE,
                    QCoreApplication::translate("SaneSource",
                                                "Крышка сканера открыта. Закройте её и повторите "
                                                "сканирование.")};
        case SANE_STATUS_NO_MEM:
            return {TWCC_LOWMEMORY, QCoreApplication::translate(
                                        "SaneSource", "Не хватает памяти для сканирования.")};
        case SANE_STATUS_ACCESS_DENIED:
            return {
                TWCC_DENIED,
                QCoreApplication::translate(
                    "SaneSource", "Нет прав на работу со сканером. Обратитесь к администратору.")};
        // While opening, this status is put down to the device not being found. At the other
        // stages the device is already open, so the settings are blamed, and the condition code
        // changes with the text.
        case SANE_STATUS_INVAL:
            if (stage == TSaneStage::Open)
                return {TWCC_CHECKDEVICEONLINE,
                        QCoreApplication::translate("SaneSource",
                                                    "Сканер не найден. Проверьте, что он включён и "
                                                    "подключён.")};
            return {TWCC_OPERATIONERROR,
                    QCoreApplication::translate("SaneSource",
                                                "Сканер не принял настройки сканирования.")};
        case SANE_STATUS_IO_ERROR:
            // Only the text depends on the stage here; the condition code is the same in both
            // branches.
            if (stage == TSaneStage::Read)
                return {TWCC_CHECKDEVICEONLINE,
                        QCoreApplication::translate(
                            "SaneSource",
                            "Связь со сканером прервалась во время сканирования. "
                            "Проверьте, что он включён и подключён.")};
            return {
                TWCC_CHECKDEVICEONLINE,
                QCoreApplication::translate("SaneSource",
                                            "Ошибка связи со сканером. Проверьте, что он включён и "
                                            "подключён.")};
        // Leaves the switch to share the general message, where statusName puts words in place of
        // the number. Being listed, it also lets the switch go without a default.
        case SANE_STATUS_UNSUPPORTED:
            break;
    }
    return {TWCC_OPERATIONERROR,
            QCoreApplication::translate("SaneSource", "Сканер сообщил об ошибке: %1.")
                .arg(statusName(status))};
}

// Has the same condition code as a driver crash, so only the message tells the two apart.
TSaneError SaneTimeoutError() {
    return {TWCC_CHECKDEVICEONLINE,
            QCoreApplication::translate(
                "SaneSource",
                "Сканер не отвечает. Сканирование прервано. Проверьте, что он включён "
                "и подключён.")};
}

TSaneError SaneDriverCrashError() {
    return {
        TWCC_CHECKDEVICEONLINE,
        QCoreApplication::translate("SaneSource",
                                    "Драйвер сканера завершился с ошибкой. Сканирование прервано. "
                                    "Повторите сканирование; если ошибка повторится, выключите и "
                                    "включите сканер.")};
}

// Any loss other than Crashed is reported as a device that stopped answering.
TSaneError SaneLossError(TSaneLoss loss) {
    return loss == TSaneLoss::Crashed ? SaneDriverCrashError() : SaneTimeoutError();
}

QString RefusedSettingsText(const std::vector<std::string>& refused) {
    // The macro only marks the words for translation; the lookup happens below, in the language in
    // use at that moment. The keys have to match the strings put into the refused list exactly.
    const std::pair<const char*, const char*> words[] = {
        {"source", QT_TRANSLATE_NOOP("SaneSource", "источник")},
        {"mode", QT_TRANSLATE_NOOP("SaneSource", "режим")},
        {"resolution", QT_TRANSLATE_NOOP("SaneSource", "разрешение")},
        {"area", QT_TRANSLATE_NOOP("SaneSource", "размер")}};
    QStringList named;
    // The words keep the order of the refused list: "mode" and "area" give "режим, размер". A key
    // without a word is left out, a repeated one is named twice, and an empty list leaves the
    // brackets empty, so call this only when something was refused.
    for (const std::string& what : refused)
        for (const auto& [key, word] : words)
            if (what == key) named << QCoreApplication::translate("SaneSource", word);
    return QCoreApplication::translate("SaneSource",
                                       "Сканер не принял настройки (%1); ничего не отсканировано.")
        .arg(named.join(QStringLiteral(", ")));
}
