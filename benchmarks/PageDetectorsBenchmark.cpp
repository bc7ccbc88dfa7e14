// The page detectors' libraries on an A4 300 dpi page (2480 x 3508
// pixels), each against an independent reader in the same run:
//   - the barcode library finding and reading four codes (Code 39,
//     Interleaved 2 of 5, EAN-13 and EAN-8, upright and lying, among
//     clutter) on the whole page both ways, against zxing-cpp's
//     ReadBarcodes on the same page (try harder, the page as it is and
//     turned a quarter, one call each: zxing-cpp 1.4.0 stops on an
//     assertion, lineCount() == 1, when its own rotation merges a 1-D code
//     found on several lines both ways, and on pages with a Code 128, so
//     the turn is the caller's and Code 128 is left out), and against its
//     ReadBarcode on the four codes' crops (told where the codes are);
//   - the text-direction library on a page of text turned a quarter
//     against leptonica's orientation detector on the same page.
// The aim is within 1.0x of each page-level reader.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "runtime/textdir/TextDirApi.h"
#include "runtime/vyrcodes/VyrCodesApi.h"
#include "tools/scansim/CodeSheets.h"
#include "tools/scansim/SampleSheets.h"

namespace {

namespace plat = vyr::platform;

constexpr uint32_t kDpi = 300;
constexpr uint32_t kCodes = 4;

// A library beside this program.
std::string LibraryPath(const char* name) {
  char path[plat::kMaxPath];
  const uint32_t length = plat::GetModuleFileName(plat::ThisModule(), path, sizeof path);
  const std::string folder = length > 0 && length < sizeof path ? plat::FolderOf(std::string(path, length)) : "";
  return plat::JoinPath(folder, plat::NativeLibraryName(name));
}

// The sheet's 1-bit form, set bit black.
struct Bits {
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;
  explicit Bits(const scansim::SheetImage& sheet)
      : stride((sheet.width + 7) / 8), bytes(scansim::BinarizeSheet(sheet)) {}
};

struct CodePageWithCrops {
  scansim::SheetImage sheet;
  std::vector<scansim::SheetImage> crops;  // each code with a quiet zone around it
  std::vector<std::string> texts;          // what the codes carry, sorted
};

const CodePageWithCrops& CodePage() {
  static const CodePageWithCrops page = [] {
    CodePageWithCrops made{scansim::MakePlainSheet(2480, 3508, false, kDpi, scansim::Gray(255)), {}, {}};
    struct Code {
      scansim::BarKind kind;
      const char* data;
      uint32_t left, top;
      int angle;
    };
    const Code codes[kCodes] = {{scansim::BarKind::Code39, "VYR-40 A.7", 300, 400, 0},
                                {scansim::BarKind::Interleaved2of5, "0123456789", 1500, 1200, 90},
                                {scansim::BarKind::Ean13, "400638133393", 300, 2200, 0},
                                {scansim::BarKind::Ean8, "9638507", 1400, 2900, 270}};
    std::vector<scansim::SheetRect> keep;
    for (const Code& c : codes) {
      const scansim::BarSymbol symbol = scansim::EncodeBars(c.kind, c.data);
      keep.push_back(scansim::DrawBars(made.sheet, symbol, scansim::PlaceBars(symbol, c.left, c.top, 4, 100, c.angle)));
      made.texts.push_back(symbol.text);
    }
    scansim::AddClutter(made.sheet, keep, 60, 40);
    for (const scansim::SheetRect& r : keep) {
      made.crops.push_back(scansim::CropSheet(made.sheet, {r.x - 50, r.y - 50, r.width + 100, r.height + 100}));
    }
    std::sort(made.texts.begin(), made.texts.end());
    return made;
  }();
  return page;
}

const scansim::SheetImage& TextPage() {
  static const scansim::SheetImage page = [] {
    scansim::SheetImage sheet = scansim::MakePlainSheet(2480, 3508, false, kDpi, scansim::Gray(255));
    scansim::DrawTextPage(sheet, kDpi / 10, kDpi / 2, 40);
    return scansim::TurnSheet(sheet, 1);
  }();
  return page;
}

void BM_ZxingReadBarcodeOnCrops(benchmark::State& state) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::EAN13 |
                   ZXing::BarcodeFormat::EAN8);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  for (auto _ : state) {
    uint32_t read = 0;
    for (const scansim::SheetImage& crop : CodePage().crops) {
      const ZXing::Result result =
          ZXing::ReadBarcode(ZXing::ImageView(crop.pixels.data(), static_cast<int>(crop.width),
                                              static_cast<int>(crop.height), ZXing::ImageFormat::Lum),
                             hints);
      read += result.isValid();
    }
    if (read != kCodes) {
      state.SkipWithError("the reader did not read the four crops");
      break;
    }
  }
}

ZXing::DecodeHints PageHints() {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::EAN13 |
                   ZXing::BarcodeFormat::EAN8);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(false);
  return hints;
}

// The codes zxing-cpp reads on the whole page, upright and lying.
std::vector<std::string> ZxingPageTexts() {
  const scansim::SheetImage& sheet = CodePage().sheet;
  const ZXing::ImageView view(sheet.pixels.data(), static_cast<int>(sheet.width), static_cast<int>(sheet.height),
                              ZXing::ImageFormat::Lum);
  std::vector<std::string> texts;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, PageHints())) texts.push_back(result.text());
  std::sort(texts.begin(), texts.end());
  return texts;
}

void BM_ZxingReadBarcodesOnPage(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<std::string> texts = ZxingPageTexts();
    if (texts != CodePage().texts) {
      state.SkipWithError("the reader did not read the four codes on the page");
      break;
    }
    benchmark::DoNotOptimize(texts.data());
  }
}

void BM_VyrBarDetectBarcode(benchmark::State& state) {
  Bits bits(CodePage().sheet);
  plat::ModuleHandle module = plat::LoadLibraryPath(LibraryPath("vyrcodes.dll").c_str());
  auto detect = module
                    ? reinterpret_cast<PFN_VyrBarDetectBarcodeA>(plat::GetProcAddress(module, "VyrBarDetectBarcodeA"))
                    : nullptr;
  auto release =
      module ? reinterpret_cast<PFN_VyrBarReleaseInfoA>(plat::GetProcAddress(module, "VyrBarReleaseInfoA")) : nullptr;
  if (detect == nullptr || release == nullptr) {
    state.SkipWithError("vyrcodes.dll is not beside the benchmark");
    return;
  }
  VYRBARIMAGEINFO image;
  image.lpData = bits.bytes.data();
  image.lWidth = static_cast<int32_t>(CodePage().sheet.width);
  image.lHeight = static_cast<int32_t>(CodePage().sheet.height);
  image.lSync = static_cast<int32_t>(bits.stride);
  image.ullDataSize = bits.bytes.size();
  image.lBps = image.lSpp = 1;
  image.lXResolution = image.lYResolution = kDpi;
  image.lPixelFlavor = 1;
  VYRBARTYPEITEM types[kCodes] = {
      {kVyrBarCode39, 0, 0}, {kVyrBarInterleaved2of5, 0, 0}, {kVyrBarEan13, 0, 0}, {kVyrBarEan8, 0, 0}};
  VYRBARDETECTINFO request;
  request.lpImage = &image;
  request.dwSearchCount = 10;
  request.dwTypeCount = kCodes;
  request.lpTypes = types;
  request.byFlags |= kVyrBarTypeListGiven;
  request.dwSearchOrientation = kVyrBarBothWays;
  for (auto _ : state) {
    VYRBARDETECTRESULT result;
    if (detect(&request, &result) != VYRBAR_OK || result.dwCount != kCodes) {
      state.SkipWithError("the library did not find the four codes");
      break;
    }
    release(&result);
  }
  plat::FreeLibrary(module);
}

void BM_LeptonicaOrientDetect(benchmark::State& state) {
  const scansim::SheetImage& page = TextPage();
  PIX* pix = pixCreate(static_cast<l_int32>(page.width), static_cast<l_int32>(page.height), 1);
  l_uint32* words = pixGetData(pix);
  const l_int32 wpl = pixGetWpl(pix);
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t x = 0; x < page.width; ++x) {
      if (page.Line(y)[x] < 128) words[uint64_t{y} * wpl + x / 32] |= 0x80000000u >> (x % 32);
    }
  }
  for (auto _ : state) {
    l_float32 up = 0, left = 0;
    l_int32 orientation = 0;
    pixOrientDetect(pix, &up, &left, 0, 0);
    makeOrientDecision(up, left, 0, 1.5f, &orientation, 0);
    benchmark::DoNotOptimize(orientation);
  }
  pixDestroy(&pix);
}

void BM_OcrRecognizeDirection(benchmark::State& state) {
  const Bits bits(TextPage());
  plat::ModuleHandle module = plat::LoadLibraryPath(LibraryPath("textdir.dll").c_str());
  auto recognize =
      module ? reinterpret_cast<PFN_OcrRecognizeDirection>(plat::GetProcAddress(module, "OcrRecognizeDirection"))
             : nullptr;
  if (recognize == nullptr) {
    state.SkipWithError("textdir.dll is not beside the benchmark");
    return;
  }
  TEXTDIRIMAGE image;
  image.lpData = bits.bytes.data();
  image.dwSync = bits.stride;
  image.lWidth = static_cast<int32_t>(TextPage().width);
  image.lHeight = static_cast<int32_t>(TextPage().height);
  image.lXResolution = kDpi;
  for (auto _ : state) {
    uint32_t degrees = 0;
    if (recognize(&image, &degrees) != TEXTDIR_OK || degrees != 90) {
      state.SkipWithError("the library did not find the quarter turn");
      break;
    }
  }
  plat::FreeLibrary(module);
}

}  // namespace

BENCHMARK(BM_ZxingReadBarcodesOnPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZxingReadBarcodeOnCrops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VyrBarDetectBarcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaOrientDetect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcrRecognizeDirection)->Unit(benchmark::kMillisecond);
