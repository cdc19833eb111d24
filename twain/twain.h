#pragma once
// The TWAIN layer: flat TWAIN_ functions over one process-wide state record. No classes, no
// exceptions; results are integers (1/0, a handle or null, 0 or a negative code).
#include <cstdint>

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

// Beyond the drawn layer, for the command-line tool: the product name that the attach step asks
// the manager for; null or empty means the default source, which is all the windows ever use.
void TWAIN_SetSourceProductName(const char* productName);

// Acquisition.
HGLOBAL TWAIN_AcquireImages(HWND window, uint32_t pixelTypeMask);
int TWAIN_ImageCount();
HGLOBAL TWAIN_ImageAt(int index);
void TWAIN_FreeDib(HGLOBAL dib);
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

// DIBs and BMP files.
int TWAIN_DibPixelWidth(HGLOBAL dib);
int TWAIN_DibPixelHeight(HGLOBAL dib);
int TWAIN_DibBitsPerPixel(HGLOBAL dib);
int TWAIN_DibColorTableSize(HGLOBAL dib);
void TWAIN_PaintDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY);
HPALETTE TWAIN_BuildDibPalette(HGLOBAL dib);
int TWAIN_SaveDibAsBmp(HGLOBAL dib, const char* fileName);
HGLOBAL TWAIN_OpenBmpAsDib(const char* fileName);
