// The system services that work without Qt: memory handles, the queue with no event loop and
// the Windows directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/system/windows.h"

TEST(GlobalMemory, BlockLivesUntilFreedAndItsHandleIsNeverValidAgain) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0xAB, 100);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[99], 0xAB);
    GlobalUnlock(h);

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h) << "a second free fails and hands the handle back";

    // Many allocations later the freed handle still names nothing.
    std::set<HGLOBAL> seen;
    for (int i = 0; i < 1000; ++i) {
        HGLOBAL other = GlobalAlloc(GMEM_FIXED, 16);
        EXPECT_NE(other, h);
        EXPECT_TRUE(seen.insert(other).second);
        GlobalFree(other);
    }
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(GlobalMemory, ForeignAndNullHandlesFailQuietly) {
    int local = 0;
    char* heap = static_cast<char*>(malloc(32));
    for (HGLOBAL foreign : {static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(&local),
                            static_cast<HGLOBAL>(heap), reinterpret_cast<HGLOBAL>(uintptr_t(1))}) {
        EXPECT_EQ(GlobalLock(foreign), nullptr);
        EXPECT_EQ(GlobalUnlock(foreign), 0);
        EXPECT_EQ(GlobalSize(foreign), 0u);
        EXPECT_EQ(GlobalFree(foreign), foreign);
    }
    free(heap);
}

TEST(GlobalMemory, EmptyAndImpossibleRequestsGiveNoBlock) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX / 2), nullptr);
}

TEST(MessageQueueWithoutEventLoop, PostedMessagesComeFirstThenTheQueueEnds) {
    HWND window = RegisterWindow(nullptr, [](const MSG& m) { return intptr_t(m.message) * 2; });
    ASSERT_TRUE(PostMessage(window, WM_USER + 1, 7, -3));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 2, 0, 0));
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, -3);
    EXPECT_EQ(DispatchMessage(&msg), intptr_t(WM_USER + 1) * 2);
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_EQ(DispatchMessage(&msg), 0) << "a thread message has no window to go to";
    // Nothing can post while this thread waits, so the empty queue ends the loop.
    EXPECT_EQ(GetMessage(&msg), 0);
    UnregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
}

TEST(MessageQueueWithoutEventLoop, QuitComesAfterTheMessagesAlreadyQueued) {
    PostQuitMessage(5);
    PostMessage(nullptr, WM_USER + 9, 0, 0);
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 9);
    ASSERT_EQ(GetMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
}

TEST(WindowsDirectory, EnvironmentFirstThenBesideTheLibrary) {
    setenv("WINDIR", "/tmp/some/windows//", 1);
    EXPECT_EQ(GetWindowsDirectory(), "/tmp/some/windows");
    unsetenv("WINDIR");
    const char* bin = getenv("VELORIN_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    char resolved[4096];
    ASSERT_NE(realpath(bin, resolved), nullptr);
    EXPECT_EQ(GetWindowsDirectory(), std::string(resolved) + "/windows");
}
