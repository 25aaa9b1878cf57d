/*
 * Turns the JPEG built into the program's resources into a pixmap; a failed open or decode yields
 * an empty one.
 */
#include "ui/AboutPicture.h"

#include "picture/JpegDecoder.h"

#include <QFile>
#include <QImage>

namespace varnelo {

QPixmap AboutPicture()
{
    QFile file(QStringLiteral(":/images/about.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto decoded =
        DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())));
    const auto *image = std::get_if<RgbImage>(&decoded);
    if (!image)
        return {};
    // Borrows the decoder's pixels, so decoded must still be alive here; rows are packed, 30 bytes
    // for a width of 10.
    const QImage view(image->pixels.data(), image->width, image->height, image->width * 3,
                      QImage::Format_RGB888);
    return QPixmap::fromImage(view); // copies the pixels
}

} // namespace varnelo
