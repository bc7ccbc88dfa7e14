// In-scanner or in-software decisions: one truth table per switch, every
// switch value (absent, 0, 1, 2, FFFFFFFFh) against window layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/VyrDecisionsTestModel.h"

namespace {

using vyrtest::DecisionsModel;
using vyrtest::SwitchValue;

constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
// The names must match the ones the model looks up, letter for letter; with a wrong name the
// switch would count as absent and the rows expecting the scanner to work would fail.
constexpr const char* kDeskewSwitch = "REG_DO_DESKEW_IN_SCANNER_FOR_TK-R370";
constexpr const char* kAutosizeSwitch = "REG_DO_AUTOSIZE_CUT_IN_SCANNER_FOR_TK-R370";

// How a switch value is taken: the side-wide decisions want exactly 1, the
// per-window test any value that does not read as 0.
enum class SwitchReads { Zero, One, OtherNonZero };

// An absent switch, 0 and FFFFFFFFh all read as 0, so of the tested values only 1 and 2 are
// nonzero. Keeping 2 apart from 1 lets the tables show where the two kinds of decision disagree.
SwitchReads Classify(const SwitchValue& value) {
  if (!value || *value == 0 || *value == 0xFFFFFFFFu) return SwitchReads::Zero;
  return *value == 1 ? SwitchReads::One : SwitchReads::OtherNonZero;
}

// ------------------------------------------------------------------ deskew

constexpr uint32_t kAsk = kDeskewAsked;
// Both bits together: the window does ask for deskew, but in the variant that only software
// offers, so it rules the scanner out for both sides.
constexpr uint32_t kAsk16 = kDeskewAsked | kDeskewSoftwareVariant;

// The vector lengths are also the window counts of the two sides. The three flags hold for a
// switch of exactly 1; for every other value the test expects all three to be false.
struct DeskewLayout {
  const char* name;
  std::vector<uint32_t> front;  // nDeskew per window
  std::vector<uint32_t> back;
  // Expected with the switch at exactly 1.
  bool inScannerFront;
  bool inScannerBack;
  bool scannerBit;
};

// A side's inScanner flag means that nothing there is left to software, so it is also true where
// no window asks. The scanner bit is stricter: it needs at least one request and agreement of
// every window on both sides, which is why NobodyAsks has true, true, false.
const DeskewLayout kDeskewLayouts[] = {
    {"OneFrontWindowAsks", {kAsk}, {}, true, true, true},
    {"FrontWindowsDisagree", {kAsk, 0}, {}, false, true, false},
    {"EveryWindowAsks", {kAsk, kAsk}, {kAsk}, true, true, true},
    {"BackWindowAsksSoftwareVariant", {kAsk, kAsk}, {kAsk16}, false, false, false},
    // Front all ask, back does not: the scanner's one Deskew bit stays off,
    // so the front must be deskewed in software.
    {"FrontAllAskBackDoesNot", {kAsk}, {0}, false, true, false},
    {"BackAllAskFrontDoesNot", {0, 0}, {kAsk}, true, false, false},
    {"NobodyAsks", {0}, {0}, true, true, false},
    {"NoWindows", {}, {}, true, true, false},
    // Bit 16 alone is no deskew request.
    {"Bit16WithoutBit0", {kDeskewSoftwareVariant}, {}, true, true, false},
};

struct DeskewCase {
  DeskewLayout layout;
  SwitchValue value;
};

// Runs each layout with each switch value. The expected software share is computed in the test
// from the requests and the scanner flags, so a new layout needs only its scanner expectations.
class DeskewSwitchTable : public ::testing::TestWithParam<DeskewCase> {};

// One asking window is enough. The software variant bit alone does not count, and a side without
// windows asks for nothing.
bool Asks(const std::vector<uint32_t>& windows) {
  for (uint32_t d : windows) {
    if ((d & kAsk) != 0) return true;
  }
  return false;
}

TEST_P(DeskewSwitchTable, DecidesWhoDeskews) {
  const DeskewCase& c = GetParam();
  DecisionsModel m;
  // The windows have to exist before Filter can hand out their records, so the counts are set
  // first.
  m.SetWindows(static_cast<uint32_t>(c.layout.front.size()), static_cast<uint32_t>(c.layout.back.size()));
  for (size_t w = 0; w < c.layout.front.size(); ++w) m.Filter(F, static_cast<uint32_t>(w)).nDeskew = c.layout.front[w];
  for (size_t w = 0; w < c.layout.back.size(); ++w) m.Filter(B, static_cast<uint32_t>(w)).nDeskew = c.layout.back[w];
  m.SetSwitch(kDeskewSwitch, c.value);
  const CVyrSetting& s = m.Model();
  const SwitchReads reads = Classify(c.value);

  // A switch of 2 is not enough for the side decisions; it leaves deskew to software just as 0
  // does.
  const bool one = reads == SwitchReads::One;
  const bool inScannerFront = one && c.layout.inScannerFront;
  const bool inScannerBack = one && c.layout.inScannerBack;
  EXPECT_EQ(s.DoDeskewInScanner(F), inScannerFront);
  EXPECT_EQ(s.DoDeskewInScanner(B), inScannerBack);
  EXPECT_EQ(s.IsScannerDeskewOn(), one && c.layout.scannerBit);

  // In FrontAllAskBackDoesNot with the switch at 1, the front asks and its scanner flag is false,
  // so software deskews it. The back asks nothing and needs neither.
  const bool softwareFront = Asks(c.layout.front) && !inScannerFront;
  const bool softwareBack = Asks(c.layout.back) && !inScannerBack;
  EXPECT_EQ(s.DoDeskewInVS(F), softwareFront);
  EXPECT_EQ(s.DoDeskewInVS(B), softwareBack);
  EXPECT_EQ(s.DoDeskewInVS(), softwareFront || softwareBack);
  // No window here sets auto-size, MICR or saturation, so software deskew is the only thing that
  // can call for four-point detection.
  EXPECT_EQ(s.IsFourPointDetectionNeeded(F), softwareFront);
  EXPECT_EQ(s.IsFourPointDetectionNeeded(B), softwareBack);

  // No window that asks deskew is left to nobody: either the scanner's bit
  // is on or the library deskews its side.
  for (uint32_t side : {F, B}) {
    const auto& windows = side == F ? c.layout.front : c.layout.back;
    if (Asks(windows)) {
      EXPECT_TRUE(s.IsScannerDeskewOn() || s.DoDeskewInVS(side)) << "side " << side;
    }
  }

  // The per-window test ignores the deskew request once the switch reads
  // nonzero (also 2), and takes it when the switch reads 0.
  const bool windowAsks = !c.layout.front.empty() && (c.layout.front[0] & kAsk) != 0;
  // The side and window questions are not interchangeable. With one asking front window and a
  // switch of 2, the side still needs detection for its software deskew, while window 0 answers
  // no.
  EXPECT_EQ(s.IsFourPointDetectionNeededInWindow(F, 0), reads == SwitchReads::Zero && windowAsks);
}

std::vector<DeskewCase> DeskewCases() {
  std::vector<DeskewCase> cases;
  for (const DeskewLayout& layout : kDeskewLayouts) {
    for (const SwitchValue& value : vyrtest::AllSwitchValues()) cases.push_back({layout, value});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeskewSwitchTable, ::testing::ValuesIn(DeskewCases()),
                         [](const ::testing::TestParamInfo<DeskewCase>& info) {
                           // Layout and switch value together make the test name, so layout names
                           // must stay unique within the table.
                           return std::string(info.param.layout.name) + "_" + vyrtest::SwitchName(info.param.value);
                         });

// ------------------------------------------------------------ auto-size cut

struct AutosizeLayout {
  const char* name;
  std::vector<bool> autoSize;  // per front window
  bool micrOnWindow0;
  // DoAutosizeCutInVS(FRONT) with the switch at exactly 1.
  bool cutInSoftwareWithSwitch;
};

// Only WindowsDisagree leaves the cut to software once the switch is 1; windows that all agree, on
// or off, do not. The MICR row asks for no cut at all and is there for the detection checks.
const AutosizeLayout kAutosizeLayouts[] = {
    {"OneWindowAutoSize", {true}, false, false},    {"WindowsDisagree", {true, false}, false, true},
    {"WindowsAgreeOn", {true, true}, false, false}, {"NoAutoSize", {false}, false, false},
    {"NoAutoSizeWithMicr", {false}, true, false},   {"NoWindows", {}, false, false},
};

struct AutosizeCase {
  AutosizeLayout layout;
  SwitchValue value;
};

class AutosizeSwitchTable : public ::testing::TestWithParam<AutosizeCase> {};

TEST_P(AutosizeSwitchTable, DecidesWhoCuts) {
  const AutosizeCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(static_cast<uint32_t>(c.layout.autoSize.size()), 0);
  bool anyAutoSize = false;
  // Remembers whether a single window wants auto-size, because without a switch of 1 that is
  // enough for a software cut of the side.
  for (size_t w = 0; w < c.layout.autoSize.size(); ++w) {
    m.SetAutoSize(F, static_cast<uint32_t>(w), c.layout.autoSize[w]);
    anyAutoSize = anyAutoSize || c.layout.autoSize[w];
  }
  // A set pointer is what counts as the MICR request; the record test further down withdraws the
  // request again with nullptr.
  if (c.layout.micrOnWindow0) m.Filter(F, 0).lpDetectMicrInfo = DecisionsModel::MarkerPointer();
  m.SetSwitch(kAutosizeSwitch, c.value);
  const CVyrSetting& s = m.Model();
  const SwitchReads reads = Classify(c.value);

  // The value 2 takes the same branch as 0 here, since the side decision accepts nothing but 1.
  const bool cut = reads == SwitchReads::One ? c.layout.cutInSoftwareWithSwitch : anyAutoSize;
  EXPECT_EQ(s.DoAutosizeCutInVS(F), cut);
  // MICR needs the detection whatever the switch says, so it is added outside the switch rule.
  EXPECT_EQ(s.IsFourPointDetectionNeeded(F), cut || c.layout.micrOnWindow0);

  const bool window0AutoSize = !c.layout.autoSize.empty() && c.layout.autoSize[0];
  // For OneWindowAutoSize a value of 0 gives yes for both side and window, 1 gives no for both,
  // and 2 gives a software cut for the side but no detection for the window. MICR is the one
  // request that no switch value removes.
  const bool perWindow =
      reads == SwitchReads::Zero ? (window0AutoSize || c.layout.micrOnWindow0) : c.layout.micrOnWindow0;
  EXPECT_EQ(s.IsFourPointDetectionNeededInWindow(F, 0), perWindow);
  // The back side has no window and never needs anything.
  EXPECT_FALSE(s.DoAutosizeCutInVS(B));
  EXPECT_FALSE(s.IsFourPointDetectionNeeded(B));
}

std::vector<AutosizeCase> AutosizeCases() {
  std::vector<AutosizeCase> cases;
  for (const AutosizeLayout& layout : kAutosizeLayouts) {
    for (const SwitchValue& value : vyrtest::AllSwitchValues()) cases.push_back({layout, value});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, AutosizeSwitchTable, ::testing::ValuesIn(AutosizeCases()),
                         [](const ::testing::TestParamInfo<AutosizeCase>& info) {
                           return std::string(info.param.layout.name) + "_" + vyrtest::SwitchName(info.param.value);
                         });

// ------------------------------------------- KOV2 and ABC text enhancement

struct TextSwitch {
  // One row per switch, so both enhancements run through the same test body. The code in other is
  // used to make a second window disagree.
  const char* name;
  const char* registryName;
  uint32_t enhancement;  // the one the switch lets the scanner do
  uint32_t other;        // the other scanner-capable enhancement
};

const TextSwitch kTextSwitches[] = {
    {"KOV2", "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370", 2, 4},
    {"ABC", "REG_DO_ABC_IN_SCANNER_FOR_TK-R370", 4, 2},
};

// secondIsOther has a meaning only together with secondWindow. The last two flags apply once the
// switch reads nonzero; with the switch off, software does the work in every layout.
struct TextLayout {
  const char* name;
  bool secondWindow;
  bool secondIsOther;  // else the second window has the same enhancement
  // With the switch set: window 0 in software, and the gray read.
  bool softwareWithSwitch;
  bool grayWithSwitch;
};

const TextLayout kTextLayouts[] = {
    {"SingleWindow", false, false, false, false},
    {"TwoWindowsAgree", true, false, false, false},
    {"TwoWindowsDiffer", true, true, true, true},
};

struct TextCase {
  TextSwitch textSwitch;
  TextLayout layout;
  SwitchValue value;
};

class TextEnhancementSwitchTable : public ::testing::TestWithParam<TextCase> {};

// The model has a separate question for each enhancement; code 2 leads to the KOV2 one and
// anything else to the ABC one.
bool DoInVS(const CVyrSetting& s, const TextSwitch& t, uint32_t side, uint32_t window) {
  return t.enhancement == 2 ? s.DoKOV2InVS(side, window) : s.DoABCInVS(side, window);
}

TEST_P(TextEnhancementSwitchTable, DecidesWhoEnhances) {
  const TextCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(c.layout.secondWindow ? 2 : 1, 0);
  m.Model().MakeReadResolutionTables(0);
  // Line-art windows at 300 dpi: nothing but the enhancement asks for gray.
  for (uint32_t w = 0; w < (c.layout.secondWindow ? 2u : 1u); ++w) {
    m.SetComposition(F, w, CVyrWindowData::kCompositionBiLevel);
    m.SetResolution(F, w, 300, 300);
    m.Filter(F, w).nTextEnhancement = c.textSwitch.enhancement;
  }
  // Comes after the loop, which gave both windows the same enhancement, and replaces the one of
  // window 1.
  if (c.layout.secondWindow && c.layout.secondIsOther) m.Filter(F, 1).nTextEnhancement = c.textSwitch.other;
  // The other enhancement's switch is set too, so only this switch decides.
  const char* otherSwitch =
      c.textSwitch.enhancement == 2 ? kTextSwitches[1].registryName : kTextSwitches[0].registryName;
  // With both switches on, TwoWindowsDiffer has two enhancements that the scanner may do, and
  // software is still expected because the windows disagree.
  m.SetSwitch(otherSwitch, 1u);
  m.SetSwitch(c.textSwitch.registryName, c.value);
  const CVyrSetting& s = m.Model();

  // Any nonzero reading counts here, so 2 hands the enhancement to the scanner, unlike the side
  // decisions for deskew and auto-size.
  const bool set = Classify(c.value) != SwitchReads::Zero;
  const bool software = set ? c.layout.softwareWithSwitch : true;
  EXPECT_EQ(DoInVS(s, c.textSwitch, F, 0), software);
  const bool anySoftware = c.textSwitch.enhancement == 2 ? s.DoKOV2InVS() : s.DoABCInVS();
  EXPECT_EQ(anySoftware, software);
  EXPECT_EQ(s.IsGrayReadRequired(), set ? c.layout.grayWithSwitch : true);
  // Software enhancement works on gray data, so a bi-level window is read as gray while software
  // does it and as bi-level once the scanner does.
  EXPECT_EQ(s.GetReadImageComposition(F, 0),
            software ? uint32_t{CVyrWindowData::kCompositionGray} : uint32_t{CVyrWindowData::kCompositionBiLevel});
  // The window's output is still bi-level, so every gray read made for it has to be binarized in
  // software afterwards.
  EXPECT_EQ(s.DoBinarizeInVS(), set ? c.layout.grayWithSwitch : true);
}

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases;
  for (const TextSwitch& t : kTextSwitches) {
    for (const TextLayout& layout : kTextLayouts) {
      for (const SwitchValue& value : vyrtest::AllSwitchValues()) cases.push_back({t, layout, value});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextEnhancementSwitchTable, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.textSwitch.name) + "_" + info.param.layout.name + "_" +
                                  vyrtest::SwitchName(info.param.value);
                         });

// ------------------------------------------------ drop-out and emphasis

struct ColorLayout {
  const char* name;
  std::vector<uint32_t> codes;  // per window; 4 = custom colours
  bool inSoftware;
};

// Software is needed when a window uses custom colours or when the windows differ. SingleCustom
// shows that the first reason is enough with nothing to differ from, and SameChannel that equal
// channels stay with the scanner.
const ColorLayout kColorLayouts[] = {
    {"SameChannel", {1, 1}, false},        {"DifferentChannels", {1, 2}, true},
    {"CustomOnBoth", {4, 4}, true},        {"NothingOnBoth", {0, 0}, false},
    {"OneCustomOneChannel", {4, 2}, true}, {"SingleChannel", {3}, false},
    {"SingleCustom", {4}, true},           {"NoWindows", {}, false},
};

class ColorDecisionTable : public ::testing::TestWithParam<ColorLayout> {};

TEST_P(ColorDecisionTable, DropOutAndEmphasisAgreeOnTheRule) {
  const ColorLayout& c = GetParam();
  for (bool emphasis : {false, true}) {
    // A new model for each pass, so that the drop-out settings of the first pass cannot influence
    // the emphasis pass.
    DecisionsModel m;
    m.SetWindows(static_cast<uint32_t>(c.codes.size()), 0);
    for (size_t w = 0; w < c.codes.size(); ++w) {
      const uint32_t window = static_cast<uint32_t>(w);
      const bool custom = c.codes[w] == 4;
      if (emphasis) {
        // The page byte says 1; the custom flag must override it.
        m.SetEmphasis(F, window, custom ? 1 : c.codes[w]);
        // For CustomOnBoth both page bytes are 1, which alone would look like SameChannel and go
        // to the scanner; the flag is what turns the answer to software. It is added with OR to
        // keep the other bits.
        if (custom) m.Filter(F, window).dwFlags104 |= kFlag104CustomColorEmphasis;
      } else {
        m.SetDropOut(F, window, custom ? 1 : c.codes[w]);
        if (custom) m.Filter(F, window).dwFlags104 |= kFlag104CustomColorDropout;
      }
    }
    const CVyrSetting& s = m.Model();
    EXPECT_EQ(emphasis ? s.DoEmphasisColorInVS(F) : s.DoDropOutColorInVS(F), c.inSoftware)
        << (emphasis ? "emphasis" : "drop-out");
    // The other colour step sees nothing.
    EXPECT_FALSE(emphasis ? s.DoDropOutColorInVS(F) : s.DoEmphasisColorInVS(F));
    // A colour dropped in software needs a colour read; a channel dropped by
    // the scanner for the whole side does not.
    const bool needsColor = c.inSoftware && !c.codes.empty() && c.codes[0] != 0;
    // Without windows there is no window 0 to ask about. For DifferentChannels, window 0 has
    // channel 1 dropped in software and so needs colour, while SameChannel does not.
    if (!c.codes.empty()) {
      EXPECT_EQ(s.IsColorNeededForWindow(F, 0), needsColor);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ColorDecisionTable, ::testing::ValuesIn(kColorLayouts),
                         [](const ::testing::TestParamInfo<ColorLayout>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------- compression

struct CompressionLayout {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> windows;  // {CompType, nScannerTransferType}
  bool different;
};

// The comparison uses the resulting code, not the raw fields: transfer type 2 turns CompType 0
// into 128, type 1 turns 5 into 0, and 0 leaves CompType alone. A CompType of 128 stays 128 under
// any transfer type, so {128, 1} equals {128, 0}.
const CompressionLayout kCompressionLayouts[] = {
    {"UncompressedThenJpegTransfer", {{0, 2}, {0, 0}}, true},
    {"JpegWindowWhateverTransfer", {{128, 1}, {128, 0}}, false},
    {"JpegTransferMatchesJpegWindow", {{0, 2}, {128, 0}}, false},
    {"UncompressedTransferOverridesCompType", {{5, 1}, {0, 0}}, false},
    {"DifferentCompTypes", {{5, 0}, {0, 0}}, true},
    {"SingleWindow", {{0, 2}}, false},
};

class CompressionDecisionTable : public ::testing::TestWithParam<CompressionLayout> {};

TEST_P(CompressionDecisionTable, ComparesTransferCodes) {
  const CompressionLayout& c = GetParam();
  DecisionsModel m;
  m.SetWindows(static_cast<uint32_t>(c.windows.size()), 0);
  for (size_t w = 0; w < c.windows.size(); ++w) {
    m.SetWindowField(F, static_cast<uint32_t>(w), CVyrWindowData::CompType, c.windows[w].first);
    m.Filter(F, static_cast<uint32_t>(w)).nScannerTransferType = c.windows[w].second;
  }
  EXPECT_EQ(m.Model().IsCompressionDifferentInSide(F), c.different);
  // The back has no windows, so there is nothing to compare and nothing differs.
  EXPECT_FALSE(m.Model().IsCompressionDifferentInSide(B));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompressionDecisionTable, ::testing::ValuesIn(kCompressionLayouts),
                         [](const ::testing::TestParamInfo<CompressionLayout>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------- record versions of the fields

TEST(FourPointDetection, OldRecordCountsMicrButNotDeskewOrSaturation) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  SCANFILTERSETTINGS& f = m.Filter(F, 0);
  f.nDeskew = kAsk;
  f.nColorSaturationMode = 1;
  // Only the stated size is lowered; the deskew and saturation values stay in the record and
  // merely stop counting.
  f.cbSize = 200;  // an element below the first record version
  EXPECT_FALSE(m.Model().IsFourPointDetectionNeeded(F));
  f.lpDetectMicrInfo = DecisionsModel::MarkerPointer();
  EXPECT_TRUE(m.Model().IsFourPointDetectionNeeded(F));
  EXPECT_FALSE(m.Model().DoDeskewInVS(F));
  f.lpDetectMicrInfo = nullptr;
  // Raising the size alone brings the two old values back into play, without storing them again.
  f.cbSize = kFilterSettingsV1;
  EXPECT_TRUE(m.Model().IsFourPointDetectionNeeded(F));  // deskew and saturation now count
  // Either request would be enough, so deskew is withdrawn to show that saturation counts by
  // itself.
  f.nDeskew = 0;
  EXPECT_TRUE(m.Model().IsFourPointDetectionNeeded(F));  // saturation alone
}

TEST(DeskewSwitch, ChangeTakesEffectAtTheNextQuestion) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.Filter(F, 0).nDeskew = kAsk;
  EXPECT_TRUE(m.Model().DoDeskewInVS(F));
  // The windows stay as they are and only the switch changes between questions, so an answer
  // cached from the first call would fail here.
  m.SetSwitch(kDeskewSwitch, 1u);
  EXPECT_FALSE(m.Model().DoDeskewInVS(F));
  // FFFFFFFFh reads as 0, which gives deskew back to software as if the switch were absent.
  m.SetSwitch(kDeskewSwitch, 0xFFFFFFFFu);
  EXPECT_TRUE(m.Model().DoDeskewInVS(F));
}

}  // namespace
