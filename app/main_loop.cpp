#include "app/main_loop.h"

#include <unistd.h>

#include <QApplication>

#include "app/main_form.h"
#include "platform/signals/end_signals.h"
#include "twain/twain.h"

namespace {

// In the handler: a scan that gives the loop no turn between its pages stops all the same.
void stopOnSignal(int) {
    TWAIN_RequestStop();
    alarm(kEndSeconds);
}

}  // namespace

int RunMainWindow(TForm1& form) {
    const TEndSignalNotifier ending(stopOnSignal);
    QObject::connect(&ending, &TEndSignalNotifier::Received, &form,
                     [&form] { form.EndForSignal(); });
    const int result = QApplication::exec();
    if (CaughtEndSignal()) form.FinishEndForSignal();
    return result;
}
