#pragma once
// CCITT Group 4 coding of a 1-bit image through libtiff's fax encoder, for /CCITTFaxDecode
// streams.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// rows: height rows of (width + 7) / 8 bytes each, most significant bit first, 1 for black.
// The Group 4 data of the whole image (K -1, no byte alignment, no end-of-block); raises
// EPdfInvalidOperation when the encoder fails.
std::vector<uint8_t> EncodeCcittG4(const uint8_t* rows, int width, int height);
// The same, or nothing as soon as the data is sure to come out longer than limit bytes.
std::optional<std::vector<uint8_t>> EncodeCcittG4Within(const uint8_t* rows, int width, int height,
                                                        std::size_t limit);
