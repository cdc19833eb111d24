#pragma once
// The C++ side of the system library: the window-handle registry and the Windows directory.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/system/velorin_system.h"

class QWidget;

// The quit message GetMessage hands out (and answers 0 for) once the queue is empty.
constexpr uint32_t WM_QUIT = 0x0012;
// The first message number free for private use by a window.
constexpr uint32_t WM_USER = 0x0400;

// What DispatchMessage calls for a message posted to the window.
using TWindowProc = std::function<intptr_t(const MSG&)>;

// Every form, the proxy window and each source window register on creation and leave on
// destruction. The handle stays unique for the life of the process (never reused), so a stale
// handle is simply not a window.
HWND RegisterWindow(QWidget* widget, TWindowProc proc = {});
void UnregisterWindow(HWND window);
QWidget* WidgetFromHandle(HWND window);
HWND HandleOfWidget(const QWidget* widget);  // null when not registered
int EnableWindow(HWND window, int enable);   // previous state was disabled: nonzero
int IsWindowEnabled(HWND window);

// Registers the widget for its lifetime: created with it, unregistered when it is destroyed.
class TWindowHandle {
public:
    explicit TWindowHandle(QWidget* widget, TWindowProc proc = {});
    ~TWindowHandle();
    TWindowHandle(const TWindowHandle&) = delete;
    TWindowHandle& operator=(const TWindowHandle&) = delete;
    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

// Global memory blocks not freed yet, for tests that check every page was.
std::size_t GlobalBlocksAlive();

// $WINDIR when set, otherwise the folder "windows" beside this library, where the build puts
// TWAIN_32.DLL. No trailing delimiter.
std::string GetWindowsDirectory();
