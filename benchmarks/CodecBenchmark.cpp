// The page compressors against the libraries they are measured by, in one
// run: CCompG4 on a 300 dpi A4 1-bit page against libtiff's G4 coding of the
// same page, and CCompJpeg on a 300 dpi A4 colour page, in pixel order and
// as the page stage holds it (three plane lines per line), against
// libjpeg-turbo called directly on the pixels at the same quality,
// subsampling and density; both forms should stay within 1.1x of it. Both sides
// of a pair write into memory and free what they wrote in each iteration;
// the compressors also push their output through a queue as the page
// filter's do. The log's levels are switched off in a private registry
// before the first line. The large-block pool is open, as while a batch's
// threads run, so the coded chunks take blocks the last page gave back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "DirectCoders.h"
#include "PrivateRegistry.h"
#include "foundation/buffers/VyrLargeBlockPool.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "imageops/codecs/CompG4.h"
#include "imageops/codecs/CompJpeg.h"
#include "platform/Platform.h"

namespace {

namespace plat = vyr::platform;

constexpr int32_t kA4Width = 2480;   // 210 mm at 300 dpi
constexpr int32_t kA4Height = 3508;  // 297 mm at 300 dpi
constexpr int kQuality = 75;

benchsupport::PrivateRegistry g_registry;
std::once_flag g_quietOnce;
rst::CVyrLargeBlockPool::Scope g_pool;

void Quiet() {
  std::call_once(g_quietOnce, [] {
    g_registry.Open("codec");
    benchsupport::SwitchLogOff();
  });
}

// ------------------------------------------------------------------ pages

// A typed page: lines of letter-sized shapes in words, a ruled table and a
// logo block, 1 bits black.
const std::vector<uint8_t>& BitonalPage() {
  static const std::vector<uint8_t> page = [] {
    const int32_t lineBytes = (kA4Width + 7) / 8;
    std::vector<uint8_t> bytes(size_t(lineBytes) * kA4Height, 0);
    const auto set = [&](int32_t x, int32_t y) { bytes[size_t(y) * lineBytes + x / 8] |= uint8_t(0x80 >> (x % 8)); };
    const auto span = [&](int32_t x0, int32_t x1, int32_t y) {
      for (int32_t x = std::max(0, x0); x < std::min(x1, kA4Width); ++x) set(x, y);
    };
    std::mt19937 random(2480);
    std::uniform_int_distribution<int32_t> glyph(14, 30), gap(4, 9), word(2, 9), stroke(3, 5);
    for (int32_t top = 300; top + 50 < kA4Height - 300; top += 62) {
      if (top > 1500 && top < 1900) {  // a table: ruled lines
        span(200, kA4Width - 200, top);
        span(200, kA4Width - 200, top + 1);
        for (int32_t y = top; y < top + 62; ++y)
          for (int32_t x = 200; x < kA4Width - 200; x += 415) span(x, x + 2, y);
        continue;
      }
      for (int32_t x = 240; x < kA4Width - 240;) {
        for (int32_t letters = word(random); letters > 0; --letters) {
          const int32_t w = glyph(random), h = 26 + glyph(random) / 3, s = stroke(random);
          for (int32_t y = top + 40 - h; y < top + 40; ++y) {
            if (y < top + 40 - h + s || y >= top + 40 - s ||
                (y > top + 40 - h / 2 - s / 2 && y < top + 40 - h / 2 + s)) {
              span(x, x + w, y);
            } else {
              span(x, x + s, y);
              span(x + w - s, x + w, y);
            }
          }
          x += w + gap(random) / 2;
        }
        x += 3 * gap(random);
      }
    }
    return bytes;
  }();
  return page;
}

// A colour page: paper with a faint gradient, a photograph of smooth shapes
// with fine texture, and lines of dark text.
const std::vector<uint8_t>& ColourPage() {
  static const std::vector<uint8_t> page = [] {
    std::vector<uint8_t> bytes(size_t(kA4Width) * kA4Height * 3);
    std::mt19937 random(3508);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int32_t y = 0; y < kA4Height; ++y) {
      for (int32_t x = 0; x < kA4Width; ++x) {
        double r = 242 - 8.0 * y / kA4Height, g = 240, b = 232;
        if (x > 250 && x < kA4Width - 250 && y > 300 && y < 1500) {
          const double u = x / 400.0, v = y / 300.0;
          r = 128 + 90 * std::sin(u + 0.6 * v);
          g = 120 + 80 * std::cos(0.8 * v - 0.3 * u);
          b = 110 + 70 * std::sin(0.5 * (u + v));
        } else if (y > 1700 && (y % 62) < 34 && (x % 23) < 15 && x > 240 && x < kA4Width - 240 && (y % 62) > 8) {
          r = g = b = 35;
        }
        uint8_t* pixel = bytes.data() + (size_t(y) * kA4Width + x) * 3;
        pixel[0] = uint8_t(std::clamp(r + noise(random), 0.0, 255.0));
        pixel[1] = uint8_t(std::clamp(g + noise(random), 0.0, 255.0));
        pixel[2] = uint8_t(std::clamp(b + noise(random), 0.0, 255.0));
      }
    }
    return bytes;
  }();
  return page;
}

// The colour page as the page stage holds it: each line three plane lines
// (red, green, blue).
std::vector<uint8_t> ToPlaneLines(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> planes(pixels.size());
  for (int32_t y = 0; y < kA4Height; ++y) {
    const uint8_t* in = pixels.data() + size_t(y) * kA4Width * 3;
    uint8_t* out = planes.data() + size_t(y) * kA4Width * 3;
    for (int32_t x = 0; x < kA4Width; ++x) {
      for (int32_t plane = 0; plane < 3; ++plane) out[size_t(plane) * kA4Width + x] = in[3 * x + plane];
    }
  }
  return planes;
}

std::unique_ptr<CVyrImageRasterAndInformation> MakeImage(const std::vector<uint8_t>& bytes, int32_t bps, int32_t spp,
                                                         int32_t order = PIXEL_ORDER) {
  auto image = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = kA4Width;
  info.lHeight = kA4Height;
  info.lBps = bps;
  info.lSpp = spp;
  info.lRGBOrder = order;
  info.lSync = order == LINE_ORDER ? kA4Width : 0;
  info.lXResolution = info.lYResolution = 300;
  if (!image->CreateImageEx(&info) || image->GetSize() != bytes.size()) return nullptr;
  std::memcpy(image->GetPtr(), bytes.data(), bytes.size());
  image->RefreshImageInfo();
  return image;
}

// Pops and deletes what a compressor pushed; answers the bytes.
size_t Drain(CVyrMsgQueue& queue) {
  size_t bytes = 0;
  CVyrMsg* message = nullptr;
  while (queue.Pop(message, 0)) {
    if (auto* image = dynamic_cast<CVyrImgMsg*>(message); image != nullptr && image->Get() != nullptr)
      bytes += image->Get()->GetSize();
    delete message;
  }
  return bytes;
}

// ------------------------------------------------------------------ G4

void BM_CCompG4(benchmark::State& state) {
  Quiet();
  auto image = MakeImage(BitonalPage(), 1, 1);
  CVyrMsgQueue queue;
  queue.DisableTrace();
  if (image == nullptr || !queue.Create(1000)) {
    state.SkipWithError("setup failed");
    return;
  }
  CCompG4 coder;
  coder.SetQueue(&queue);
  size_t bytes = 0;
  for (auto _ : state) {
    if (coder.Compress(*image) != 0) state.SkipWithError("Compress failed");
    bytes = Drain(queue);
  }
  state.counters["code_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BitonalPage().size()));
}

void BM_LibtiffG4(benchmark::State& state) {
  Quiet();
  std::vector<uint8_t> page = BitonalPage();
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = benchsupport::LibtiffG4Encode(page.data(), kA4Width, kA4Height);
    if (bytes < 0) state.SkipWithError("libtiff failed");
  }
  state.counters["file_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}

// ------------------------------------------------------------------ JPEG

void CompJpeg(benchmark::State& state, int32_t order) {
  Quiet();
  auto image = order == LINE_ORDER ? MakeImage(ToPlaneLines(ColourPage()), 8, 3, LINE_ORDER) : MakeImage(ColourPage(), 8, 3);
  CVyrMsgQueue queue;
  queue.DisableTrace();
  CCompJpeg compressor;
  if (image == nullptr || !queue.Create(1000) || compressor.Init() != 0) {
    state.SkipWithError("setup failed (is the codec library beside the benchmark?)");
    return;
  }
  compressor.SetQueue(&queue);
  compressor.SetQuality(kQuality);
  size_t bytes = 0;
  for (auto _ : state) {
    if (compressor.Process(*image) != 0) state.SkipWithError("Process failed");
    bytes = Drain(queue);
  }
  state.counters["code_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ColourPage().size()));
}

void BM_CCompJpeg(benchmark::State& state) { CompJpeg(state, PIXEL_ORDER); }
// The page stage always hands the coder plane lines.
void BM_CCompJpegLineOrder(benchmark::State& state) { CompJpeg(state, LINE_ORDER); }

void BM_LibjpegDirect(benchmark::State& state) {
  Quiet();
  const std::vector<uint8_t>& page = ColourPage();
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = benchsupport::LibjpegEncode(page.data(), kA4Width, kA4Height, 3, size_t(kA4Width) * 3, kQuality, 300);
  }
  state.counters["code_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}

BENCHMARK(BM_CCompG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CCompJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CCompJpegLineOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);

}  // namespace
