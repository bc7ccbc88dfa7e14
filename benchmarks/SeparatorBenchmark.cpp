// The preprocess stage's separators on a 300 dpi A4 colour sheet, each
// against memcpy of the same bytes in the same run: the sensor-line split of
// a duplex sheet (3508 lines of three 5616-byte planes, 59 MB), the one-side
// correction of a simplex sheet (2808-byte planes) and the split of a
// combined JPEG stream.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/image/VyrImageRaster.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "pipeline/separators/BitSamples.h"
#include "pipeline/separators/SeparatorJpeg.h"
#include "pipeline/separators/SeparatorPivexType.h"

namespace {

// Measures how fast raw scanner data is split into two sides or corrected in place, each next to a
// memcpy of as many bytes. The sheet benchmarks feed a separator as a scan would: Start names the
// two target buffers, then the block's image record is set and Separate called, block after block.
// The JPEG benchmark sends its stream in chunks between Start and End. The binary sheet is split
// twice, directly as bits and by way of one byte per bit. All input is generated before the
// timing, and throughput is counted on input bytes.
constexpr uint32_t kLines = 3508 * 3;  // three plane lines per line
constexpr uint32_t kDuplexSync = 5616;
constexpr uint32_t kSimplexSync = 2808;
// A multiple of three, so a block holds whole groups of plane lines: 192 lines are 64 image lines
// and 1078272 bytes in duplex.
constexpr uint32_t kBlockLines = 192;  // about 1 MB read blocks, as the scanner thread reads them

std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  // 131 is odd, so each aligned run of 256 bytes holds every value once. The second term shifts
  // the sequence by one every 512 bytes: byte 0 is 0 and byte 512 is 1, which keeps the pattern
  // from simply repeating.
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  return data;
}

void Memcpy(benchmark::State& state, size_t bytes) {
  const std::vector<uint8_t> source = Pattern(bytes);
  std::vector<uint8_t> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyDuplexSheet(benchmark::State& state) { Memcpy(state, size_t{kLines} * kDuplexSync); }
void BM_MemcpySimplexSheet(benchmark::State& state) { Memcpy(state, size_t{kLines} * kSimplexSync); }

void BM_SeparateDuplexSheet(benchmark::State& state) {
  const std::vector<uint8_t> raw = Pattern(size_t{kLines} * kDuplexSync);
  // Each side takes half of the sheet, 29551392 bytes.
  std::vector<uint8_t> first(size_t{kLines} * kDuplexSync / 2), second(first.size());
  CSeparatorStrandelType separator;
  for (auto _ : state) {
    separator.Start(first.data(), first.size(), second.data(), second.size());
    for (uint32_t line = 0; line < kLines; line += kBlockLines) {
      // 10524 lines make 54 full blocks and a last one of 156 lines.
      const uint32_t lines = std::min(kBlockLines, kLines - line);
      // A reference into the separator, so these assignments are what describes the next block.
      // They have to come before Separate, and the height differs for the last block.
      VYRIMAGEINFO& info = separator.m_SrcImgInfo;
      info = {};
      info.lWidth = kDuplexSync;
      info.lHeight = static_cast<int32_t>(lines);
      info.lSync = kDuplexSync;
      info.lBps = 8;
      info.lSpp = 1;
      info.lXResolution = 300;
      separator.Separate(raw.data() + size_t{line} * kDuplexSync, size_t{lines} * kDuplexSync);
    }
    benchmark::DoNotOptimize(first.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

void BM_ArrayCollectSimplexSheet(benchmark::State& state) {
  const std::vector<uint8_t> raw = Pattern(size_t{kLines} * kSimplexSync);
  VYRIMAGEINFO record{};
  record.cbSize = kVyrImageInfoSize;
  record.lWidth = kSimplexSync;
  record.lHeight = static_cast<int32_t>(kLines);
  record.lSync = kSimplexSync;
  record.lBps = 8;
  record.lSpp = 1;
  record.lXResolution = 300;
  CArraycorrectStrandelType corrector;
  for (auto _ : state) {
    state.PauseTiming();
    // ArrayCollect works on the image it is given, so each pass starts from a fresh copy of the
    // raw data, made while the clock stands. The image is destroyed at the end of the loop body,
    // after timing has resumed, so its release is counted.
    CVyrImageRaster image;
    image.CreateImageEx(&record);
    // Relies on the image holding lSync times lHeight bytes, the size of raw.
    std::memcpy(image.GetPtr(), raw.data(), raw.size());
    state.ResumeTiming();
    corrector.ArrayCollect(image);
    benchmark::DoNotOptimize(image.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

// A combined stream: a short header, then intervals of 4 KiB with restart
// markers and byte stuffing, 8 MB in all.
std::vector<uint8_t> CombinedJpeg() {
  std::vector<uint8_t> stream = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xDA, 0x00, 0x02};
  const std::vector<uint8_t> pattern = Pattern(4096);
  for (uint32_t interval = 0; interval < 2048; ++interval) {
    for (uint8_t byte : pattern) {
      stream.push_back(byte);
      // A 0xFF in the data is followed by a zero so that it cannot be read as a marker. The
      // pattern has 16 such bytes, which brings an interval with its marker to 4114 bytes.
      if (byte == 0xFF) stream.push_back(0x00);
    }
    stream.push_back(0xFF);
    // Restart markers count 0xD0 to 0xD7 and start over, as JPEG prescribes.
    stream.push_back(static_cast<uint8_t>(0xD0 + interval % 8));
  }
  stream.push_back(0xFF);
  stream.push_back(0xD9);
  return stream;
}

// Only the length of the stream is used; the bytes copied are those of Pattern.
void BM_MemcpyJpegStream(benchmark::State& state) { Memcpy(state, CombinedJpeg().size()); }

void BM_SeparateJpegStream(benchmark::State& state) {
  const std::vector<uint8_t> stream = CombinedJpeg();
  // Each side gets room for the whole stream, not half of it as with the sheets.
  std::vector<uint8_t> first(stream.size()), second(stream.size());
  constexpr size_t kChunk = 65536;
  CSeparatorJpeg separator;
  for (auto _ : state) {
    separator.Start(first.data(), first.size(), second.data(), second.size());
    // The stream is 8425486 bytes, so this makes 128 full chunks and one of 36878. Chunks do not
    // line up with the 4114-byte intervals, so an interval can run on from one call into the next.
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      separator.Separate(stream.data() + at, std::min(kChunk, stream.size() - at));
    }
    separator.End();
    benchmark::DoNotOptimize(first.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

}  // namespace

// Benchmarks run in the order of registration, so each memcpy figure stands right above the work
// it is compared with.
BENCHMARK(BM_MemcpyDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparateDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySimplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayCollectSimplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyJpegStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparateJpegStream)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ 1-bit sheets
// The scanner's binary duplex sheet at 300 dpi (3508 lines of 1340 bytes):
// the separator as it splits it (as bits), against the same split done the
// way of the 8-bit layouts (each line spread to a byte per bit, split by
// the 8-bit separator, both sides packed back), and a memcpy of the bytes.
namespace {

constexpr uint32_t kBinaryLines = 3508;
constexpr uint32_t kBinarySync = 1340;
constexpr uint32_t kBinaryBlockLines = 768;

VYRIMAGEINFO BinaryBlock(uint32_t lines, uint32_t sync, int32_t bps) {
  VYRIMAGEINFO info{};
  // The width in pixels is 10720 for both uses: at 1 bit a line takes 1340 bytes, at 8 bits 10720.
  info.lWidth = static_cast<int32_t>(8 * kBinarySync);
  info.lHeight = static_cast<int32_t>(lines);
  info.lSync = static_cast<int32_t>(sync);
  info.lBps = bps;
  info.lSpp = 1;
  info.lXResolution = 300;
  return info;
}

void BM_MemcpyBinaryDuplexSheet(benchmark::State& state) { Memcpy(state, size_t{kBinaryLines} * kBinarySync); }

void BM_SeparateBinaryDuplexSheet(benchmark::State& state) {
  const std::vector<uint8_t> raw = Pattern(size_t{kBinaryLines} * kBinarySync);
  std::vector<uint8_t> first(raw.size() / 2), second(first.size());
  CSeparatorStrandelType separator;
  for (auto _ : state) {
    separator.Start(first.data(), first.size(), second.data(), second.size());
    for (uint32_t line = 0; line < kBinaryLines; line += kBinaryBlockLines) {
      // Four blocks of 768 lines and a last one of 436.
      const uint32_t lines = std::min(kBinaryBlockLines, kBinaryLines - line);
      separator.m_SrcImgInfo = BinaryBlock(lines, kBinarySync, 1);
      separator.Separate(raw.data() + size_t{line} * kBinarySync, size_t{lines} * kBinarySync);
    }
    benchmark::DoNotOptimize(first.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

// Works line by line through two scratch buffers of 10720 bytes; spreading, splitting and packing
// are all inside the timing.
void BM_SeparateBinaryDuplexSheetSpread(benchmark::State& state) {
  const std::vector<uint8_t> raw = Pattern(size_t{kBinaryLines} * kBinarySync);
  std::vector<uint8_t> first(raw.size() / 2), second(first.size());
  std::vector<uint8_t> spread(8 * size_t{kBinarySync}), sides(8 * size_t{kBinarySync});
  CSeparatorStrandelType separator;
  // Bytes per side and line once packed: 670, or 5360 while spread.
  const uint32_t half = kBinarySync / 2;
  for (auto _ : state) {
    for (uint32_t line = 0; line < kBinaryLines; ++line) {
      bitsamples::Spread(raw.data() + size_t{line} * kBinarySync, kBinarySync, spread.data());
      // Every line is started as a sheet of its own, because sides is reused: the first side fills
      // its lower 5360 bytes, the second its upper 5360. Both have to be packed away before the
      // next line overwrites them.
      separator.Start(sides.data(), 8 * half, sides.data() + 8 * half, 8 * half);
      separator.m_SrcImgInfo = BinaryBlock(1, 8 * kBinarySync, 8);
      separator.Separate(spread.data(), spread.size());
      bitsamples::Pack(sides.data(), half, first.data() + size_t{line} * half);
      bitsamples::Pack(sides.data() + 8 * half, half, second.data() + size_t{line} * half);
    }
    benchmark::DoNotOptimize(first.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

}  // namespace

BENCHMARK(BM_MemcpyBinaryDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparateBinaryDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparateBinaryDuplexSheetSpread)->Unit(benchmark::kMillisecond);
