// The image pane's arithmetic: fitting, the visible rectangle and its
// centre, the zoom limits, scrolling, and the picture it puts on its
// background, with a client size of the test's own.
#include "ui/ImageViewState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TestPane : public CImageViewState {
 public:
  TestPane(int32_t cw, int32_t ch) : m_cw(cw), m_ch(ch) {}
  int32_t Redraw() override {
    ++redraws;
    return PreparePicture(picture);
  }
  int32_t Prepare() { return PreparePicture(picture); }
  bool HasClientWindow() const override { return window; }
  bool GetClientSize(int32_t& cw, int32_t& ch) const override {
    cw = m_cw;
    ch = m_ch;
    return true;
  }
  PaneRect Displayed() const {
    PaneRect rect;
    GetCurrentImageInfo(nullptr, &rect);
    return rect;
  }

  PanePicture picture;
  int redraws = 0;
  bool window = true;

 private:
  int32_t m_cw;
  int32_t m_ch;
};

struct Page {
  VYRIMAGEINFO info{};
  std::vector<uint8_t> data;
  Page(int32_t width, int32_t height, int32_t bps, int32_t spp, int32_t order = PIXEL_ORDER, uint8_t fill = 0) {
    info.lWidth = width;
    info.lHeight = height;
    info.lBps = bps;
    info.lSpp = spp;
    info.lRGBOrder = order;
    info.lSync = bps == 1 ? (width + 7) / 8 : (order == LINE_ORDER ? width : width * spp);
    data.assign(static_cast<size_t>(info.lSync) * height * (order == LINE_ORDER ? 3 : 1), fill);
    info.ullDataSize = data.size();
    info.lpData = data.data();
  }
};

TEST(ImageViewState, AnA4BilevelPageFitsAs495By700GreyAtX2) {
  TestPane pane(500, 700);
  Page page(2480, 3508, 1, 1);
  pane.Zoom(CImageViewState::kFitPage);
  ASSERT_EQ(pane.SetImage(page.info, true), 0);
  EXPECT_NEAR(pane.GetZoom(), 700.0 / 3508.0, 1e-12);
  EXPECT_NEAR(pane.GetZoom(), 0.199543, 1e-6);
  EXPECT_EQ(pane.Displayed(), (PaneRect{0, 0, 2480, 3508})) << "the whole page";
  EXPECT_EQ(pane.picture.bitmap.bps, 8);
  EXPECT_EQ(pane.picture.bitmap.width, 495);
  EXPECT_EQ(pane.picture.bitmap.height, 700);
  EXPECT_EQ(pane.picture.x, 2);
  EXPECT_EQ(pane.picture.y, 0);
}

TEST(ImageViewState, TheFactorIsKeptWithinItsLimits) {
  TestPane pane(100, 100);
  pane.SetZoom(2048);
  EXPECT_EQ(pane.GetZoom(), 1024.0);
  pane.SetZoom(0);
  EXPECT_EQ(pane.GetZoom(), 1e-5);
  pane.SetZoom(3);
  pane.Zoom(CImageViewState::kZoomIn);
  EXPECT_EQ(pane.GetZoom(), 6.0);
  pane.Zoom(CImageViewState::kZoomOut);
  EXPECT_EQ(pane.GetZoom(), 3.0);
}

TEST(ImageViewState, ScrollingWithNothingShownFailsAndChangesNothing) {
  TestPane pane(100, 100);
  EXPECT_EQ(pane.Scroll(10, 10), 123);
  EXPECT_EQ(pane.CentreX(), 0);
  EXPECT_EQ(pane.redraws, 0);
  Page page(400, 400, 8, 1);
  pane.SetImage(page.info, true);
  pane.window = false;
  EXPECT_EQ(pane.Scroll(10, 10), 6);
}

TEST(ImageViewState, ZoomingInAtACornerKeepsTheRectangleInsideThePage) {
  TestPane pane(100, 80);
  Page page(1000, 600, 8, 1);
  pane.SetImage(page.info, true);  // centre (0, 0), pulled in to half the window at factor 1
  EXPECT_EQ(pane.CentreX(), 50);
  EXPECT_EQ(pane.CentreY(), 40);
  pane.SetZoom(2.0);
  // 50 x 40 page pixels are visible around the same centre.
  EXPECT_EQ(pane.Displayed(), (PaneRect{25, 20, 75, 60}));
  // Into the corner: the centre stops half the rectangle inside.
  pane.Scroll(-1000, -1000);
  EXPECT_EQ(pane.CentreX(), 25);
  EXPECT_EQ(pane.CentreY(), 20);
  EXPECT_EQ(pane.Displayed(), (PaneRect{0, 0, 50, 40}));
  pane.Scroll(100000, 100000);
  EXPECT_EQ(pane.CentreX(), 1000 - 25);
  EXPECT_EQ(pane.CentreY(), 600 - 20);
  EXPECT_EQ(pane.Displayed(), (PaneRect{950, 560, 1000, 600}));
  pane.Scroll(-10, -5);
  EXPECT_EQ(pane.Displayed(), (PaneRect{940, 555, 990, 595}));
}

TEST(ImageViewState, APageSmallerThanTheWindowStaysInItsMiddle) {
  TestPane pane(300, 200);
  Page page(40, 30, 8, 1);
  pane.SetImage(page.info, true);
  pane.SetZoom(1.0);
  EXPECT_EQ(pane.Displayed(), (PaneRect{0, 0, 40, 30}));
  EXPECT_EQ(pane.CentreX(), 20);
  EXPECT_EQ(pane.CentreY(), 15);
  // (sw + 1) x z pixels: 41 x 31, centred.
  EXPECT_EQ(pane.picture.bitmap.width, 41);
  EXPECT_EQ(pane.picture.x, (300 - 41) / 2);
  EXPECT_EQ(pane.picture.y, (200 - 31) / 2);
}

TEST(ImageViewState, AnotherImageKeepsTheCentreAndTheZoom) {
  TestPane pane(100, 100);
  Page first(1000, 1000, 8, 1);
  pane.SetImage(first.info, true);
  pane.SetZoom(1.0);
  pane.Scroll(300, 200);
  const int32_t x = pane.CentreX();
  const int32_t y = pane.CentreY();
  Page second(1000, 1000, 8, 1);
  pane.SetImage(second.info, false);
  EXPECT_EQ(pane.CentreX(), x);
  EXPECT_EQ(pane.CentreY(), y);
  EXPECT_EQ(pane.GetZoom(), 1.0);
}

// The picture is a device-independent bitmap, blue first: a red page reads
// red whichever way its samples are laid out.
TEST(ImageViewState, ARedPageIsBlueFirstInThePictureInEitherLayout) {
  for (int32_t order : {PIXEL_ORDER, LINE_ORDER}) {
    Page page(8, 8, 8, 3, order);
    if (order == LINE_ORDER) {
      for (int y = 0; y < 8; ++y) std::fill_n(page.data.begin() + y * 24, 8, uint8_t{255});
    } else {
      for (size_t i = 0; i < page.data.size(); i += 3) page.data[i] = 255;
    }
    TestPane pane(8, 8);
    pane.SetZoom(1.0);
    ASSERT_EQ(pane.SetImage(page.info, true), 0);
    const std::vector<uint8_t> first(pane.picture.bitmap.bytes.begin(), pane.picture.bitmap.bytes.begin() + 3);
    EXPECT_EQ(first, (std::vector<uint8_t>{0, 0, 255})) << "order " << order;
  }
}

TEST(ImageViewState, ARefusedPageLeavesNoPicture) {
  TestPane pane(100, 100);
  Page page(50, 50, 8, 1);
  page.info.lBps = 16;
  EXPECT_EQ(pane.SetImage(page.info, true), 87);
  EXPECT_TRUE(pane.picture.bitmap.bytes.empty());
  EXPECT_TRUE(pane.IsShowing()) << "the page is handed over, it only cannot be drawn";
  pane.Close();
  EXPECT_EQ(pane.Prepare(), 123);
}

TEST(ImageViewState, VisibleRectangleFollowsTheSteps) {
  // Factor 0.5 on a 1000 x 800 page in 300 x 200: 600 x 400 visible.
  EXPECT_EQ(CImageViewState::VisibleRect(0.5, 500, 400, 300, 200, 1000, 800), (PaneRect{200, 200, 800, 600}));
  // A centre past the right edge: the left edge is pulled back.
  EXPECT_EQ(CImageViewState::VisibleRect(0.5, 5000, 400, 300, 200, 1000, 800), (PaneRect{400, 200, 1000, 600}));
  // A window larger than the page: the whole page.
  EXPECT_EQ(CImageViewState::VisibleRect(0.1, 0, 0, 300, 200, 1000, 800), (PaneRect{0, 0, 1000, 800}));
}

}  // namespace
