// Starting SANE prepares the process for drivers that end their reader threads by asynchronous
// cancellation: a thread's exit must not need the loader lock, which such a thread could take to
// its end and leave held for good (the program then hangs in its next dlopen, dlclose or new
// thread). Kept in a process of its own: nothing may have ended a thread this way before.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "dsm/sane/sane_session.h"
#include "tests/sane_test_backend.h"

TEST(SaneSession, ThreadsCanExitWhileCodeIsBeingLoaded) {
    EnableSaneTestBackend();
    SaneConnect();
    ASSERT_TRUE(SaneInitialise());

    const char* probe = std::getenv("VELORIN_LOADER_LOCK_PROBE");
    ASSERT_NE(probe, nullptr);
    void* module = dlopen(probe, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto exited = reinterpret_cast<bool (*)()>(dlsym(module, "ThreadExitedUnderLoaderLock"));
    ASSERT_NE(exited, nullptr);
    EXPECT_TRUE(exited());
    dlclose(module);
    SaneDisconnect();
}
