#pragma once
// Running a blocking SANE call (open, start, read) on a thread of ours while the user-interface
// thread keeps the program's windows alive and shows the source's progress window with its
// "Отмена". The call itself runs in the SANE worker process. A device that stops answering is
// cancelled after a timeout the window counts down; when even the cancel does not bring the call
// back, the worker process is killed, which ends the call at once.
#include <sane/sane.h>

#include <QString>
#include <functional>
#include <memory>

#include "dsm/sane/sane_page_reader.h"

class QWidget;
class TSaneDevice;
class TSaneProgressWindow;

struct TSaneTaskView {
    QWidget* parent = nullptr;
    QString title;                        // the source's name
    QString text;                         // "Сканирование страницы 2..."
    TSaneDevice* cancelDevice = nullptr;  // null: the task cannot be cancelled
    std::shared_ptr<TSaneReadProgress> progress;  // must not be null
    // The parent is the source's own window, whose "Закрыть" stays usable during the task
    // (it stops a feeder batch after the page); otherwise the progress window blocks the program.
    bool parentStaysUsable = false;
    // The batch's progress window, shown from one page to the next of it: the task takes it
    // with its text rather than making one of its own (null).
    TSaneProgressWindow* window = nullptr;
};

enum class TSaneTaskEnd {
    Finished,   // the work returned by itself
    Cancelled,  // the operator pressed "Отмена"; the work has returned
    TimedOut,   // the device went silent, was cancelled and the work returned
    Abandoned,  // the work did not return even after the cancel: the worker was killed, and
                // every device in it is lost
};

// Seconds of silence after which a device counts as hung: $VELORIN_SANE_TIMEOUT, else 60.
int SaneTimeoutSeconds();

// The work has returned whenever this returns.
TSaneTaskEnd RunSaneTask(std::function<void()> work, const TSaneTaskView& view);

// Queues work on the same long-lived thread, without waiting and without a window: the device
// search runs there too, so no thread that loaded a driver ever ends while the driver is in use.
void PostSaneWork(std::function<void()> work);
// True on that thread: work there must not wait for other work queued behind it.
bool OnSaneWorker();
