#pragma once
// The messages between the manager and its SANE worker process over their socket: a type, a
// length and a body of plain fields (32-bit integers, strings, byte blocks), written in the
// order the reader takes them. Shared by both sides; no Qt, no SANE library.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TSaneRequest : uint32_t {
    Init = 1,     // -> status
    Devices,      // -> status, count, {name, vendor, model, type}
    Open,         // name -> status, handle
    Close,        // handle -> status
    Options,      // handle -> status, count, option descriptions (TSaneOptionInfo)
    GetValue,     // handle, index -> status, bytes
    SetValue,     // handle, index, bytes -> status, info
    Start,        // handle -> status
    Parameters,   // handle -> status, format, last frame, bytes per line, pixels, lines, depth
    ReadFrame,    // handle -> Piece (or Data) messages, then FrameEnd with the status
    Cancel,       // handle -> status; runs in turn with the other calls
    Interrupt,    // handle, no answer: cancels at once, beside a call that is running
    Release,      // slot, no answer: the manager is done with that slot of the page ring
    Exit,         // -> status
    Reply = 100,  // the answer to a call
    Data,         // bytes of the frame being read, when there is no page ring
    Piece,        // slot, length: bytes of the frame being read, in the page ring
    FrameEnd,     // status
};

// The page ring: shared memory the manager makes and the worker finds as file descriptor 4.
// The worker reads the driver's data straight into a free slot and names it in a Piece; the
// manager converts it from there and gives the slot back with Release. A page's bytes are
// copied once, by the driver, and a few slots in flight let the worker read on while the
// manager converts.
constexpr int kSaneRingSlots = 8;
constexpr size_t kSaneRingSlotSize = 256 * 1024;

// A message body is never larger: a bigger length means the peer is not one of ours.
constexpr uint32_t kSaneWireMaxBody = 16u << 20;

class TWireWriter {
public:
    TWireWriter& Int(int32_t value);
    TWireWriter& Text(const std::string& text);
    TWireWriter& Bytes(const void* data, size_t size);
    const std::vector<uint8_t>& Body() const { return body_; }

private:
    std::vector<uint8_t> body_;
};

// Reads fields in order; past the end or on a malformed field it gives zeros and empty values
// and says so in Ok().
class TWireReader {
public:
    TWireReader() = default;
    explicit TWireReader(const std::vector<uint8_t>* body) : body_(body) {}
    int32_t Int();
    std::string Text();
    std::vector<uint8_t> Bytes();
    bool Ok() const { return ok_; }

private:
    bool take(size_t size);
    const std::vector<uint8_t>* body_ = nullptr;
    size_t at_ = 0;
    bool ok_ = true;
};

struct TWireMessage {
    TSaneRequest type = TSaneRequest::Reply;
    std::vector<uint8_t> body;
    TWireReader Reader() const { return TWireReader(&body); }
};

// Writes one whole message; false when the peer has gone. Never raises SIGPIPE.
bool SendWireMessage(int fd, TSaneRequest type, const std::vector<uint8_t>& body = {});
bool SendWireMessage(int fd, TSaneRequest type, const void* data, size_t size);

enum class TWireWait { Received, TimedOut, Closed };
// Reads one message, waiting until the deadline at the most (none: for good). A message that
// only began to arrive before the deadline is still read whole within it.
TWireWait ReceiveWireMessage(
    int fd, TWireMessage* message,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
