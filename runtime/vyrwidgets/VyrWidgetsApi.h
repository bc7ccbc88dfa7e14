// The control library's window classes and the messages its decorated push
// button takes. The prescan dialog sends these numbers; the library answers
// them; both include this header, and the numbers are pinned below.
//
// Loading the library registers, for the whole process, the common
// controls' trackbar and up-down classes and the global class
// VyrDecoratedButtonClass: a push button that shows its window text (and an
// icon when it is given one) and notifies its parent with BN_CLICKED as a
// push button does. Unloading it unregisters the button class.
#pragma once

#include <cstdint>

namespace vyrwidgets {

constexpr const char* kDecoratedButtonClass = "VyrDecoratedButtonClass";

// The system's first private message number for window classes.
constexpr uint32_t kUserMessageBase = 0x0400;

// Each message answers the setting it replaced.
// lParam: the frame (0 flat, 1 raised as a push button).
constexpr uint32_t kSetFrame = kUserMessageBase + 4;
// lParam: where the text goes beside the icon (0 right, 1 left, 2 below).
constexpr uint32_t kSetTextPlace = kUserMessageBase + 10;
// wParam: the state the icon is for (1 normal); lParam: the icon handle,
// not owned (the sender keeps it alive and destroys it).
constexpr uint32_t kSetIcon = kUserMessageBase + 14;
// lParam: nonzero shows the icon, 0 hides it.
constexpr uint32_t kShowIcon = kUserMessageBase + 18;
// lParam: the margin around icon and text, in pixels.
constexpr uint32_t kSetMargin = kUserMessageBase + 26;

constexpr uint32_t kFrameRaised = 1;
constexpr uint32_t kTextBelowIcon = 2;
constexpr uint32_t kIconNormalState = 1;

static_assert(kSetFrame == 0x0404 && kSetTextPlace == 0x040A && kSetIcon == 0x040E && kShowIcon == 0x0412 &&
                  kSetMargin == 0x041A,
              "the dialog and the library agree on the button's messages");

}  // namespace vyrwidgets
