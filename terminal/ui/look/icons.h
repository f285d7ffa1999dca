#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <array>

namespace revodivi::ui::look {

/// The bundled icons, named after what they show. Where the register uses
/// one for a fixed purpose, the comment says which.
enum class IconName {
    Grip,         ///< the header's drag grip
    Languages,    ///< language switch
    Refresh,      ///< update check
    ChevronLeft,  ///< the edge tab's way back from the right edge
    ChevronRight, ///< the edge tab's way back from the left edge
    ChevronUp,
    ChevronDown,
    ChevronsLeft,  ///< hide to the left edge (Arabic)
    ChevronsRight, ///< hide to the right edge (English)
    Expand,        ///< back to the expanded register
    Compact,       ///< to the compact bar
    Laptop,        ///< the pairing tile
    BadgeCheck,    ///< status message
    CircleHelp,    ///< error message
    CircleAlert,   ///< alerts and notices
    Close,
    Plus,
    Minus,
    Trash,
    Check,
    ScanBarcode,
    User,
    Search,
    History,
    RotateCcw, ///< reversal and retry
    Offer,     ///< a ticket with a percent sign
    Tag,
};

inline constexpr std::array kAllIconNames{
    IconName::Grip,          IconName::Languages,  IconName::Refresh,     IconName::ChevronLeft,
    IconName::ChevronRight,  IconName::ChevronUp,  IconName::ChevronDown, IconName::ChevronsLeft,
    IconName::ChevronsRight, IconName::Expand,     IconName::Compact,     IconName::Laptop,
    IconName::BadgeCheck,    IconName::CircleHelp, IconName::CircleAlert, IconName::Close,
    IconName::Plus,          IconName::Minus,      IconName::Trash,       IconName::Check,
    IconName::ScanBarcode,   IconName::User,       IconName::Search,      IconName::History,
    IconName::RotateCcw,     IconName::Offer,      IconName::Tag,
};

/// The icon drawn in `tint` at any size and pixel ratio; in the disabled
/// mode the tint fades.
[[nodiscard]] QIcon icon(IconName name, QColor tint);

/// One rendering: `size` in logical pixels, sharp at `devicePixelRatio`.
/// Every painted pixel takes the tint's colour; only its coverage varies.
[[nodiscard]] QPixmap iconPixmap(IconName name, QColor tint, QSize size,
                                 qreal devicePixelRatio = 1.0);

/// The black word mark, scaled to fit `size` (logical pixels) with its
/// aspect ratio kept and centred.
[[nodiscard]] QPixmap logoPixmap(QSize size, qreal devicePixelRatio = 1.0);

/// The word mark's own proportions (width / height), for crop boxes.
[[nodiscard]] qreal logoAspectRatio();

/// The word mark scaled to the width of `box` and drawn `shiftUp` pixels
/// above its top; whatever overflows is cut off: the header's logo crop.
[[nodiscard]] QPixmap logoCropPixmap(QSize box, int shiftUp, qreal devicePixelRatio = 1.0);

} // namespace revodivi::ui::look
