// The pixel size of a picture file (JPEG, PNG, GIF or BMP), read from its
// headers without decoding it and without any GUI.
#pragma once

#include "../vcl/ustring.h"

// Width and Height of the picture in FileName (a host path, UTF-8). False,
// with Width and Height left alone, when the file is not a regular file
// (never waited for), cannot be read, is shorter than 24 bytes, is not one of
// the four formats or is cut before the size. The file is read forward
// through a buffer: the time taken follows the bytes passed over.
//
// JPEG (FF D8): the segments are walked one by one, whatever the first
// segment is (JFIF, Exif, none), fill bytes and markers without a length
// skipped, each length checked against the file, up to a start-of-frame
// marker (C0..CF but C4, C8 and CC); a scan start, an end marker or the end
// of the file reached first gives false. PNG: the IHDR chunk. GIF: the
// logical screen. BMP: the core (12-byte) header or a larger one; a negative
// height (rows stored top-down) counts by its magnitude.
bool GetImageSize(const AnsiString &FileName, int &Width, int &Height);
