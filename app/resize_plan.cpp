/*
 * Works out the width and height a page is written at and refuses a size with no pixels.
 * PlanResize picks the rule from the options and derives sides through scaled; PlanPageSave wraps
 * it and throws when either side falls below 1. Nothing is kept between calls.
 */
#include "app/resize_plan.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {

// trunc(factor * (numerator / denominator)) with both steps rounded to a 64-bit significand.
int scaled(int factor, int numerator, int denominator) {
    // A page side of 0 as the divisor gives a size of 0, which PlanPageSave then refuses.
    if (denominator == 0) return 0;
    const long double quotient =
        static_cast<long double>(numerator) / static_cast<long double>(denominator);
    const long double product = static_cast<long double>(factor) * quotient;
    if (std::isnan(product)) return 0;
    const long double truncated = std::trunc(product);
    // Converting a value outside int's range is undefined, so the limits are applied before the
    // cast.
    if (truncated >= static_cast<long double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (truncated <= static_cast<long double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(truncated);
}

std::string sizeMessage(int width, int height) {
    return QCoreApplication::translate("ResizePlan",
                                       "Страница не сохранена: размер изображения %1 x %2 "
                                       "пикселей недопустим, ширина и высота должны быть не "
                                       "меньше 1 пикселя.")
        .arg(width)
        .arg(height)
        .toStdString();
}

}  // namespace

ResizePlan PlanResize(int pageWidth, int pageHeight, const PageSaveOptions& options) {
    if (options.byPercent) {
        if (options.percent >= 100) return ResizePlan{false, pageWidth, pageHeight};
        return ResizePlan{true, scaled(options.percent, pageWidth, 100),
                          scaled(options.percent, pageHeight, 100)};
    }
    if (!options.proportional) return ResizePlan{true, options.width, options.height};
    if (options.fitWidth) {
        // Width 200 for a 2480 x 3508 page: 3508 / 2480 * 200 = 282.9, so the height is 282. A
        // 5000 x 10 page gives 0.4, cut to 0.
        return ResizePlan{true, options.width, scaled(options.width, pageHeight, pageWidth)};
    }
    return ResizePlan{true, scaled(options.height, pageWidth, pageHeight), options.height};
}

EInvalidPageSize::EInvalidPageSize(int width, int height)
    : std::runtime_error(sizeMessage(width, height)), width_(width), height_(height) {}

ResizePlan PlanPageSave(int pageWidth, int pageHeight, const PageSaveOptions& options) {
    const ResizePlan plan = PlanResize(pageWidth, pageHeight, options);
    if (!plan.Valid()) throw EInvalidPageSize(plan.width, plan.height);
    return plan;
}
