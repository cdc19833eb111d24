#pragma once
// The program's event loop, run until the main window has closed or a signal has asked the
// program to end (SIGTERM, SIGHUP, SIGINT). On a signal the scan under way stops after its page
// in transfer and keeps its pages, a save under way completes, open questions close unanswered,
// every PDF window keeps its pages for the next start and the settings are stored; within a
// few seconds at most (kEndSeconds), else the alarm's default action ends the program as a kill
// would. A second signal ends it at once.
class TForm1;

constexpr unsigned kEndSeconds = 10;

// The loop's result. After a signal the caller tears everything down and then ends by it
// (EndByCaughtSignal), so the parent sees how the program ended.
int RunMainWindow(TForm1& form);
