#pragma once

#include <QImage>

namespace revodivi::ui::look {

/// A Gaussian blur of standard deviation `sigma` (in the image's own
/// pixels), approximated by three box passes. Returns the image in
/// premultiplied ARGB with its pixel ratio kept; edges repeat their last
/// pixel, transparent images fade out.
[[nodiscard]] QImage blurredImage(const QImage& source, qreal sigma);

} // namespace revodivi::ui::look
