#pragma once
// Joining baseline JPEG files of horizontal strips of one image into the file the encoder
// would have written for the whole image. Every coefficient of a strip whose rows start on an
// MCU row is the whole image's; only each strip's first DC differences (its predictors start
// at 0) and the bit alignment differ. So a strip is scanned once for its DC sums and its first
// MCU, and the join re-codes that MCU's DC differences and copies every other bit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TJpegStripScan {
    std::size_t dataBegin = 0;     // first byte of the entropy-coded data
    std::size_t heightOffset = 0;  // the frame header's two height bytes
    int mcuRows = 0;               // image rows per MCU row
    std::vector<uint8_t> bits;  // entropy-coded data without its stuffed zero bytes, 8 zeros after
    uint64_t bitCount = 0;      // coded bits, without the final padding
    uint64_t firstMcuEnd = 0;   // bit just past the first MCU
    int lastDc[4] = {0, 0, 0, 0};  // per component, in scan order: the last block's DC
    struct Block {
        int component;          // index in scan order
        bool firstOfComponent;  // its DC difference is against the previous strip
        int dcDifference;
        uint64_t acBegin, acEnd;  // its AC bits, copied as they are
    };
    std::vector<Block> firstMcu;
    std::vector<int> dcTable;      // per component in scan order
    uint16_t dcCode[4][16] = {};   // per DC table: the code of each size category
    uint8_t dcLength[4][16] = {};  // its length in bits; 0 where the table lacks it
};

// Reads a strip file as written by the encoder (one interleaved baseline scan, no restart
// markers); false when it is anything else.
bool ScanJpegStrip(const std::string& file, TJpegStripScan& scan);

// The whole image's file from its strips (top first) and their scans; false when the strips
// do not fit together (their headers differ, a strip but the last does not end on an MCU row).
bool JoinJpegStrips(const std::vector<std::string>& files, const std::vector<TJpegStripScan>& scans,
                    int height, std::string& out);
