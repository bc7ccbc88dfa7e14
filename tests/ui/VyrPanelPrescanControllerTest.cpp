// The library's prescan controller without a window: answers from the
// scanner's panel buttons, values through the host's conversion.
#include "ui/VyrPanelPrescanController.h"
#include "ui/VyrPrescanControllerFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>

#include "common/TestSupport.h"
#include "korrix/VyrVSKorrix.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::Bytes;

// Converts host to dialog by adding 1000 (brightness) or 2000 (contrast).
int32_t Convert(int32_t kind, int32_t value, int32_t* result, int32_t direction, void*) {
  *result = direction == 0 ? value + 1000 * kind : value - 1000 * kind;
  // Direction 0 turns brightness 40 into 1040, and any other direction turns 1040 back into 40.
  return 0;
}

class PanelControllerTest : public ::testing::Test {
 protected:
  // The size is a parameter so that a test can pass a host record that ends before its later
  // fields.
  void Connect(uint64_t recordSize = sizeof(vyrapi::DRIVERINFORMATION)) {
    vyrapi::DRIVERINFORMATION record{};
    record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
    record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
    record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
    record.lpContext = simulator.Context();
    record.dwMaxTransferLength = 65536;
    record.lpfnConvertValue = &Convert;
    // The callbacks are filled in whatever the size, so only cbSize tells the scanner how much of
    // the record counts.
    record.cbSize = recordSize;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(scanner.SetDriverInformation(&record));
  }
  void Press(const Bytes& events) { simulator.PressPanel(events); }

  // Members are built in this order and destroyed in reverse: the registry is redirected before
  // the scanner exists, and the controller goes before the scanner it points to.
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  scansim::ScannerSimulator simulator;
  CVyrVSKorrix scanner;
  CVyrPanelPrescanController controller{&scanner};
};

// A question of 0 stands for a prescan and 1 for an error page; the last three numbers are the
// expected flags of the answer.
struct ButtonCase {
  const char* name;
  Bytes events;
  uint32_t question;
  bool answered;
  uint32_t proceed, cancel, save;
};

class PanelButtonTest : public PanelControllerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PanelButtonTest, PressedButtonsBecomeAnswers) {
  const ButtonCase& c = GetParam();
  Connect();
  Press(c.events);
  PRESCANDIALOGDATA data{};
  data.nQuestion = c.question;
  // Starts as true so that a false result must have been written by the call.
  bool answered = true;
  ASSERT_TRUE(controller.GetPrescanAnswerFromScanner(data, answered));
  EXPECT_EQ(answered, c.answered);
  EXPECT_EQ(data.bContinue, c.proceed);
  EXPECT_EQ(data.bCancel, c.cancel);
  EXPECT_EQ(data.bSave, c.save);
  ASSERT_EQ(simulator.CommandCount(), 1u);
  // A ten-byte READ command; its transfer length 00 00 08 asks for eight bytes, the size of the
  // events in each row.
  EXPECT_EQ(scansim::Describe(simulator.Log()[0]), "R 28 00 84 00 00 00 00 00 08 00");
}

// Start is 80h and stop 40h in the first byte, save is 10h in the second. C0h holds start and stop
// together, and start wins. 3Fh and EFh are the exact complements, so the last row sets every bit
// of the first two bytes except those three. Save counts only when the question is 1.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PanelButtonTest,
    ::testing::Values(ButtonCase{"none", Bytes(8, 0), 0, false, 0, 0, 0},
                      ButtonCase{"start", {0x80, 0, 0, 0, 0, 0, 0, 0}, 0, true, 1, 0, 0},
                      ButtonCase{"stop", {0x40, 0, 0, 0, 0, 0, 0, 0}, 0, true, 0, 1, 0},
                      ButtonCase{"start_wins_over_stop", {0xC0, 0x10, 0, 0, 0, 0, 0, 0}, 1, true, 1, 0, 0},
                      ButtonCase{"save_in_a_prescan_is_nothing", {0, 0x10, 0, 0, 0, 0, 0, 0}, 0, false, 0, 0, 0},
                      ButtonCase{"save_for_an_error_page", {0, 0x10, 0, 0, 0, 0, 0, 0}, 1, true, 0, 0, 1},
                      ButtonCase{"other_bits_are_no_answer", {0x3F, 0xEF, 0xFF, 0, 0, 0, 0, 0}, 1, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(PanelControllerTest, AScannerThatCannotBeAskedGivesNoAnswer) {
  Connect();
  // The three leading bytes pick out the panel read, which then ends with a check condition and
  // sense data of key 4, a hardware error.
  simulator.Fail({0x28, 0x00, 0x84}, scansim::ScannerSimulator::kCheckCondition,
                 {0xF0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0});
  PRESCANDIALOGDATA data{};
  bool answered = true;
  EXPECT_FALSE(controller.GetPrescanAnswerFromScanner(data, answered));
  EXPECT_FALSE(answered);
  // A controller without a scanner fails the same way, and must not use the null pointer.
  CVyrPanelPrescanController without(nullptr);
  EXPECT_FALSE(without.GetPrescanAnswerFromScanner(data, answered));
}

TEST_F(PanelControllerTest, TheDialogExistsFromItsCreationToItsCloseAndNobodyActsInIt) {
  Connect();
  EXPECT_FALSE(controller.HasDialog());
  ASSERT_TRUE(controller.CreatePrescanDialog());
  EXPECT_TRUE(controller.HasDialog());
  PRESCANDIALOGDATA data{};
  data.nBrightness = 7;
  bool answered = true;
  // The exchange reports 1, yet it clears answered and leaves the brightness at 7: without a
  // window there are no values to bring back.
  EXPECT_EQ(controller.ExchangePrescanDialogData(data, answered), 1);
  EXPECT_FALSE(answered);
  EXPECT_EQ(data.nBrightness, 7);
  EXPECT_EQ(controller.RedrawPrescanDialog(), 0) << "nothing is drawn";
  controller.ClosePrescanDialog();
  EXPECT_FALSE(controller.HasDialog());
  EXPECT_EQ(simulator.CommandCount(), 0u) << "only the poll reads the scanner";
}

TEST_F(PanelControllerTest, ValuesAreShownInTheHostsUnitsOnlyWhenItsRecordCarriesTheConversion) {
  // 88 bytes is the smallest size that still carries the conversion. At 87 the callback is ignored
  // and 40 and 60 are shown as they are; otherwise they become 40 + 1000 and 60 + 2000.
  for (const auto& [size, brightness, contrast] :
       {std::tuple<uint64_t, int32_t, int32_t>{sizeof(vyrapi::DRIVERINFORMATION), 1040, 2060},
        std::tuple<uint64_t, int32_t, int32_t>{88, 1040, 2060}, std::tuple<uint64_t, int32_t, int32_t>{87, 40, 60}}) {
    SCOPED_TRACE(size);
    // Each round hands the same scanner a new record, so the size must be read from the latest
    // one.
    Connect(size);
    PRESCANDIALOGDATA data{};
    data.nBrightness = 40;
    data.nContrast = 60;
    controller.SetPrescanDialogSettings(data);
    EXPECT_EQ(data.nBrightnessShown, brightness);
    EXPECT_EQ(data.nContrastShown, contrast);
    // Direction 1 goes back to the host's units: 1040 - 1000 is 40, and without a conversion 40
    // passes through unchanged.
    EXPECT_EQ(controller.ConvertValue(1, brightness, 1), 40) << "and back";
  }
}

TEST(PrescanControllerFactory, MakesThePanelControllerForTheScanner) {
  std::unique_ptr<CVyrPrescanController> made(CreatePrescanController(nullptr));
  // The cast also accepts a class derived from the panel controller, so this holds where the
  // factory makes such a one.
  EXPECT_NE(dynamic_cast<CVyrPanelPrescanController*>(made.get()), nullptr);
}

}  // namespace
