// The continue-scan box's buttons by style: the one- and two-button types
// get the system's ids and texts over the template's two controls, Yes
// and No from the host; a three-button or unknown type has no plan.
#include "ui/MessageBoxButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
  int32_t id;
  std::string text;
  bool hostText;
  bool operator==(const Shown&) const = default;
};

struct TypeCase {
  const char* name;
  uint32_t style;
  bool shown;
  std::vector<Shown> buttons;
  bool keepsClose;
};

class MessageBoxTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MessageBoxTypes, LayTheSystemsButtonsOverTwoControls) {
  const TypeCase& row = GetParam();
  const vyrui::MessageBoxPlan plan = vyrui::PlanMessageBoxButtons(row.style);
  EXPECT_EQ(plan.shown, row.shown);
  std::vector<Shown> buttons;
  for (uint32_t i = 0; i < plan.count && i < 2; ++i)
    buttons.push_back({plan.buttons[i].id, plan.buttons[i].text, plan.buttons[i].hostText});
  EXPECT_EQ(plan.count, row.buttons.size());
  EXPECT_EQ(buttons, row.buttons);
  EXPECT_EQ(plan.keepsClose, row.keepsClose) << "the Close item stays only with a Cancel button";
}

const Shown kOk{1, "OK", false};
const Shown kCancel{2, "Cancel", false};

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxTypes,
    ::testing::Values(TypeCase{"Ok", 0x0, true, {kOk}, false},
                      TypeCase{"OkCancel", 0x1, true, {kOk, kCancel}, true},
                      TypeCase{"YesNo", 0x4, true, {{6, "&Yes", true}, {7, "&No", true}}, false},
                      TypeCase{"YesNoTopmost", 0x40004, true, {{6, "&Yes", true}, {7, "&No", true}}, false},
                      TypeCase{"RetryCancel", 0x5, true, {{4, "&Retry", false}, kCancel}, true},
                      TypeCase{"AbortRetryIgnore", 0x2, false, {}, false},
                      TypeCase{"YesNoCancel", 0x40003, false, {}, false},
                      TypeCase{"CancelTryContinue", 0x6, false, {}, false},
                      TypeCase{"UnknownType", 0xF, false, {}, false},
                      // Bits above the type (icon, default button, topmost)
                      // leave the type as it is.
                      TypeCase{"OkWithIconAndDefaultBits", 0x40130, true, {kOk}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
