// How a delivered page is judged against the sheet it came from: exact
// pixels for an uncompressed or G4 page, the peak signal-to-noise ratio
// for a JPEG page. The decoders are independent of the library's coders
// where one is packaged for both builds (stb_image for JPEG); G4 is
// decoded line by line with the library's T.6 line decoder, which its own
// tests hold against libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vyrhost/PageFiles.h"

namespace endtoend {

using vyrhost::DeliveredPage;

// The first difference between two uncompressed pages of the same depth,
// line by line (padding at the end of a line and the bits past the width
// of a 1-bit line do not count); "" when they are equal.
std::string FirstDifference(const DeliveredPage& expected, const DeliveredPage& delivered);

// A JPEG page decoded to gray or RGB pixels, lines without padding; false
// when the stream does not decode or its size is not the page's.
bool DecodeJpegPage(const DeliveredPage& jpeg, DeliveredPage& pixels);
// A G4 page decoded to 1-bit lines (black 1); false when the code is not a
// whole T.6 page of the page's size closed by EOFB.
bool DecodeG4Page(const DeliveredPage& g4, DeliveredPage& pixels);

// The peak signal-to-noise ratio in dB of two pages of equal size and
// depth over all samples; 99 when they are equal, 0 when they cannot be
// compared.
double PeakSignalToNoise(const DeliveredPage& expected, const DeliveredPage& delivered);

}  // namespace endtoend
