#pragma once
// The C library loads its unwinder the first time a thread exits or is cancelled, under the
// loader lock. Drivers end their reader threads with asynchronous cancellation: when the reader's
// own pthread_exit is the first, the cancel can land while that thread holds the lock, and every
// later dlopen, dlclose or new thread of the process then waits for good. One thread that exits
// before any driver runs makes the library load it at once. Runs once per process.
void LoadThreadUnwinder();
