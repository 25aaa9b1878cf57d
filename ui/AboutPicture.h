// The about tab's picture, decoded from the built-in JPEG.
#pragma once

#include <QPixmap>

namespace varnelo {

// The picture, or an empty pixmap if it cannot be decoded.
QPixmap AboutPicture();

} // namespace varnelo
