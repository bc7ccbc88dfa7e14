// Reading page images. Each file is first walked by its own structure (the
// chunks of a PNG up to IEND, the markers of a JPEG up to its scan and the
// EOI after it, the header of a PNM), which tells the form of its samples,
// the resolution it states and whether it was cut short; stb_image, which
// expands palettes and forgives a missing end, then decodes what that walk
// has let through. TIFF files go to libtiff line by line. The walks read
// each byte once; decoding and resampling are linear in the pixels.
#include "tools/vyrhost/SheetFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#include <stb_image.h>

#ifdef VYRHOST_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace vyrhost {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kMmPerInch = 25.4;
constexpr const char* kServed = "1-bit, 8-bit gray and 24-bit colour images are served";

// Neither this reader nor BE16 checks its bounds; the walks compare the file's size with the chunk
// or segment before they call them.
uint32_t BE32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t BE16(const Bytes& b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }

bool StartsWith(const Bytes& bytes, std::initializer_list<uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// What the walk of a file found: "" when it may be decoded, else why not.
struct Walk {
  std::string refusal;
  // In dots per inch; 0 means the file states none, and the callers' fallback resolution then
  // applies.
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
};

// Rounds to the nearest whole number, so the metric figure of a common resolution comes back
// exact: 11811 per metre is 299.9994 and gives 300.
uint32_t DpiOfPixelsPerMetre(uint32_t perMetre) {
  return static_cast<uint32_t>(std::lround(perMetre * kMmPerInch / 1000.0));
}

// ---- PNG: signature, then chunks of length, type, data and CRC.
Walk WalkPng(const Bytes& file) {
  Walk walk;
  // Past the eight signature bytes, which ReadPageImage has already compared.
  size_t at = 8;
  bool header = false;
  while (true) {
    if (at + 8 > file.size()) return {"cut short: it ends before its end chunk (IEND)"};
    const uint32_t length = BE32(file, at);
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    // A chunk takes 12 bytes beside its data: length, type and CRC. The sum is made in 64 bits, so
    // a damaged length near the 32-bit limit cannot wrap round and pass.
    if (length > file.size() || at + 12 + uint64_t{length} > file.size())
      return {"cut short: it ends inside its " + type + " chunk"};
    const size_t data = at + 8;
    if (!header) {
      // Requiring IHDR first means the form of the samples is settled before any other chunk is
      // looked at; 13 is the size of its fixed content.
      if (type != "IHDR" || length < 13) return {"damaged: it does not start with its header chunk (IHDR)"};
      header = true;
      // Width and height take the first eight bytes of the header, so the bit depth is at 8 and
      // the colour type at 9.
      const uint32_t depth = file[data + 8];
      const uint32_t colourType = file[data + 9];
      // This has to be refused here: stb_image would hand back plain RGB, and DecodeWithStb could
      // no longer tell that there had been a palette.
      if (colourType == 3) return {"a palette image; " + std::string(kServed)};
      if (colourType == 4 || colourType == 6) return {"an image with an alpha channel; " + std::string(kServed)};
      if (depth == 16) return {"an image of 16-bit samples; " + std::string(kServed)};
      // What passes is gray (type 0) of 1 or 8 bits and RGB (type 2) of 8 bits; gray of 2 or 4
      // bits ends here with its depth named.
      if (!((colourType == 0 && (depth == 1 || depth == 8)) || (colourType == 2 && depth == 8)))
        return {"a " + std::to_string(depth) + "-bit image; " + std::string(kServed)};
    }
    // Unit 1 is the metre. With unit 0 the two numbers give just the pixel's shape, so the
    // resolution stays unstated.
    if (type == "pHYs" && length >= 9 && file[data + 8] == 1) {
      walk.xResolution = DpiOfPixelsPerMetre(BE32(file, data));
      walk.yResolution = DpiOfPixelsPerMetre(BE32(file, data + 4));
    }
    if (type == "IEND") return walk;
    // Steps over the data and the CRC, which is not verified in this walk. A header chunk at 8 has
    // its data at 16, and 16 + 13 + 4 puts the next chunk at 33.
    at = data + length + 4;
  }
}

// ---- JPEG: markers up to the first scan, then an EOI somewhere after it.
bool IsStartOfFrame(uint8_t code) {
  // The codes C0 to CF are frame headers except three: C4 defines Huffman tables, C8 is reserved
  // and CC sets arithmetic coding conditions.
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

Walk WalkJpeg(const Bytes& file) {
  Walk walk;
  // Past the start-of-image marker (FF D8), which ReadPageImage has matched.
  size_t at = 2;
  bool frame = false;
  while (true) {
    while (at < file.size() && file[at] == 0xFF && at + 1 < file.size() && file[at + 1] == 0xFF) ++at;  // fill
    if (at + 4 > file.size()) return {"cut short: it ends before its image data"};
    if (file[at] != 0xFF) return {"damaged: a marker was expected at byte " + std::to_string(at)};
    const uint8_t code = file[at + 1];
    const uint32_t length = BE16(file, at + 2);
    // The length counts its own two bytes but not the marker's, so less than 2 is impossible, and
    // a segment of length 16 at byte 2 is followed by the next marker at 20.
    if (length < 2 || at + 2 + length > file.size()) return {"cut short: it ends inside a marker segment"};
    const size_t data = at + 4;
    if (IsStartOfFrame(code)) {
      // Eight bytes cover the length, precision, height, width and component count, so the reads
      // at data and data + 5 stay inside the segment.
      if (length < 8) return {"damaged: its frame header is too short"};
      frame = true;
      const uint32_t precision = file[data];
      const uint32_t components = file[data + 5];
      if (precision != 8) return {"an image of " + std::to_string(precision) + "-bit samples; " + std::string(kServed)};
      if (components != 1 && components != 3)
        return {"an image of " + std::to_string(components) + " colour components; " + std::string(kServed)};
    }
    // JFIF density: units 1 dots per inch, 2 dots per centimetre.
    if (code == 0xE0 && length >= 16 && std::memcmp(&file[data], "JFIF", 5) == 0) {
      // The name with its zero byte and the two version bytes come first, so the units are at 7
      // and the densities at 8 and 10. Units of 0 state an aspect ratio, and both resolutions then
      // stay 0.
      const uint32_t units = file[data + 7];
      const uint32_t x = BE16(file, data + 8);
      const uint32_t y = BE16(file, data + 10);
      if (units == 1) {
        walk.xResolution = x;
        walk.yResolution = y;
      } else if (units == 2) {
        // 118 dots per centimetre are 299.72 per inch and become 300.
        walk.xResolution = static_cast<uint32_t>(std::lround(x * 2.54));
        walk.yResolution = static_cast<uint32_t>(std::lround(y * 2.54));
      }
    }
    // Leaves at on the scan's marker, so the search for the end of the image starts from there;
    // later scans of a progressive file are passed over by the same search.
    if (code == 0xDA) break;
    at += 2 + length;
  }
  if (!frame) return {"damaged: its scan comes before its frame header"};
  // Inside entropy-coded data a 0xFF byte is followed by 0x00 or a restart
  // marker, so FF D9 after the scan header is the end of the image.
  for (size_t i = at; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xD9) return walk;
  }
  return {"cut short: it ends before its end of image (EOI)"};
}

// ---- PNM: "P5" or "P6", width, height, maximum, one white space, samples.
Walk WalkPnm(const Bytes& file) {
  // ReadPageImage lets P1 to P7 in, so the kinds that are not read are refused by their own name
  // and not as "not an image".
  const char kind = static_cast<char>(file[1]);
  if (kind != '5' && kind != '6')
    return {std::string("a PNM of kind P") + kind + "; binary gray (P5) and colour (P6) PNM files are read"};
  size_t at = 2;
  uint32_t fields[3] = {};
  for (uint32_t& field : fields) {
    // A # starts a comment that runs to the end of its line and may stand between any two of the
    // three header numbers.
    while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
      if (file[at] == '#')
        while (at < file.size() && file[at] != '\n') ++at;
      else
        ++at;
    }
    if (at >= file.size() || !std::isdigit(file[at])) return {"damaged: its header does not hold its size"};
    // The digit loop stops once the value reaches 0xFFFFFFFF, so a long run of digits cannot
    // overflow the 64 bits before the range test.
    uint64_t value = 0;
    while (at < file.size() && std::isdigit(file[at]) && value < 0xFFFFFFFFu) value = value * 10 + (file[at++] - '0');
    if (value > 0xFFFFFFFFu) return {"damaged: its size is out of range"};
    field = static_cast<uint32_t>(value);
  }
  // A maximum above 255 means two bytes a sample in a binary PNM.
  if (fields[2] > 255) return {"an image of 16-bit samples; " + std::string(kServed)};
  const uint64_t samples = uint64_t{fields[0]} * fields[1] * (kind == '6' ? 3 : 1);
  // The added 1 is the single white space after the maximum. A P6 file of 10 x 10 needs 300 bytes
  // after it; more than that is accepted, fewer is a file cut short.
  if (at + 1 + samples > file.size()) return {"cut short: it holds fewer samples than its size"};
  return {};
}

bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool DecodeWithStb(const Bytes& file, PageImage& image, std::string& reason) {
  // stb_image takes the length as an int, so a larger file could not be passed to it.
  if (file.size() > 0x7FFFFFFF) {
    reason = "too large to read";
    return false;
  }
  int width = 0, height = 0, components = 0;
  // The final 0 asks for as many components as the file has; a fixed number would make stb_image
  // convert, and the test below would mean nothing.
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &components, 0);
  if (pixels == nullptr) {
    reason = std::string("damaged: ") + stbi_failure_reason();
    return false;
  }
  if (components != 1 && components != 3) {
    stbi_image_free(pixels);
    reason = std::string("an image of ") + std::to_string(components) + " samples a pixel; " + kServed;
    return false;
  }
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.samplesPerPixel = static_cast<uint32_t>(components);
  // The samples are copied because the buffer belongs to stb_image and has to go back through
  // stbi_image_free, on the refusing path above as well.
  image.pixels.assign(pixels, pixels + uint64_t{image.width} * image.height * image.samplesPerPixel);
  stbi_image_free(pixels);
  return true;
}

#ifdef VYRHOST_HAVE_LIBTIFF
// libtiff reports through handlers of the process; the last message is
// kept for the reason a read failed.
thread_local std::string g_tiffMessage;
void KeepTiffMessage(const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof(text), format, arguments);
  g_tiffMessage = text;
}
void IgnoreTiffWarning(const char*, const char*, va_list) {}

// Opens the file again by its path, checks every tag it depends on, then reads line by line into
// 8-bit samples in which 255 is white. Once the file is open, a failure leaves through refuse,
// which closes it.
bool ReadTiff(const std::string& path, PageImage& image, std::string& reason) {
  TIFFSetErrorHandler(&KeepTiffMessage);
  TIFFSetWarningHandler(&IgnoreTiffWarning);
  // Without this a failure that brings no message of its own would be explained by one from an
  // earlier file.
  g_tiffMessage.clear();
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) {
    reason = "damaged or cut short: " + (g_tiffMessage.empty() ? std::string("libtiff cannot open it") : g_tiffMessage);
    return false;
  }
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG,
           unit = RESUNIT_INCH;
  float xres = 0, yres = 0;
  // A missing size tag leaves the 0 set above, which is refused further down as an image without
  // pixels.
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // The Defaulted calls supply the standard's value for an absent tag. Photometric is read without
  // a default, so an absent one keeps the white-is-zero set above.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  const bool hasResolution = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres) == 1;
  if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres) != 1) yres = xres;
  const auto refuse = [&](const std::string& why) {
    TIFFClose(tiff);
    reason = why;
    return false;
  };
  if (photometric == PHOTOMETRIC_PALETTE) return refuse("a palette image; " + std::string(kServed));
  if (bits == 16) return refuse("an image of 16-bit samples; " + std::string(kServed));
  const bool gray = samples == 1 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
                    (bits == 1 || bits == 8);
  const bool rgb = samples == 3 && photometric == PHOTOMETRIC_RGB && bits == 8;
  if (!gray && !rgb)
    return refuse("an image of " + std::to_string(samples) + " samples of " + std::to_string(bits) + " bits; " +
                  kServed);
  if (planar != PLANARCONFIG_CONTIG) return refuse("a TIFF with its colour planes apart, which is not read");
  if (TIFFIsTiled(tiff)) return refuse("a tiled TIFF, which is not read (strips are)");
  if (width == 0 || height == 0) return refuse("damaged: it has no pixels");
  // Without a unit the numbers give only the pixel's shape, and the resolution is left unset.
  if (hasResolution && unit != RESUNIT_NONE) {
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    image.xResolution = static_cast<uint32_t>(std::lround(xres * perInch));
    image.yResolution = static_cast<uint32_t>(std::lround(yres * perInch));
  }
  image.width = width;
  image.height = height;
  image.samplesPerPixel = samples;
  image.pixels.assign(uint64_t{width} * height * samples, 0);
  // This holds a line as the file packs it, while image.pixels has a byte a sample: 1001 pixels of
  // 1 bit are 126 bytes here and 1001 there.
  Bytes line(static_cast<size_t>(TIFFScanlineSize(tiff)));
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) {
      const std::string message = g_tiffMessage;
      return refuse("cut short or damaged at line " + std::to_string(y) + (message.empty() ? "" : ": " + message));
    }
    uint8_t* out = image.pixels.data() + uint64_t{y} * width * samples;
    if (bits == 1) {
      for (uint32_t x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
        const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
        // White comes from a set bit when black is zero and from a clear bit when white is zero,
        // so both polarities end with 255 for white.
        out[x] = set == (photometric == PHOTOMETRIC_MINISBLACK) ? 255 : 0;
      }
    } else {
      std::copy_n(line.begin(), uint64_t{width} * samples, out);
      // Only gray gets here with this photometric value, as the rgb test asks for PHOTOMETRIC_RGB;
      // so width samples are the whole line.
      if (photometric == PHOTOMETRIC_MINISWHITE)
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(255 - out[x]);
    }
  }
  TIFFClose(tiff);
  return true;
}
#endif

// ---- resampling, one direction at a time.

// For each of `to` cells, the source index range [first, last) whose
// pixel centres fall inside it; a cell that holds no centre takes the
// nearest pixel.
struct Span {
  uint32_t first;
  uint32_t last;
};
// Both counts must be above 0. Neighbouring cells share their boundary, so in shrinking each
// source pixel falls in one cell: 5 pixels into 2 cells give [0, 2) and [2, 5).
std::vector<Span> Spans(uint32_t from, uint32_t to) {
  // Cell i covers [i * from / to, (i + 1) * from / to) of the source; the
  // first centre s + 0.5 at or past the start of cell c is
  // ceil((2 c from - to) / 2 to), clamped to the source.
  const auto firstCentre = [from, to](uint64_t cell) -> uint32_t {
    // Signed, because cell 0 gives a negative number, which stands for a start at pixel 0.
    const int64_t numerator = static_cast<int64_t>(2 * cell * from) - static_cast<int64_t>(to);
    if (numerator <= 0) return 0;
    const uint64_t index = (static_cast<uint64_t>(numerator) + 2 * uint64_t{to} - 1) / (2 * uint64_t{to});
    return static_cast<uint32_t>(std::min<uint64_t>(from, index));
  };
  std::vector<Span> spans(to);
  for (uint32_t i = 0; i < to; ++i) {
    uint32_t first = firstCentre(i);
    uint32_t last = firstCentre(i + 1);
    if (last <= first) {
      // Happens in enlarging. The pixel under the cell's own centre is taken: 2 pixels into 5
      // cells give the sources 0, 0, 1, 1, 1.
      first = static_cast<uint32_t>(std::min<uint64_t>(from - 1, (uint64_t{i} * 2 + 1) * from / (2 * uint64_t{to})));
      last = first + 1;
    }
    spans[i] = {first, last};
  }
  return spans;
}

// Each output sample is the mean of the source block under it, taken channel by channel. The image
// must have pixels, as Spans asks, and the result is given no resolution.
PageImage Resampled(const PageImage& image, uint32_t width, uint32_t height) {
  if (width == image.width && height == image.height) return image;
  const uint32_t spp = image.samplesPerPixel;
  const std::vector<Span> columns = Spans(image.width, width);
  const std::vector<Span> rows = Spans(image.height, height);
  PageImage out;
  out.width = width;
  out.height = height;
  out.samplesPerPixel = spp;
  out.pixels.resize(uint64_t{width} * height * spp);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < spp; ++c) {
        uint64_t sum = 0;
        for (uint32_t sy = rows[y].first; sy < rows[y].last; ++sy) {
          const uint8_t* line = image.pixels.data() + uint64_t{sy} * image.width * spp;
          for (uint32_t sx = columns[x].first; sx < columns[x].last; ++sx) sum += line[uint64_t{sx} * spp + c];
        }
        // Cannot be 0, since Spans hands out ranges of at least one pixel in either direction.
        const uint64_t count = uint64_t{rows[y].last - rows[y].first} * (columns[x].last - columns[x].first);
        // Half the count is added to round to nearest: a sum of 46 over 4 samples gives 12, where
        // plain division would give 11.
        out.pixels[(uint64_t{y} * width + x) * spp + c] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// Rounds to nearest and gives at least one pixel, so Resampled is not asked for an empty image;
// from must not be 0. 2480 pixels from 300 to 200 dpi become 1653.
uint32_t ScaledPixels(uint32_t pixels, uint32_t from, uint32_t to) {
  return static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{pixels} * to + from / 2) / from));
}

// The weights add up to 100, so white stays 255; pure red gives 7650 / 100 = 76.
uint8_t Luminance(const uint8_t* rgb) { return static_cast<uint8_t>((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100); }

std::string Lower(std::string text) {
  // The cast matters for bytes above 127: tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Goes by the text after the last dot, in any case of letters. It merely selects files from a
// folder; ReadPageImage judges them by content.
bool IsImageFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = Lower(name.substr(dot + 1));
  for (const char* known : {"png", "jpg", "jpeg", "pnm", "pgm", "ppm", "tif", "tiff"})
    if (extension == known) return true;
  return false;
}

}  // namespace

// The leading bytes decide the kind, whatever the file is called. PNG, JPEG and PNM are walked,
// then decoded, and get their resolution from the walk; a TIFF goes to ReadTiff, which sets the
// resolution itself and so returns early.
bool ReadPageImage(const std::string& path, PageImage& image, std::string& error) {
  image = PageImage();
  Bytes file;
  std::string reason;
  const auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  if (!ReadWholeFile(path, file)) return fail("cannot be read");
  Walk walk;
  // The two byte orders of TIFF: II is little-endian, MM big-endian, and 42 is stored accordingly.
  const bool tiff = StartsWith(file, {'I', 'I', 42, 0}) || StartsWith(file, {'M', 'M', 0, 42});
  if (StartsWith(file, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
    walk = WalkPng(file);
  } else if (StartsWith(file, {0xFF, 0xD8, 0xFF})) {
    walk = WalkJpeg(file);
  } else if (file.size() >= 2 && file[0] == 'P' && file[1] >= '1' && file[1] <= '7') {
    walk = WalkPnm(file);
  } else if (tiff) {
#ifdef VYRHOST_HAVE_LIBTIFF
    if (!ReadTiff(path, image, reason)) return fail(reason);
    return true;
#else
    return fail("a TIFF file; this build reads PNG, JPEG and PNM (TIFF is read by the native build)");
#endif
  } else {
    return fail("not an image (PNG, JPEG, PNM or TIFF)");
  }
  if (!walk.refusal.empty()) return fail(walk.refusal);
  if (!DecodeWithStb(file, image, reason)) return fail(reason);
  image.xResolution = walk.xResolution;
  image.yResolution = walk.yResolution;
  return true;
}

// Appends to files and leaves it untouched on failure. A path to a single file is taken whatever
// its extension, while a folder is filtered by name and its subfolders are not entered.
bool SheetFilesOf(const std::string& path, std::vector<std::string>& files, std::string& error) {
  std::error_code code;
  if (std::filesystem::is_regular_file(path, code)) {
    files.push_back(path);
    return true;
  }
  if (!std::filesystem::is_directory(path, code)) {
    error = path + ": no such file or folder";
    return false;
  }
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path, code)) {
    if (entry.is_regular_file(code) && IsImageFileName(entry.path().filename().string()))
      found.push_back(entry.path().string());
  }
  if (code) {
    error = path + ": cannot be listed (" + code.message() + ")";
    return false;
  }
  if (found.empty()) {
    error = path + ": the folder holds no image file (png, jpg, jpeg, pnm, pgm, ppm, tif, tiff)";
    return false;
  }
  // Folder iteration has no set order, so sorting makes the order of sheets repeatable. It
  // compares characters, which puts page10.png before page2.png.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

// 2480 pixels at 300 dpi are 209.97 mm; 0 when neither the image nor the fallback gives a
// resolution.
double ImageWidthMm(const PageImage& image, uint32_t fallbackDpi) {
  const uint32_t dpi = image.xResolution != 0 ? image.xResolution : fallbackDpi;
  return dpi == 0 ? 0 : image.width * kMmPerInch / dpi;
}

double ImageHeightMm(const PageImage& image, uint32_t fallbackDpi) {
  const uint32_t dpi = image.yResolution != 0 ? image.yResolution : fallbackDpi;
  return dpi == 0 ? 0 : image.height * kMmPerInch / dpi;
}

// Scales the image to dpi and lays it at the sheet's top left corner: what goes past width or
// height is cut, and what it does not cover keeps the backing level. An image without a resolution
// needs a fallbackDpi above 0, because ScaledPixels divides by it.
scansim::SheetImage SheetOfImage(const PageImage& image, uint32_t fallbackDpi, uint32_t dpi, bool colour,
                                 uint32_t width, uint32_t height) {
  scansim::SheetImage sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.samplesPerPixel = colour ? 3 : 1;
  sheet.resolution = dpi;
  sheet.pixels.assign(uint64_t{sheet.BytesPerLine()} * height, kBackingLevel);
  if (image.width == 0 || image.height == 0 || dpi == 0) return sheet;
  // Each direction has its own source resolution, so an image with unequal ones comes out in its
  // true proportions.
  const uint32_t xFrom = image.xResolution != 0 ? image.xResolution : fallbackDpi;
  const uint32_t yFrom = image.yResolution != 0 ? image.yResolution : fallbackDpi;
  const PageImage scanned =
      Resampled(image, ScaledPixels(image.width, xFrom, dpi), ScaledPixels(image.height, yFrom, dpi));
  const uint32_t columns = std::min(width, scanned.width);
  const uint32_t rows = std::min(height, scanned.height);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = scanned.pixels.data() + uint64_t{y} * scanned.width * scanned.samplesPerPixel;
    // The sheet's lines are stepped by its own BytesPerLine, while the scanned image is packed
    // without padding.
    uint8_t* out = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine();
    for (uint32_t x = 0; x < columns; ++x) {
      const uint8_t* pixel = in + uint64_t{x} * scanned.samplesPerPixel;
      if (colour) {
        // A gray image on a colour sheet repeats its one sample in all three channels.
        for (uint32_t c = 0; c < 3; ++c) out[3 * x + c] = scanned.samplesPerPixel == 3 ? pixel[c] : pixel[0];
      } else {
        out[x] = scanned.samplesPerPixel == 3 ? Luminance(pixel) : pixel[0];
      }
    }
  }
  return sheet;
}

}  // namespace vyrhost
