// The image API's work below its exports: resizing an A4 page from 300 to
// 200 dpi gives the resolution converter's own lines, and the records and
// handles it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imageops/algorithms/VyrResCon.h"
#include "imageops/api/VyrImageApi.h"
#include "tools/scansim/SampleSheets.h"

namespace {

// With `bytesPerLine` 0, CreateImageRaster chooses the line length itself and writes it back to
// lSync. The samples are 8 bits each, so a line needs at least width x samples bytes.
VYRIMAGEINFO Record(int32_t width, int32_t height, int32_t samples, int32_t bytesPerLine = 0) {
  VYRIMAGEINFO record{};
  record.cbSize = kVyrImageInfoSize;
  record.lWidth = width;
  record.lHeight = height;
  record.lSync = bytesPerLine;
  record.lBps = 8;
  record.lSpp = samples;
  return record;
}

// Creating the rasters fills lpData in both records, so the test reaches the pixels through the
// records and not through the handles.
TEST(ImageApiResize, AnA4PageAt200DpiHasTheConvertersLines) {
  const scansim::SheetImage sheet = scansim::MakeA4Sheet(scansim::SheetKind::Text, 300, false);
  VYRIMAGEINFO source = Record(static_cast<int32_t>(sheet.width), static_cast<int32_t>(sheet.height), 1);
  VYRIMAGEINFO target = Record(1654, 2339, 1);
  void* from = vyrimageapi::CreateImageRaster(&source);
  void* to = vyrimageapi::CreateImageRaster(&target);
  ASSERT_TRUE(from != nullptr && to != nullptr);
  // One block copy for the whole page, which relies on the raster's lines being as far apart as
  // the sheet's.
  std::memcpy(source.lpData, sheet.pixels.data(), sheet.pixels.size());
  ASSERT_EQ(vyrimageapi::Resize(to, from), 1);

  // The lines are packed 1654 bytes apart, and the final memcmp spans all of them. Padding the
  // target's lines to 1656 bytes would shift every line after the first.
  std::vector<uint8_t> expected(size_t{1654} * 2339);
  CVyrResCon converter;
  ASSERT_TRUE(converter.SetImageFormat(8, 1));
  ASSERT_TRUE(converter.SetXRatio(1654, static_cast<int32_t>(sheet.width)));
  ASSERT_TRUE(converter.SetYRatio(2339, static_cast<int32_t>(sheet.height)));
  converter.SetLine(expected.data());
  converter.SetLineStride(1654);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    // A result of 0 only adds the line to the pending sums and 1 completes an output line; both
    // are fine here, and only -1 is a failure.
    ASSERT_GE(converter.WriteReductLine(sheet.Line(y), static_cast<int32_t>(sheet.width)), 0) << y;
  }
  EXPECT_EQ(std::memcmp(target.lpData, expected.data(), expected.size()), 0);
  vyrimageapi::ReleaseHandle(from);
  vyrimageapi::ReleaseHandle(to);
}

TEST(ImageApiCreate, ARecordThatPromisesShortLinesIsRefused) {
  // Ten pixels of 3 samples need 30 bytes: 0 and 30 pass, 29 is one byte short. With 1 sample the
  // need is 10, so 9 fails and 12 passes as a padded line.
  const struct {
    int32_t width, samples, bytesPerLine;
    bool made;
  } cases[] = {
      {10, 3, 0, true}, {10, 3, 30, true}, {10, 3, 29, false}, {10, 3, -4, false}, {10, 1, 9, false}, {10, 1, 12, true},
  };
  for (const auto& c : cases) {
    VYRIMAGEINFO record = Record(c.width, 3, c.samples, c.bytesPerLine);
    void* handle = vyrimageapi::CreateImageRaster(&record);
    EXPECT_EQ(handle != nullptr, c.made) << c.width << " x " << c.samples << " in " << c.bytesPerLine;
    if (handle != nullptr) {
      EXPECT_GE(record.lSync, c.width * c.samples);
      EXPECT_GE(record.ullDataSize, uint64_t{3} * static_cast<uint32_t>(record.lSync));
    }
    // Refused cases pass null here, so ReleaseHandle has to accept it.
    vyrimageapi::ReleaseHandle(handle);
  }
}

TEST(ImageApiResize, RefusesOtherFormatsAndForeignHandles) {
  VYRIMAGEINFO colour = Record(8, 4, 3);
  VYRIMAGEINFO gray = Record(8, 4, 1);
  void* colourHandle = vyrimageapi::CreateImageRaster(&colour);
  void* grayHandle = vyrimageapi::CreateImageRaster(&gray);
  // The fill gives the refused Resize a known value to leave untouched.
  std::memset(gray.lpData, 0x44, gray.ullDataSize);
  EXPECT_EQ(vyrimageapi::Resize(grayHandle, colourHandle), 0);
  EXPECT_EQ(gray.lpData[0], 0x44) << "nothing written";
  int notAHandle = 0;
  EXPECT_EQ(vyrimageapi::Resize(grayHandle, &notAHandle), 0);
  EXPECT_EQ(vyrimageapi::Filter(1, &notAHandle, grayHandle, nullptr), 0);
  EXPECT_EQ(vyrimageapi::SaveImageRaster(&notAHandle, "x.bmp"), 0);
  vyrimageapi::ReleaseHandle(&notAHandle);  // not ours: nothing happens
  vyrimageapi::ReleaseHandle(colourHandle);
  vyrimageapi::ReleaseHandle(grayHandle);
  // Only the old pointer value is passed; a released handle must be refused just like a foreign
  // one.
  EXPECT_EQ(vyrimageapi::Resize(grayHandle, grayHandle), 0) << "released";
}

}  // namespace
