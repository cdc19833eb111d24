/*
 * Starts one thread that ends at once through pthread_exit and joins it, so that exit is complete
 * before LoadThreadUnwinder returns.
 */
#include "dsm/sane/sane_thread_unwinder.h"

#include <pthread.h>

#include <mutex>

namespace {

void* exitAtOnce(void*) {
    pthread_exit(nullptr);
}

}  // namespace

void LoadThreadUnwinder() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, exitAtOnce, nullptr) == 0)
            pthread_join(thread, nullptr);
    });
}
