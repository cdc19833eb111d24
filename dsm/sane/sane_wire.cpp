/*
 * Frames messages on a socket as an 8-byte header of type and body length followed by the body,
 * all in the machine's own byte order, since both ends run on one host. A writer appends fields to
 * a byte vector, which goes out together with the header. On the other end the whole body is read
 * first, then a reader walks it with a cursor. Fields carry no type marks, so both sides must
 * agree on their order, and a reader that has failed once stays failed.
 */
#include "dsm/sane/sane_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

struct Header {
    uint32_t type;
    uint32_t length;
};

// Waits until fd is readable or the deadline passes; false on the deadline.
bool waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            // Rounded up: with 0.3 ms left, truncating would give 0 and report the deadline early.
            // The cap below keeps the cast within int; a longer wait just goes round the loop
            // again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            timeout = static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read reports it
    }
}

// Reads exactly size bytes; false when the peer closed, failed or the deadline passed. What is
// there already is taken without waiting first.
TWireWait readFully(int fd, void* data, size_t size, Clock::time_point deadline) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
        if (got > 0) {
            bytes += got;
            size -= static_cast<size_t>(got);
            continue;
        }
        if (got == 0) return TWireWait::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return TWireWait::Closed;
        if (!waitReadable(fd, deadline)) return TWireWait::TimedOut;
    }
    return TWireWait::Received;
}

}  // namespace

TWireWriter& TWireWriter::Int(int32_t value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    body_.insert(body_.end(), bytes, bytes + sizeof value);
    return *this;
}

TWireWriter& TWireWriter::Text(const std::string& text) {
    return Bytes(text.data(), text.size());
}

TWireWriter& TWireWriter::Bytes(const void* data, size_t size) {
    Int(static_cast<int32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    body_.insert(body_.end(), bytes, bytes + size);
    return *this;
}

bool TWireReader::take(size_t size) {
    // at_ moves only after a successful take, so it never passes the body's size and the
    // subtraction cannot wrap, as at_ + size could for a huge size.
    if (!ok_ || !body_ || body_->size() - at_ < size) {
        ok_ = false;
        return false;
    }
    return true;
}

int32_t TWireReader::Int() {
    int32_t value = 0;
    if (!take(sizeof value)) return 0;
    std::memcpy(&value, body_->data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
}

std::vector<uint8_t> TWireReader::Bytes() {
    const int32_t size = Int();
    // A length that could not be read arrives as 0, yet take still fails then because ok_ is
    // already false.
    if (size < 0 || !take(static_cast<size_t>(size))) {
        ok_ = false;
        return {};
    }
    std::vector<uint8_t> bytes(body_->begin() + at_, body_->begin() + at_ + size);
    at_ += static_cast<size_t>(size);
    return bytes;
}

std::string TWireReader::Text() {
    const std::vector<uint8_t> bytes = Bytes();
    return std::string(bytes.begin(), bytes.end());
}

bool SendWireMessage(int fd, TSaneRequest type, const std::vector<uint8_t>& body) {
    return SendWireMessage(fd, type, body.data(), body.size());
}

bool SendWireMessage(int fd, TSaneRequest type, const void* data, size_t size) {
    // Refused before a byte is written, because the receiver treats such a header as a closed
    // connection.
    if (size > kSaneWireMaxBody) return false;
    Header header{static_cast<uint32_t>(type), static_cast<uint32_t>(size)};
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(data), size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size ? 2 : 1;
    size_t left = sizeof header + size;
    while (left > 0) {
        const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        left -= static_cast<size_t>(sent);
        // A partial write: move past what went out.
        size_t done = static_cast<size_t>(sent);
        // With a 10-byte body, 18 bytes are due. If 12 go out, the first round uses up the 8-byte
        // header and drops it, the second moves the body on by 4, and the next sendmsg starts with
        // the remaining 6.
        while (done > 0 && message.msg_iovlen > 0) {
            iovec& first = message.msg_iov[0];
            const size_t step = std::min(done, first.iov_len);
            first.iov_base = static_cast<uint8_t*>(first.iov_base) + step;
            first.iov_len -= step;
            done -= step;
            if (first.iov_len == 0) {
                ++message.msg_iov;
                --message.msg_iovlen;
            }
        }
    }
    return true;
}

TWireWait ReceiveWireMessage(int fd, TWireMessage* message, Clock::time_point deadline) {
    Header header{};
    if (const TWireWait wait = readFully(fd, &header, sizeof header, deadline);
        wait != TWireWait::Received)
        return wait;
    if (header.length > kSaneWireMaxBody) return TWireWait::Closed;
    message->type = static_cast<TSaneRequest>(header.type);
    message->body.resize(header.length);
    // The rest of a message that has begun is the peer's to finish: it gets a moment more.
    const Clock::time_point rest = std::max(deadline, Clock::now() + std::chrono::seconds(5));
    const TWireWait wait = readFully(fd, message->body.data(), header.length,
                                     deadline == Clock::time_point::max() ? deadline : rest);
    // A body cut short leaves the stream in the middle of a message, where no later header could
    // be found, so the connection counts as closed. TimedOut can come only from the header read.
    return wait == TWireWait::TimedOut ? TWireWait::Closed : wait;
}
