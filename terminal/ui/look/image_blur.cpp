#include "terminal/ui/look/image_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace revodivi::ui::look {

namespace {

constexpr int kPasses = 3;

/// Box radii whose passes add up to the Gaussian's variance: odd widths w
/// and w + 2, as many of each as brings the sum closest.
std::array<int, kPasses> boxRadii(qreal sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double wide =
        (12.0 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) /
        (-4.0 * lower - 4.0);
    const int narrowPasses = static_cast<int>(std::lround(wide));
    std::array<int, kPasses> radii{};
    for (int pass = 0; pass < kPasses; ++pass)
        radii[static_cast<std::size_t>(pass)] = ((pass < narrowPasses ? lower : upper) - 1) / 2;
    return radii;
}

/// One running-sum box pass along `count` pixels spaced `stride` apart;
/// the ends repeat their last pixel.
void boxLine(std::uint32_t* line, int count, int stride, int radius,
             std::vector<std::uint32_t>& scratch) {
    if (radius <= 0 || count <= 1)
        return;
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<std::size_t>(i)] = line[static_cast<std::ptrdiff_t>(i) * stride];
    const auto at = [&](int i) {
        return scratch[static_cast<std::size_t>(std::clamp(i, 0, count - 1))];
    };
    const int window = 2 * radius + 1;
    std::array<std::uint32_t, 4> sums{};
    for (int i = -radius; i <= radius; ++i)
        for (int channel = 0; channel < 4; ++channel)
            sums[static_cast<std::size_t>(channel)] += (at(i) >> (8 * channel)) & 0xff;
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel)
            pixel |= ((sums[static_cast<std::size_t>(channel)] + window / 2) / window)
                     << (8 * channel);
        line[static_cast<std::ptrdiff_t>(i) * stride] = pixel;
        const std::uint32_t leaving = at(i - radius);
        const std::uint32_t entering = at(i + radius + 1);
        for (int channel = 0; channel < 4; ++channel) {
            auto& sum = sums[static_cast<std::size_t>(channel)];
            sum = sum + ((entering >> (8 * channel)) & 0xff) - ((leaving >> (8 * channel)) & 0xff);
        }
    }
}

} // namespace

QImage blurredImage(const QImage& source, qreal sigma) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || image.isNull())
        return image;
    // Premultiplied channels can be averaged independently: a transparent
    // neighbour adds nothing to the colour and pulls the alpha down alike.
    const int width = image.width();
    const int height = image.height();
    const int rowStride = static_cast<int>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    std::vector<std::uint32_t> scratch;
    for (const int radius : boxRadii(sigma)) {
        for (int y = 0; y < height; ++y)
            boxLine(pixels + static_cast<std::ptrdiff_t>(y) * rowStride, width, 1, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxLine(pixels + x, height, rowStride, radius, scratch);
    }
    return image;
}

} // namespace revodivi::ui::look
