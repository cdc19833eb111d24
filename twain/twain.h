#pragma once
// The TWAIN layer: flat TWAIN_ functions over one process-wide state record. No classes, no
// exceptions; results are integers (1/0, a handle or null, 0 or a negative code).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/system/velorin_system.h"

// Session and source selection.
int TWAIN_SelectImageSource(HWND window);
int TWAIN_BindManagerLibrary();
int TWAIN_ConnectManager(HWND window);
int TWAIN_AttachDefaultSource();
int TWAIN_StartSource(HWND window);
int TWAIN_StopSource();
int TWAIN_DetachSource();
int TWAIN_DisconnectManager(HWND window);
int TWAIN_ReleaseManagerLibrary();
int TWAIN_SendToSource(uint32_t dg, uint16_t dat, uint16_t msg, void* data);
int TWAIN_SendToManager(uint32_t dg, uint16_t dat, uint16_t msg, void* data);
int TWAIN_LastReturnCode();
int TWAIN_QueryConditionCode();
int TWAIN_ManagerPresent();
int TWAIN_LayerVersion();
int TWAIN_CurrentState();

// Beyond the windows' own calls, for the command-line tool: the product name that the attach
// step asks the manager for; null or empty means the default source, all the windows ever use.
void TWAIN_SetSourceProductName(const char* productName);
// Lists the manager's sources for the command-line tool: visit is called once per source with
// its product name and whether it is the manager's default. Returns the number of sources, or
// -1 when the manager could not be loaded or opened. Refused (-1) inside another operation.
int TWAIN_EnumerateSources(void (*visit)(const char* productName, int isDefault, void* context),
                           void* context);
// The same with the names our manager knows beyond the identity: the whole name (the product
// name holds 33 bytes) and the device's own name ("" for none, and from another manager).
struct TTwainSourceNames {
    std::string productName;
    std::string title;
    std::string device;
    std::string details;  // with details: our manager's JSON object of what the source offers
};
// With details each source is asked what it offers, which may open the device.
int TWAIN_EnumerateSourceNames(
    const std::function<void(const TTwainSourceNames& names, int isDefault)>& visit,
    bool details = false);
// The manager's default source, the one a scan opens, for a window to name it: its product name
// in name (cut to size - 1 bytes, always ended by a zero). Returns 1, or 0 when the manager could
// not be loaded or opened or names none. Never waits: -1 while the manager still searches for
// the devices its default depends on (the search goes on by itself) and inside another
// operation, but for a scan that has the default source open, which is named; the caller asks
// again later.
int TWAIN_DefaultSourceName(char* name, size_t size);
// An extension for the command-line tool: called in state 4 of every acquisition,
// after the pixel types and before the source is enabled, to put the tool's settings to the
// source. A zero result ends the acquisition there without a box (the hook has said why).
// Null takes the hook away.
void TWAIN_SetBeforeEnable(int (*hook)(void* context), void* context);
// The values an open source offers for a capability (MSG_GET): an enumeration's or an array's
// items, a one-value's value, a range's every step up to capacity. Returns how many were
// offered (at most capacity are written, as 32-bit integers; resolutions as TWTY_FIX32), or -1
// when the source did not answer or the container cannot be read.
int TWAIN_FetchCapOffer(uint16_t cap, uint32_t* values, int capacity);
// The range an open source offers for a capability of 4-byte items (MSG_GET answering
// TWON_RANGE): 1 with its lowest and highest value and its step, 0 when it answers no range.
int TWAIN_FetchCapRange(uint16_t cap, uint32_t* minimum, uint32_t* maximum, uint32_t* step);
void TWAIN_DescribeApplication(int major, int minor, int language, int country,
                               const char* versionInfo, const char* manufacturer,
                               const char* family, const char* product);

// The layer's error conditions, as the error note keeps them; their texts stand beside them in
// one table (TWAIN_ErrorText). Callers test these codes, never the texts.
enum TTwainError : int {
    teNone = 0,
    teCapGetFailed = 2,         // "DAT_CAPABILITY/MSG_GET failed"
    teCapSetFailed = 3,         // "DAT_CAPABILITY/MSG_SET failed"
    teManagerFailed = 4,        // "Source Manager operation failed" (opening the source)
    teSourceFailed = 5,         // "DataSource operation failed" (enabling the source)
    teNotSourceOpen = 7,        // "TWAIN session not in State 4 (Source Open)"
    teNullContainer = 8,        // "MSG_GET returned a NULL container handle"
    teInvalidContainer = 9,     // "MSG_GET returned an invalid container handle"
    teWrongContainerType = 10,  // "Returned container is not valid type"
    teWrongItemType = 11,       // "Returned container has invalid ItemType"
    teEmptyContainer = 12,      // "Returned container is empty"
    teNoValuesInCommon = 13,    // "App and source found NO values in common"
};
// True for the conditions whose note keeps the return and condition codes of that moment:
// those of a call to the manager or the source.
bool TWAIN_ErrorKeepsCodes(int code);

// The error note: the first error of an acquisition with the return and condition codes of
// that moment. The report box shows them under its fixed sentence.
void TWAIN_ClearErrorNote();
int TWAIN_NoteError(int code);
int TWAIN_NotedError();
int TWAIN_NotedReturnCode();
int TWAIN_NotedConditionCode();
// Texts of the layer's error codes, the TWRC_ and the TWCC_ codes; "" outside the tables.
const char* TWAIN_ErrorText(int code);
const char* TWAIN_ReturnCodeText(int code);
const char* TWAIN_ConditionCodeText(int code);
// The layer's three message boxes, all without an owner window.
// A caller may take the report box itself: the handler gets the report's message (with the
// error note still to be read) and answers true when it has told the operator, and no box is
// shown then. A null handler shows the box again.
void TWAIN_SetReportHandler(bool (*handle)(const char* message, void* context), void* context);
void TWAIN_ReportLastError(const char* message);
// The report box for an exception caught at the layer's boundary (what: its text, or null).
void TWAIN_ReportException(const char* what);
// The same for the exception being handled; called inside a catch block only.
void TWAIN_ReportCaughtException();
void TWAIN_WarningBox(const char* text);
void TWAIN_CheckInvariant(int condition);

// Acquisition.
HGLOBAL TWAIN_AcquireImages(HWND window, uint32_t pixelTypeMask);
int TWAIN_ImageCount();
HGLOBAL TWAIN_ImageAt(int index);
void TWAIN_FreeDib(HGLOBAL dib);
// What became of each transfer of the last acquisition, in the order the source sent the pages
// (page number = index + 1). The delivered ones are the list's pages, in the same order.
constexpr int TWAIN_XFER_DELIVERED = 0;
constexpr int TWAIN_XFER_DAMAGED = 1;    // handed over, refused by the check (and released)
constexpr int TWAIN_XFER_FAILED = 2;     // the source reported the transfer as failed
constexpr int TWAIN_XFER_CANCELLED = 3;  // cancelled at the source
int TWAIN_TransferCount();
int TWAIN_TransferOutcome(int index);
// During an acquisition, the pages the source said were still to come when it last ended a
// transfer (the page being handed over among them); -1 before the first page ended or when the
// source cannot tell (a document feeder).
int TWAIN_PagesStillToCome();
// Nonzero when the source refused to end a transfer (MSG_ENDXFER) in the last acquisition: the
// batch ended after the last transfer counted, and the pages it still held never came.
int TWAIN_EndTransferFailed();
// Nonzero when the last acquisition was stopped at 999 pages (or 999 transfers) while the
// source still said it had more: those were never scanned.
int TWAIN_BatchLimitReached();
// Nonzero while an acquisition, a selection or a listing runs; another one is refused then.
int TWAIN_OperationRunning();
// Every page delivered, in the list or handed to a receiver, is under a handle of the layer's
// own, not the one the source wrote: what the source frees afterwards is none of the caller's.
// Beyond the windows' own calls, for callers that take each page as soon as its transfer completes
// (velorin-scan): while a receiver is set, every page that would go into the list is handed to
// it, in order, on the acquiring thread, and its slot stays empty; the receiver owns the DIB
// from then on and frees it with TWAIN_FreeDib. The result of TWAIN_AcquireImages is still the
// last page's handle, good only for its null test. A null receiver gives the list back.
void TWAIN_SetPageReceiver(void (*receive)(HGLOBAL dib, void* context), void* context);
// Beyond the windows' own calls, for a window that shows its pages as they arrive (the PDF
// window): while set, acquisitions leave the caller's window enabled, so the operator can look
// at the pages meanwhile; the window itself keeps its commands from disturbing the batch.
void TWAIN_KeepCallerEnabled(int keep);
// Ends the acquisition under way before its next page, as a cancel at the scanner would (the
// pages delivered are kept and handed over), and refuses every later one until the request is
// cleared: the program is ending. Only sets a flag, so a signal handler may call it; a caller
// whose thread may be waiting in the modal loop posts a message as well, to wake it.
void TWAIN_RequestStop();
int TWAIN_StopRequested();
void TWAIN_ClearStopRequest();
// Nonzero when the request ended the last acquisition before its source was through: pages
// were still to come, or none had been asked for yet.
int TWAIN_AcquisitionStopped();
void TWAIN_HideSourceUI(int hide);
int TWAIN_SourceUIHidden();
int TWAIN_AcquireIntoClipboard(HWND window, uint32_t pixelTypeMask);
int TWAIN_AcquireIntoBmpFile(HWND window, const char* fileName);

// Capabilities.
int TWAIN_RestrictPixelTypes(uint32_t mask);
int TWAIN_PutCapValue(uint16_t cap, uint16_t itemType, int32_t value);
int TWAIN_FetchCapValue(uint16_t cap, uint16_t itemType, void* out);
int TWAIN_SameItemSize(uint16_t itemType1, uint16_t itemType2);
int TWAIN_FilterByMask(uint32_t mask, int count, uint16_t* values);
// Bytes of one item of a TWAIN item type; 0 outside the 13 types.
int TWAIN_ItemSize(uint16_t itemType);
int TWAIN_PutTransferCount(int count);
int TWAIN_FetchPixelType();
int TWAIN_PutPixelType(int pixelType);
int TWAIN_FetchBitDepth();
int TWAIN_PutBitDepth(int bitDepth);
int TWAIN_FetchUnits();
int TWAIN_PutUnits(int units);

// DIBs and BMP files.
int TWAIN_DibPixelWidth(HGLOBAL dib);
int TWAIN_DibPixelHeight(HGLOBAL dib);
int TWAIN_DibBitsPerPixel(HGLOBAL dib);
int TWAIN_DibColorTableSize(HGLOBAL dib);
int TWAIN_DibColorTableSize(const BITMAPINFOHEADER* header);
const uint8_t* TWAIN_DibPixelData(const BITMAPINFOHEADER* header);
// Nonzero when the DIB is one the layer can draw and everything its header promises (header,
// colour table, rows) lies inside its block: 40-byte header, BI_RGB, 1, 4, 8, 16, 24 or 32 bits.
int TWAIN_DibIsDrawable(HGLOBAL dib);
int TWAIN_DibIsDrawable(const BITMAPINFOHEADER* header, size_t blockSize);
void TWAIN_PaintDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY);
HPALETTE TWAIN_BuildDibPalette(HGLOBAL dib);
int TWAIN_SaveDibAsBmp(HGLOBAL dib, const char* fileName);
HGLOBAL TWAIN_OpenBmpAsDib(const char* fileName);
// blockSize: the bytes available from header on; nothing beyond them is written.
int TWAIN_WriteBmpStream(BITMAPINFOHEADER* header, size_t blockSize, std::FILE* file);
HGLOBAL TWAIN_ReadBmpStream(std::FILE* file);
// BMP results.
constexpr int TWAIN_BMP_OK = 0;
constexpr int TWAIN_BMP_CANCELLED = -1;
constexpr int TWAIN_BMP_NOT_CREATED = -2;
constexpr int TWAIN_BMP_NOT_LOCKABLE = -3;
constexpr int TWAIN_BMP_WRITE_INCOMPLETE = -4;

// The 256 entries of the halftone palette.
extern const std::array<PALETTEENTRY, 256> HalftonePalette;
