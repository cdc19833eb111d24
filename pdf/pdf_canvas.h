#pragma once
// TPdfCanvas: writes content operators for the page appended last and names the resources
// they use in the page's /Resources.
#include <string_view>

class TPdfDocument;
class TPdfPage;
class TPdfStream;
class TPdfDictionary;

class TPdfCanvas {
public:
    explicit TPdfCanvas(TPdfDocument& document);
    virtual ~TPdfCanvas() = default;
    TPdfCanvas(const TPdfCanvas&) = delete;
    TPdfCanvas& operator=(const TPdfCanvas&) = delete;

    virtual void AttachPage(TPdfPage* page);
    // EPdfInvalidOperation "GetPage" before the first page.
    TPdfPage* GetPage() const;
    TPdfStream* ContentStream() const { return contentStream_; }
    TPdfDictionary* PageFonts() const { return pageFonts_; }
    float DeviceToPoints() const { return deviceToPoints_; }

    // The unit square of the XObject stretched over (x, y) .. (x + width, y + height) points.
    void DrawXObject(float x, float y, float width, float height, std::string_view name);
    void SaveGraphicsState();
    void RestoreGraphicsState();
    void ConcatMatrix(float a, float b, float c, float d, float e, float f, int decimals = 6);
    void PaintXObject(std::string_view name);

private:
    TPdfDocument& document_;
    TPdfPage* page_ = nullptr;
    TPdfStream* contentStream_ = nullptr;
    TPdfDictionary* pageFonts_ = nullptr;
    float deviceToPoints_;
};
