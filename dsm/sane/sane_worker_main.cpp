// velorin-sane-worker: every SANE call of the manager runs here, in a process of its own, so a
// driver that hangs or crashes takes only this process with it. The manager starts it with one
// end of a socket pair as file descriptor 3 and, with "--ring", the page ring as 4, and speaks
// the messages of sane_wire.h; calls are answered one after another, while a second thread
// reads the socket so that a cancel reaches the driver during a read, as SANE allows, and slots
// of the ring come back. The worker ends when the manager's end closes.
#include <dlfcn.h>
#include <sane/sane.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "dsm/sane/sane_thread_unwinder.h"
#include "dsm/sane/sane_wire.h"

namespace {

constexpr int kSocket = 3;
constexpr int kRing = 4;
// Equal to a slot, so a chunk cannot run into the next slot; without a ring it is the size of the
// largest Data message, well below kSaneWireMaxBody.
constexpr size_t kReadChunk = kSaneRingSlotSize;
constexpr auto kGather = std::chrono::milliseconds(20);
// Bounds the buffer that value() allocates from a size stated by the driver.
constexpr SANE_Int kMaxOptionSize = 64 * 1024;

// The SANE functions, from the system's library or, in tests, the one the environment names.
struct SaneLibrary {
    decltype(&sane_init) init = nullptr;
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_get_devices) getDevices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) descriptor = nullptr;
    decltype(&sane_control_option) control = nullptr;
    decltype(&sane_get_parameters) parameters = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;

    // RTLD_NOW makes a library with unresolved symbols fail here rather than in the middle of a
    // scan. The library is not closed again, so the bound pointers stay valid for the life of the
    // process. After a failure some pointers may still be null, which is why callers go by the
    // result.
    bool Load() {
        const char* path = std::getenv("VELORIN_TEST_SANE_LIBRARY");
        void* library = dlopen(path && *path ? path : "libsane.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "velorin-sane-worker: %s\n", dlerror());
            return false;
        }
        // The cast takes its type from the member being bound, so each signature stays the one
        // declared in sane.h.
        auto bind = [library](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        return bind(init, "sane_init") && bind(exit, "sane_exit") &&
               bind(getDevices, "sane_get_devices") && bind(open, "sane_open") &&
               bind(close, "sane_close") && bind(descriptor, "sane_get_option_descriptor") &&
               bind(control, "sane_control_option") && bind(parameters, "sane_get_parameters") &&
               bind(start, "sane_start") && bind(read, "sane_read") && bind(cancel, "sane_cancel");
    }
};

class Worker {
public:
    // The thread that reads the socket: a cancel goes to the driver at once, every other
    // call waits its turn.
    void Listen() {
        for (;;) {
            TWireMessage message;
            // _exit skips destructors and exit handlers, which could block or crash while the
            // other thread is still inside a driver.
            if (ReceiveWireMessage(kSocket, &message) != TWireWait::Received) _exit(0);
            if (message.type == TSaneRequest::Interrupt) {
                TWireReader reader = message.Reader();
                const int32_t id = reader.Int();
                // Held across the cancel, so Close and Exit cannot free the handle while the
                // driver is using it. start and read run without this lock, which is what lets an
                // interrupt reach them. An id that is already closed is ignored.
                std::lock_guard lock(handlesMutex_);
                if (const auto it = handles_.find(id); it != handles_.end() && loaded_)
                    sane_.cancel(it->second);
                continue;
            }
            if (message.type == TSaneRequest::Release) {
                const int32_t slot = message.Reader().Int();
                std::lock_guard lock(ringMutex_);
                // A slot number outside the ring is dropped, because readFrame turns the number
                // straight into an address.
                if (slot >= 0 && slot < kSaneRingSlots) freeSlots_.push_back(slot);
                slotFreed_.notify_one();
                continue;
            }
            std::lock_guard lock(queueMutex_);
            queue_.push_back(std::move(message));
            queued_.notify_one();
        }
    }

    // Before the listener starts: it reads what this sets.
    void Load(bool withRing) {
        loaded_ = sane_.Load();
        struct stat ring {};
        const size_t size = kSaneRingSlots * kSaneRingSlotSize;
        // The size must match exactly, 8 slots of 256 KiB or 2 MiB, since touching pages beyond
        // the end of a shorter file would raise SIGBUS. If the check or the mapping fails, ring_
        // stays null and readFrame sends the bytes in Data messages.
        if (withRing && fstat(kRing, &ring) == 0 && static_cast<size_t>(ring.st_size) == size) {
            void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, kRing, 0);
            if (mapped != MAP_FAILED) ring_ = static_cast<uint8_t*>(mapped);
        }
        for (int slot = 0; slot < kSaneRingSlots; ++slot) freeSlots_.push_back(slot);
    }

    // The lock is released before the call is answered, so the listener can go on queueing during
    // a long driver call. The loop has no end of its own; the process leaves through _exit.
    void Serve() {
        for (;;) {
            TWireMessage message;
            {
                std::unique_lock lock(queueMutex_);
                queued_.wait(lock, [&] { return !queue_.empty(); });
                message = std::move(queue_.front());
                queue_.pop_front();
            }
            answer(message);
        }
    }

private:
    void reply(const TWireWriter& body) {
        if (!SendWireMessage(kSocket, TSaneRequest::Reply, body.Body())) _exit(0);
    }

    // Calls sane_init on first need, and again on the next request if it failed. Once it has
    // succeeded, further Init requests just report success.
    bool ensureInitialised() {
        if (!loaded_) return false;
        if (!initialised_) {
            SANE_Int version = 0;
            initialised_ = sane_.init(&version, nullptr) == SANE_STATUS_GOOD;
        }
        return initialised_;
    }

    // Null means an unknown id and nothing else, because Open does not store null handles. The
    // lock is released on return; the handle stays valid for the caller because handles are closed
    // only on this same thread.
    SANE_Handle handleOf(int32_t id) {
        std::lock_guard lock(handlesMutex_);
        const auto it = handles_.find(id);
        return it == handles_.end() ? nullptr : it->second;
    }

    // Sends one Reply for each request except ReadFrame, whose answer ends with FrameEnd. Requests
    // without a handle come first; for the rest the body begins with the handle's id, which is
    // read and looked up once before the switch.
    void answer(const TWireMessage& message) {
        TWireReader in = message.Reader();
        TWireWriter out;
        if (message.type == TSaneRequest::Init) {
            reply(out.Int(ensureInitialised() ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR));
            return;
        }
        if (message.type == TSaneRequest::Devices) {
            devices(out);
            reply(out);
            return;
        }
        if (message.type == TSaneRequest::Open) {
            const std::string name = in.Text();
            SANE_Handle handle = nullptr;
            SANE_Status status = SANE_STATUS_IO_ERROR;
            if (ensureInitialised()) status = sane_.open(name.c_str(), &handle);
            // A driver that reports success without a handle is turned into an error, as null
            // stands for an unknown id in handleOf.
            if (status == SANE_STATUS_GOOD && !handle) status = SANE_STATUS_INVAL;
            int32_t id = 0;
            if (status == SANE_STATUS_GOOD) {
                std::lock_guard lock(handlesMutex_);
                // Ids start at 1, so the 0 sent with a failed open names no device. They are not
                // reused after Close, so an interrupt arriving late for a closed device cannot
                // cancel one opened since.
                id = ++lastHandle_;
                handles_[id] = handle;
            }
            reply(out.Int(status).Int(id));
            return;
        }
        if (message.type == TSaneRequest::Exit) {
            // Devices are closed before sane_exit, under the lock, so that an interrupt finds
            // either an open handle or none. The process keeps serving afterwards, and a later
            // Init or Open initialises the library again.
            std::lock_guard lock(handlesMutex_);
            for (const auto& [id, handle] : handles_) sane_.close(handle);
            handles_.clear();
            if (initialised_) sane_.exit();
            initialised_ = false;
            reply(out.Int(SANE_STATUS_GOOD));
            return;
        }
        const int32_t id = in.Int();
        SANE_Handle handle = handleOf(id);
        if (!handle) {
            // The asker of a frame reads until FrameEnd, so an unknown handle has to be reported
            // in that form.
            if (message.type == TSaneRequest::ReadFrame)
                SendWireMessage(kSocket, TSaneRequest::FrameEnd,
                                TWireWriter().Int(SANE_STATUS_INVAL).Body());
            else
                reply(out.Int(SANE_STATUS_INVAL));
            return;
        }
        switch (message.type) {
            case TSaneRequest::Close: {
                // Erasing and closing under one lock leaves no moment when the listener could look
                // up a handle that the driver has already freed.
                std::lock_guard lock(handlesMutex_);
                handles_.erase(id);
                sane_.close(handle);
                reply(out.Int(SANE_STATUS_GOOD));
                return;
            }
            case TSaneRequest::Options:
                options(handle, out);
                reply(out);
                return;
            case TSaneRequest::GetValue:
            case TSaneRequest::SetValue:
                value(handle, message.type == TSaneRequest::SetValue, in, out);
                reply(out);
                return;
            case TSaneRequest::Start:
                reply(out.Int(sane_.start(handle)));
                return;
            case TSaneRequest::Parameters: {
                SANE_Parameters p{};
                const SANE_Status status = sane_.parameters(handle, &p);
                // Copies the raw value, so a format outside the SANE enumeration still reaches the
                // manager unchanged.
                int32_t format = 0;
                std::memcpy(&format, &p.format, sizeof format);
                reply(out.Int(status)
                          .Int(format)
                          .Int(p.last_frame)
                          .Int(p.bytes_per_line)
                          .Int(p.pixels_per_line)
                          .Int(p.lines)
                          .Int(p.depth));
                return;
            }
            case TSaneRequest::ReadFrame:
                readFrame(handle);
                return;
            case TSaneRequest::Cancel:
                sane_.cancel(handle);
                reply(out.Int(SANE_STATUS_GOOD));
                return;
            default:
                reply(out.Int(SANE_STATUS_UNSUPPORTED));
                return;
        }
    }

    void devices(TWireWriter& out) {
        const SANE_Device** list = nullptr;
        SANE_Status status = SANE_STATUS_IO_ERROR;
        if (ensureInitialised()) status = sane_.getDevices(&list, SANE_FALSE);
        std::vector<const SANE_Device*> found;
        // The list ends with a null pointer. It belongs to the library and stays valid only until
        // the next sane_get_devices or sane_exit, so its strings are copied into the answer
        // straight away. After a failure nothing is walked and the count is 0.
        for (const SANE_Device** d = list; status == SANE_STATUS_GOOD && d && *d; ++d)
            found.push_back(*d);
        out.Int(status).Int(static_cast<int32_t>(found.size()));
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        for (const SANE_Device* d : found)
            out.Text(text(d->name)).Text(text(d->vendor)).Text(text(d->model)).Text(text(d->type));
    }

    void options(SANE_Handle handle, TWireWriter& out) {
        // A value set that asks for the descriptions to be reloaded leaves some backends (the
        // network one) refusing every further call until a descriptor has been fetched again.
        sane_.descriptor(handle, 0);
        SANE_Int count = 0;
        const SANE_Status status = sane_.control(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
        if (status != SANE_STATUS_GOOD || count < 1) {
            out.Int(status == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : status).Int(0);
            return;
        }
        std::vector<std::pair<SANE_Int, const SANE_Option_Descriptor*>> found;
        for (SANE_Int i = 1; i < count; ++i)
            if (const SANE_Option_Descriptor* d = sane_.descriptor(handle, i))
                found.push_back({i, d});
        out.Int(SANE_STATUS_GOOD).Int(static_cast<int32_t>(found.size()));
        for (const auto& [index, d] : found) {
            out.Int(index)
                .Text(d->name ? d->name : "")
                .Int(d->type)
                .Int(d->unit)
                .Int(d->size)
                .Int(d->cap)
                .Int(d->constraint_type);
            std::vector<std::string> strings;
            if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
                for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
                    strings.emplace_back(*s);
            out.Int(static_cast<int32_t>(strings.size()));
            for (const std::string& s : strings) out.Text(s);
            std::vector<SANE_Word> words;
            if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list)
                words.assign(d->constraint.word_list + 1,
                             d->constraint.word_list + 1 + std::max(0, d->constraint.word_list[0]));
            out.Int(static_cast<int32_t>(words.size()));
            for (SANE_Word w : words) out.Int(w);
            const SANE_Range* range =
                d->constraint_type == SANE_CONSTRAINT_RANGE ? d->constraint.range : nullptr;
            out.Int(range != nullptr)
                .Int(range ? range->min : 0)
                .Int(range ? range->max : 0)
                .Int(range ? range->quant : 0);
        }
    }

    void value(SANE_Handle handle, bool set, TWireReader& in, TWireWriter& out) {
        const int32_t index = in.Int();
        const std::vector<uint8_t> given = set ? in.Bytes() : std::vector<uint8_t>{};
        const SANE_Option_Descriptor* d = index > 0 ? sane_.descriptor(handle, index) : nullptr;
        // Buttons and groups have no value and may state size 0, so they end here. The refusal has
        // the same three fields as a normal answer: status, info, bytes.
        if (!d || d->size <= 0 || d->size > kMaxOptionSize) {
            out.Int(SANE_STATUS_INVAL).Int(0).Bytes(nullptr, 0);
            return;
        }
        // The driver reads and writes the option's whole size, whatever the manager sent.
        std::vector<uint8_t> buffer(static_cast<size_t>(d->size) + 1, 0);
        if (!given.empty())
            std::memcpy(buffer.data(), given.data(), std::min(given.size(), buffer.size() - 1));
        SANE_Int info = 0;
        const SANE_Status status =
            sane_.control(handle, index, set ? SANE_ACTION_SET_VALUE : SANE_ACTION_GET_VALUE,
                          buffer.data(), set ? &info : nullptr);
        out.Int(status).Int(info).Bytes(buffer.data(), static_cast<size_t>(d->size));
    }

    // The frame goes out as it comes from the driver, into the ring when there is one; the
    // manager builds the page from it.
    void readFrame(SANE_Handle handle) {
        std::vector<uint8_t> chunk(ring_ ? 0 : kReadChunk);
        SANE_Status status = SANE_STATUS_GOOD;
        while (status == SANE_STATUS_GOOD) {
            // Blocks while all the slots are with the manager, which holds the driver back to the
            // speed at which pages are converted.
            const int slot = ring_ ? takeSlot() : -1;
            uint8_t* into = ring_ ? ring_ + slot * kSaneRingSlotSize : chunk.data();
            // A fast device's small pieces fill the slot first, so that a page takes a few
            // messages rather than hundreds; a slow device's go out as they come.
            size_t size = 0;
            const auto begun = std::chrono::steady_clock::now();
            // The time is checked only between reads, so one slow read can overrun it. If each
            // read gives 32 KiB within 1 ms, eight of them fill the 256 KiB chunk and it goes out
            // once; if a read takes 30 ms, its bytes go out alone.
            while (size < kReadChunk && std::chrono::steady_clock::now() - begun < kGather) {
                SANE_Int got = 0;
                status =
                    sane_.read(handle, into + size, static_cast<SANE_Int>(kReadChunk - size), &got);
                if (status != SANE_STATUS_GOOD) break;
                // Clamped at both ends, so a negative or oversized count from the driver cannot
                // push size past the chunk.
                size += std::min<size_t>(std::max(got, 0), kReadChunk - size);
            }
            // Nothing was read, either because the frame ended or because the driver had no data
            // yet. The slot was not announced to the manager, so no Release will come for it. The
            // loop condition then decides between ending and trying again. When a read fails after
            // earlier ones gave data, that data is sent before FrameEnd.
            if (size == 0) {
                if (ring_) giveBack(slot);
                continue;
            }
            const bool sent =
                ring_ ? SendWireMessage(
                            kSocket, TSaneRequest::Piece,
                            TWireWriter().Int(slot).Int(static_cast<int32_t>(size)).Body())
                      : SendWireMessage(kSocket, TSaneRequest::Data, into, size);
            if (!sent) _exit(0);
        }
        // The status is whatever stopped the loop: SANE_STATUS_EOF for a complete frame, otherwise
        // the driver's error or a cancel.
        if (!SendWireMessage(kSocket, TSaneRequest::FrameEnd, TWireWriter().Int(status).Body()))
            _exit(0);
    }

    // The slot belongs to the caller until it is named in a Piece, and from then on to the manager
    // until its Release. If the manager goes away during the wait, the listener ends the process.
    int takeSlot() {
        std::unique_lock lock(ringMutex_);
        slotFreed_.wait(lock, [&] { return !freeSlots_.empty(); });
        const int slot = freeSlots_.front();
        freeSlots_.pop_front();
        return slot;
    }

    // Needs no notify: the only thread that waits in takeSlot is the one that calls this.
    void giveBack(int slot) {
        std::lock_guard lock(ringMutex_);
        freeSlots_.push_back(slot);
    }

    SaneLibrary sane_;
    bool loaded_ = false;
    bool initialised_ = false;
    std::mutex handlesMutex_;
    std::map<int32_t, SANE_Handle> handles_;
    int32_t lastHandle_ = 0;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<TWireMessage> queue_;
    uint8_t* ring_ = nullptr;
    std::mutex ringMutex_;
    std::condition_variable slotFreed_;
    std::deque<int> freeSlots_;
};

}  // namespace

int main(int argc, char** argv) {
    // Never outlive the manager, even while a driver holds the call thread.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const bool withRing = argc > 1 && std::strcmp(argv[1], "--ring") == 0;
    // Whatever else the program had open without close-on-exec is not the drivers' business.
    close_range(withRing ? kRing + 1 : kRing, ~0u, 0);
    signal(SIGPIPE, SIG_IGN);
    // Its end is the program's to decide, which kills it or takes it along when it dies: a
    // Ctrl+C, a hang-up or a logout sent to every process of the group stops the program's
    // batch in order, and must not cut off the page the driver is reading.
    for (const int ending : {SIGINT, SIGHUP, SIGTERM}) signal(ending, SIG_IGN);
    LoadThreadUnwinder();
    // Kept for the life of the process: the call thread may be inside a driver when it ends.
    static Worker worker;
    worker.Load(withRing);
    std::thread listener([] { worker.Listen(); });
    listener.detach();
    worker.Serve();
}
