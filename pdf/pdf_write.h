#pragma once
// TPdfWrite: the one path PDF bytes take. Small writes gather in a 512-byte buffer that goes to
// the destination when full; every token has a fixed room test, so a token never straddles a
// flush. Offsets are absolute positions in the destination, as the cross-reference needs them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/pdf_date.h"

class TStream;

class TPdfWrite {
public:
    static constexpr int BufferSize = 512;
    static constexpr int EndMark = 511;
    static constexpr int EscapeMark = EndMark - 4;

    // Text is written in the given code page (the document's). The writer never closes or
    // frees the destination.
    TPdfWrite(TStream& destination, int codePage);
    TPdfWrite(const TPdfWrite&) = delete;
    TPdfWrite& operator=(const TPdfWrite&) = delete;

    TPdfWrite& WriteChar(char byte);
    TPdfWrite& WriteInt(int32_t value);
    TPdfWrite& WriteIntSpace(int32_t value);
    // Zero-filled to width (1..15), then a space; a negative value writes as 0.
    TPdfWrite& WritePaddedInt(int64_t value, int width);
    // Decimal 64-bit value; file offsets past 2 GiB go through this one.
    TPdfWrite& WriteInt64(int64_t value);
    TPdfWrite& WriteText(std::string_view text);
    TPdfWrite& WriteBytes(const void* data, std::size_t count);
    TPdfWrite& WriteReal(double value);
    TPdfWrite& WriteRealSpace(double value);
    TPdfWrite& WriteRealFixed(double value, int decimals);
    TPdfWrite& WriteEscapedText(std::string_view bytes);
    TPdfWrite& WriteEscapedName(std::string_view name);
    TPdfWrite& WriteHex4(uint16_t value);
    TPdfWrite& WriteUtf16Hex(const char16_t* units, std::size_t count);
    TPdfWrite& WriteAnsiAsUtf16Hex(std::string_view text);
    // count pixels stored B, G, R (and a fourth byte), written R, G, B; stride 3 or 4.
    TPdfWrite& WriteRGB(const uint8_t* pixels, std::ptrdiff_t stride, int count);
    // The low length (1..4) bytes of value, most significant first.
    TPdfWrite& WriteBigEndian(uint32_t value, int length);
    TPdfWrite& WriteIsoDateTime(TDateTime value);
    TPdfWrite& Flush();

    int64_t CurrentOffset() const { return destinationOffset_ + position_; }
    // Everything written through this writer; for writers over a memory stream that started
    // empty.
    std::string ContentsAsText();

    // Someone else wrote straight into the destination (the JPEG picture): flush and take the
    // destination's position as the new offset.
    void SyncWithDestination();

    TStream& Destination() { return destination_; }
    int64_t DestinationOffset() const { return destinationOffset_; }
    int WritePosition() const { return position_; }
    int CodePage() const { return codePage_; }

private:
    void reserve(int room) {
        if (position_ + room > EndMark) Flush();
    }
    void putRaw(const char* data, std::size_t count);

    TStream& destination_;
    int64_t destinationOffset_;
    int codePage_;
    int position_ = 0;
    char buffer_[BufferSize];
};

// Fixed-point text of value with the given decimals, halves away from zero, decided on the
// 17-decimal (below 10) or 18-significant-digit expansion. Exposed for the tests and the
// writers.
std::string FormatPdfFixed(double value, int decimals);
