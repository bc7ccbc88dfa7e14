// Where the control library's decorated button puts its icon and text
// (the shared header's rules, which the button paints by and the prescan
// dialog relies on): one block, centred inside the frame, icon and text
// `gap` apart; a block too large for the place covers the frame evenly.
#include <gtest/gtest.h>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"

namespace {

using vyrwidgets::Box;
using vyrwidgets::ContentBoxes;
using vyrwidgets::Extent;
using vyrwidgets::PlaceContent;

bool Same(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult Is(const Box& got, const Box& expected) {
  if (Same(got, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << "}, expected {" << expected.left << ", " << expected.top
                                       << ", " << expected.right << ", " << expected.bottom << "}";
}

constexpr int32_t kInset = vyrwidgets::kFrameInset;

struct PlaceCase {
  const char* name;
  Box client;
  Extent icon;
  Extent text;
  uint32_t placement;
  int32_t gap;
  Box expectedIcon;
  Box expectedText;
};

class Placements : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placements, PutIconAndTextWhereTheRulesSay) {
  const PlaceCase& row = GetParam();
  const ContentBoxes boxes = PlaceContent(row.client, row.icon, row.text, row.placement, row.gap);
  EXPECT_TRUE(Is(boxes.icon, row.expectedIcon)) << "icon";
  EXPECT_TRUE(Is(boxes.text, row.expectedText)) << "text";
}

// A 120 x 80 button: the place inside the frame is 3..117 x 3..77
// (114 x 74). A 32-pixel icon and a text of 40 x 13, 4 pixels apart.
INSTANTIATE_TEST_SUITE_P(
    Rules, Placements,
    ::testing::Values(
        // Above: block 32 + 4 + 13 = 49 high, top 3 + (74 - 49) / 2 = 15;
        // icon left 3 + (114 - 32) / 2 = 44.
        PlaceCase{"Above", {0, 0, 120, 80}, {32, 32}, {40, 13}, 2, 4, {44, 15, 76, 47}, {3, 51, 117, 64}},
        // Left: block 32 + 4 + 40 = 76 wide, left 3 + (114 - 76) / 2 = 22;
        // icon top 3 + (74 - 32) / 2 = 24.
        PlaceCase{"Left", {0, 0, 120, 80}, {32, 32}, {40, 13}, 0, 4, {22, 24, 54, 56}, {58, 3, 98, 77}},
        PlaceCase{"Right", {0, 0, 120, 80}, {32, 32}, {40, 13}, 1, 4, {66, 24, 98, 56}, {22, 3, 62, 77}},
        // No text: the icon alone, centred, no gap.
        PlaceCase{"AboveWithoutText", {0, 0, 120, 80}, {32, 32}, {0, 0}, 2, 4, {44, 24, 76, 56}, {3, 56, 117, 56}},
        // No icon: the text takes the whole place.
        PlaceCase{"NoIcon", {0, 0, 120, 80}, {0, 0}, {40, 13}, 2, 4, {0, 0, 0, 0}, {3, 3, 117, 77}},
        // A button 46 high: the block (49) is 9 taller than the place (40),
        // so it covers the frame, 4 pixels at the top (and 5 at the bottom).
        PlaceCase{"AboveTooTall", {0, 0, 120, 46}, {32, 32}, {40, 13}, 2, 4, {44, -1, 76, 31}, {3, 35, 117, 48}},
        // The prescan dialog's zoom button: 119 x 47, its 32-pixel icon and
        // a text 12 high, 4 apart: 48 in 41 covers 3 rows of the frame at
        // the top, so the icon starts at the top row and the text ends one
        // row below the client.
        PlaceCase{"ZoomButton", {0, 0, 119, 47}, {32, 32}, {50, 12}, 2, 4, {43, 0, 75, 32}, {3, 36, 116, 48}},
        // Wider than the place beside: centred over the frame as well.
        PlaceCase{"LeftTooWide", {0, 0, 60, 40}, {32, 32}, {40, 13}, 0, 4, {-8, 4, 24, 36}, {28, 3, 68, 37}},
        // Offsets of the client carry over.
        PlaceCase{"AboveOffset", {10, 20, 130, 100}, {32, 32}, {40, 13}, 2, 0, {54, 37, 86, 69}, {13, 69, 127, 82}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecoratedButtonLayout, IconAboveSitsOverItsTextExactlyTheGapApartAndCentred) {
  for (int32_t gap : {0, 4, 17}) {
    const ContentBoxes boxes = PlaceContent({0, 0, 119, 90}, {32, 32}, {50, 13}, vyrwidgets::kIconAbove, gap);
    EXPECT_EQ(boxes.text.top - boxes.icon.bottom, gap);
    // Centred: equal room left and right of the icon (within the odd pixel).
    const int32_t leftRoom = boxes.icon.left - kInset;
    const int32_t rightRoom = (119 - kInset) - boxes.icon.right;
    EXPECT_LE(rightRoom - leftRoom, 1);
    EXPECT_GE(rightRoom - leftRoom, 0);
  }
}

}  // namespace
