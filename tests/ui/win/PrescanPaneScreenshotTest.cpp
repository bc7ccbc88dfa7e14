// The prescan dialog's pane as it is on the screen (Xvfb at 24 bits, so
// every colour reads back exactly): the background colour, and the
// scaler's picture in the middle, pixel for pixel.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using namespace dialogtest;

// Fills pages in memory with computed samples, hands them to the open dialog's controller and
// compares what the pane then shows on the screen. For four page layouts the expected picture is
// worked out in the test by PictureOfPane, and the pixels around it must have the background
// colour. That calculation has to follow the redraw, because it reads the page's header as the
// dialog left it. The last test needs no calculated picture: a page with only its first plane set
// must read pure red in the middle.
constexpr uint32_t kBackground = 0xC0C0C0;

struct PageCase {
  const char* name;
  int32_t width, height, bps, spp, order;
  // The sample of byte i of the page (line order: i counts in each plane).
  uint8_t (*sample)(int32_t x, int32_t y, int32_t plane);
};

// Returns null when the image cannot be created, so callers assert on the result before they hand
// out the raw pointer. The page stays owned by the caller.
std::unique_ptr<CVyrImageRasterAndInformation> MakePage(const PageCase& c) {
  auto page = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO info{};
  info.lWidth = c.width;
  info.lHeight = c.height;
  info.lBps = c.bps;
  info.lSpp = c.spp;
  info.lRGBOrder = c.order;
  info.lXResolution = info.lYResolution = 100;
  // In line order lSync is the length of one plane's line, which at 8 bits a sample is the width
  // in bytes (300 for ColourPlanes). The other layouts leave it 0 in the request.
  if (c.spp == 3 && c.order == LINE_ORDER) info.lSync = c.width;
  if (!page->CreateImageEx(&info)) return nullptr;
  // The fill uses the header of the created image, not the request, since lSync was left 0 there
  // for all but the line-ordered pages.
  const VYRIMAGEINFO& made = page->m_vyrImageInfo;
  uint8_t* data = page->GetPtr();
  const int32_t planes = c.spp == 3 && c.order == LINE_ORDER ? 3 : 1;
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t p = 0; p < planes; ++p) {
      uint8_t* line = data + (static_cast<size_t>(y) * planes + p) * made.lSync;
      for (int32_t i = 0; i < made.lSync; ++i) line[i] = c.sample(i, y, p);
    }
  }
  return page;
}

class PaneScreenshot : public DialogFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PaneScreenshot, ShowsTheScalersPictureOnTheBackground) {
  ASSERT_NE(Open(), nullptr);
  Settings(1, 0);
  auto page = MakePage(GetParam());
  ASSERT_NE(page, nullptr);
  controller->SetPrescanImage(page.get());
  ASSERT_EQ(controller->RedrawPrescanDialog(), 1);

  HWND pane = Item(1000);
  RECT client{};
  GetClientRect(pane, &client);
  ASSERT_GT(client.right, 0);
  // The same arithmetic for the pane's client size, from the page as the
  // dialog left it (a bilevel page is inverted to flavour 1).
  PictureOfPane expected(client.right, client.bottom);
  expected.Zoom(CImageViewState::kFitPage);
  ASSERT_EQ(expected.SetImage(page->m_vyrImageInfo, false), 0);
  const PanePicture& picture = expected.picture;
  // The division rounds down, so an odd pixel of margin falls to the right or the bottom: 101
  // spare columns leave 50 on the left and 51 on the right.
  EXPECT_EQ(picture.x, (client.right - picture.bitmap.width) / 2);
  EXPECT_EQ(picture.y, (client.bottom - picture.bitmap.height) / 2);
  // Counts every wrong pixel but reports at most the first five. The count is raised before report
  // is looked at, so a silent call returns the same number as a reporting one.
  const auto mismatches = [&](const Screenshot& shot, bool report) {
    int count = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
      for (int32_t x = 0; x < shot.width; ++x) {
        const bool inside = x >= picture.x && x < picture.x + picture.bitmap.width && y >= picture.y &&
                            y < picture.y + picture.bitmap.height;
        const uint32_t want = inside ? expected.Pixel(x - picture.x, y - picture.y) : kBackground;
        if (shot.At(x, y) != want && ++count <= 5 && report) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") reads " << std::hex << shot.At(x, y) << ", expected "
                        << want;
        }
      }
    }
    return count;
  };
  // The condition compares silently, so a reading taken before the pane is right adds no failure;
  // only the final comparison reports.
  const Screenshot shot =
      SettledClient(pane, *controller, [&](const Screenshot& read) { return mismatches(read, false) == 0; });
  EXPECT_EQ(mismatches(shot, true), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PaneScreenshot,
    ::testing::Values(
        PageCase{"Bilevel", 600, 820, 1, 1, 0,
                 [](int32_t x, int32_t y, int32_t) {
                   return static_cast<uint8_t>((x * 37 + y * 11) % 7 == 0 ? 0xFF : x + y);
                 }},
        PageCase{"Grey", 420, 300, 8, 1, 0,
                 [](int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>(x * 3 + y * 5); }},
        PageCase{"ColourInterleaved", 300, 410, 8, 3, PIXEL_ORDER,
                 [](int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>(x * 7 + y * 2); }},
        PageCase{"ColourPlanes", 300, 410, 8, 3, LINE_ORDER,
                 [](int32_t x, int32_t y, int32_t p) { return static_cast<uint8_t>(x * (p + 1) + y * (3 - p)); }}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(DialogFixture, ARedPlaneOrderedPageReadsRed) {
  ASSERT_NE(Open(), nullptr);
  Settings(1, 0);
  // Plane 0 holds 255 and the other two 0, so swapped planes would show as green or blue in the
  // middle.
  const PageCase red{"Red", 200, 300, 8, 3, LINE_ORDER,
                     [](int32_t, int32_t, int32_t plane) { return static_cast<uint8_t>(plane == 0 ? 255 : 0); }};
  auto page = MakePage(red);
  ASSERT_NE(page, nullptr);
  controller->SetPrescanImage(page.get());
  const Screenshot shot = SettledClient(Item(1000), *controller, [](const Screenshot& s) {
    return s.At(s.width / 2, s.height / 2) == 0xFF0000u;
  });
  EXPECT_EQ(shot.At(shot.width / 2, shot.height / 2), 0xFF0000u);
  EXPECT_EQ(shot.At(0, 0), kBackground) << "the page is narrower than the pane";
}

}  // namespace

#endif
