// Colour drop-out and emphasis in the image-processing library and its
// wrappers: the full-colour drop and the custom-colour lattice entry points,
// CVyrFullColorDrop, CVyrFullColorDrop2 and the lattice cells
// CCustomColorCreater finds in a full-colour gamma block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "imageops/libraries/CustomColorCreater.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrFullColorDrop.h"
#include "imageops/libraries/VyrFullColorDrop2.h"

namespace {

using namespace pixtest;

// Red sits in the lowest byte: Colour(0x11, 0x22, 0x33) is 0x332211. Green and blue are widened
// before the shift so that the result stays unsigned.
constexpr uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t{g} << 8 | uint32_t{b} << 16; }

// The weights add up to 1024, so the shift by 10 brings white back to 255. The fraction is cut
// off: (40, 40, 200) gives 59040 / 1024 = 57.66, which becomes 57.
uint8_t WeightedGray(scansim::Rgb c) { return static_cast<uint8_t>((307u * c.r + 604u * c.g + 113u * c.b) >> 10); }

// A full-colour gamma block whose lattice point (i, j, k) holds colour(i, j, k).
std::vector<uint8_t> GammaBlock(const std::function<scansim::Rgb(uint32_t, uint32_t, uint32_t)>& colour) {
  // Four bytes for each of 9 x 9 x 9 points make 2916, the size CreateColorArray insists on. The
  // last index, k, runs fastest, and the colour is stored blue first.
  std::vector<uint8_t> block;
  for (uint32_t i = 0; i < 9; ++i) {
    for (uint32_t j = 0; j < 9; ++j) {
      for (uint32_t k = 0; k < 9; ++k) {
        const scansim::Rgb c = colour(i, j, k);
        block.insert(block.end(), {0x5A, c.b, c.g, c.r});  // the first byte is not read
      }
    }
  }
  return block;
}

// The scanner delivers each lattice point's own levels: 32 per step.
std::vector<uint8_t> IdentityBlock() {
  // The ninth point would be 32 x 8 = 256, which the cast would turn into 0, so it is held at 255.
  const auto level = [](uint32_t n) { return static_cast<uint8_t>(std::min(255u, 32 * n)); };
  return GammaBlock([&](uint32_t i, uint32_t j, uint32_t k) { return scansim::Rgb{level(i), level(j), level(k)}; });
}

// With one colour at each point, a cell's average is that colour, so a target matches all the
// cells or none.
std::vector<uint8_t> UniformBlock(scansim::Rgb c) {
  return GammaBlock([&](uint32_t, uint32_t, uint32_t) { return c; });
}

// The hue needs two bytes and goes in low byte first: 400 is 0x190, stored as 0x90 and 0x01.
// Clearing comes first, or it would wipe the values set here.
CUSTOMCOLORINFO HsvTarget(uint16_t hue, uint32_t range, bool pale = false) {
  CUSTOMCOLORINFO info;
  ClearCustomColorInfo(info);
  info.color[0] = static_cast<uint8_t>(hue);
  info.color[1] = static_cast<uint8_t>(hue >> 8);
  info.color[2] = 255;
  info.color[3] = 255;
  info.dwRange = range;
  info.bHsv = 1;
  info.bPaleCellTest = pale ? 1 : 0;
  return info;
}

// Leaves bHsv as the clearing set it, so the three bytes are read as red, green and blue and the
// hue is worked out from them.
CUSTOMCOLORINFO RgbTarget(scansim::Rgb c, uint32_t range) {
  CUSTOMCOLORINFO info;
  ClearCustomColorInfo(info);
  info.color[0] = c.r;
  info.color[1] = c.g;
  info.color[2] = c.b;
  info.dwRange = range;
  return info;
}

// Returns the raw bytes, two for each cell, copied out because the buffer ends with the call. The
// checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> CellsOf(const CUSTOMCOLORINFO& info, const std::vector<uint8_t>& block) {
  CCustomColorCreater creater;
  EXPECT_TRUE(creater.SetInfo(info, block.data(), static_cast<uint32_t>(block.size())));
  rst::CVyrVectorBuffer out;
  EXPECT_TRUE(creater.CreateCustomColorData(out));
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// ------------------------------------------------------------ the creator

TEST(CustomColorCreater, FindsTheCellsOfTheTargetHue) {
  // Every cell averages the lattice's one colour; a match lists all 512.
  const scansim::Rgb hue5{255, 22, 0};    // hue 5.18 -> 5
  // s is (200 - 137) x 255 / 200, about 80, and the hue is 0 because green equals blue.
  const scansim::Rgb hue0pale{200, 137, 137};  // s 80, v 200
  const scansim::Rgb hue0paleDark{170, 115, 115};  // s 82, v 170
  // The range is a full width, half of it on either side with the limit included: a range of 10
  // reaches a hue 5 away, a range of 8 does not. Grayness is judged before the range, so (200,
  // 210, 220), with a spread of 20, is left out even at range 360.
  const struct {
    const char* what;
    CUSTOMCOLORINFO target;
    scansim::Rgb lattice;
    size_t cells;
  } cases[] = {
      {"hue 400 counts as 360: hue 5 is 5 away", HsvTarget(400, 10), hue5, 512},
      {"hue 400, half range 4 < 5", HsvTarget(400, 8), hue5, 0},
      {"range 0 matches the same whole hue", HsvTarget(5, 0), hue5, 512},
      {"range 0 misses the next hue", HsvTarget(6, 0), hue5, 0},
      {"range 360 takes any hue", HsvTarget(200, 360), scansim::Rgb{200, 100, 100}, 512},
      {"(200, 210, 220) is gray", HsvTarget(210, 360), scansim::Rgb{200, 210, 220}, 0},
      {"pale test: s 80 v 200 is left out", HsvTarget(0, 10, true), hue0pale, 0},
      {"without the pale test it matches", HsvTarget(0, 10, false), hue0pale, 512},
      {"pale test: v 170 matches", HsvTarget(0, 10, true), hue0paleDark, 512},
      {"an RGB target takes its own hue", RgbTarget(scansim::Rgb{255, 22, 0}, 0), hue5, 512},
  };
  // Each cell takes two bytes in the output, so 512 cells are 1024 bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(CellsOf(c.target, UniformBlock(c.lattice)).size(), 2 * c.cells) << c.what;
  }
}

TEST(CustomColorCreater, WritesEveryCellHighByteFirstInLatticeOrder) {
  // The identity lattice: a cell is gray exactly when i = j = k.
  const std::vector<uint8_t> cells = CellsOf(HsvTarget(0, 360), IdentityBlock());
  // Range 360 takes any hue, so just the 8 gray cells on the diagonal are missing from 512. One
  // step off the diagonal the channels are already about 32 apart.
  ASSERT_EQ(cells.size(), 2u * 504);
  std::vector<uint16_t> expected;
  for (uint16_t i = 0; i < 8; ++i) {
    for (uint16_t j = 0; j < 8; ++j) {
      for (uint16_t k = 0; k < 8; ++k) {
        if (i != j || j != k) expected.push_back(static_cast<uint16_t>(i << 8 | j << 4 | k));
      }
    }
  }
  for (size_t n = 0; n < expected.size(); ++n) {
    // Rebuilds each entry from its bytes, high byte first: cell (1, 2, 3) is 0x0123, stored as
    // 0x01, 0x23. ASSERT stops at the first wrong entry, since one missing cell would shift those
    // after it.
    ASSERT_EQ(cells[2 * n] << 8 | cells[2 * n + 1], expected[n]) << n;
  }
}

TEST(CustomColorCreater, NoMatchingCellIsAnEmptySuccess) {
  CCustomColorCreater creater;
  // A gray lattice has no hue to match, so no cell can be listed.
  const std::vector<uint8_t> block = UniformBlock(scansim::Gray(128));
  ASSERT_TRUE(creater.SetInfo(HsvTarget(0, 60), block.data(), static_cast<uint32_t>(block.size())));
  rst::CVyrVectorBuffer out;
  // Puts two bytes into the buffer beforehand, so that a size of 0 shows it was emptied and not
  // just left alone.
  ASSERT_TRUE(out.Copy("xy", 2));
  EXPECT_TRUE(creater.CreateCustomColorData(out));
  EXPECT_EQ(out.GetSize(), 0u);
}

TEST(CustomColorCreater, RefusesAGammaBlockOfAnotherSize) {
  std::vector<uint8_t> block = IdentityBlock();
  // One byte short is enough to be refused: the size must be exactly 2916, not merely large
  // enough.
  block.pop_back();
  CCustomColorCreater creater;
  vyrtest::LogCapture log;
  EXPECT_FALSE(creater.SetInfo(HsvTarget(0, 60), block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_TRUE(log.Contains("CCustomColorCreater::CreateColorArray, dataSize(2915) != requiredSize(2916)"));
  EXPECT_TRUE(log.Contains("CCustomColorCreater::SetInfo, CreateColorArray failed"));
  // The size is right here, so the null pointer alone causes the refusal.
  EXPECT_FALSE(creater.SetInfo(HsvTarget(0, 60), nullptr, 2916));
}

TEST(CustomColorCreater, ReadsRedFromTheFourthByte) {
  const std::vector<uint8_t> block = UniformBlock(scansim::Rgb{0x11, 0x22, 0x33});
  uint32_t array[CCustomColorCreater::kColorCount];
  ASSERT_TRUE(CCustomColorCreater::CreateColorArray(array, block.data(), static_cast<uint32_t>(block.size())));
  // The four bytes 0x5A, 0x33, 0x22, 0x11 end up from the highest to the lowest, which puts red at
  // the bottom, the layout Colour builds.
  EXPECT_EQ(array[0], 0x5A332211u);
  // 728 is the last of the 729 points. The mask takes off the unused first byte before comparing.
  EXPECT_EQ(array[728] & 0xFFFFFF, Colour(0x11, 0x22, 0x33));
}

// ------------------------------------------------------------ the library

class ColorDropLibrary : public ::testing::Test {
 protected:
  ColorDropLibrary() : m_pix(ShippedLibrary()) {}

  // Has to stay declared above the function pointers. Members are initialised in order of
  // declaration, and each pointer below is bound through this module.
  PixModule m_pix;
  PFN_CreateFullColorDropHandle create = m_pix.Bind<PFN_CreateFullColorDropHandle>("CreateFullColorDropHandle");
  // Setting the target and releasing the handle share one function type, as do creating and
  // releasing a lattice. The compiler cannot notice a mix-up, so the name in the string has to be
  // right.
  PFN_FullColorDropRecord setInfo = m_pix.Bind<PFN_FullColorDropRecord>("SetFullColorDropInfo");
  PFN_FullColorDropFilterImage filter = m_pix.Bind<PFN_FullColorDropFilterImage>("FullColorDropFilterImage");
  PFN_FullColorDropRecord release = m_pix.Bind<PFN_FullColorDropRecord>("ReleaseFullColorDropHandle");
  PFN_CustomColorHandle createLattice = m_pix.Bind<PFN_CustomColorHandle>("CreateCustomColorHandle");
  PFN_CustomColorProcess process = m_pix.Bind<PFN_CustomColorProcess>("CustomColorProcess");
  PFN_CustomColorHandle releaseLattice = m_pix.Bind<PFN_CustomColorHandle>("ReleaseCustomColorHandle");
};

// The record points into the caller's vector, which must outlive it and must not be resized
// meanwhile. The 0xEE filling lets a test see whether a call wrote anything. Lines are packed
// without padding, so the stride equals the width.
VYRPIXIMAGEINFO GrayRecord(std::vector<uint8_t>& bytes, uint32_t width, uint32_t height) {
  bytes.assign(uint64_t{width} * height, 0xEE);
  VYRPIXIMAGEINFO record;
  record.lpData = bytes.data();
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(height);
  record.lSync = static_cast<int32_t>(width);
  record.ullDataSize = bytes.size();
  record.lBps = 8;
  record.lSpp = 1;
  return record;
}

// Walks one handle through its life: created without a target, refused a bad range, given a good
// one, used, released, and then tried again after its end.
TEST_F(ColorDropLibrary, AHandleServesOnlyWhileItLivesAndAfterItsTarget) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(4, 2, true, 300, scansim::kStampRed);
  VYRPIXIMAGEINFO source = RecordOf(sheet);
  std::vector<uint8_t> bytes;
  VYRPIXIMAGEINFO gray = GrayRecord(bytes, 4, 2);
  VYRPIXFULLCOLORDROP record;
  record.ullHandle = create();
  ASSERT_NE(record.ullHandle, 0u);
  EXPECT_EQ(filter(&gray, &source, &record), VYRPIX_E_HANDLE) << "no target yet";
  const uint32_t red = Colour(255, 0, 0);
  record.lpColors = &red;
  record.dwColorCount = 1;
  // 361 is one beyond the full circle. The refusal must not spoil the handle, as the next call
  // sets a valid range on the same one.
  record.dwHueRange = 361;
  EXPECT_EQ(setInfo(&record), VYRPIX_E_PARAMETER);
  record.dwHueRange = 60;
  record.bDropOut = 1;
  ASSERT_EQ(setInfo(&record), VYRPIX_OK);
  ASSERT_EQ(filter(&gray, &source, &record), VYRPIX_OK);
  // The eight pixels of 4 x 2 are all (200, 40, 40). Dropping the colour writes 200, its largest
  // channel, in place of the weighted gray.
  EXPECT_EQ(bytes, std::vector<uint8_t>(8, 200));
  // Release sets the field in the record to 0, so the value is saved first. Putting it back later
  // makes a stale handle, which must be refused, whereas 0 is accepted.
  const uint64_t handle = record.ullHandle;
  ASSERT_EQ(release(&record), VYRPIX_OK);
  EXPECT_EQ(record.ullHandle, 0u);
  EXPECT_EQ(release(&record), VYRPIX_OK) << "a handle of 0 is no error";
  record.ullHandle = handle;
  EXPECT_EQ(release(&record), VYRPIX_E_HANDLE);
  EXPECT_EQ(filter(&gray, &source, &record), VYRPIX_E_HANDLE);
}

TEST_F(ColorDropLibrary, ARefusedCallWritesNothing) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(4, 2, true, 300, scansim::kStampRed);
  VYRPIXIMAGEINFO source = RecordOf(sheet);
  std::vector<uint8_t> bytes;
  VYRPIXIMAGEINFO gray = GrayRecord(bytes, 4, 2);
  VYRPIXCUSTOMCOLOR lattice;
  lattice.dwMode = kVyrPixLatticeMode9;
  lattice.dwLatticeSize[0] = lattice.dwLatticeSize[1] = lattice.dwLatticeSize[2] = 9;
  // All 513 entries name the valid cell (6, 0, 0), so nothing but their number can cause the
  // refusal.
  std::vector<uint16_t> entries(513, 0x0600);
  lattice.lpEntries = entries.data();
  lattice.dwEntryCount = 513;
  EXPECT_EQ(createLattice(&lattice), VYRPIX_E_PARAMETER) << "more than 512 cells";
  // Cell indices run from 0 to 7, as 9 points enclose 8 cells along an axis. 0x0800 is the first
  // value beyond that, and 0x0700 below is the last valid one.
  entries[0] = 0x0800;
  lattice.dwEntryCount = 1;
  EXPECT_EQ(createLattice(&lattice), VYRPIX_E_PARAMETER) << "a cell index of 8";
  entries[0] = 0x0700;
  lattice.dwLatticeSize[2] = 8;
  EXPECT_EQ(createLattice(&lattice), VYRPIX_E_MODE);
  lattice.dwLatticeSize[2] = 9;
  // After three refused calls the field must still be 0, or a caller would release a handle it
  // never got.
  EXPECT_EQ(lattice.ullHandle, 0u);
  ASSERT_EQ(createLattice(&lattice), VYRPIX_OK);
  // The copy shares its pixel memory with gray, so a write through either record would show up in
  // the check of the 0xEE bytes.
  VYRPIXIMAGEINFO narrow = gray;
  narrow.lWidth = 3;
  narrow.lSync = 3;
  EXPECT_EQ(process(&narrow, &source, &lattice), VYRPIX_E_GEOMETRY);
  EXPECT_EQ(process(&gray, &gray, &lattice), VYRPIX_E_FORMAT) << "a gray source";
  EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0xEE));
  EXPECT_EQ(releaseLattice(&lattice), VYRPIX_OK);
  EXPECT_EQ(process(&gray, &source, &lattice), VYRPIX_E_HANDLE);
}

TEST_F(ColorDropLibrary, TheLatticeDropsOrEmphasisesItsCellsAndWeighsTheRest) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(2, 1, true, 300, scansim::kStampRed);
  // The second pixel falls into cell (1, 1, 6), which is not listed, so it shows what happens to
  // the remaining colours: the weighted gray 57, both when dropping and when emphasising.
  scansim::FillRect(sheet, {1, 0, 1, 1}, scansim::Rgb{40, 40, 200});
  VYRPIXIMAGEINFO source = RecordOf(sheet);
  std::vector<uint8_t> bytes;
  VYRPIXIMAGEINFO gray = GrayRecord(bytes, 2, 1);
  const uint16_t redCell = 6 << 8 | 1 << 4 | 1;  // (200, 40, 40) >> 5
  VYRPIXCUSTOMCOLOR lattice;
  lattice.dwMode = kVyrPixLatticeMode9;
  lattice.dwLatticeSize[0] = lattice.dwLatticeSize[1] = lattice.dwLatticeSize[2] = 9;
  lattice.lpEntries = &redCell;
  lattice.dwEntryCount = 1;
  ASSERT_EQ(createLattice(&lattice), VYRPIX_OK);
  ASSERT_EQ(process(&gray, &source, &lattice), VYRPIX_OK);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{200, 57}));
  ASSERT_EQ(releaseLattice(&lattice), VYRPIX_OK);
  // The mode goes in when the handle is created, so the old handle is released and a new one made
  // for the flag to count. Emphasis then writes 40, the smallest channel of the red, where
  // dropping wrote 200.
  lattice.dwMode |= kVyrPixLatticeEmphasis;
  ASSERT_EQ(createLattice(&lattice), VYRPIX_OK);
  ASSERT_EQ(process(&gray, &source, &lattice), VYRPIX_OK);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{40, 57}));
  ASSERT_EQ(releaseLattice(&lattice), VYRPIX_OK);
}

// ------------------------------------------------------------ the wrappers on a form

class FormPage : public ::testing::Test {
 protected:
  // Loads a fresh form for each test, because a successful drop turns the page itself into 8 bits.
  void SetUp() override { LoadImage(page, scansim::MakeFormSheet(200, 100, 300, colours)); }
  // Depth and width are asserted before any sample is read. A failed ASSERT leaves this helper but
  // not the test that called it.
  void ExpectForm(uint8_t red, uint8_t blue) {
    ASSERT_EQ(page.GetBpp(), 8u);
    ASSERT_EQ(page.GetWidth(), 200u);
    const scansim::FormLayout layout = scansim::FormLayoutOf(200, 100);
    // The offsets of 3 and 1 move the sample off the corner and into the rule. Text and paper are
    // sampled too, since neither may change.
    EXPECT_EQ(SampleAt(page, layout.redRule.x + 3, layout.redRule.y + 1), red);
    EXPECT_EQ(SampleAt(page, layout.blueRule.x + 3, layout.blueRule.y + 1), blue);
    EXPECT_EQ(SampleAt(page, layout.text.x + 2, layout.text.y + 2), colours.text);
    EXPECT_EQ(SampleAt(page, 0, 0), colours.paper);
  }
  scansim::FormColours colours;
  CVyrImageRasterAndInformation page;
};

TEST_F(FormPage, FullColorDropTakesTheRedRulesOutAndLeavesTheRest) {
  CVyrFullColorDrop drop;
  ASSERT_TRUE(drop.Init());
  const uint32_t red = Colour(255, 0, 0);
  // true drops the colour and false emphasises it, as the next test shows. The range of 60 around
  // red leaves out the blue rule, whose hue is 240.
  ASSERT_TRUE(drop.SetInfo(&red, 60, true, 255, 255));
  ASSERT_TRUE(drop.FullColorDrop(page));
  ExpectForm(200, WeightedGray(colours.blue));
  // Pins the value of the helper itself, because the check above would follow any change to its
  // weights.
  EXPECT_EQ(WeightedGray(colours.blue), 57);
}

TEST_F(FormPage, FullColorEmphasisDarkensTheRedRules) {
  CVyrFullColorDrop drop;
  ASSERT_TRUE(drop.Init());
  const uint32_t red = Colour(255, 0, 0);
  ASSERT_TRUE(drop.SetInfo(&red, 60, false, 255, 255));
  ASSERT_TRUE(drop.FullColorDrop(page));
  ExpectForm(40, 57);
}

// Runs the chain from the gamma block over the listed cells to the page, and has to reach the same
// values as CVyrFullColorDrop with hue 0 and range 60.
TEST_F(FormPage, TheCreatersLatticeDropsTheSameRules) {
  rst::CVyrVectorBuffer cells;
  {
    // The creator and its block end with this scope, so the list of cells has to stand on its own
    // when the drop uses it.
    CCustomColorCreater creater;
    const std::vector<uint8_t> block = IdentityBlock();
    ASSERT_TRUE(creater.SetInfo(HsvTarget(0, 60), block.data(), static_cast<uint32_t>(block.size())));
    ASSERT_TRUE(creater.CreateCustomColorData(cells));
  }
  CVyrFullColorDrop2 drop;
  drop.PrepareColorLattice();
  // The second argument counts entries, not bytes, hence half the buffer size.
  ASSERT_TRUE(drop.SetColorLattice(cells.GetData(), cells.GetSize() / 2));
  ASSERT_TRUE(drop.FullColorDrop(page)) << "binds the library itself";
  ExpectForm(200, 57);
}

TEST(VyrFullColorDrop2, KeepsTheCreatersEntriesAsNativeValues) {
  CVyrFullColorDrop2 drop;
  const uint8_t entry[2] = {0x01, 0x23};
  ASSERT_TRUE(drop.SetColorLattice(entry, 1));
  ASSERT_EQ(drop.Record().dwEntryCount, 1u);
  // The bytes 0x01, 0x23 must be joined high byte first. Copied as they lie on a little-endian
  // machine they would read as 0x2301, a different cell.
  EXPECT_EQ(drop.Record().lpEntries[0], 0x0123);
  vyrtest::LogCapture log;
  // An empty list is refused here although the creator reports one as a success, so a caller has
  // to deal with the case of no matching cell itself.
  EXPECT_FALSE(drop.SetColorLattice(entry, 0));
  EXPECT_TRUE(log.Contains("CVyrFullColorDrop2::SetColorLattice invalid argument"));
}

TEST(VyrFullColorDrop2, AFailingLibraryLeavesThePageAndFreesItsHandle) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakeFormSheet(40, 20, 300));
  // Copies the pixels before the call, as the page is what a failing call must leave unchanged.
  const std::vector<uint8_t> before = Bytes(page);
  CVyrFullColorDrop2 drop;
  drop.PrepareColorLattice();
  const uint8_t entry[2] = {0x06, 0x11};
  ASSERT_TRUE(drop.SetColorLattice(entry, 1));
  pix.Fail("CustomColorProcess", VYRPIX_E_INTERNAL);
  vyrtest::LogCapture log;
  EXPECT_FALSE(drop.FullColorDrop(page));
  EXPECT_TRUE(log.Contains("CVyrFullColorDrop2::FullColorDrop function error!"));
  EXPECT_EQ(Bytes(page), before);
  // The handle was created before the failing call, so it has to be released on the error path as
  // well, and just once.
  EXPECT_EQ(pix.Calls("ReleaseCustomColorHandle"), 1u);
  pix.Fail(nullptr, 0);
}

TEST(VyrFullColorDrop, WithoutItsEntryPointsNothingIsCalled) {
  FixtureScope scope("pixlasterroronly");
  CVyrFullColorDrop drop;
  // The failed Init is followed by the other calls on purpose: each must return false without
  // going through an address that was not found.
  EXPECT_FALSE(drop.Init());
  const uint32_t red = Colour(255, 0, 0);
  EXPECT_FALSE(drop.SetInfo(&red, 60, true, 255, 255));
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakeFormSheet(40, 20, 300));
  EXPECT_FALSE(drop.FullColorDrop(page));
  // Still 24 bits, where a drop that went through would have left 8.
  EXPECT_EQ(page.GetBpp(), 24u);
  CVyrFullColorDrop2 lattice;
  vyrtest::LogCapture log;
  // No Init comes first, as this wrapper looks up the library in FullColorDrop itself, so the
  // missing address is reported from there.
  EXPECT_FALSE(lattice.FullColorDrop(page));
  bool named = false;
  for (const std::string& text : log.Texts()) {
    // rfind with position 0 can match only at the start, so the message may go on after this text.
    // The flag is gathered over the lines because others may be logged as well.
    named |= text.rfind("CVyrFullColorDrop2::FullColorDrop function address error!", 0) == 0;
  }
  EXPECT_TRUE(named);
}

}  // namespace
