#include "platform/jpeg/jpeg_stitch.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFastBits = 11;

struct THuffmanTable {
    bool present = false;
    // Indexed by the next kFastBits bits: code length (0: a longer code) and symbol.
    uint16_t fast[1 << kFastBits] = {};
    // Canonical decoding of the longer codes, by length.
    int32_t maxCode[17] = {};
    int32_t firstCode[17] = {};
    int firstIndex[17] = {};
    uint8_t symbols[256] = {};
    uint16_t code[256] = {};
    uint8_t length[256] = {};

    // The symbol at the front of the next 32 bits and its length; length 0 for no code.
    uint16_t Decode(uint32_t next) const {
        const uint16_t entry = fast[next >> (32 - kFastBits)];
        if (entry >> 8) return entry;
        for (int bits = kFastBits + 1; bits <= 16; ++bits) {
            const int32_t value = int32_t(next >> (32 - bits));
            if (value <= maxCode[bits])
                return uint16_t(bits << 8 | symbols[firstIndex[bits] + value - firstCode[bits]]);
        }
        return 0;
    }
};

unsigned readBigEndian16(const uint8_t* p) {
    return unsigned(p[0]) << 8 | p[1];
}

bool parseHuffman(const uint8_t* p, std::size_t length, THuffmanTable tables[2][4]) {
    while (length > 0) {
        if (length < 17) return false;
        const int tableClass = p[0] >> 4, id = p[0] & 15;
        if (tableClass > 1 || id > 3) return false;
        std::size_t symbols = 0;
        for (int i = 1; i <= 16; ++i) symbols += p[i];
        if (symbols > 256 || length < 17 + symbols) return false;
        THuffmanTable& table = tables[tableClass][id];
        table = THuffmanTable{};
        table.present = true;
        std::memcpy(table.symbols, p + 17, symbols);
        uint32_t code = 0;
        int index = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            table.firstCode[bits] = int32_t(code);
            table.firstIndex[bits] = index;
            table.maxCode[bits] = p[bits] ? int32_t(code + p[bits] - 1) : -1;
            for (int n = 0; n < p[bits]; ++n, ++code, ++index) {
                if (code >= (1u << bits)) return false;
                const uint8_t symbol = table.symbols[index];
                table.code[symbol] = uint16_t(code);
                table.length[symbol] = uint8_t(bits);
                if (bits <= kFastBits) {
                    const uint32_t from = code << (kFastBits - bits);
                    const uint32_t to = (code + 1) << (kFastBits - bits);
                    for (uint32_t i = from; i < to; ++i)
                        table.fast[i] = uint16_t(bits << 8 | symbol);
                }
            }
            code <<= 1;
        }
        p += 17 + symbols;
        length -= 17 + symbols;
    }
    return true;
}

class TBitReader {
public:
    explicit TBitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // The next 32 bits at pos; the bytes end in 8 zero bytes, so this never reads past them.
    uint32_t Peek(uint64_t pos) const {
        uint64_t word;
        std::memcpy(&word, bytes_.data() + (pos >> 3), sizeof word);
        return uint32_t((__builtin_bswap64(word) << (pos & 7)) >> 32);
    }
    // The next 57 bits at pos, left-aligned; the low 7 bits are not to be used.
    uint64_t Peek64(uint64_t pos) const {
        uint64_t word;
        std::memcpy(&word, bytes_.data() + (pos >> 3), sizeof word);
        return __builtin_bswap64(word) << (pos & 7);
    }

private:
    const std::vector<uint8_t>& bytes_;
};

int extend(uint32_t bits, int size) {
    return size == 0 ? 0 : bits < (1u << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
}

// The bits from a position on, left-aligned in a word that is refilled before it runs short,
// so decoding a symbol waits on a shift and a table, not on a load.
class TBitWindow {
public:
    TBitWindow(const TBitReader& reader, uint64_t pos, uint64_t end)
        : reader_(reader), pos_(pos), end_(end) {
        Refill();
    }
    uint64_t Position() const { return pos_; }
    uint32_t Next32() const { return uint32_t(window_ >> 32); }
    void Skip(int bits) {
        window_ <<= bits;
        valid_ -= bits;
        pos_ += unsigned(bits);
        if (valid_ < 32) Refill();
    }

private:
    void Refill() {
        // Past the data (a malformed block) nothing is read; the caller sees the position.
        if (pos_ > end_) {
            window_ = 0;
            valid_ = 64;
            return;
        }
        window_ = reader_.Peek64(pos_);
        valid_ = 57;
    }
    const TBitReader& reader_;
    uint64_t pos_;
    uint64_t end_;
    uint64_t window_ = 0;
    int valid_ = 0;
};

// Decodes one block from pos: its DC difference; pos ends past the block, acBegin is set to
// the bit after the DC part. False on a malformed block.
bool decodeBlock(const TBitReader& reader, const THuffmanTable& dc, const THuffmanTable& ac,
                 uint64_t end, uint64_t& pos, int& difference, uint64_t& acBegin) {
    // Every read starts inside the data: the 8 zero bytes after it cover a read's 8 bytes.
    if (pos > end) return false;
    TBitWindow bits(reader, pos, end);
    uint16_t entry = dc.Decode(bits.Next32());
    if ((entry >> 8) == 0) return false;
    bits.Skip(entry >> 8);
    const int size = entry & 255;
    if (size > 16 || bits.Position() > end) return false;
    difference = size ? extend(bits.Next32() >> (32 - size), size) : 0;
    bits.Skip(size);
    acBegin = bits.Position();
    for (int k = 1; k < 64;) {
        if (bits.Position() > end) return false;
        entry = ac.Decode(bits.Next32());
        if ((entry >> 8) == 0) return false;
        const int run = (entry & 255) >> 4, extra = entry & 15;
        // The code and its extra bits at once: at most 16 + 15, inside the refilled window.
        bits.Skip((entry >> 8) + extra);
        if (extra == 0) {
            if (run != 15) break;
            k += 16;
            continue;
        }
        k += run + 1;
        if (k > 64) return false;
    }
    pos = bits.Position();
    return pos <= end;
}

struct TComponent {
    int id, h, v, dcTable, acTable;
};

// What the headers of a strip say: its Huffman tables, its frame's components and the scan's,
// in scan order.
struct TStripHeaders {
    THuffmanTable tables[2][4];
    std::vector<TComponent> frame;
    std::vector<TComponent> components;
    int width = 0, height = 0;
};

// A baseline frame header: 8-bit samples, 1 to 4 components.
bool readFrame(const uint8_t* body, std::size_t bodyLength, TStripHeaders& headers) {
    if (bodyLength < 6 || body[0] != 8) return false;
    headers.height = int(readBigEndian16(body + 1));
    headers.width = int(readBigEndian16(body + 3));
    const int count = body[5];
    if (count < 1 || count > 4 || bodyLength != 6 + 3 * std::size_t(count)) return false;
    for (int c = 0; c < count; ++c) {
        const uint8_t* p = body + 6 + 3 * c;
        headers.frame.push_back({p[0], p[1] >> 4, p[1] & 15, 0, 0});
        if (headers.frame.back().h < 1 || headers.frame.back().v < 1) return false;
    }
    return true;
}

// The scan header of one interleaved scan of every component, with its tables defined before
// it, of all 64 coefficients at once.
bool readScanHeader(const uint8_t* body, std::size_t bodyLength, TStripHeaders& headers) {
    if (headers.frame.empty() || bodyLength < 1) return false;
    const int count = body[0];
    if (count != int(headers.frame.size()) || bodyLength != 4 + 2 * std::size_t(count))
        return false;
    for (int c = 0; c < count; ++c) {
        auto it = std::find_if(headers.frame.begin(), headers.frame.end(),
                               [&](const TComponent& f) { return f.id == body[1 + 2 * c]; });
        if (it == headers.frame.end()) return false;
        TComponent component = *it;
        component.dcTable = body[2 + 2 * c] >> 4;
        component.acTable = body[2 + 2 * c] & 15;
        if (component.dcTable > 3 || component.acTable > 3 ||
            !headers.tables[0][component.dcTable].present ||
            !headers.tables[1][component.acTable].present)
            return false;
        headers.components.push_back(component);
    }
    const uint8_t* spectral = body + 1 + 2 * count;
    return spectral[0] == 0 && spectral[1] == 63 && spectral[2] == 0;
}

// The markers from the start of image up to the scan; sets where the frame's height is and
// where the entropy-coded data begins.
bool readHeaders(const uint8_t* data, std::size_t size, TJpegStripScan& scan,
                 TStripHeaders& headers) {
    std::size_t at = 2;
    for (;;) {
        if (at + 4 > size || data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        const std::size_t length = readBigEndian16(data + at + 2);
        if (length < 2 || at + 2 + length > size) return false;
        const uint8_t* body = data + at + 4;
        const std::size_t bodyLength = length - 2;
        if (marker == 0xC0) {
            scan.heightOffset = at + 5;
            if (!readFrame(body, bodyLength, headers)) return false;
        } else if (marker == 0xC4) {
            if (!parseHuffman(body, bodyLength, headers.tables)) return false;
        } else if (marker == 0xDD || (marker >= 0xC1 && marker <= 0xCF)) {
            return false;  // restart intervals, other processes, arithmetic coding
        } else if (marker == 0xDA) {
            if (!readScanHeader(body, bodyLength, headers)) return false;
            scan.dataBegin = at + 2 + length;
            return headers.width > 0 && headers.height > 0;
        }
        at += 2 + length;
    }
}

// The entropy-coded data into scan.bits, its stuffed zero bytes removed and 8 zero bytes after
// it; a marker inside it is refused. dataBytes: the data without those 8.
bool unstuffData(const uint8_t* data, std::size_t size, TJpegStripScan& scan,
                 std::size_t& dataBytes) {
    scan.bits.resize(size - 2 - scan.dataBegin + 8);
    uint8_t* unstuffed = scan.bits.data();
    for (std::size_t i = scan.dataBegin; i < size - 2;) {
        const auto* ff = static_cast<const uint8_t*>(std::memchr(data + i, 0xFF, size - 2 - i));
        const std::size_t run = (ff ? std::size_t(ff - data) : size - 2) - i;
        std::memcpy(unstuffed, data + i, run);
        unstuffed += run;
        i += run;
        if (!ff) break;
        if (i + 1 >= size - 2 || data[i + 1] != 0) return false;
        *unstuffed++ = 0xFF;
        i += 2;
    }
    scan.bits.resize(std::size_t(unstuffed - scan.bits.data()));
    dataBytes = scan.bits.size();
    if (dataBytes == 0) return false;
    scan.bits.insert(scan.bits.end(), 8, 0);
    return true;
}

// Decodes every block for the last DC of each component, keeping the first MCU's blocks; what
// follows the last block must be the padding of its byte, all ones.
bool decodeBlocks(const TStripHeaders& headers, std::size_t dataBytes, TJpegStripScan& scan) {
    const std::vector<TComponent>& components = headers.components;
    int hMax = 1, vMax = 1;
    for (const TComponent& c : components) hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
    scan.mcuRows = 8 * vMax;
    const int64_t mcus = int64_t((headers.width + 8 * hMax - 1) / (8 * hMax)) *
                         int64_t((headers.height + 8 * vMax - 1) / (8 * vMax));
    const uint64_t end = uint64_t(dataBytes) * 8;
    const TBitReader reader(scan.bits);
    uint64_t pos = 0;
    int dc[4] = {0, 0, 0, 0};
    scan.firstMcu.clear();
    scan.dcTable.clear();
    for (const TComponent& c : components) scan.dcTable.push_back(c.dcTable);
    for (int64_t m = 0; m < mcus; ++m) {
        for (std::size_t c = 0; c < components.size(); ++c) {
            const TComponent& component = components[c];
            for (int b = 0; b < component.h * component.v; ++b) {
                int difference = 0;
                uint64_t acBegin = 0;
                if (!decodeBlock(reader, headers.tables[0][component.dcTable],
                                 headers.tables[1][component.acTable], end, pos, difference,
                                 acBegin))
                    return false;
                dc[c] += difference;
                if (m == 0) scan.firstMcu.push_back({int(c), b == 0, difference, acBegin, pos});
            }
        }
        if (m == 0) scan.firstMcuEnd = pos;
    }
    if (end - pos >= 8) return false;
    const unsigned padding = unsigned(end - pos);
    if (padding && (scan.bits[dataBytes - 1] & ((1u << padding) - 1)) != (1u << padding) - 1)
        return false;
    scan.bitCount = pos;
    std::copy(dc, dc + 4, scan.lastDc);
    return true;
}

}  // namespace

bool ScanJpegStrip(const std::string& file, TJpegStripScan& scan) {
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    const std::size_t size = file.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    if (data[size - 2] != 0xFF || data[size - 1] != 0xD9) return false;
    TStripHeaders headers;
    std::size_t dataBytes = 0;
    if (!readHeaders(data, size, scan, headers) || !unstuffData(data, size, scan, dataBytes) ||
        !decodeBlocks(headers, dataBytes, scan))
        return false;
    for (int t = 0; t < 4; ++t)
        for (int category = 0; category < 16; ++category) {
            scan.dcCode[t][category] = headers.tables[0][t].code[category];
            scan.dcLength[t][category] = headers.tables[0][t].length[category];
        }
    return true;
}

namespace {

// Bits out, most significant first, with a zero byte stuffed after every 0xFF, into a buffer
// the caller made large enough (twice the bits put, in bytes, and 8 bytes more, covers every
// byte stuffed and the last word stored).
class TBitWriter {
public:
    explicit TBitWriter(uint8_t* out) : begin_(out), out_(out) {}
    std::size_t Written() const { return std::size_t(out_ - begin_); }
    void Put(uint64_t value, int count) {  // count <= 56
        if (count == 0) return;
        buffer_ = buffer_ << count | (value & ((uint64_t(1) << count) - 1));
        pending_ += count;
        const int bytes = pending_ >> 3;
        if (bytes == 0) return;
        pending_ &= 7;
        // The whole bytes, left-aligned in a word.
        const uint64_t word = (buffer_ >> pending_) << (64 - 8 * bytes);
        const uint64_t inverted = ~word;
        const uint64_t mask = ~uint64_t(0) << (64 - 8 * bytes);
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        if (((inverted - kOnes) & ~inverted & kHighs & mask) == 0) {
            // No 0xFF among them: stored as one word, the bytes past them overwritten later.
            const uint64_t bigEndian = __builtin_bswap64(word);
            std::memcpy(out_, &bigEndian, sizeof bigEndian);
            out_ += bytes;
        } else {
            for (int i = 0; i < bytes; ++i) Byte(uint8_t(word >> (56 - 8 * i)));
        }
    }
    // Bits [from, to) of a reader.
    void Copy(const TBitReader& reader, uint64_t from, uint64_t to) {
        while (to - from >= 48) {
            Put(reader.Peek64(from) >> 16, 48);
            from += 48;
        }
        const int rest = int(to - from);
        if (rest) Put(reader.Peek64(from) >> (64 - rest), rest);
    }
    // Pads the last byte with ones, as the encoder does.
    void Flush() {
        if (pending_) Put((1u << (8 - pending_)) - 1, 8 - pending_);
    }

private:
    void Byte(uint8_t byte) {
        *out_++ = byte;
        if (byte == 0xFF) *out_++ = 0;
    }

    uint8_t* begin_;
    uint8_t* out_;
    uint64_t buffer_ = 0;
    int pending_ = 0;  // bits in buffer_ not yet written, fewer than 8
};

int category(int value) {
    unsigned magnitude = unsigned(value < 0 ? -value : value);
    int bits = 0;
    while (magnitude) ++bits, magnitude >>= 1;
    return bits;
}

}  // namespace

bool JoinJpegStrips(const std::vector<std::string>& files, const std::vector<TJpegStripScan>& scans,
                    int height, std::string& out) {
    if (files.empty() || files.size() != scans.size() || height <= 0 || height > 0xFFFF)
        return false;
    const TJpegStripScan& first = scans[0];
    // Every strip must carry the same header but for its height, and every strip but the
    // last must end on an MCU row.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TJpegStripScan& scan = scans[i];
        if (scan.dataBegin != first.dataBegin || scan.heightOffset != first.heightOffset ||
            scan.mcuRows != first.mcuRows || scan.firstMcu.size() != first.firstMcu.size())
            return false;
        const std::string& file = files[i];
        if (file.compare(0, first.heightOffset, files[0], 0, first.heightOffset) != 0 ||
            file.compare(first.heightOffset + 2, first.dataBegin - first.heightOffset - 2, files[0],
                         first.heightOffset + 2, first.dataBegin - first.heightOffset - 2) != 0)
            return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        const int stripHeight = int(readBigEndian16(bytes + first.heightOffset));
        if (i + 1 < files.size() && stripHeight % first.mcuRows != 0) return false;
    }

    std::size_t bits = 64 * first.firstMcu.size() * files.size();  // re-coded DC differences
    for (const TJpegStripScan& scan : scans) bits += scan.bitCount;
    out.assign(files[0], 0, first.dataBegin);
    out[first.heightOffset] = char(height >> 8);
    out[first.heightOffset + 1] = char(height & 255);
    out.resize(first.dataBegin + 2 * (bits / 8 + 16) + 8);

    TBitWriter writer(reinterpret_cast<uint8_t*>(out.data()) + first.dataBegin);
    int previous[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TJpegStripScan& scan = scans[i];
        const TBitReader reader(scan.bits);
        if (i == 0) {
            writer.Copy(reader, 0, scan.bitCount);
        } else {
            for (const TJpegStripScan::Block& block : scan.firstMcu) {
                // A strip's predictor starts at 0, so its first DC difference is the DC itself.
                const int difference = block.firstOfComponent
                                           ? block.dcDifference - previous[block.component]
                                           : block.dcDifference;
                const int size = category(difference);
                const int table = first.dcTable[std::size_t(block.component)];
                if (size > 15 || first.dcLength[table][size] == 0) return false;
                writer.Put(first.dcCode[table][size], first.dcLength[table][size]);
                writer.Put(uint32_t(difference < 0 ? difference - 1 : difference), size);
                writer.Copy(reader, block.acBegin, block.acEnd);
            }
            writer.Copy(reader, scan.firstMcuEnd, scan.bitCount);
        }
        for (int c = 0; c < 4; ++c) previous[c] = scan.lastDc[c];
    }
    writer.Flush();
    out.resize(first.dataBegin + writer.Written());
    out.push_back(char(0xFF));
    out.push_back(char(0xD9));
    return true;
}
