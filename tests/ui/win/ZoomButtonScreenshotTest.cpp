// The prescan dialog's zoom buttons as they are on the screen (Xvfb at 24
// bits), read back through BitBlt: each shows its icon (105, 106) above its
// text, 4 pixels apart on a flat face, exactly where the control library's
// layout rules put them, pixel for pixel as DrawIconEx and DrawText draw
// them into a memory DC.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using namespace dialogtest;

constexpr int32_t kIconSize = 32;  // the icons' own size
constexpr int32_t kGap = 4;

uint32_t Face() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A memory DC like the screen's with a bitmap of a size, read back as
// 0x00RRGGBB, top line first, once `draw` has drawn into it.
template <typename Draw>
Screenshot DrawnInMemory(HWND like, int32_t width, int32_t height, Draw draw) {
  Screenshot shot;
  shot.width = width;
  shot.height = height;
  HDC screen = GetDC(like);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  draw(memory);
  shot.pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const COLORREF c = GetPixel(memory, x, y);
      shot.pixels[static_cast<size_t>(y) * width + x] =
          (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(like, screen);
  return shot;
}

// The size of the button's text as the button measures it.
vyrwidgets::Extent TextExtent(HWND button) {
  const std::string text = TextOf(button);
  HDC dc = GetDC(button);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)));
  RECT measured{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(button, dc);
  return {measured.right - measured.left, measured.bottom - measured.top};
}

// The zoom button as it should look: the flat face with its one-pixel
// border, the icon drawn by DrawIconEx into its box, the text into its box
// centred across it, in the button's font and text colour.
Screenshot ExpectedButton(HWND button, int resource, const vyrwidgets::ContentBoxes& boxes, int32_t width,
                          int32_t height) {
  HICON icon =
      static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), IMAGE_ICON, 0, 0, 0));
  if (icon == nullptr) return Screenshot{};
  const std::string text = TextOf(button);
  Screenshot shot = DrawnInMemory(button, width, height, [&](HDC dc) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
    DrawIconEx(dc, boxes.icon.left, boxes.icon.top, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT at{boxes.text.left, boxes.text.top, boxes.text.right, boxes.text.bottom};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &at, DT_SINGLELINE | DT_CENTER | DT_TOP);
    SelectObject(dc, previous);
  });
  DestroyIcon(icon);
  return shot;
}

struct ZoomCase {
  const char* name;
  int id;
  int icon;
};

class ZoomButtons : public DialogFixture, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomButtons, ShowTheirIconAboveTheTextWhereTheRulesPutIt) {
  ASSERT_NE(Open(), nullptr);
  Settings(1, 0);
  HWND button = Item(GetParam().id);
  ASSERT_NE(button, nullptr);
  RECT client{};
  GetClientRect(button, &client);
  const vyrwidgets::Extent text = TextExtent(button);
  ASSERT_GT(text.cy, 0);
  const vyrwidgets::ContentBoxes boxes = vyrwidgets::PlaceContent(
      {client.left, client.top, client.right, client.bottom}, {kIconSize, kIconSize}, text, vyrwidgets::kIconAbove,
      kGap);
  // What the rules say for this button, in plain numbers: the icon centred
  // across, the text 4 pixels below it, the pair centred up and down.
  const vyrwidgets::Box& icon = boxes.icon;
  EXPECT_EQ(icon.left, vyrwidgets::kFrameInset + (client.right - 2 * vyrwidgets::kFrameInset - kIconSize) / 2);
  EXPECT_EQ(boxes.text.top, icon.bottom + kGap);
  EXPECT_LE(std::abs((icon.top + boxes.text.bottom) - client.bottom), 1);

  const Screenshot expected = ExpectedButton(button, GetParam().icon, boxes, client.right, client.bottom);
  ASSERT_EQ(expected.pixels.size(), static_cast<size_t>(client.right) * client.bottom) << "icon resource";
  const auto mismatches = [&](const Screenshot& shot, bool report) {
    int count = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
      for (int32_t x = 0; x < shot.width; ++x) {
        if (shot.At(x, y) == expected.At(x, y) || ++count > 5 || !report) continue;
        const bool inIcon = x >= icon.left && x < icon.right && y >= icon.top && y < icon.bottom;
        ADD_FAILURE() << (inIcon ? "icon" : "button") << " pixel (" << x << ", " << y << ") reads " << std::hex
                      << shot.At(x, y) << ", expected " << expected.At(x, y);
      }
    }
    return count;
  };
  Screenshot shot;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) Sleep(200);
    Send(GetParam().id, vyrwidgets::kRedrawNow, 0, 1);
    shot = ReadClient(button);
    if (shot.width == client.right && mismatches(shot, false) == 0) break;
  }
  ASSERT_EQ(shot.width, client.right);
  EXPECT_EQ(mismatches(shot, true), 0);
  // The picture holds what it should: the icon is not bare face, and the
  // gap under it is.
  int iconPixels = 0;
  for (int32_t y = std::max(icon.top, 0); y < icon.bottom; ++y) {
    for (int32_t x = icon.left; x < icon.right; ++x) iconPixels += shot.At(x, y) != Face() ? 1 : 0;
  }
  EXPECT_GT(iconPixels, kIconSize * kIconSize / 8);
  for (int32_t y = icon.bottom; y < icon.bottom + kGap; ++y) {
    for (int32_t x = icon.left; x < icon.right; ++x) EXPECT_EQ(shot.At(x, y), Face()) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Prescan, ZoomButtons,
                         ::testing::Values(ZoomCase{"In", 1016, 105}, ZoomCase{"Out", 1015, 106}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
