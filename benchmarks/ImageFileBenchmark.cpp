// The bitmap writer on a 300 dpi A4 page (2480 x 3508 pixels) in gray, in
// colour pixels and in colour plane lines (as the pipeline holds a page),
// against one fwrite of as many bytes into a file in the same folder, in
// the same run. The writer builds the rows (bottom-up, BGR, padded) in
// chunks and writes those; it should stay within 1.3x of the plain write.
// Both sides open, write and close a file in every iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/image/VyrImageFile.h"
#include "foundation/image/VyrImageRaster.h"
#include "platform/Platform.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;

// A folder of this run's own as the temporary folder, where both sides
// write; it goes when the program ends.
class BenchFolder {
 public:
  BenchFolder() {
    m_folder = std::filesystem::temp_directory_path() /
               ("vyrvs-imagefile-bench-" + std::to_string(vyr::platform::CurrentProcessId()));
    std::filesystem::create_directories(m_folder);
    setenv("TMPDIR", m_folder.string().c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  std::string File(const char* name) const { return (m_folder / name).string(); }

 private:
  std::filesystem::path m_folder;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

bool MakePage(CVyrImageRaster& image, int32_t spp, int32_t order) {
  VYRIMAGEINFO info{};
  info.lWidth = kWidth;
  info.lHeight = kHeight;
  info.lSpp = spp;
  info.lBps = 8;
  info.lRGBOrder = order;
  info.lSync = order == LINE_ORDER ? kWidth : 0;
  info.lXResolution = info.lYResolution = 300;
  if (!image.CreateImageEx(&info)) return false;
  uint8_t* data = image.GetPtr();
  for (uint32_t i = 0; i < image.GetSize(); ++i) data[i] = static_cast<uint8_t>(i * 131u >> 3);
  return true;
}

// The bitmap's size: headers, palette and padded rows.
size_t BitmapBytes(int32_t spp) {
  const size_t palette = spp == 1 ? 256 * 4 : 0;
  return 14 + 40 + palette + static_cast<size_t>(CVyrImageFile::RowStride(kWidth, 8 * spp)) * kHeight;
}

void SaveToFile(benchmark::State& state, int32_t spp, int32_t order) {
  Folder();
  CVyrImageRaster image;
  if (!MakePage(image, spp, order)) {
    state.SkipWithError("the page cannot be made");
    return;
  }
  for (auto _ : state) {
    if (!CVyrImageFile::SaveToFile(image, "page.bmp")) {
      state.SkipWithError("SaveToFile failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BitmapBytes(spp)));
}

void Fwrite(benchmark::State& state, int32_t spp) {
  const std::string path = Folder().File("plain.bmp");
  const std::vector<uint8_t> bytes(BitmapBytes(spp), 0x5A);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      state.SkipWithError("fwrite failed");
      if (file != nullptr) std::fclose(file);
      return;
    }
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_FwriteGrayPage(benchmark::State& state) { Fwrite(state, 1); }
void BM_SaveToFileGrayPage(benchmark::State& state) { SaveToFile(state, 1, PIXEL_ORDER); }
void BM_FwriteColourPage(benchmark::State& state) { Fwrite(state, 3); }
void BM_SaveToFileColourPixels(benchmark::State& state) { SaveToFile(state, 3, PIXEL_ORDER); }
void BM_SaveToFileColourPlaneLines(benchmark::State& state) { SaveToFile(state, 3, LINE_ORDER); }

BENCHMARK(BM_FwriteGrayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFileGrayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteColourPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFileColourPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFileColourPlaneLines)->Unit(benchmark::kMillisecond);

}  // namespace
