// The image API as a host written in C uses it (ImageApiBinding.c): the six
// exports bound by name, every answer of the bad cases, the sRGB filter on
// colour and gray images, resizing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageApiBinding.h"
#include "ProductEnvironment.h"
#include "platform/Platform.h"
#include "tools/vyrhost/VyrHost.h"

namespace {

namespace platform = vyr::platform;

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

// The image API runs no start-up, yet the filter's key opens by itself: a
// "CancelSRGB" under it counts from the first VSFilter on.
TEST(ImageApi, CancelSrgbCountsWithoutAnyStartUp) {
  vyrhost::Host& host = vyrtest::ProductHost();
  ASSERT_TRUE(host.IsReady()) << host.Error();
  auto create = reinterpret_cast<PFN_VSCreateImageRaster>(host.ResolveByName("VSCreateImageRaster"));
  auto filter = reinterpret_cast<PFN_VSFilter>(host.ResolveByName("VSFilter"));
  auto release = reinterpret_cast<PFN_VSReleaseHandle>(host.ResolveByName("VSReleaseHandle"));
  ASSERT_TRUE(create != nullptr && filter != nullptr && release != nullptr);
  const std::string filterKey = vyrtest::ProductProgramKey() + "\\Filter";
  const auto setCancel = [&](bool on) {
    platform::RegKey key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), filterKey.c_str(), &key), 0);
    const uint32_t one = 1;
    if (on) {
      EXPECT_EQ(platform::RegSetValue(key, "CancelSRGB", platform::kRegDword, &one, sizeof(one)), 0);
    } else {
      platform::RegDeleteValue(key, "CancelSRGB");
    }
    platform::RegCloseKey(key);
  };
  VYRIMAGEINFO source{};
  source.cbSize = sizeof source;
  source.lWidth = 4;
  source.lHeight = 2;
  source.lBps = 8;
  source.lSpp = 3;
  VYRIMAGEINFO target = source;
  void* from = create(&source);
  void* to = create(&target);
  ASSERT_TRUE(from != nullptr && to != nullptr);
  for (uint64_t i = 0; i < source.ullDataSize; ++i) source.lpData[i] = i % 3 == 0 ? 255 : 0;
  setCancel(true);
  EXPECT_EQ(filter(1, to, from), 1);
  EXPECT_EQ(std::vector<int>(target.lpData, target.lpData + 3), (std::vector<int>{255, 0, 0}));
  setCancel(false);
  EXPECT_EQ(filter(1, to, from), 1);
  EXPECT_EQ(std::vector<int>(target.lpData, target.lpData + 3), (std::vector<int>{255, 28, 64}));
  release(from);
  release(to);
}

}  // namespace
