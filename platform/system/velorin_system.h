#ifndef VELORIN_SYSTEM_H
#define VELORIN_SYSTEM_H
/* System services shared by the program and every data source: global memory blocks, window
   handles and the thread message queue. C linkage, so a source written by anyone can use it. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HWND;  typedef void *HGLOBAL;
typedef struct { HWND hwnd; uint32_t message; uintptr_t wParam; intptr_t lParam;
                 uint32_t time; int32_t ptX, ptY; } MSG;      /* what TW_EVENT.pEvent points at */
enum { GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040 };
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
void   *GlobalLock(HGLOBAL h);     /* NULL for a freed, unknown or null handle */
int     GlobalUnlock(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h);     /* NULL on success */
size_t  GlobalSize(HGLOBAL h);     /* 0 for a freed or unknown handle */
/* The block of h under a new handle, for a program taking a block another party handed it: h
   names nothing afterwards, so a later GlobalFree(h) by that party frees nothing of the new
   owner's. A block still locked is copied instead (its holder may write through its pointer)
   and stays with h. NULL when h names no block or the copy cannot be made. */
HGLOBAL VelorinTakeGlobal(HGLOBAL h);
/* Blocks of 8 MB and more (pages) stay in memory while those alive together fit this many
   bytes; further ones are backed by unnamed files in $XDG_CACHE_HOME/velorin/pages (else
   ~/.cache/velorin/pages), which the kernel writes out and drops after their last unlock.
   Starts as VELORIN_PAGE_MEMORY_MB or a quarter of memory; 0 means never spill. Returns the
   budget before (0: never). For tests and tools: the program leaves it alone. */
size_t  VelorinSetPageMemoryBudget(size_t bytes);
void    VelorinWaitForPageWrites(void); /* until unlocked spilled pages have been written out */
/* The dialog seam the program installed (platform/ui/dialogs.h), one for the whole process: the
   copies of the dialog code linked into data sources answer through it too, so a source's
   message box reaches the tests and the command-line tool. NULL: the real dialogs run. */
void        VelorinSetDialogSeam(const void *seam);
const void *VelorinDialogSeam(void);
int     IsWindow(HWND h);
int     PostMessage(HWND h, uint32_t message, uintptr_t wParam, intptr_t lParam);
void    PostQuitMessage(int exitCode);
int     GetMessage(MSG *msg);      /* 0 when the quit message was taken */
void    TranslateMessage(const MSG *msg);
intptr_t DispatchMessage(const MSG *msg);

#ifdef __cplusplus
}
#endif
#endif
