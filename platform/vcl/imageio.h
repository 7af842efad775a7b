// Platform-internal: reading picture files. JPEG goes through libjpeg (a
// damaged or truncated file is refused), everything else (PNG with alpha,
// BMP) through Qt's readers.
#pragma once

#include <QImage>

#include <string>

namespace imageio {

// Reads a picture from a host path; a null image when the file is missing,
// unreadable or damaged. The result is ARGB32 premultiplied.
QImage LoadPicture(const std::string &hostPath);

// Decodes a JPEG file with libjpeg; a null image on any error or warning.
QImage LoadJpeg(const std::string &hostPath);

} // namespace imageio
