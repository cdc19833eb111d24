#include "dsm/sane/sane_errors.h"

#include <QStringList>
#include <utility>

namespace {

// The driver's library stays in the worker, and its texts with it.
QString statusName(SANE_Status status) {
    if (status == SANE_STATUS_UNSUPPORTED) return QStringLiteral("операция не поддерживается");
    return QStringLiteral("код %1").arg(static_cast<int>(status));
}

}  // namespace

TSaneError DescribeSaneStatus(SANE_Status status, TSaneStage stage) {
    switch (status) {
        case SANE_STATUS_GOOD:
        case SANE_STATUS_EOF:
            return {TWCC_SUCCESS, {}};
        case SANE_STATUS_CANCELLED:
            return {TWCC_SUCCESS, QStringLiteral("Сканирование отменено.")};
        case SANE_STATUS_DEVICE_BUSY:
            return {TWCC_MAXCONNECTIONS,
                    QStringLiteral("Сканер занят. Дождитесь окончания текущей работы или закройте "
                                   "другую программу, которая с ним работает, и повторите.")};
        case SANE_STATUS_JAMMED:
            return {TWCC_PAPERJAM,
                    QStringLiteral("В сканере застряла бумага. Извлеките её и повторите "
                                   "сканирование.")};
        case SANE_STATUS_NO_DOCS:
            return {TWCC_NOMEDIA,
                    QStringLiteral("В автоподатчике нет бумаги. Вложите листы и повторите "
                                   "сканирование.")};
        case SANE_STATUS_COVER_OPEN:
            return {TWCC_CHECKDEVICEONLINE,
                    QStringLiteral("Крышка сканера открыта. Закройте её и повторите "
                                   "сканирование.")};
        case SANE_STATUS_NO_MEM:
            return {TWCC_LOWMEMORY, QStringLiteral("Не хватает памяти для сканирования.")};
        case SANE_STATUS_ACCESS_DENIED:
            return {TWCC_DENIED,
                    QStringLiteral("Нет прав на работу со сканером. Обратитесь к администратору.")};
        case SANE_STATUS_INVAL:
            if (stage == TSaneStage::Open)
                return {TWCC_CHECKDEVICEONLINE,
                        QStringLiteral("Сканер не найден. Проверьте, что он включён и "
                                       "подключён.")};
            return {TWCC_OPERATIONERROR,
                    QStringLiteral("Сканер не принял настройки сканирования.")};
        case SANE_STATUS_IO_ERROR:
            if (stage == TSaneStage::Read)
                return {TWCC_CHECKDEVICEONLINE,
                        QStringLiteral("Связь со сканером прервалась во время сканирования. "
                                       "Проверьте, что он включён и подключён.")};
            return {TWCC_CHECKDEVICEONLINE,
                    QStringLiteral("Ошибка связи со сканером. Проверьте, что он включён и "
                                   "подключён.")};
        case SANE_STATUS_UNSUPPORTED:
            break;
    }
    return {TWCC_OPERATIONERROR,
            QStringLiteral("Сканер сообщил об ошибке: %1.").arg(statusName(status))};
}

TSaneError SaneTimeoutError() {
    return {TWCC_CHECKDEVICEONLINE,
            QStringLiteral("Сканер не отвечает. Сканирование прервано. Проверьте, что он включён "
                           "и подключён.")};
}

TSaneError SaneDriverCrashError() {
    return {TWCC_CHECKDEVICEONLINE,
            QStringLiteral("Драйвер сканера завершился с ошибкой. Сканирование прервано. "
                           "Повторите сканирование; если ошибка повторится, выключите и "
                           "включите сканер.")};
}

TSaneError SaneLossError(TSaneLoss loss) {
    return loss == TSaneLoss::Crashed ? SaneDriverCrashError() : SaneTimeoutError();
}

QString RefusedSettingsText(const std::vector<std::string>& refused) {
    const std::pair<const char*, const char*> words[] = {{"source", "источник"},
                                                         {"mode", "режим"},
                                                         {"resolution", "разрешение"},
                                                         {"area", "размер"}};
    QStringList named;
    for (const std::string& what : refused)
        for (const auto& [key, word] : words)
            if (what == key) named << QString::fromUtf8(word);
    return QStringLiteral("Сканер не принял настройки (%1); ничего не отсканировано.")
        .arg(named.join(QStringLiteral(", ")));
}
