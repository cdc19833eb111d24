#include "platform/gdi/stretch_engine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/pixel_codec.h"
#include "platform/threads/usable_cores.h"

namespace gdi_detail {
namespace {

// Weights of one axis are fixed point with this sum, so a row accumulates in 32 bits and a
// pixel in 64 without rounding until the end.
constexpr int kOne = 4096;
constexpr int kShift = 12;
// Sizes beyond this are refused rather than risking overflow in the position arithmetic.
constexpr int64_t kMaxExtent = int64_t(1) << 26;
// Source values (rows x columns) worth a thread of their own, and the most threads used.
constexpr int64_t kBandWork = int64_t(1) << 20;
constexpr int64_t kMaxBands = 4;

struct Tap {
    int index;
    int weight;
};

// For each destination index: the source taps, or none when its source lies outside.
struct AxisMap {
    std::vector<int> first;  // into taps; count = first[i + 1] - first[i]
    std::vector<Tap> taps;
    bool singleTaps = true;
};

AxisMap buildAxis(int64_t srcStart, int64_t s, int64_t srcLimit, int64_t d, bool averaging) {
    AxisMap map;
    map.first.reserve(std::size_t(d) + 1);
    const int64_t lo = std::max<int64_t>(srcStart, 0);
    const int64_t hi = std::min<int64_t>(srcStart + s, srcLimit) - 1;
    auto clampIndex = [&](int64_t j) { return int(std::clamp(j, lo, hi)); };
    for (int64_t i = 0; i < d; ++i) {
        map.first.push_back(int(map.taps.size()));
        const int64_t centre2 = srcStart * 2 * d + (2 * i + 1) * s;  // in units of 1 / (2d)
        if (lo > hi || centre2 < 0 || centre2 >= 2 * d * srcLimit) continue;
        if (!averaging || s == d) {
            map.taps.push_back({clampIndex(srcStart + (2 * i + 1) * s / (2 * d)), kOne});
        } else if (s > d) {
            // Box filter: source pixel j covers [j d, (j + 1) d), this pixel [i s, (i + 1) s).
            const std::size_t begin = map.taps.size();
            const int64_t from = i * s / d, to = ((i + 1) * s + d - 1) / d;
            int sum = 0;
            for (int64_t j = from; j < to; ++j) {
                const int64_t overlap = std::min((j + 1) * d, (i + 1) * s) - std::max(j * d, i * s);
                const int weight = int((overlap * kOne + s / 2) / s);
                if (weight == 0) continue;
                map.taps.push_back({clampIndex(srcStart + j), weight});
                sum += weight;
            }
            if (map.taps.size() == begin) {
                map.taps.push_back({clampIndex(srcStart + (from + to) / 2), kOne});
            } else {
                auto heaviest = std::max_element(
                    map.taps.begin() + std::ptrdiff_t(begin), map.taps.end(),
                    [](const Tap& a, const Tap& b) { return a.weight < b.weight; });
                heaviest->weight += kOne - sum;
            }
        } else {
            // Enlarging: linear interpolation between the two nearest source centres.
            const int64_t num = (2 * i + 1) * s - d;
            const int64_t j0 = num >= 0 ? num / (2 * d) : -((-num + 2 * d - 1) / (2 * d));
            const int frac = int((num - j0 * 2 * d) * kOne / (2 * d));
            if (frac == 0) {
                map.taps.push_back({clampIndex(srcStart + j0), kOne});
            } else {
                map.taps.push_back({clampIndex(srcStart + j0), kOne - frac});
                map.taps.push_back({clampIndex(srcStart + j0 + 1), frac});
            }
        }
        if (map.taps.size() - std::size_t(map.first.back()) > 1) map.singleTaps = false;
    }
    map.first.push_back(int(map.taps.size()));
    return map;
}

// The taps of an axis as a window of K neighbouring source pixels per destination pixel
// (weights of 0 where a pixel lies outside its share), so the inner loop has a fixed length.
struct Windows {
    int k = 0;
    std::vector<int> start;
    std::vector<uint32_t> weights;  // k per destination pixel
};

Windows windowsOf(const AxisMap& map, int iFrom, int iTo, int lo, int hi) {
    Windows w;
    for (int i = iFrom; i < iTo; ++i) {
        if (map.first[i] == map.first[i + 1]) continue;
        int mn = INT32_MAX, mx = INT32_MIN;
        for (int t = map.first[i]; t < map.first[i + 1]; ++t) {
            mn = std::min(mn, map.taps[t].index);
            mx = std::max(mx, map.taps[t].index);
        }
        w.k = std::max(w.k, mx - mn + 1);
    }
    w.k = std::min(w.k, hi - lo + 1);
    w.start.assign(std::size_t(iTo - iFrom), -1);
    w.weights.assign(std::size_t(iTo - iFrom) * std::size_t(w.k), 0);
    for (int i = iFrom; i < iTo; ++i) {
        if (map.first[i] == map.first[i + 1]) continue;
        int mn = INT32_MAX;
        for (int t = map.first[i]; t < map.first[i + 1]; ++t) mn = std::min(mn, map.taps[t].index);
        const int start = std::clamp(mn, lo, hi - w.k + 1);
        w.start[std::size_t(i - iFrom)] = start;
        uint32_t* weights = w.weights.data() + std::size_t(i - iFrom) * std::size_t(w.k);
        for (int t = map.first[i]; t < map.first[i + 1]; ++t) {
            weights[map.taps[t].index - start] += uint32_t(map.taps[t].weight);
        }
    }
    return w;
}

// One destination row from the vertically summed row, as B, G, R bytes in logical order.
template <int K, typename Acc>
void horizontalPass(const Windows& w, const Acc* acc, int colLo, int shift, uint8_t* line) {
    const int k = K > 0 ? K : w.k;
    const uint32_t half = uint32_t(1) << (shift - 1);
    const std::size_t n = w.start.size();
    for (std::size_t i = 0; i < n; ++i, line += 3) {
        const int start = w.start[i];
        if (start < 0) continue;
        const uint32_t* weights = w.weights.data() + i * std::size_t(k);
        const Acc* a = acc + 3 * std::size_t(start - colLo);
        uint32_t b = half, g = half, r = half;
        for (int t = 0; t < k; ++t, a += 3) {
            b += weights[t] * a[0];
            g += weights[t] * a[1];
            r += weights[t] * a[2];
        }
        line[0] = uint8_t(b >> shift);
        line[1] = uint8_t(g >> shift);
        line[2] = uint8_t(r >> shift);
    }
}

template <typename Acc>
void horizontal(const Windows& w, const Acc* acc, int colLo, int shift, uint8_t* line) {
    switch (w.k) {
        case 1:
            return horizontalPass<1>(w, acc, colLo, shift, line);
        case 2:
            return horizontalPass<2>(w, acc, colLo, shift, line);
        case 3:
            return horizontalPass<3>(w, acc, colLo, shift, line);
        case 4:
            return horizontalPass<4>(w, acc, colLo, shift, line);
        default:
            return horizontalPass<0>(w, acc, colLo, shift, line);
    }
}

// The covered source rows of one destination row, summed with their weights.
template <typename Acc>
void verticalSum(const AxisMap& ys, const std::vector<uint32_t>& weights, int j,
                 const SourceRows& src, std::vector<uint8_t>& scratch, int colLo, int span,
                 Acc* acc) {
    const int step = src.Step();
    const std::size_t values = std::size_t(span) * 3;
    for (int t = ys.first[j]; t < ys.first[j + 1]; ++t) {
        const Acc w = Acc(weights[std::size_t(t)]);
        const uint8_t* p = src.Row(ys.taps[t].index, scratch) + std::size_t(step) * colLo;
        Acc* a = acc;
        const bool first = t == ys.first[j];
        if (step == 3 && first) {
            for (std::size_t k = 0; k < values; ++k) a[k] = Acc(w * p[k]);
        } else if (step == 3) {
            for (std::size_t k = 0; k < values; ++k) a[k] = Acc(a[k] + w * p[k]);
        } else {
            for (int k = 0; k < span; ++k, p += step, a += 3) {
                a[0] = Acc((first ? 0 : a[0]) + w * p[0]);
                a[1] = Acc((first ? 0 : a[1]) + w * p[1]);
                a[2] = Acc((first ? 0 : a[2]) + w * p[2]);
            }
        }
    }
}

// One axis of a rectangle with its extent made positive; a negative extent runs backwards.
struct Span {
    int64_t start, length;
    bool backwards;
};

Span spanOf(int origin, int extent) {
    if (extent < 0) return {int64_t(origin) + extent, -int64_t(extent), true};
    return {origin, extent, false};
}

class PixelWriter {
public:
    explicit PixelWriter(TBitmap& dst)
        : bits_(StorageBits(dst.PixelFormat())), codec_(dst.PixelFormat(), dst.Palette()) {}
    int Bits() const { return bits_; }
    void Put(uint8_t* row, int x, uint8_t b, uint8_t g, uint8_t r) {
        if (bits_ == 24) {
            uint8_t* p = row + 3 * std::size_t(x);
            p[0] = b, p[1] = g, p[2] = r;
        } else if (bits_ == 32) {
            uint8_t* p = row + 4 * std::size_t(x);
            p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
        } else {
            codec_.Put(row, x, Bgr{b, g, r});
        }
    }

private:
    int bits_;
    RowCodec codec_;
};

// Where a stretch reads and writes: each axis with its extent made positive, the destination
// pixels inside the target (logical indices [iFrom, iTo) across, [jFrom, jTo) down), the
// source taps of every destination column and row, and the source columns they use.
struct StretchPlan {
    Span sx, sy, dx, dy;
    bool mirrorX = false, mirrorY = false;
    int iFrom = 0, iTo = 0, jFrom = 0, jTo = 0;
    AxisMap xs, ys;
    int colLo = 0, colHi = -1;

    int Column(int i) const { return physical(dx, mirrorX, i); }
    int Row(int j) const { return physical(dy, mirrorY, j); }

private:
    static int physical(const Span& span, bool mirror, int i) {
        return int(mirror ? span.start + span.length - 1 - i : span.start + i);
    }
};

// The logical indices [from, to) of an axis that land inside [0, limit) of the destination.
bool visibleRange(const Span& span, bool mirror, int limit, int& from, int& to) {
    const int64_t end = span.start + span.length;
    const int64_t lo = mirror ? end - limit : -span.start;
    const int64_t hi = mirror ? end : limit - span.start;
    from = int(std::clamp<int64_t>(lo, 0, span.length));
    to = int(std::clamp<int64_t>(hi, 0, span.length));
    return from < to;
}

// Nothing when there is nothing to draw: an empty or oversized rectangle, an empty image, or
// no destination pixel inside the target with a source pixel inside the source.
std::optional<StretchPlan> planStretch(const SourceRows& src, StretchRect source, int dstWidth,
                                       int dstHeight, StretchRect target, bool averaging) {
    StretchPlan plan;
    plan.sx = spanOf(source.x, source.width), plan.sy = spanOf(source.y, source.height);
    plan.dx = spanOf(target.x, target.width), plan.dy = spanOf(target.y, target.height);
    plan.mirrorX = plan.sx.backwards != plan.dx.backwards;
    plan.mirrorY = plan.sy.backwards != plan.dy.backwards;
    for (const Span& span : {plan.sx, plan.sy, plan.dx, plan.dy}) {
        if (span.length == 0 || span.length > kMaxExtent) return std::nullopt;
    }
    if (dstWidth <= 0 || dstHeight <= 0 || src.Width() <= 0 || src.Height() <= 0)
        return std::nullopt;
    if (!visibleRange(plan.dx, plan.mirrorX, dstWidth, plan.iFrom, plan.iTo) ||
        !visibleRange(plan.dy, plan.mirrorY, dstHeight, plan.jFrom, plan.jTo)) {
        return std::nullopt;
    }
    plan.xs = buildAxis(plan.sx.start, plan.sx.length, src.Width(), plan.dx.length, averaging);
    plan.ys = buildAxis(plan.sy.start, plan.sy.length, src.Height(), plan.dy.length, averaging);
    plan.colLo = src.Width();
    for (int i = plan.iFrom; i < plan.iTo; ++i) {
        for (int t = plan.xs.first[i]; t < plan.xs.first[i + 1]; ++t) {
            plan.colLo = std::min(plan.colLo, plan.xs.taps[t].index);
            plan.colHi = std::max(plan.colHi, plan.xs.taps[t].index);
        }
    }
    if (plan.colHi < plan.colLo) return std::nullopt;
    return plan;
}

// Every destination pixel takes one source pixel: a row in the same layout and order is one
// copy, any other goes pixel by pixel.
int copyNearest(const StretchPlan& plan, const SourceRows& src, TBitmap& dst, PixelWriter& writer) {
    const AxisMap& xs = plan.xs;
    const AxisMap& ys = plan.ys;
    const int step = src.Step();
    const bool contiguous =
        plan.sx.length == plan.dx.length && !plan.mirrorX && step == 3 && writer.Bits() == 24;
    // The columns with a source pixel are the same run in every row: found once.
    int runFrom = plan.iFrom, runTo = plan.iFrom;
    if (contiguous) {
        while (runFrom < plan.iTo && xs.first[runFrom] == xs.first[runFrom + 1]) ++runFrom;
        runTo = runFrom;
        while (runTo < plan.iTo && xs.first[runTo] != xs.first[runTo + 1]) ++runTo;
    }
    const std::size_t runOut = runTo > runFrom ? 3 * std::size_t(plan.Column(runFrom)) : 0;
    const std::size_t runIn =
        runTo > runFrom ? 3 * std::size_t(xs.taps[xs.first[runFrom]].index) : 0;
    const std::size_t runBytes = 3 * std::size_t(runTo - runFrom);
    uint8_t* base = dst.ScanLine(0);
    const std::size_t dstStride = dst.BytesPerScanLine();
    std::vector<uint8_t> scratch;
    int rowsDrawn = 0;
    for (int j = plan.jFrom; j < plan.jTo; ++j) {
        if (ys.first[j] == ys.first[j + 1]) continue;
        const uint8_t* in = src.Row(ys.taps[ys.first[j]].index, scratch);
        uint8_t* out = base + std::size_t(plan.Row(j)) * dstStride;
        if (contiguous) {
            if (runBytes) std::memcpy(out + runOut, in + runIn, runBytes);
        } else {
            for (int i = plan.iFrom; i < plan.iTo; ++i) {
                if (xs.first[i] == xs.first[i + 1]) continue;
                const uint8_t* p = in + std::size_t(step) * xs.taps[xs.first[i]].index;
                writer.Put(out, plan.Column(i), p[0], p[1], p[2]);
            }
        }
        ++rowsDrawn;
    }
    return rowsDrawn;
}

// The vertical weights at the scale of the sums: out of 256 for 16-bit sums, else out of
// kOne; the heaviest tap of a row takes what rounding left over.
std::vector<uint32_t> verticalWeights(const AxisMap& ys, bool narrow) {
    std::vector<uint32_t> weights(ys.taps.size());
    for (std::size_t j = 0; j + 1 < ys.first.size(); ++j) {
        const int from = ys.first[j], to = ys.first[j + 1];
        if (from == to) continue;
        uint32_t sum = 0;
        int heaviest = from;
        for (int t = from; t < to; ++t) {
            const uint32_t w = uint32_t(ys.taps[t].weight);
            weights[std::size_t(t)] = narrow ? (w + 8) >> 4 : w;
            sum += weights[std::size_t(t)];
            if (ys.taps[t].weight > ys.taps[heaviest].weight) heaviest = t;
        }
        weights[std::size_t(heaviest)] += (narrow ? 256u : uint32_t(kOne)) - sum;
    }
    return weights;
}

// Separable filtering: the covered source rows are summed with their weights over the columns
// in use, then each destination pixel takes its weighted share of that sum. Each line is made
// apart with sums of its own, so bands of rows may be made at once.
class FilteredRows {
public:
    FilteredRows(const StretchPlan& plan, const SourceRows& src)
        : plan_(plan),
          src_(src),
          span_(plan.colHi - plan.colLo + 1),
          xw_(windowsOf(plan.xs, plan.iFrom, plan.iTo, plan.colLo, plan.colHi)),
          // Rows summed in 16 bits with weights out of 256 run twice as fast as in 32 bits;
          // they are used unless the shrink is so strong that single weights would vanish at
          // that scale.
          narrow_(plan.sy.length <= plan.dy.length * 64),
          yWeights_(verticalWeights(plan.ys, narrow_)),
          // Weights sum to kOne across and 256 or kOne down: 255 * kOne * kOne plus the
          // rounding half still fits in 32 bits.
          shift_(kShift + (narrow_ ? 8 : kShift)) {
        allColumns_ = !plan.xs.singleTaps;  // every visible column has taps: rows go out whole
        for (int v : xw_.start) allColumns_ = allColumns_ && v >= 0;
    }

    int Span() const { return span_; }

    // What one thread making lines works in.
    struct Scratch {
        std::vector<uint8_t> row, line;
        std::vector<uint16_t> acc16;
        std::vector<uint32_t> acc32;
    };
    Scratch NewScratch() const {
        Scratch scratch;
        scratch.line.resize(3 * std::size_t(plan_.iTo - plan_.iFrom));
        if (narrow_)
            scratch.acc16.resize(std::size_t(span_) * 3);
        else
            scratch.acc32.resize(std::size_t(span_) * 3);
        return scratch;
    }

    // Destination row j as B, G, R of columns [iFrom, iTo), in scratch; nothing when its source
    // lies outside.
    const uint8_t* Line(int j, Scratch& scratch) const {
        const AxisMap& ys = plan_.ys;
        if (ys.first[j] == ys.first[j + 1]) return nullptr;
        if (narrow_) {
            verticalSum(ys, yWeights_, j, src_, scratch.row, plan_.colLo, span_,
                        scratch.acc16.data());
            horizontal(xw_, scratch.acc16.data(), plan_.colLo, shift_, scratch.line.data());
        } else {
            verticalSum(ys, yWeights_, j, src_, scratch.row, plan_.colLo, span_,
                        scratch.acc32.data());
            horizontal(xw_, scratch.acc32.data(), plan_.colLo, shift_, scratch.line.data());
        }
        return scratch.line.data();
    }

    // Draws destination rows [rowFrom, rowTo) into dst; the number drawn.
    int Draw(int rowFrom, int rowTo, TBitmap& dst, PixelWriter& writer) const {
        Scratch scratch = NewScratch();
        uint8_t* base = dst.ScanLine(0);
        const std::size_t dstStride = dst.BytesPerScanLine();
        int drawn = 0;
        for (int j = rowFrom; j < rowTo; ++j) {
            const uint8_t* line = Line(j, scratch);
            if (!line) continue;
            putLine(line, base + std::size_t(plan_.Row(j)) * dstStride, writer);
            ++drawn;
        }
        return drawn;
    }

private:
    void putLine(const uint8_t* line, uint8_t* out, PixelWriter& writer) const {
        if (!plan_.mirrorX && writer.Bits() == 24 && allColumns_) {
            std::memcpy(out + 3 * std::size_t(plan_.Column(plan_.iFrom)), line,
                        3 * std::size_t(plan_.iTo - plan_.iFrom));
            return;
        }
        for (int i = plan_.iFrom; i < plan_.iTo; ++i) {
            if (xw_.start[std::size_t(i - plan_.iFrom)] < 0) continue;
            const uint8_t* p = line + 3 * std::size_t(i - plan_.iFrom);
            writer.Put(out, plan_.Column(i), p[0], p[1], p[2]);
        }
    }

    const StretchPlan& plan_;
    const SourceRows& src_;
    int span_;
    Windows xw_;
    bool narrow_;
    std::vector<uint32_t> yWeights_;
    int shift_;
    bool allColumns_ = false;
};

// A page is shrunk in bands on a few threads, no more than the cores the process may use,
// when nothing is shared but read-only input: rows read in place and 24 or 32-bit destination
// pixels written directly.
int drawInBands(const StretchPlan& plan, const SourceRows& src, TBitmap& dst, PixelWriter& writer,
                const FilteredRows& rows) {
    const int jFrom = plan.jFrom, jTo = plan.jTo;
    const int64_t work = int64_t(jTo - jFrom) * rows.Span();
    const int bands =
        src.ConcurrentRows() && (writer.Bits() == 24 || writer.Bits() == 32) && work >= kBandWork
            ? int(std::min<int64_t>(
                  {kMaxBands, work / kBandWork, jTo - jFrom, int64_t(UsableCores())}))
            : 1;
    auto draw = [&](int from, int to) { return rows.Draw(from, to, dst, writer); };
    std::vector<std::future<int>> helpers;
    const int perBand = (jTo - jFrom + bands - 1) / bands;
    for (int b = 1; b < bands; ++b) {
        const int from = jFrom + b * perBand, to = std::min(jTo, from + perBand);
        if (from >= to) break;
        try {
            helpers.push_back(std::async(std::launch::async, draw, from, to));
        } catch (const std::system_error&) {
            // No thread: this band is drawn here after the first.
            helpers.push_back(std::async(std::launch::deferred, draw, from, to));
        }
    }
    int rowsDrawn = rows.Draw(jFrom, std::min(jTo, jFrom + perBand), dst, writer);
    for (std::future<int>& helper : helpers) rowsDrawn += helper.get();
    return rowsDrawn;
}

}  // namespace

int Stretch(const SourceRows& src, StretchRect source, TBitmap& dst, StretchRect target,
            bool averaging) {
    const std::optional<StretchPlan> plan =
        planStretch(src, source, dst.Width(), dst.Height(), target, averaging);
    if (!plan) return 0;
    PixelWriter writer(dst);
    if (plan->xs.singleTaps && plan->ys.singleTaps) return copyNearest(*plan, src, dst, writer);
    const FilteredRows rows(*plan, src);
    return drawInBands(*plan, src, dst, writer, rows);
}

struct StretchedRows::Plan {
    StretchPlan plan;
    std::optional<FilteredRows> filtered;
};

StretchedRows::StretchedRows(const SourceRows& src, int width, int height, bool averaging)
    : src_(src) {
    std::optional<StretchPlan> plan = planStretch(src, {0, 0, src.Width(), src.Height()}, width,
                                                  height, {0, 0, width, height}, averaging);
    if (!plan) throw std::invalid_argument("nothing to stretch");
    plan_ = std::make_unique<Plan>();
    plan_->plan = std::move(*plan);
    if (!plan_->plan.xs.singleTaps || !plan_->plan.ys.singleTaps)
        plan_->filtered.emplace(plan_->plan, src_);
}

StretchedRows::~StretchedRows() = default;

void StretchedRows::Rows(int top, int count, uint8_t* out, std::size_t stride) const {
    const StretchPlan& plan = plan_->plan;
    // From the whole source onto the whole target every pixel's centre lies inside the
    // source, so every pixel has its taps and a line is a whole row.
    if (plan_->filtered) {
        FilteredRows::Scratch scratch = plan_->filtered->NewScratch();
        for (int j = top; j < top + count; ++j, out += stride)
            std::memcpy(out, plan_->filtered->Line(j, scratch), scratch.line.size());
        return;
    }
    std::vector<uint8_t> scratch;
    const int step = src_.Step();
    for (int j = top; j < top + count; ++j, out += stride) {
        const uint8_t* in = src_.Row(plan.ys.taps[std::size_t(plan.ys.first[j])].index, scratch);
        for (int i = plan.iFrom; i < plan.iTo; ++i) {
            const uint8_t* p =
                in + std::size_t(step) * plan.xs.taps[std::size_t(plan.xs.first[i])].index;
            std::memcpy(out + 3 * std::size_t(i), p, 3);
        }
    }
}

}  // namespace gdi_detail
