// The JPEG codec library: the codec object behind CreateJpgDCClassObject.
//
// The object does what is the same on every platform: it talks to the
// caller through the event record, fetches the image (from the record that
// event 3 fills, or line by line through events 1 and 2), turns plane-
// sequential colour into pixel order, cuts the code into chunks for event 4,
// checks a stream before decoding it and keeps every decoded line inside the
// buffer that the caller answered. The coding itself is the backend's
// (JpegBackend.h).
#define VYR_JCODEC_IMPLEMENTATION
#include "runtime/vyrjcodec/VyrJcodecApi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "runtime/vyrjcodec/JpegBackend.h"
#include "runtime/vyrjcodec/JpegStream.h"

namespace vyrjcodec {

namespace {

// Code is handed out in chunks of this size (the last one shorter).
constexpr size_t kChunkSize = 0x80000;

uint16_t Density(int32_t resolution, int32_t fallback) {
  const int32_t value = resolution > 0 ? resolution : fallback;
  return static_cast<uint16_t>(std::clamp(value, 1, 65535));
}

// Collects code and hands it to event 4 a chunk at a time.
class ChunkedEvents final : public ByteSink {
 public:
  ChunkedEvents(const VYRJPEGEVENTHANDLER& handler) : m_handler(handler) { m_chunk.reserve(kChunkSize); }

  bool Write(const uint8_t* data, size_t size) override {
    while (size != 0) {
      const size_t part = std::min(size, kChunkSize - m_chunk.size());
      const size_t used = m_chunk.size();
      m_chunk.resize(used + part);
      std::memcpy(m_chunk.data() + used, data, part);
      data += part;
      size -= part;
      if (m_chunk.size() == kChunkSize && !Send()) return false;
    }
    return true;
  }

  bool Finish() { return m_chunk.empty() || Send(); }

 private:
  bool Send() {
    const int32_t answer = m_handler.pfnCallback(m_handler.pContext, VYRJPEG_EVENT_DATA, m_chunk.data(),
                                                 static_cast<uint32_t>(m_chunk.size()));
    m_chunk.clear();
    return answer >= 0;
  }

  const VYRJPEGEVENTHANDLER& m_handler;
  std::vector<uint8_t> m_chunk;
};

// Three plane lines (red, green, blue) into RGB pixels. The plain loop
// stores a byte at a time; where the processor has byte shuffles, sixteen
// (32 with the wide registers) pixels are built at once from one register
// of each plane (three shuffles per output register), which brings a
// line-order page near the cost of a pixel-order one (CodecBenchmark).
void InterleavePlanesPlain(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* pixels,
                           size_t count) {
  for (size_t x = 0; x < count; ++x) {
    pixels[3 * x] = red[x];
    pixels[3 * x + 1] = green[x];
    pixels[3 * x + 2] = blue[x];
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Output register k of 16 pixels takes byte j from plane (16k + j) % 3,
// sample (16k + j) / 3; the masks pick them (0x80: none from this plane).
struct InterleaveMasks {
  alignas(16) uint8_t mask[3][3][16];  // [output register][plane][byte]
  InterleaveMasks() : mask() {
    for (int k = 0; k < 3; ++k) {
      for (int plane = 0; plane < 3; ++plane) {
        for (int j = 0; j < 16; ++j) {
          const int at = 16 * k + j;
          mask[k][plane][j] = at % 3 == plane ? static_cast<uint8_t>(at / 3) : 0x80;
        }
      }
    }
  }
};

__attribute__((target("ssse3"))) size_t InterleavePlanesShuffled(const uint8_t* red, const uint8_t* green,
                                                                 const uint8_t* blue, uint8_t* pixels, size_t count) {
  static const InterleaveMasks masks;
  __m128i shuffle[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int plane = 0; plane < 3; ++plane)
      shuffle[k][plane] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[k][plane]));
  }
  size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
    for (int k = 0; k < 3; ++k) {
      const __m128i out = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, shuffle[k][0]), _mm_shuffle_epi8(g, shuffle[k][1])),
                                       _mm_shuffle_epi8(b, shuffle[k][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 3 * x + 16 * k), out);
    }
  }
  return x;
}

// The same with 32 pixels a step: each 128-bit half of the registers
// builds its own 16 pixels, so the masks are those of the narrow form.
__attribute__((target("avx2"))) size_t InterleavePlanesShuffledWide(const uint8_t* red, const uint8_t* green,
                                                                   const uint8_t* blue, uint8_t* pixels,
                                                                   size_t count) {
  static const InterleaveMasks masks;
  __m256i shuffle[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int plane = 0; plane < 3; ++plane) {
      shuffle[k][plane] =
          _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[k][plane])));
    }
  }
  size_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + x));
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(green + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + x));
    for (int k = 0; k < 3; ++k) {
      const __m256i out = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(r, shuffle[k][0]), _mm256_shuffle_epi8(g, shuffle[k][1])),
          _mm256_shuffle_epi8(b, shuffle[k][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 3 * x + 16 * k), _mm256_castsi256_si128(out));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 3 * x + 48 + 16 * k), _mm256_extracti128_si256(out, 1));
    }
  }
  return x;
}

// 2: 32 pixels a step, 1: 16, 0: the plain loop.
int ShuffleWidth() {
  static const int width = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return 2;
    return __builtin_cpu_supports("ssse3") ? 1 : 0;
  }();
  return width;
}
#endif

void InterleavePlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* pixels, size_t count) {
  size_t done = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  const int width = ShuffleWidth();
  if (width == 2) done = InterleavePlanesShuffledWide(red, green, blue, pixels, count);
  if (width >= 1) {
    done += InterleavePlanesShuffled(red + done, green + done, blue + done, pixels + 3 * done, count - done);
  }
#endif
  InterleavePlanesPlain(red + done, green + done, blue + done, pixels + 3 * done, count - done);
}

// The layout of the caller's image and how to turn one of its lines into
// pixel-ordered samples.
struct SourceLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  bool planes = false;    // lines of a red, a green and a blue plane line
  size_t planeBytes = 0;  // lSync
  size_t lineStride = 0;  // bytes from one line to the next

  // The record describes 8-bit gray or RGB the coder can take.
  bool Take(const VYRJPEGIMAGEINFO& record) {
    if (record.lBps != 8 || (record.lSpp != 1 && record.lSpp != 3)) return false;
    if (record.lWidth < 1 || record.lHeight < 1 || record.lWidth > kVyrJpegMaxDimension ||
        record.lHeight > kVyrJpegMaxDimension || record.lSync < 1) {
      return false;
    }
    width = record.lWidth;
    height = record.lHeight;
    components = record.lSpp;
    planes = components == 3 && record.lRGBOrder == kVyrJpegLineOrder;
    planeBytes = static_cast<size_t>(record.lSync);
    const size_t needed = planes ? size_t(width) : size_t(width) * size_t(components);
    if (planeBytes < needed) return false;
    lineStride = planes ? planeBytes * 3 : planeBytes;
    return true;
  }

  // Bytes the last line needs: its planes up to the last one's samples.
  size_t LastLineBytes() const { return planes ? planeBytes * 2 + size_t(width) : size_t(width) * components; }
  size_t ImageBytes() const { return lineStride * size_t(height - 1) + LastLineBytes(); }

  void ToPixels(const uint8_t* line, uint8_t* pixels) const {
    if (!planes) {
      std::memcpy(pixels, line, size_t(width) * size_t(components));
      return;
    }
    InterleavePlanes(line, line + planeBytes, line + planeBytes * 2, pixels, size_t(width));
  }
};

// The image the caller's record points at.
class MemoryLines final : public LineSource {
 public:
  MemoryLines(const SourceLayout& layout, const uint8_t* data) : m_layout(layout), m_pData(data) {}
  const uint8_t* ReadLine(uint8_t* scratch) override {
    if (m_nLine >= m_layout.height) return nullptr;
    const uint8_t* line = m_pData + m_layout.lineStride * size_t(m_nLine++);
    if (!m_layout.planes) return line;  // already in pixel order: coded in place
    m_layout.ToPixels(line, scratch);
    return scratch;
  }

 private:
  const SourceLayout& m_layout;
  const uint8_t* m_pData;
  int32_t m_nLine = 0;
};

// The image the caller hands over line by line through event 2.
class EventLines final : public LineSource {
 public:
  EventLines(const SourceLayout& layout, const VYRJPEGEVENTHANDLER& handler)
      : m_layout(layout), m_handler(handler), m_line(layout.lineStride) {}
  const uint8_t* ReadLine(uint8_t* scratch) override {
    const int32_t answer = m_handler.pfnCallback(m_handler.pContext, VYRJPEG_EVENT_LINES, m_line.data(),
                                                 static_cast<uint32_t>(m_line.size()));
    if (answer < 0) return nullptr;
    if (!m_layout.planes) return m_line.data();
    m_layout.ToPixels(m_line.data(), scratch);
    return scratch;
  }

 private:
  const SourceLayout& m_layout;
  const VYRJPEGEVENTHANDLER& m_handler;
  std::vector<uint8_t> m_line;
};

// Describes the decoded image by event 3 and keeps its lines inside the
// buffer the handler answers.
class AnsweredBuffer final : public DecodeTarget {
 public:
  AnsweredBuffer(const VYRJPEGEVENTHANDLER& handler, uint8_t* proposal) : m_handler(handler), m_pProposal(proposal) {}

  bool Describe(const DecodedImage& image) override {
    VYRJPEGIMAGEINFO record = VYRJPEGIMAGEINFO{};
    record.lWidth = image.width;
    record.lHeight = image.height;
    record.lBps = 8;
    record.lSpp = image.components;
    record.lRGBOrder = kVyrJpegPixelOrder;
    record.lSync = (image.width * image.components + 3) & ~3;
    record.lXResolution = image.xDpi;
    record.lYResolution = image.yDpi;
    record.lpData = m_pProposal;
    record.ullDataSize = 0;  // the caller vouches for the size
    if (m_handler.pfnCallback(m_handler.pContext, VYRJPEG_EVENT_IMAGE_INFO, &record, sizeof record) < 0) return false;
    const uint64_t natural = uint64_t(image.width) * uint64_t(image.components);
    if (record.lpData == nullptr || record.lSync < 0 || uint64_t(record.lSync) < natural) return false;
    const uint64_t needed = uint64_t(record.lSync) * uint64_t(image.height - 1) + natural;
    if (record.ullDataSize < needed) return false;
    m_pData = record.lpData;
    m_nStride = static_cast<size_t>(record.lSync);
    return true;
  }

  uint8_t* Line(int32_t y) override { return m_pData + m_nStride * size_t(y); }

 private:
  const VYRJPEGEVENTHANDLER& m_handler;
  uint8_t* m_pProposal;
  uint8_t* m_pData = nullptr;
  size_t m_nStride = 0;
};

class CJpegCodec final : public IVyrJpegCodec {
 public:
  int32_t SetEventHandler(const VYRJPEGEVENTHANDLER* handler) override {
    if (handler == nullptr || handler->pfnCallback == nullptr) return 0;
    m_handler = *handler;
    m_bHandler = true;
    return 1;
  }

  int32_t PrepareImageInfo(uint32_t quality, VYRJPEGIMAGEINFO* record, uint32_t size) override {
    if (quality > 100) return 0;
    m_nQuality = quality;
    if (record != nullptr && size >= sizeof(uint64_t)) {
      const uint32_t kept = std::min<uint32_t>(size, sizeof(VYRJPEGIMAGEINFO));
      std::memset(static_cast<void*>(record), 0, kept);
      record->cbSize = kept;
    }
    return 1;
  }

  int32_t Run(const uint8_t* stream, uint32_t length) override {
    if (!m_bHandler || stream == nullptr || length < 4 || stream[0] != 0xFF || stream[1] != 0xD8) return 0;
    int32_t defaultX = 0;
    int32_t defaultY = 0;
    if (!ReadJfifDensity(stream, length, defaultX, defaultY)) defaultX = defaultY = 1;

    const bool lines = m_handler.dwFlag == kVyrJpegFeedLines;
    VYRJPEGIMAGEINFO record = VYRJPEGIMAGEINFO{};
    const uint32_t event = lines ? VYRJPEG_EVENT_LINE_IMAGE_INFO : VYRJPEG_EVENT_IMAGE_INFO;
    if (m_handler.pfnCallback(m_handler.pContext, event, &record, sizeof record) < 0) return 0;
    SourceLayout layout;
    if (!layout.Take(record)) return 0;
    if (!lines && (record.lpData == nullptr || record.ullDataSize < layout.ImageBytes())) return 0;

    const EncodeJob job{layout.width,
                        layout.height,
                        layout.components,
                        m_nQuality,
                        Density(record.lXResolution, defaultX),
                        Density(record.lYResolution, defaultY)};
    try {
      ChunkedEvents sink(m_handler);
      bool coded = false;
      if (lines) {
        EventLines source(layout, m_handler);
        coded = EncodeJpeg(job, source, sink);
      } else {
        MemoryLines source(layout, record.lpData);
        coded = EncodeJpeg(job, source, sink);
      }
      return coded && sink.Finish() ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  int32_t Decode(const uint8_t* stream, uint32_t length, uint8_t* destination, int32_t, int32_t) override {
    if (!m_bHandler || stream == nullptr) return 0;
    const uint8_t* jpeg = stream;
    size_t jpegLength = length;
    if (IsImageBlock(stream, length) && !UnwrapImageBlock(stream, length, jpeg, jpegLength)) return 0;
    if (!IsCompleteStream(jpeg, jpegLength)) return 0;
    try {
      AnsweredBuffer target(m_handler, destination);
      return DecodeJpeg(jpeg, jpegLength, target) ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

 private:
  VYRJPEGEVENTHANDLER m_handler{};
  bool m_bHandler = false;
  uint32_t m_nQuality = kVyrJpegDefaultQuality;
};

}  // namespace

}  // namespace vyrjcodec

VYR_JCODEC_API IVyrJpegCodec* CreateJpgDCClassObject() { return new (std::nothrow) vyrjcodec::CJpegCodec; }

VYR_JCODEC_API void DeleteJpgDCClassObject(IVyrJpegCodec* codec) { delete static_cast<vyrjcodec::CJpegCodec*>(codec); }
