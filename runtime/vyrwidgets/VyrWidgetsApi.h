// The control library's window classes, the messages its decorated push
// button takes and where the button puts its icon and text. The prescan
// dialog sends these messages; the library answers them; both include this
// header, and the numbers are pinned below. The library exports no
// function: its interface is the class and these messages.
//
// Loading the library registers, for the whole process, the common
// controls' trackbar and up-down classes and the global class
// VyrDecoratedButtonClass: a push button that shows its window text and,
// when it is given one, an icon beside it, with the pressed, focused,
// default and disabled looks of a push button. It notifies its parent with
// BN_CLICKED on a click, on the space key and on BM_CLICK, as a push
// button does, and never while disabled. Unloading the library
// unregisters the button class.
#pragma once

#include <cstdint>

namespace vyrwidgets {

constexpr const char* kDecoratedButtonClass = "VyrDecoratedButtonClass";

// The system's first private message number for window classes.
constexpr uint32_t kUserMessageBase = 0x0400;

// The settings answer the setting in force before the message; a value
// out of range is ignored, so its answer is the setting that stays. Each
// setting repaints the button at its next paint.

// lParam: nonzero gives the flat look (the face with a thin border, sunken
// while pressed), 0 the raised frame of a push button (the start).
constexpr uint32_t kSetFlat = kUserMessageBase + 4;
// lParam: where the icon goes beside the text (kIconLeft at the start).
constexpr uint32_t kSetIconPlacement = kUserMessageBase + 10;
// wParam kIconImage; lParam the icon handle, or null to clear it. The icon
// is not owned: the sender keeps it alive while the button shows it and
// destroys it. Answers the previous icon; another wParam changes nothing
// and answers 0.
constexpr uint32_t kSetIcon = kUserMessageBase + 14;
// Paints the button at once (wParam and lParam are not read); answers 1.
constexpr uint32_t kRedrawNow = kUserMessageBase + 18;
// lParam: the gap between icon and text in pixels, 0 to kMaxGap
// (kDefaultGap at the start).
constexpr uint32_t kSetGap = kUserMessageBase + 26;

constexpr uint32_t kIconLeft = 0;
constexpr uint32_t kIconRight = 1;
constexpr uint32_t kIconAbove = 2;
constexpr uintptr_t kIconImage = 1;
constexpr int32_t kDefaultGap = 2;
constexpr int32_t kMaxGap = 64;

static_assert(kSetFlat == 0x0404 && kSetIconPlacement == 0x040A && kSetIcon == 0x040E && kRedrawNow == 0x0412 &&
                  kSetGap == 0x041A,
              "the dialog and the library agree on the button's messages");

// ---------------------------------------------------------------- layout
// Where the button puts its icon and its text, in client pixels. The frame
// takes kFrameInset pixels on each side; icon and text, `gap` apart, form
// one block centred in what is left. A block larger than that place is
// centred all the same and covers the frame evenly on both sides, so icon
// and text lose as little as they can. The icon box is the icon's own
// size; the text goes into the text box centred across it (above) or
// centred down it (left, right). Without an icon the text box is the whole
// place; without text there is no gap. A pressed button draws both one
// pixel right and down.

struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct Extent {
  int32_t cx = 0;
  int32_t cy = 0;
};

struct ContentBoxes {
  Box icon;
  Box text;
};

constexpr int32_t kFrameInset = 3;

// The start of a block of `length` centred between from and to; before
// `from` when it is longer (the division rounds towards zero).
constexpr int32_t StartOfBlock(int32_t from, int32_t to, int32_t length) {
  return from + ((to - from) - length) / 2;
}

constexpr ContentBoxes PlaceContent(Box client, Extent icon, Extent text, uint32_t placement, int32_t gap) {
  const Box place{client.left + kFrameInset, client.top + kFrameInset, client.right - kFrameInset,
                  client.bottom - kFrameInset};
  ContentBoxes boxes;
  if (icon.cx <= 0 || icon.cy <= 0) {
    boxes.text = place;
    return boxes;
  }
  if (text.cx <= 0 || text.cy <= 0) gap = 0;
  if (placement == kIconAbove) {
    const int32_t top = StartOfBlock(place.top, place.bottom, icon.cy + gap + text.cy);
    const int32_t left = StartOfBlock(place.left, place.right, icon.cx);
    boxes.icon = {left, top, left + icon.cx, top + icon.cy};
    boxes.text = {place.left, top + icon.cy + gap, place.right, top + icon.cy + gap + text.cy};
    return boxes;
  }
  const int32_t left = StartOfBlock(place.left, place.right, icon.cx + gap + text.cx);
  const int32_t iconTop = StartOfBlock(place.top, place.bottom, icon.cy);
  const int32_t iconLeft = placement == kIconRight ? left + text.cx + gap : left;
  const int32_t textLeft = placement == kIconRight ? left : left + icon.cx + gap;
  boxes.icon = {iconLeft, iconTop, iconLeft + icon.cx, iconTop + icon.cy};
  boxes.text = {textLeft, place.top, textLeft + text.cx, place.bottom};
  return boxes;
}

}  // namespace vyrwidgets
