// Files of the pages a host receives: BMP for uncompressed pages, the JPEG
// stream as it came, and a one-strip TIFF around a G4 (CCITT T.6) page.
//
// The host double writes what the library delivered, unchanged, so that
// standard readers open it and tests compare it with the simulator's
// sheets. Only containers are written here; nothing is coded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrhost {

// A delivered page as the library describes it.
struct DeliveredPage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 1, 8 or 24
  uint32_t bytesPerLine = 0;  // of an uncompressed page
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  uint32_t compression = 0;   // 0 none, 3 G4, 128 JPEG
  uint32_t pixelFlavor = 0;   // of a 1-bit page: 0 when a 0 bit is white
  std::vector<uint8_t> data;  // top line first; RGB order for colour
};

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionG4 = 3;
constexpr uint32_t kCompressionJpeg = 128;

// A bottom-up BMP of an uncompressed 1-, 8- or 24-bit page (gray palette
// for 8 bits, two entries for 1 bit, BGR for colour, lines padded to four
// bytes). Empty for any other page.
std::vector<uint8_t> BmpFile(const DeliveredPage& page);
// A little-endian TIFF of one strip holding the G4 code as it came. Empty
// for a page that is not a 1-bit G4 page.
std::vector<uint8_t> TiffG4File(const DeliveredPage& page);
// "bmp", "jpg" or "tif" by the page's compression; empty when none fits.
std::string PageFileExtension(const DeliveredPage& page);
// The file's bytes for the page by its compression (the JPEG stream itself).
std::vector<uint8_t> PageFile(const DeliveredPage& page);
// Writes PageFile to `path`: under PartFileName(path) first, renamed to
// `path` once complete (a file of that name is replaced). False, with the
// system's reason, when the page has no file form or the file cannot be
// written; no file is then left under either name.
bool WritePageFile(const DeliveredPage& page, const std::string& path);
bool WritePageFile(const DeliveredPage& page, const std::string& path, std::string& reason);
std::string PartFileName(const std::string& path);

}  // namespace vyrhost
