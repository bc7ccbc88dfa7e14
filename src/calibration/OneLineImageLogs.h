// Text dumps of the one-line images the calibration measures.
//
// Each writer creates a file of its own in the temporary folder, named by a
// name part and the local time it was made ("<name>HHMMSS.mmm.log"), and
// writes one decimal value per line, lines ending in CR LF. A file that
// cannot be created is skipped without a word: these are aids for whoever
// reads the calibration's results, not results.
//
// The writers read only what lies inside the images: an image whose bytes
// end before the samples its format describes is refused with an error line
// and no file.
#pragma once

#include <string>

#include "foundation/image/VyrImageRaster.h"
#include "foundation/image/VyrRaster.h"

// The first line of an image: 8-bit samples as bytes, any other depth as
// 16-bit samples, samples per pixel x width of them (fewer when the image
// holds fewer).
void WriteImageLog(CVyrImageRaster& image, const char* name);
// Two images side by side, their 16-bit samples walked in the layout of the
// first: "a\tb" per sample of a one-sample or line-order image, "r\tg\tb\t
// r\tg\tb" per pixel of a three-sample pixel-order image; any other
// pixel-order image gives an empty file.
void WriteTwoImageLog(CVyrImageRaster& first, CVyrImageRaster& second, const char* name);
// Every 16-bit value of a byte raster, into "OneLineImage_<name>HHMMSS.mmm.log".
void WriteOneLineImageLog(rst::CVyrRaster& raster, const char* name);

// The path a writer of `name` would create now (for tests and callers that
// name the file to the user).
std::string OneLineImageLogPath(const char* name);
