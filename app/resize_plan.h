#pragma once
// The size a saved page gets: by percent, or to a width and/or height, proportionally or not.
#include <QtGlobal>
#include <stdexcept>
#include <string>

struct PageSaveOptions {
    bool byPercent = true;     // otherwise resize to a size
    int percent = 100;         // P, used when byPercent
    bool proportional = true;  // keep proportions when resizing to a size
    bool fitWidth = true;      // with proportions: fit the width, otherwise the height
    int width = 200;           // target width in pixels
    int height = 100;          // target height in pixels
    int quality = 85;          // JPEG quality, 5..100
    // The resolution the page was scanned at (0: not known), written into the file's header
    // in proportion to the size written, so the file keeps the paper's size.
    int scanDpiX = 0, scanDpiY = 0;
};

struct ResizePlan {
    bool stretch = false;  // false: the page is copied as it is
    int width = 0;
    int height = 0;
    bool Valid() const { return width >= 1 && height >= 1; }
};

// The arithmetic runs in long double with the quotient rounded before the multiplication, so
// 84 px at 75 % gives 62, not 63, exactly as the page sizes have always come out.
ResizePlan PlanResize(int pageWidth, int pageHeight, const PageSaveOptions& options);

// A target width or height below 1 pixel: nothing is written for that page, and the operator is
// told so in a message box with this caption.
inline constexpr const char* InvalidPageSizeCaption = QT_TRANSLATE_NOOP("TForm1", "Внимание");
class EInvalidPageSize : public std::runtime_error {
public:
    EInvalidPageSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
};

// PlanResize for a page about to be saved: raises EInvalidPageSize when the target is below 1
// pixel, before anything is encoded or written.
ResizePlan PlanPageSave(int pageWidth, int pageHeight, const PageSaveOptions& options);
