/*
 * Runs the SANE worker as a child process and exchanges messages with it over a socket pair, while
 * pages may come through a shared memory ring. Callers take the link from SaneWorker, which
 * replaces one that was lost. A call holds callMutex_ from its request to its last answer;
 * sendMutex_ is held only for one outgoing message, so an interrupt can pass while a call waits. A
 * missed deadline, a closed socket or an unexpected message marks the link lost and kills the
 * process. A lost link never recovers; its destructor collects the process and unmaps the ring.
 */
#include "dsm/sane/sane_worker_process.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "dsm/sane/sane_task.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWorkerSocket = 3;  // where the worker finds its end
constexpr int kWorkerRing = 4;    // and the page ring
constexpr size_t kRingSize = kSaneRingSlots * kSaneRingSlotSize;
constexpr int kSocketBuffer = 1 << 20;

// The page ring both sides map; without it the pages travel through the socket.
uint8_t* makeRing(int* fd) {
    *fd = memfd_create("velorin-sane-pages", MFD_CLOEXEC);
    if (*fd < 0) return nullptr;
    void* mapped = MAP_FAILED;
    if (ftruncate(*fd, kRingSize) == 0)
        mapped = mmap(nullptr, kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED, *fd, 0);
    if (mapped != MAP_FAILED) return static_cast<uint8_t*>(mapped);
    close(*fd);
    *fd = -1;
    return nullptr;
}

// Waits a moment for a worker that was told to end; one that does not is killed.
void reap(pid_t pid, std::chrono::milliseconds patience) {
    const Clock::time_point until = Clock::now() + patience;
    for (;;) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        // An error other than EINTR means there is no such child left to collect. With a patience
        // of 0ms the loop still looks once before it gives up.
        if (done == pid || (done < 0 && errno != EINTR)) return;
        if (Clock::now() >= until) break;
        std::this_thread::sleep_for(2ms);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::mutex sessionMutex;
std::shared_ptr<TSaneWorkerLink> sessionWorker;

}  // namespace

std::chrono::milliseconds SaneCallLimit(TSaneRequest kind) {
    switch (kind) {
        case TSaneRequest::Init:
        case TSaneRequest::Devices:
            return 60s;  // network discovery takes its time
        case TSaneRequest::Open:
            return 30s;
        case TSaneRequest::Options:
        case TSaneRequest::GetValue:
        case TSaneRequest::SetValue:
        case TSaneRequest::Parameters:
            return 20s;
        // ReadFrame applies this to each message it waits for, not to the whole frame: an
        // operator's timeout of 30 gives 40s of silence.
        case TSaneRequest::Start:
        case TSaneRequest::ReadFrame:
            // The operator's timeout counts down first and cancels; this is its back stop.
            return std::chrono::seconds(SaneTimeoutSeconds() + 10);
        default:
            return 5s;  // cancel, close, exit
    }
}

std::string SaneWorkerPath() {
    namespace fs = std::filesystem;
    fs::path self;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SaneWorkerPath), &info) && info.dli_fname &&
        std::strchr(info.dli_fname, '/'))
        self = info.dli_fname;
    std::error_code error;
    if (self.empty() || !fs::exists(self, error)) self = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = fs::weakly_canonical(self, error).parent_path();
    for (const fs::path& candidate :
         {folder / "velorin-sane-worker", folder / "windows" / "velorin-sane-worker"})
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return (folder / "velorin-sane-worker").string();
}

std::shared_ptr<TSaneWorkerLink> TSaneWorkerLink::Start() {
    const std::string path = SaneWorkerPath();
    int ends[2];
    // Close-on-exec keeps ends[0] out of the worker. A copy held there would keep the connection
    // open, and the worker would never see the manager's end close.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::fprintf(stderr, "velorin: no socket for the scanner worker: %s\n",
                     std::strerror(errno));
        return nullptr;
    }
    for (int end : ends) {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
        setsockopt(end, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    }
    int ringFd = -1;
    uint8_t* ring = makeRing(&ringFd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy: only these reach the worker.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kWorkerSocket);
    if (ringFd >= 0) posix_spawn_file_actions_adddup2(&actions, ringFd, kWorkerRing);
    char ringArgument[] = "--ring";
    // Without a ring the second entry is null and ends the list early, so the worker gets --ring
    // only when there is one to map.
    char* argv[] = {const_cast<char*>(path.c_str()), ring ? ringArgument : nullptr, nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The worker must hold the only copy of its end: with one left open here, its death would show
    // as a timeout instead of a closed socket.
    close(ends[1]);
    if (ringFd >= 0) close(ringFd);
    if (failed != 0) {
        std::fprintf(stderr, "velorin: cannot start the scanner worker %s: %s\n", path.c_str(),
                     std::strerror(failed));
        close(ends[0]);
        if (ring) munmap(ring, kRingSize);
        return nullptr;
    }
    return std::shared_ptr<TSaneWorkerLink>(new TSaneWorkerLink(ends[0], pid, ring));
}

TSaneWorkerLink::~TSaneWorkerLink() {
    // The worker ends when its end of the socket reads nothing more.
    close(fd_);
    reap(pid_, Lost() ? 0ms : 2000ms);
    if (ring_) munmap(ring_, kRingSize);
}

void TSaneWorkerLink::lose(TSaneLoss reason) {
    TSaneLoss none = TSaneLoss::None;
    // Only the first reason is kept: after Kill(TimedOut) the waiting call finds the socket closed
    // and reports Crashed, but the loss stays TimedOut. It is stored before the kill so that the
    // woken call already sees it.
    loss_.compare_exchange_strong(none, reason);
    kill(pid_, SIGKILL);
}

// Takes neither mutex, so it works while another thread waits in Call or ReadFrame.
void TSaneWorkerLink::Kill(TSaneLoss reason) {
    lose(reason);
}

bool TSaneWorkerLink::send(TSaneRequest kind, const std::vector<uint8_t>& body) {
    std::lock_guard lock(sendMutex_);
    if (Lost()) return false;
    if (SendWireMessage(fd_, kind, body)) return true;
    lose(TSaneLoss::Crashed);
    return false;
}

bool TSaneWorkerLink::receive(TWireMessage* message, Clock::time_point deadline) {
    switch (ReceiveWireMessage(fd_, message, deadline)) {
        case TWireWait::Received:
            return !Lost();
        case TWireWait::TimedOut:
            lose(TSaneLoss::TimedOut);
            return false;
        case TWireWait::Closed:
            lose(TSaneLoss::Crashed);
            return false;
    }
    return false;
}

bool TSaneWorkerLink::Call(TSaneRequest kind, const TWireWriter& body, TWireMessage* answer) {
    std::lock_guard lock(callMutex_);
    answer->body.clear();
    if (!send(kind, body.Body())) return false;
    if (!receive(answer, Clock::now() + SaneCallLimit(kind))) return false;
    if (answer->type == TSaneRequest::Reply) return true;
    // Anything else means the two sides no longer agree: start afresh.
    lose(TSaneLoss::Crashed);
    answer->body.clear();
    return false;
}

bool TSaneWorkerLink::ReadFrame(int32_t handle,
                                const std::function<void(const uint8_t*, size_t)>& onData,
                                SANE_Status* status) {
    // onData runs under this lock, so it must not start another Call or ReadFrame on this link;
    // the mutex is not recursive.
    std::lock_guard lock(callMutex_);
    *status = SANE_STATUS_IO_ERROR;
    if (!send(TSaneRequest::ReadFrame, TWireWriter().Int(handle).Body())) return false;
    const auto limit = SaneCallLimit(TSaneRequest::ReadFrame);
    TWireMessage message;
    for (;;) {
        if (!receive(&message, Clock::now() + limit)) return false;
        if (message.type == TSaneRequest::Data) {
            onData(message.body.data(), message.body.size());
            continue;
        }
        if (message.type == TSaneRequest::Piece && ring_) {
            TWireReader in = message.Reader();
            const int32_t slot = in.Int();
            const int32_t size = in.Int();
            // Both numbers come from another process and must lie within the mapping: slots run
            // from 0 to kSaneRingSlots - 1, and a piece fills at most one slot.
            if (!in.Ok() || slot < 0 || slot >= kSaneRingSlots || size < 0 ||
                static_cast<size_t>(size) > kSaneRingSlotSize)
                break;
            onData(ring_ + slot * kSaneRingSlotSize, static_cast<size_t>(size));
            // The slot goes back only after onData has returned, as the worker may then write to
            // it again; onData must not keep the pointer.
            if (!send(TSaneRequest::Release, TWireWriter().Int(slot).Body())) return false;
            continue;
        }
        if (message.type == TSaneRequest::FrameEnd) {
            *status = static_cast<SANE_Status>(message.Reader().Int());
            return true;
        }
        break;
    }
    lose(TSaneLoss::Crashed);
    return false;
}

void TSaneWorkerLink::Interrupt(int32_t handle) {
    send(TSaneRequest::Interrupt, TWireWriter().Int(handle).Body());
}

std::shared_ptr<TSaneWorkerLink> SaneWorker() {
    std::lock_guard lock(sessionMutex);
    // Held through Start, the lock keeps two threads from starting a worker each. Holders of a
    // replaced link keep it alive until they let go of it.
    if (!sessionWorker || sessionWorker->Lost()) sessionWorker = TSaneWorkerLink::Start();
    return sessionWorker;
}

void EndSaneWorker() {
    std::shared_ptr<TSaneWorkerLink> ending;
    {
        std::lock_guard lock(sessionMutex);
        // Taken out under the lock but ended outside it, so that waiting up to 5s for the answer
        // to Exit blocks no other user of the session. The link closes when its last holder
        // releases it, which may be at the return below.
        ending = std::move(sessionWorker);
    }
    if (!ending) return;
    TWireMessage answer;
    ending->Call(TSaneRequest::Exit, TWireWriter(), &answer);
}

void KillSaneWorker(TSaneLoss reason) {
    std::lock_guard lock(sessionMutex);
    if (sessionWorker) sessionWorker->Kill(reason);
}

pid_t SaneWorkerProcessId() {
    std::lock_guard lock(sessionMutex);
    return sessionWorker && !sessionWorker->Lost() ? sessionWorker->Pid() : 0;
}
