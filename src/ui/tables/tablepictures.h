// The 24 pictures of the table board, drawn at run time: six table kinds (the icon of a
// table class) in four blocks — in use, idle with the lamp off, paused, idle with the lamp on.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace lanvira::ui {

inline constexpr int kTableKinds = 6;         // 茶室, 台球, 保龄球, 麻将, 乒乓球, 网球
inline constexpr int kTablePictures = 24;     // four blocks of six
inline constexpr int kLargePictureSize = 64;  // the large icon view
inline constexpr int kSmallPictureSize = 32;  // the small icon view (and, scaled, the list)

// The picture of a board image index (0..23) at `size` pixels; a null pixmap for an index
// outside the blocks (a table under maintenance has none).
QPixmap tablePicture(int imageIndex, int size);

// The same picture with both sizes, for views that choose their own icon size.
QIcon tableIcon(int imageIndex);

} // namespace lanvira::ui
