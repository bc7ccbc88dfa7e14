// Helpers of the tests of the image-processing library and its wrappers:
// pages of the system made from the simulator's sheets, the library bound
// directly, and the test builds of tests/imageops/fixtures (the one that
// fails and watches calls, and the ones short of an entry point).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/LibraryTestSupport.h"
#include "platform/Platform.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/DetectionSheets.h"

namespace pixtest {

// Lines [first, first + lines) of a sheet as an image of the system, its
// real height the lines it holds.
inline void LoadImage(CVyrImageRasterAndInformation& image, const scansim::SheetImage& sheet, uint32_t first = 0,
                      uint32_t lines = UINT32_MAX) {
  lines = std::min(lines, sheet.height - first);
  const int32_t bits = static_cast<int32_t>(8 * sheet.samplesPerPixel);
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(sheet.width), static_cast<int32_t>(lines), bits));
  image.SetXResolution(static_cast<int32_t>(sheet.resolution));
  image.SetYResolution(static_cast<int32_t>(sheet.resolution));
  image.m_vyrImageInfo.lRealImageHeight = static_cast<int32_t>(lines);
  for (uint32_t y = 0; y < lines; ++y) {
    std::memcpy(image.GetPtr() + uint64_t{y} * image.GetSync(), sheet.Line(first + y), sheet.BytesPerLine());
  }
}

// A 1-bit page of the sheet (black below 128) in the asked flavour (0: a
// set bit black, the system's own; 1: a set bit white).
inline void LoadBilevel(CVyrImageRasterAndInformation& page, const scansim::SheetImage& sheet, int32_t flavour = 0) {
  ASSERT_TRUE(page.CreateImage(static_cast<int32_t>(sheet.width), static_cast<int32_t>(sheet.height), 1));
  page.SetXResolution(static_cast<int32_t>(sheet.resolution));
  page.SetYResolution(static_cast<int32_t>(sheet.resolution));
  std::memset(page.GetPtr(), 0, page.GetSize());
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      if (sheet.Line(y)[x] < 128) page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  if (flavour == 1) {
    page.InvertImage();
    page.SetPixelFlavor(1);
  }
}

inline std::vector<uint8_t> Bytes(CVyrImageRaster& image) {
  return std::vector<uint8_t>(image.GetPtr(), image.GetPtr() + image.GetSize());
}

// The sample of line y, column x, channel c of a page.
inline uint8_t SampleAt(CVyrImageRaster& image, uint32_t x, uint32_t y, uint32_t c = 0) {
  return image.GetPtr()[uint64_t{y} * image.GetSync() + uint64_t{x} * image.GetSpp() + c];
}

// Paper with four patches side by side in its middle: the other side
// showing through, text, a red stamp, and paper again (the places of each
// are kShowThroughAt, kTextAt, kRedAt, kPaperAt).
constexpr uint32_t kShowThroughAt = 10;
constexpr uint32_t kTextAt = 40;
constexpr uint32_t kRedAt = 70;
constexpr uint32_t kPaperAt = 100;
inline scansim::SheetImage ShowThroughPage(bool colour) {
  scansim::SheetImage page = scansim::MakePlainSheet(120, 60, colour, 300, scansim::Gray(scansim::kShowThroughPaper));
  scansim::FillRect(page, {kShowThroughAt, 20, 20, 20}, scansim::Gray(scansim::kShowThroughLevel));
  scansim::FillRect(page, {kTextAt, 20, 20, 20}, scansim::Gray(scansim::kShowThroughInk));
  scansim::FillRect(page, {kRedAt, 20, 20, 20}, scansim::kStampRed);
  return page;
}

// A 480-pixel backing of 16 with paper of `level` over lines [top, bottom)
// and columns [40, 440).
constexpr uint8_t kBackingLevel = 16;
constexpr uint8_t kPaperLevel = 235;
inline scansim::SheetImage PaperSheet(uint32_t lines, uint32_t top, uint32_t bottom, uint8_t level = kPaperLevel,
                                      uint32_t resolution = 300) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(480, lines, false, resolution, scansim::Gray(kBackingLevel));
  scansim::FillRect(sheet, {40, top, 400, bottom - top}, scansim::Gray(level));
  return sheet;
}

// A gray page of 1000 x 800 pixels with glyph text of one height.
inline scansim::SheetImage GlyphPage(uint32_t glyphHeight, uint32_t resolution = 300) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(1000, 800, false, resolution, scansim::Gray(240));
  scansim::GlyphText text;
  text.glyphHeight = glyphHeight;
  text.margin = 40;
  scansim::DrawGlyphText(sheet, text, 11);
  return sheet;
}

// The record of a sheet as the library receives it (no image object).
inline VYRPIXIMAGEINFO RecordOf(scansim::SheetImage& sheet) {
  VYRPIXIMAGEINFO record;
  record.lpData = sheet.pixels.data();
  record.lWidth = static_cast<int32_t>(sheet.width);
  record.lHeight = static_cast<int32_t>(sheet.height);
  record.lSync = static_cast<int32_t>(sheet.BytesPerLine());
  record.ullDataSize = sheet.pixels.size();
  record.lBps = 8;
  record.lSpp = static_cast<int32_t>(sheet.samplesPerPixel);
  record.lXResolution = static_cast<int32_t>(sheet.resolution);
  record.lYResolution = static_cast<int32_t>(sheet.resolution);
  record.lRealImageHeight = record.lHeight;
  return record;
}

// A build of the library loaded by path for as long as the object lives.
class PixModule {
 public:
  explicit PixModule(const std::string& path) : m_module(vyr::platform::LoadLibraryPath(path.c_str())) {
    EXPECT_NE(m_module, nullptr) << path;
  }
  ~PixModule() {
    if (m_module != nullptr) vyr::platform::FreeLibrary(m_module);
  }
  PixModule(const PixModule&) = delete;
  PixModule& operator=(const PixModule&) = delete;

  template <class F>
  F Bind(const char* name) const {
    auto f = reinterpret_cast<F>(vyr::platform::GetProcAddress(m_module, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  vyr::platform::ModuleHandle Get() const { return m_module; }

 private:
  vyr::platform::ModuleHandle m_module;
};

// The shipped library built beside the tests.
inline std::string ShippedLibrary() { return vyrtest::BuiltLibrary("", "vyrpix.dll"); }
inline std::string FixtureFolder(const std::string& fixture) {
  return vyr::platform::FolderOf(vyrtest::FixtureLibrary(fixture, "vyrpix.dll"));
}

// Wrappers load the build of a fixture folder while the object lives.
class FixtureScope {
 public:
  explicit FixtureScope(const std::string& fixture) : m_env("VYRVS_LIBRARY_PATH", FixtureFolder(fixture).c_str()) {}

 private:
  vyrtest::ScopedEnvironment m_env;
};

// The build that fails, forces and watches calls, loaded before any wrapper
// loads it by name from its folder, so test and wrappers share one copy.
class PixFaultLibrary {
 public:
  PixFaultLibrary() : m_scope("pixfault"), m_module(vyrtest::FixtureLibrary("pixfault", "vyrpix.dll")) {
    m_module.Bind<void (*)(const char*, uint32_t, uint32_t)>("VyrPixSetFault")(nullptr, 0, 0);
  }
  ~PixFaultLibrary() { m_module.Bind<void (*)(const char*, uint32_t, uint32_t)>("VyrPixSetFault")(nullptr, 0, 0); }

  // The entry's calls after the next `passes` fail with `code`.
  void Fail(const char* entry, uint32_t code, uint32_t passes = 0) {
    m_module.Bind<void (*)(const char*, uint32_t, uint32_t)>("VyrPixSetFault")(entry, code, passes);
  }
  void ForceResult(const char* entry, uint32_t value) {
    m_module.Bind<void (*)(const char*, uint32_t)>("VyrPixSetResult")(entry, value);
  }
  int32_t LiveHandles() { return m_module.Bind<int32_t (*)()>("VyrPixLiveHandles")(); }
  // Colour-gap (0), warp-gamma (1), contour (2) and slant (3) handles live.
  int32_t LiveCorrectionHandles(uint32_t kind) {
    return m_module.Bind<int32_t (*)(uint32_t)>("VyrPixLiveCorrectionHandles")(kind);
  }
  // An entry point of this build, for a test that calls it directly.
  template <class F>
  F Bind(const char* name) const {
    return m_module.Bind<F>(name);
  }
  // ReduceMoire refuses to initialise for a source above `dpi` (0: none).
  void RefuseMoireSourceAbove(uint32_t dpi) {
    m_module.Bind<void (*)(uint32_t)>("VyrPixRefuseMoireSourceAbove")(dpi);
  }
  // States of the moire conversion made and not yet freed.
  int32_t LiveStates() { return m_module.Bind<int32_t (*)()>("VyrPixLiveStates")(); }
  // The calls of the entry so far, and what the last one received.
  template <class Record>
  uint32_t LastCall(const char* entry, Record* record, VYRPIXIMAGEINFO* image = nullptr) {
    return m_module.Bind<uint32_t (*)(const char*, VYRPIXIMAGEINFO*, void*, uint32_t)>("VyrPixLastCall")(
        entry, image, record, sizeof(Record));
  }
  uint32_t Calls(const char* entry) {
    return m_module.Bind<uint32_t (*)(const char*, VYRPIXIMAGEINFO*, void*, uint32_t)>("VyrPixLastCall")(entry, nullptr,
                                                                                                         nullptr, 0);
  }

 private:
  FixtureScope m_scope;
  PixModule m_module;
};

}  // namespace pixtest
