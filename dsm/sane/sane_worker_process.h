#pragma once
// The manager's side of the SANE worker process (velorin-sane-worker): started on first use and
// kept for the session, one call at a time over a socket pair, each kind of call within its
// time limit. A call past its limit kills the worker; a worker that dies is seen at once. Either
// way every device opened in it is lost, and the next use starts a fresh worker. Nothing here
// ever waits on a driver: only on the socket, and never past a limit.
#include <sane/sane.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "dsm/sane/sane_wire.h"

enum class TSaneLoss {
    None,
    TimedOut,  // a call went past its limit and the worker was killed
    Crashed,   // the worker died by itself (the driver crashed) or could not be started
};

// How long a call of that kind may take: seconds for the device search, opening and options,
// the operator's read timeout (VELORIN_SANE_TIMEOUT) and a little more for starting and reading,
// a few seconds for cancelling, closing and ending.
std::chrono::milliseconds SaneCallLimit(TSaneRequest kind);

// Where the worker is: beside the code of the manager (TWAIN_32.DLL), or in the "windows"
// folder below a program that links the SANE sources itself.
std::string SaneWorkerPath();

class TSaneWorkerLink {
public:
    // A running worker; null when it could not be started (reported on standard error).
    static std::shared_ptr<TSaneWorkerLink> Start();
    ~TSaneWorkerLink();
    TSaneWorkerLink(const TSaneWorkerLink&) = delete;
    TSaneWorkerLink& operator=(const TSaneWorkerLink&) = delete;

    // One call and its answer, within the call's limit. False when the worker is lost (before
    // or during the call); the answer is then empty.
    bool Call(TSaneRequest kind, const TWireWriter& body, TWireMessage* answer);
    // Reads one frame, handing each piece to onData as it arrives; the silence between pieces
    // may last the read limit. False when the worker is lost.
    bool ReadFrame(int32_t handle, const std::function<void(const uint8_t*, size_t)>& onData,
                   SANE_Status* status);
    // Cancels what the handle is doing, beside a call that is running; no answer.
    void Interrupt(int32_t handle);
    // Ends the worker at once; a call waiting for it returns false.
    void Kill(TSaneLoss reason);

    bool Lost() const { return loss_ != TSaneLoss::None; }
    TSaneLoss Loss() const { return loss_; }
    pid_t Pid() const { return pid_; }

private:
    TSaneWorkerLink(int fd, pid_t pid, uint8_t* ring) : fd_(fd), pid_(pid), ring_(ring) {}
    bool send(TSaneRequest kind, const std::vector<uint8_t>& body);
    // Takes the next message; on silence past the deadline the worker is killed.
    bool receive(TWireMessage* message, std::chrono::steady_clock::time_point deadline);
    void lose(TSaneLoss reason);

    int fd_;
    pid_t pid_;
    uint8_t* ring_;         // the page ring, shared with the worker; null: pages come by the socket
    std::mutex callMutex_;  // one call at a time, its answer included
    std::mutex sendMutex_;  // an interrupt goes out between the messages of a call
    std::atomic<TSaneLoss> loss_{TSaneLoss::None};
};

// The session's worker, started when there is none or the last one was lost; null when no
// worker can be started.
std::shared_ptr<TSaneWorkerLink> SaneWorker();
// Ends the session's worker cleanly (sane_exit, then the process), if one runs.
void EndSaneWorker();
// Kills the session's worker: a call in it went past the operator's timeout.
void KillSaneWorker(TSaneLoss reason);
// The process id of the session's worker, 0 when none runs.
pid_t SaneWorkerProcessId();
