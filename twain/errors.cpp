// The error note, the texts of the layer's codes and its three message boxes.
#include <QCoreApplication>
#include <QString>
#include <exception>
#include <string>

#include "platform/ui/dialogs.h"
#include "twain/twain.h"
#include "twain/twain_state.h"

namespace {

// The texts are kept in their source language: QT_TRANSLATE_NOOP only marks them for the
// catalogue, and shown() translates them when a box is built.
struct TErrorText {
    TTwainError code;
    const char* text;
};
const TErrorText ErrorTexts[] = {
    {teNone, QT_TRANSLATE_NOOP("TWAIN", "[no details available]")},
    {teCapGetFailed, QT_TRANSLATE_NOOP("TWAIN", "DAT_CAPABILITY/MSG_GET failed")},
    {teCapSetFailed, QT_TRANSLATE_NOOP("TWAIN", "DAT_CAPABILITY/MSG_SET failed")},
    {teManagerFailed, QT_TRANSLATE_NOOP("TWAIN", "Source Manager operation failed")},
    {teSourceFailed, QT_TRANSLATE_NOOP("TWAIN", "DataSource operation failed")},
    {teNotSourceOpen, QT_TRANSLATE_NOOP("TWAIN", "TWAIN session not in State 4 (Source Open)")},
    {teNullContainer, QT_TRANSLATE_NOOP("TWAIN", "MSG_GET returned a NULL container handle")},
    {teInvalidContainer,
     QT_TRANSLATE_NOOP("TWAIN", "MSG_GET returned an invalid container handle")},
    {teWrongContainerType, QT_TRANSLATE_NOOP("TWAIN", "Returned container is not valid type")},
    {teWrongItemType, QT_TRANSLATE_NOOP("TWAIN", "Returned container has invalid ItemType")},
    {teEmptyContainer, QT_TRANSLATE_NOOP("TWAIN", "Returned container is empty")},
    {teNoValuesInCommon, QT_TRANSLATE_NOOP("TWAIN", "App and source found NO values in common")},
};

// A handler that returns true has dealt with the message, and no box follows. While handle is
// null, as at the start, the box is shown.
struct TReportHandler {
    bool (*handle)(const char* message, void* context) = nullptr;
    void* context = nullptr;
};
TReportHandler reportHandler;

// The position of a text is its return code, so the order matters: TWRC_CANCEL is entry 3.
const char* const ReturnCodeTexts[] = {
    "TWRC_SUCCESS",  "TWRC_FAILURE",   "TWRC_CHECKSTATUS ('tried hard')",
    "TWRC_CANCEL",   "TWRC_DSEVENT",   "TWRC_NOTDSEVENT",
    "TWRC_XFERDONE", "TWRC_ENDOFLIST",
};

// Indexed by condition code in the same way; the two undefined entries keep TWCC_BADPROTOCOL at 9
// and the later texts in their places.
const char* const ConditionCodeTexts[] = {
    "TWCC_SUCCESS",
    "TWCC_BUMMER (Failure due to unknown causes)",
    "TWCC_LOWMEMORY",
    "TWCC_NODS (No Data Source)",
    "TWCC_MAXCONNECTIONS (DS is connected to max possible apps)",
    "TWCC_OPERATIONERROR (DS or DSM reported error, app shouldn't)",
    "TWCC_BADCAP (Unknown capability)",
    "7 (undefined)",
    "8 (undefined)",
    "TWCC_BADPROTOCOL (Unrecognized triplet)",
    "TWCC_BADVALUE (Data parameter out of range)",
    "TWCC_SEQERROR (Triplet out of sequence)",
    "TWCC_BADDEST (Unknown dest. App/Src in DSM_Entry)",
};

// A code outside the table, negative ones included, gives an empty string and not null.
// TWAIN_ReportLastError relies on that emptiness to fall back to a number.
template <size_t N>
const char* textAt(const char* const (&table)[N], int code) {
    return code >= 0 && size_t(code) < N ? table[code] : "";
}

QString errorCaption() {
    return QCoreApplication::translate("TWAIN", "TWAIN Error");
}

// Texts of the layer's own are in the catalogue; anything else (a system's reason) shows as is.
QString shown(const char* text) {
    return QCoreApplication::translate("TWAIN", text ? text : "");
}

}  // namespace

// Entries are matched by code, so their order is free. The text comes back untranslated, and a
// code without an entry gives an empty string.
const char* TWAIN_ErrorText(int code) {
    for (const TErrorText& entry : ErrorTexts)
        if (entry.code == code) return entry.text;
    return "";
}

// Decides both whether TWAIN_NoteError fetches the two TWAIN codes and whether
// TWAIN_ReportLastError prints them, which keeps the two in step.
bool TWAIN_ErrorKeepsCodes(int code) {
    return code == teCapGetFailed || code == teCapSetFailed || code == teManagerFailed ||
           code == teSourceFailed;
}

// Replaces the previous handler; a null handle brings the box back. The context pointer is kept as
// given, so what it points to must outlive the registration.
void TWAIN_SetReportHandler(bool (*handle)(const char* message, void* context), void* context) {
    reportHandler = {handle, context};
}
const char* TWAIN_ReturnCodeText(int code) {
    return textAt(ReturnCodeTexts, code);
}
const char* TWAIN_ConditionCodeText(int code) {
    return textAt(ConditionCodeTexts, code);
}

// Resetting the error code alone lets TWAIN_NoteError record again; the return and condition codes
// keep their old values until it does.
void TWAIN_ClearErrorNote() {
    TwainState().errorCode = 0;
}

// The first error after a clear is kept and later ones are dropped, so a follow-on failure cannot
// hide the cause. The result is 0 in either case.
int TWAIN_NoteError(int code) {
    TTwainState& s = TwainState();
    if (s.errorCode != 0) return 0;
    s.errorCode = code;
    if (TWAIN_ErrorKeepsCodes(code)) {
        // The return code must be read first: in state 3 and above the condition query is itself a
        // TWAIN call and overwrites the last return code.
        s.errorReturnCode = TWAIN_LastReturnCode();
        s.errorConditionCode = TWAIN_QueryConditionCode();
    } else {
        s.errorReturnCode = 0;
        s.errorConditionCode = 0;
    }
    return 0;
}

int TWAIN_NotedError() {
    return TwainState().errorCode;
}
int TWAIN_NotedReturnCode() {
    return TwainState().errorReturnCode;
}
int TWAIN_NotedConditionCode() {
    return TwainState().errorConditionCode;
}

// Goes straight to the box: neither the report handler nor the error note takes part.
void TWAIN_WarningBox(const char* text) {
    ShowMessageBox(nullptr, shown(text), errorCaption(), TMsgIcon::Warning);
}

// The handler is asked first and gets the bare, untranslated message; the noted codes are not in
// it, but the TWAIN_Noted functions give them.
void TWAIN_ReportLastError(const char* message) {
    if (reportHandler.handle && reportHandler.handle(message, reportHandler.context)) return;
    // The fixed sentence first, then what the operator or support can act on: the failed step
    // and the noted codes.
    QString text = QCoreApplication::translate("TWAIN", "TWAIN_ReportLastError: an error occurred");
    if (message && *message) text += QStringLiteral("\n\n") + shown(message);
    const TTwainState& s = TwainState();
    if (s.errorCode != 0) {
        // With teSourceFailed noted, return code 1 and condition code 11, this adds "DataSource
        // operation failed" and then "TWRC_FAILURE, TWCC_SEQERROR (Triplet out of sequence)".
        text += QStringLiteral("\n") + shown(TWAIN_ErrorText(s.errorCode));
        if (TWAIN_ErrorKeepsCodes(s.errorCode)) {
            // The table stops at TWCC_BADDEST; a later code is shown by its number.
            QString condition = QString::fromUtf8(TWAIN_ConditionCodeText(s.errorConditionCode));
            if (condition.isEmpty()) condition = QString::number(s.errorConditionCode);
            text += QStringLiteral("\n%1, %2")
                        .arg(QString::fromUtf8(TWAIN_ReturnCodeText(s.errorReturnCode)), condition);
        }
    }
    ShowMessageBox(nullptr, text, errorCaption(), TMsgIcon::Warning);
}

// The prefix is translated here because the joined text is no catalogue entry and passes through
// shown() unchanged.
void TWAIN_ReportException(const char* what) {
    // The caught text is often the operator's own (a file error in Russian): so are these words.
    std::string text = QCoreApplication::translate("TWAIN", "Непредвиденная ошибка").toStdString();
    if (what && *what) text += std::string(": ") + what;
    // The text lives only until this call returns, so a handler that wants to keep it must copy
    // it.
    TWAIN_ReportLastError(text.c_str());
}

// Call it only from inside a catch block: the bare throw raises the current exception again to
// learn its type, and with none active it ends the program.
void TWAIN_ReportCaughtException() {
    try {
        throw;
    } catch (const std::exception& error) {
        TWAIN_ReportException(error.what());
    } catch (...) {
        TWAIN_ReportException(nullptr);
    }
}

// Only reports: execution goes on after the box, so a caller must still cope with the broken
// condition.
void TWAIN_CheckInvariant(int condition) {
    if (!condition)
        ShowMessageBox(nullptr, QCoreApplication::translate("TWAIN", "Assertion failed"),
                       QStringLiteral("ACQUIRO"), TMsgIcon::None);
}
