/*
 * Keeps a stream's bytes in one growing vector, with a single position that reads, writes and
 * seeks share. Reads stop at the end of the data, while writes overwrite in place and lengthen the
 * vector when they run past it. Saving hands the whole vector to a TFileStream and leaves the
 * position alone.
 */
#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/streams/streams.h"

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    if (count <= 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Tested by subtraction, since position_ + count could itself overflow after a seek far past
    // the end.
    if (count > std::numeric_limits<int64_t>::max() - position_) {
        throw EWriteError(
            QCoreApplication::translate("Files", "Недостаточно памяти для данных в памяти")
                .toStdString());
    }
    const int64_t end = position_ + count;
    // With 10 bytes held, position_ 15 and count 5, the vector grows to 20 and resize zeroes bytes
    // 10 to 14. If it throws, data and position are unchanged.
    if (end > Size()) {
        try {
            data_.resize(static_cast<size_t>(end));
        } catch (const std::bad_alloc&) {
            throw EWriteError(
                QCoreApplication::translate("Files", "Недостаточно памяти для данных в памяти")
                    .toStdString());
        } catch (const std::length_error&) {
            throw EWriteError(
                QCoreApplication::translate("Files", "Недостаточно памяти для данных в памяти")
                    .toStdString());
        }
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

// Positions past the end are allowed (a later write fills the gap with zeros); before the
// start they are refused with -1.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? position_
                                                            : Size();
    // base is never negative, so adding a negative offset cannot overflow; only a positive one
    // needs the limit test.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) {
        return -1;
    }
    position_ = base + offset;
    return position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    data_.resize(static_cast<size_t>(size));
    // Shrinking pulls a position beyond the new end back to it; growing leaves it.
    position_ = std::min(position_, size);
}

void TMemoryStream::SaveToFile(const std::string& path) {
    TFileStream file(path, fmCreate);
    file.WriteBuffer(data_.data(), Size());
}
