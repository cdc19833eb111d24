/*
 * Builds the size query and the all-or-nothing transfers on the virtual Read, Write and Seek.
 */
#include "platform/streams/streams.h"

#include <QCoreApplication>

int64_t TStream::Size() {
    const int64_t position = Position();
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    // Reads and writes share this position, so it is put back after the trip to the end.
    Seek(position, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A zero or negative count does nothing; bytes a short read did deliver stay consumed when
    // this throws.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(QCoreApplication::translate(
                             "Files", "Ошибка чтения данных: данные кончились раньше времени")
                             .toStdString());
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(
            QCoreApplication::translate("Files", "Ошибка записи данных").toStdString());
}
