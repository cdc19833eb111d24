// The SANE worker prepares its process for drivers that end their reader threads by
// asynchronous cancellation: a thread's exit must not need the loader lock, which such a thread
// could take to its end and leave held for good (the worker would then hang in its next dlopen,
// dlclose or new thread). Kept in a process of its own: nothing may have ended a thread before.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "dsm/sane/sane_thread_unwinder.h"

TEST(SaneSession, ThreadsCanExitWhileCodeIsBeingLoaded) {
    LoadThreadUnwinder();

    const char* probe = std::getenv("VELORIN_LOADER_LOCK_PROBE");
    ASSERT_NE(probe, nullptr);
    void* module = dlopen(probe, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto exited = reinterpret_cast<bool (*)()>(dlsym(module, "ThreadExitedUnderLoaderLock"));
    ASSERT_NE(exited, nullptr);
    EXPECT_TRUE(exited());
    dlclose(module);
}
