// Pages, bit strings and queue helpers shared by the codec tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/results/VyrImageRasterAndInformation.h"

namespace codectest {

// A packed 1-bit page, lines (width + 7) / 8 bytes apart, 1 bits black.
struct BitPage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;

  BitPage() = default;
  BitPage(int32_t w, int32_t h) : width(w), height(h), bytes(size_t(LineBytes(w)) * size_t(h), 0) {}
  static int32_t LineBytes(int32_t w) { return (w + 7) / 8; }
  int32_t LineBytes() const { return LineBytes(width); }
  uint8_t* Line(int32_t y) { return bytes.data() + size_t(y) * size_t(LineBytes()); }
  const uint8_t* Line(int32_t y) const { return bytes.data() + size_t(y) * size_t(LineBytes()); }
  void Set(int32_t x, int32_t y) { Line(y)[x / 8] = uint8_t(Line(y)[x / 8] | (0x80 >> (x % 8))); }
  bool Get(int32_t x, int32_t y) const { return (Line(y)[x / 8] >> (7 - x % 8)) & 1; }
  void Span(int32_t x0, int32_t x1, int32_t y) {
    for (int32_t x = x0; x < x1; ++x) Set(x, y);
  }
};

// A page of random runs: lengths drawn around `meanRun`, some lines copied
// from the one above with small shifts so that every mode occurs.
inline BitPage RandomPage(int32_t width, int32_t height, uint32_t seed, int32_t meanRun) {
  BitPage page(width, height);
  std::mt19937 random(seed);
  std::geometric_distribution<int32_t> run(1.0 / meanRun);
  std::uniform_int_distribution<int32_t> choice(0, 9);
  for (int32_t y = 0; y < height; ++y) {
    if (y > 0 && choice(random) < 5) {
      // A shifted copy of the line above: vertical modes.
      const int32_t shift = choice(random) % 7 - 3;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t from = x - shift;
        if (from >= 0 && from < width && page.Get(from, y - 1)) page.Set(x, y);
      }
      continue;
    }
    bool black = choice(random) < 3;
    for (int32_t x = 0; x < width;) {
      const int32_t length = 1 + run(random);
      if (black) page.Span(x, std::min(width, x + length), y);
      x += length;
      black = !black;
    }
  }
  return page;
}

// A page shaped like a document: lines of glyph-sized blocks with gaps.
inline BitPage DocumentPage(int32_t width, int32_t height, uint32_t seed) {
  BitPage page(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> glyph(8, 26), gap(3, 12), stroke(2, 4), word(3, 9);
  const int32_t margin = width / 12;
  for (int32_t top = height / 14; top + 40 < height - height / 14; top += 50) {
    int32_t x = margin;
    while (x < width - margin) {
      for (int32_t letters = word(random); letters > 0 && x < width - margin; --letters) {
        const int32_t w = glyph(random);
        const int32_t h = 20 + glyph(random) / 2;
        const int32_t s = stroke(random);
        for (int32_t y = top + 30 - h; y < top + 30; ++y) {
          const bool bar = y < top + 30 - h + s || y >= top + 30 - s;
          if (bar) {
            page.Span(x, std::min(x + w, width), y);
          } else {
            page.Span(x, std::min(x + s, width), y);
            page.Span(std::max(x, x + w - s), std::min(x + w, width), y);
          }
        }
        x += w + gap(random) / 3;
      }
      x += 3 * gap(random);
    }
  }
  return page;
}

// An image raster over a copy of the page (or of any bytes).
inline CVyrImageRasterAndInformation* MakeImage(int32_t width, int32_t height, int32_t bps, int32_t spp,
                                                const std::vector<uint8_t>& bytes, int32_t lineBytes = 0) {
  auto* image = new CVyrImageRasterAndInformation;
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = width;
  info.lHeight = height;
  info.lBps = bps;
  info.lSpp = spp;
  info.lSync = lineBytes != 0 ? lineBytes : (width * spp * bps + 7) / 8;
  info.lXResolution = 300;
  info.lYResolution = 300;
  if (!image->CreateImageEx(&info) || image->GetSize() < bytes.size()) {
    delete image;
    return nullptr;
  }
  std::copy(bytes.begin(), bytes.end(), image->GetPtr());
  image->RefreshImageInfo();
  return image;
}

inline CVyrImageRasterAndInformation* MakeImage(const BitPage& page) {
  return MakeImage(page.width, page.height, 1, 1, page.bytes);
}

// Bits written as '0' and '1', first bit first, and the bytes they give in
// the standard order (first bit in the most significant bit, last byte
// padded with 0 bits) or in the decoders' order (first bit in bit 0).
inline std::vector<uint8_t> BitsToBytes(const std::string& bits, bool lsbFirst = false) {
  std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] != '1') continue;
    bytes[i / 8] = uint8_t(bytes[i / 8] | (lsbFirst ? (1u << (i % 8)) : (0x80u >> (i % 8))));
  }
  return bytes;
}

inline std::string BytesToBits(const std::vector<uint8_t>& bytes) {
  std::string bits;
  for (uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) bits += ((byte >> bit) & 1) ? '1' : '0';
  }
  return bits;
}

// Pops every message of the queue; `sizes` gets each image's byte count.
inline std::vector<uint8_t> DrainImages(CVyrMsgQueue& queue, std::vector<size_t>* sizes = nullptr,
                                        std::vector<VYRIMAGEINFO>* records = nullptr) {
  std::vector<uint8_t> all;
  while (!queue.IsEmpty()) {
    CVyrMsg* message = nullptr;
    if (!queue.Pop(message, 0)) break;
    auto* image = dynamic_cast<CVyrImgMsg*>(message);
    if (image != nullptr && image->Get() != nullptr) {
      CVyrImageRasterAndInformation& block = *image->Get();
      const uint8_t* data = block.GetPtr();
      all.insert(all.end(), data, data + block.GetSize());
      if (sizes != nullptr) sizes->push_back(block.GetSize());
      if (records != nullptr) records->push_back(*block.GetImageInfo());
    }
    delete message;
  }
  return all;
}

}  // namespace codectest

#include "imageops/codecs/G4Decoder.h"
#include "imageops/codecs/G4EolReaders.h"
#include "imageops/codecs/G4Tables.h"

namespace codectest {

// Turns a decoded changing-element list into the pixels of line y.
inline void FillFromList(const int32_t* list, int32_t width, BitPage& page, int32_t y) {
  for (size_t i = 1; list[i] < width; i += 2) page.Span(list[i], std::min(list[i + 1], width), y);
}

// Decodes a G4 stream in the standard order with the system's decoder: one
// two-dimensional line after another, then EOFB. False on any failure.
inline bool DecodeG4(const std::vector<uint8_t>& stream, int32_t width, int32_t height, BitPage& page) {
  std::vector<uint8_t> bits = stream;
  g4::ReverseBits(bits.data(), bits.size());
  page = BitPage(width, height);
  const size_t capacity = size_t(width) + 6;
  std::vector<int32_t> lists[2] = {std::vector<int32_t>(capacity), std::vector<int32_t>(capacity)};
  lists[1][0] = 0;
  for (int i = 1; i <= 4; ++i) lists[1][size_t(i)] = width;
  size_t referenceCount = 5;
  g4::StreamPosition position{bits.data(), 0, bits.data() + bits.size()};
  for (int32_t y = 0; y < height; ++y) {
    std::vector<int32_t>& line = lists[y & 1];
    const std::vector<int32_t>& reference = lists[(y & 1) ^ 1];
    if (g4::DecodeLine2D(position, {line.data(), capacity}, {reference.data(), referenceCount}, width) != 0)
      return false;
    FillFromList(line.data(), width, page, y);
    referenceCount = capacity;
  }
  return g4::ReadEOFB(position) == 0;
}

}  // namespace codectest
