// Loaded by a test with dlopen: its constructor runs while the loader lock is held, the state a
// driver thread's exit can meet when another thread is loading or unloading code. It starts a
// thread that only exits and notes whether that thread could end without the lock.
#include <pthread.h>

#include <ctime>

namespace {

bool exitedUnderLock = false;
pthread_t straggler{};
bool stragglerRunning = false;

void* exitAtOnce(void*) {
    pthread_exit(nullptr);
}

__attribute__((constructor)) void probeAtLoad() {
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, exitAtOnce, nullptr) != 0) return;
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 3;
    exitedUnderLock = pthread_timedjoin_np(thread, nullptr, &deadline) == 0;
    // A thread stuck on the lock goes on once the load ends; the test joins it then.
    straggler = thread;
    stragglerRunning = !exitedUnderLock;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool ThreadExitedUnderLoaderLock() {
    if (stragglerRunning) pthread_join(straggler, nullptr);
    stragglerRunning = false;
    return exitedUnderLock;
}
