// The image API as a host written in C uses it (ImageApiBinding.c): the six
// exports bound by name, every answer of the bad cases, the sRGB filter on
// colour and gray images, resizing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ImageApiBinding.h"
#include "ProductEnvironment.h"
#include "platform/Platform.h"
#include "tools/vyrhost/VyrHost.h"

namespace {

namespace platform = vyr::platform;

// Hands the C host a resolver backed by the loaded product and judges the results it brings back.
// The numbers follow from that host's fixed images: 10 pixels of 3 bytes make the 30 bytes per
// line, and its pure red first pixel (255, 0, 0) must leave the filter as (255, 28, 64). The
// process id keeps runs side by side from sharing a file, and removing that file beforehand means
// that finding it afterwards proves this run's save. The save is given a "sub/" prefix, yet the
// file is looked for directly in the temp folder, so the folder part must be dropped.
TEST(ImageApi, ACHostCreatesFiltersResizesSavesAndReleasesImages) {
  vyrhost::Host& host = vyrtest::ProductHost();
  ASSERT_TRUE(host.IsReady()) << host.Error();
  const std::string file = "vyr-image-api-" + std::to_string(platform::CurrentProcessId()) + ".bmp";
  const std::string saved = platform::TempFolder() + file;
  std::remove(saved.c_str());
  VyrImageApiResults results{};
  const std::string name = "sub/" + file;
  const char* missing = VyrCImageApi(
      [](const char* export_, void* context) { return static_cast<vyrhost::Host*>(context)->ResolveByName(export_); },
      &host, name.c_str(), &results);
  ASSERT_EQ(missing, nullptr) << missing;
  EXPECT_EQ(results.bound, 6);
  EXPECT_TRUE(results.shortRecordNull);
  EXPECT_TRUE(results.zeroWidthNull);
  EXPECT_TRUE(results.shortLineNull) << "a host's bytes per line below the line's bytes";
  EXPECT_EQ(results.filledBytesPerLine, 30);
  EXPECT_TRUE(results.dataPointerGiven);
  EXPECT_EQ(results.resizeAcrossFormats, 0);
  EXPECT_EQ(results.resizeSameSize, 1);
  EXPECT_TRUE(results.sameSizeCopied);
  EXPECT_EQ(results.filterMode2, 0);
  EXPECT_TRUE(results.filterMode2Copied);
  EXPECT_EQ(results.filterGray, 1);
  EXPECT_TRUE(results.filterGrayUnchanged);
  EXPECT_EQ(results.filterColour, 1);
  EXPECT_EQ(results.colourOut[0], 255);
  EXPECT_EQ(results.colourOut[1], 28);
  EXPECT_EQ(results.colourOut[2], 64);
  EXPECT_NE(results.saveWithFolder, 0);
  EXPECT_EQ(results.saveWide, 0);
  EXPECT_TRUE(results.nullHandles);
  EXPECT_TRUE(results.foreignHandles);
  std::FILE* written = std::fopen(saved.c_str(), "rb");
  EXPECT_NE(written, nullptr) << saved;
  if (written != nullptr) std::fclose(written);
  std::remove(saved.c_str());
}

}  // namespace
