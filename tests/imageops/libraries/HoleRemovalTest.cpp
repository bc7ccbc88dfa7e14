// The punch-hole gate and its holders: the records it builds, the discs of
// a filing punch found and filled on a text page (and nothing else written),
// two-sided detection keeping only the mirrored holes, the level each
// detection takes on several threads, the library's handle kept through a
// failing answer, and holders that close their handle exactly once by their
// kind, also after moving to another image, through the build that watches
// the library's calls (and the one without the close entry points).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "imageops/libraries/HoleRemoval.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/PunchLibraryFixture.h"
#include "imageops/libraries/PunchTestSupport.h"

namespace {

using punchtest::kMmPerInch;
using punchtest::kPaper;
using punchtest::PunchLibrary;
using punchtest::TextPage;

// A page of the system from a sheet: gray as it is, or 1-bit (a set bit
// dark, flavour 1) through the binarisation the host asks for.
void LoadPage(CVyrImageRasterAndInformation& image, const scansim::SheetImage& sheet, bool bits = false) {
  if (!bits) {
    pixtest::LoadImage(image, sheet);
    return;
  }
  // The packed lines carry no padding, and the copy below relies on the image having the same
  // layout; the size check stops it otherwise. A failed ASSERT leaves only this helper, not the
  // test that called it.
  const std::vector<uint8_t> packed = scansim::BinarizeSheet(sheet, 128);
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(sheet.width), static_cast<int32_t>(sheet.height), 1));
  image.SetXResolution(static_cast<int32_t>(sheet.resolution));
  image.SetYResolution(static_cast<int32_t>(sheet.resolution));
  // Binarising gives set bits for dark, so the flavour has to be 1 for the page to be read the
  // right way round.
  image.SetPixelFlavor(1);
  ASSERT_EQ(image.GetSize(), packed.size());
  std::memcpy(image.GetPtr(), packed.data(), packed.size());
}

class HoleRemoval : public ::testing::Test {
 protected:
  // The library that counts calls is set up before a test body runs. It outlives the holders and
  // pages local to that body, so their closing calls still reach it and are counted.
  PunchLibrary library{"punchfault"};
  CHoleRemoval& removal = CHoleRemoval::Instance();
};

// ------------------------------------------------------------ records

TEST(HoleRemovalRecords, TheRecordCarriesTheLargerResolutionAndThePlanesLineBytes) {
  CVyrImageRasterAndInformation image;
  ASSERT_TRUE(image.CreateImage(1000, 10, 8));
  image.SetXResolution(600);
  image.SetYResolution(300);
  PUNCHFIXIMAGE record;
  ASSERT_TRUE(CHoleRemoval::RecordOf(image, record));
  EXPECT_EQ(record.dwResolution, 600u);
  EXPECT_EQ(record.byBitsPerPixel, 8u);
  EXPECT_EQ(record.dwDataSize, 10000u);

  CVyrImageRasterAndInformation planes;
  ASSERT_TRUE(planes.CreateImage(1000, 10, 24));
  planes.SetRGBOrder(LINE_ORDER);
  // The image counts the bytes of one plane's line while the record counts those of a whole colour
  // line, so 1000 here has to come out as 3 * 1000 = 3000.
  planes.m_vyrImageInfo.lSync = 1000;  // one plane line
  ASSERT_TRUE(planes.ResizeBuffer());
  ASSERT_TRUE(CHoleRemoval::RecordOf(planes, record));
  EXPECT_EQ(record.dwBytesPerLine, 3000u);
  EXPECT_EQ(record.dwRGBOrder, 1u);
  EXPECT_EQ(record.byBitsPerPixel, 24u);

  // A buffer short of its lines is never handed over.
  CVyrImageRasterAndInformation shortImage;
  ASSERT_TRUE(shortImage.CreateImage(1000, 10, 8));
  // Only the height is raised, not the buffer: 11 lines need 11000 bytes and 10000 are there, so
  // RecordOf must refuse.
  shortImage.m_vyrImageInfo.lHeight = 11;
  EXPECT_FALSE(CHoleRemoval::RecordOf(shortImage, record));
}

TEST(HoleRemovalRecords, SidesTurnedOppositeWaysAreAligned) {
  const struct {
    // Upright sides count as aligned when they are half a turn apart (0 and 180), sideways ones
    // when both are turned alike (90 and 90, or 270 and 270). The last three cases are the
    // opposite pairings and give 0.
    int32_t first, second;
    uint32_t aligned;
  } kCases[] = {{0, 180, 1}, {180, 0, 1}, {90, 90, 1}, {270, 270, 1}, {90, 270, 0}, {0, 0, 0}, {180, 180, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(CHoleRemoval::SidesAligned(c.first, c.second), c.aligned) << c.first << ", " << c.second;
  }
}

TEST(HoleRemovalRecords, OnlyABilevelImagePassesTheCheck) {
  CVyrImageRasterAndInformation gray;
  ASSERT_TRUE(gray.CreateImage(8, 8, 8));
  CVyrImageRasterAndInformation bits;
  ASSERT_TRUE(bits.CreateImage(8, 8, 1));
  vyrtest::LogCapture log;
  // The null case comes first because it must be refused without a message; after the gray image
  // the log would already hold one.
  EXPECT_FALSE(CHoleRemoval::check(nullptr));
  EXPECT_FALSE(log.Contains("CHoleRemoval::check, invalide mode"));
  EXPECT_FALSE(CHoleRemoval::check(&gray));
  EXPECT_TRUE(log.Contains("CHoleRemoval::check, invalide mode"));
  EXPECT_TRUE(CHoleRemoval::check(&bits));
}

// ------------------------------------------------------------ finding and filling

TEST_F(HoleRemoval, TheDiscsOfAFilingPunchAreFilledWithThePaperAndNothingElseChanges) {
  const scansim::SheetImage plain = TextPage();
  // The clean page is kept beside the marked one: the filled discs are compared with the first,
  // everything else with the second.
  scansim::SheetImage marked = plain;
  const std::vector<scansim::PunchMark> holes = scansim::FilingHoles(marked, 12);
  scansim::DrawPunchMarks(marked, holes);
  CVyrImageRasterAndInformation page;
  LoadPage(page, marked);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  ASSERT_TRUE(removal.DetectSimplex(page, *holder, 128));
  ASSERT_NE(holder->GetHandle(), nullptr);
  EXPECT_EQ(library.LevelOf(holder->GetHandle()), 128);
  ASSERT_TRUE(removal.DeleteSimplex(page, *holder));
  EXPECT_EQ(holder->GetHandle(), nullptr);  // closed
  EXPECT_EQ(library.Live(), 0);

  const double dpmm = plain.resolution / kMmPerInch;
  // The parts add up to a radius of 4 mm, which at 300 dpi is about 47 pixels.
  const double reach = (6 / 2.0 + 0.5 + 0.5) * dpmm;  // the disc, its widening and a pixel of rim
  uint32_t worst = 0;
  uint32_t changedOutside = 0;
  for (uint32_t y = 0; y < plain.height; ++y) {
    for (uint32_t x = 0; x < plain.width; ++x) {
      bool inside = false;
      for (const auto& hole : holes) {
        const double dx = x - hole.xMm * dpmm, dy = y - hole.yMm * dpmm;
        inside = inside || dx * dx + dy * dy <= reach * reach;
      }
      const uint8_t now = pixtest::SampleAt(page, x, y);
      if (inside) {
        // Inside a disc the page must come back to within 3 levels of the page before it was
        // punched.
        worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(now - plain.Line(y)[x])));
      } else if (now != marked.Line(y)[x]) {
        // Outside the discs even a change of one level counts, since the removal may write nowhere
        // else.
        ++changedOutside;
      }
    }
  }
  EXPECT_LE(worst, 3u);
  EXPECT_EQ(changedOutside, 0u);
}

TEST_F(HoleRemoval, MarksThatAreNoHolesAreLeftAsTheyAre) {
  const scansim::SheetImage plain = TextPage(150);
  // Half the page height, turned from pixels into millimetres, since marks are placed in
  // millimetres.
  const double middleMm = plain.height * kMmPerInch / plain.resolution / 2;
  using scansim::MarkShape;
  // Each mark departs from a filing hole in one respect: its size, its outline, its hollow middle
  // or its place far from the edge.
  const struct {
    const char* what;
    scansim::PunchMark mark;
  } kCases[] = {{"a 15 mm disc", {12, middleMm, 15}},
                {"a 6 mm square", {12, middleMm, 6, MarkShape::Square}},
                {"a letter o", {12, middleMm, 6, MarkShape::Ring}},
                {"a disc in the middle of the page", {105, middleMm, 6}}};
  for (const auto& c : kCases) {
    scansim::SheetImage marked = plain;
    scansim::DrawPunchMarks(marked, {c.mark});
    CVyrImageRasterAndInformation page;
    LoadPage(page, marked);
    std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
    ASSERT_TRUE(removal.DetectSimplex(page, *holder, 128)) << c.what;
    // Having nothing to fill is no failure: both steps succeed, and the page must stay equal byte
    // for byte.
    ASSERT_TRUE(removal.DeleteSimplex(page, *holder)) << c.what;
    EXPECT_EQ(pixtest::Bytes(page), marked.pixels) << c.what;
  }
}

TEST_F(HoleRemoval, ABilevelPageKeepsFlavourZeroAndTheFilledHoles) {
  scansim::SheetImage marked = TextPage(200);
  const std::vector<scansim::PunchMark> holes = scansim::FilingHoles(marked, 12);
  scansim::DrawPunchMarks(marked, holes);
  CVyrImageRasterAndInformation page;
  LoadPage(page, marked, true);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  ASSERT_TRUE(removal.DetectSimplex(page, *holder, 128));
  // The bits turn over together with the flavour, so the page looks the same but a clear bit is
  // now dark. The holes were found under flavour 1 and are filled under flavour 0, so the fill has
  // to go by the page's flavour at that time.
  page.SetFlavorAndImage(0);  // as the detection step leaves it
  const auto darkAtCentre = [&](const scansim::PunchMark& hole) {
    const double dpmm = marked.resolution / kMmPerInch;
    const auto x = static_cast<uint32_t>(hole.xMm * dpmm), y = static_cast<uint32_t>(hole.yMm * dpmm);
    // Flavour 0: a clear bit is dark.
    return (page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] & (0x80 >> (x % 8))) == 0;
  };
  // Makes sure the first hole is dark before the fill; with the wrong polarity the checks after it
  // would pass without any filling.
  ASSERT_TRUE(darkAtCentre(holes[0]));
  ASSERT_TRUE(removal.DeleteSimplex(page, *holder));
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
  for (const auto& hole : holes) EXPECT_FALSE(darkAtCentre(hole)) << hole.yMm;
}

TEST_F(HoleRemoval, TwoSidedDetectionKeepsOnlyTheHolesTheBackHasAtTheirMirrorPlace) {
  const scansim::SheetImage plain = TextPage();
  scansim::SheetImage front = plain;
  std::vector<scansim::PunchMark> holes = scansim::FilingHoles(front, 12);
  const double middleMm = front.height * kMmPerInch / front.resolution / 2;
  // This mark has the same size as the filing holes and also lies near an edge, so what sets it
  // apart is that the back has no partner for it.
  const scansim::PunchMark frontOnly{198, middleMm, 6};
  std::vector<scansim::PunchMark> frontMarks = holes;
  frontMarks.push_back(frontOnly);
  scansim::DrawPunchMarks(front, frontMarks);
  scansim::SheetImage back = scansim::MakePlainSheet(plain.width, plain.height, false, 300, scansim::Gray(kPaper));
  std::vector<scansim::PunchMark> mirrored;
  // The back is seen from the other side, so each hole has to be drawn at its mirrored place to
  // count as the same hole through the paper.
  for (const auto& hole : holes) mirrored.push_back(scansim::MirroredMark(hole, back));
  scansim::DrawPunchMarks(back, mirrored);
  CVyrImageRasterAndInformation page, other;
  LoadPage(page, front);
  LoadPage(other, back, true);
  // Taken before the detection so that the check below shows DeleteDuplex closing the handle
  // itself, once, through the duplex entry.
  const uint32_t closes = library.Calls("ImgDeleteHole2_close");
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kDuplex));
  ASSERT_TRUE(removal.DetectDuplex(page, &other, *holder, 128));
  ASSERT_TRUE(removal.DeleteDuplex(page, *holder));
  EXPECT_EQ(library.Calls("ImgDeleteHole2_close"), closes + 1);
  const double dpmm = plain.resolution / kMmPerInch;
  for (const auto& hole : holes) {
    EXPECT_GE(pixtest::SampleAt(page, static_cast<uint32_t>(hole.xMm * dpmm), static_cast<uint32_t>(hole.yMm * dpmm)),
              kPaper - 3);
  }
  // The mark without a partner must keep the level it was drawn with, right at its centre.
  EXPECT_EQ(
      pixtest::SampleAt(page, static_cast<uint32_t>(frontOnly.xMm * dpmm), static_cast<uint32_t>(frontOnly.yMm * dpmm)),
      scansim::kHoleLevel);

  // The other side must be bilevel.
  vyrtest::LogCapture log;
  CVyrImageRasterAndInformation gray;
  LoadPage(gray, back);
  // The holder was emptied by DeleteDuplex, and neither refused detection may put a handle into
  // it.
  EXPECT_FALSE(removal.DetectDuplex(page, &gray, *holder, 128));
  EXPECT_TRUE(log.Contains("CHoleRemoval::check, invalide mode"));
  EXPECT_FALSE(removal.DetectDuplex(page, nullptr, *holder, 128));
  EXPECT_EQ(holder->GetHandle(), nullptr);
}

TEST_F(HoleRemoval, AFailingAnswerStillKeepsTheHandleTheLibraryGave) {
  scansim::SheetImage marked = TextPage();
  scansim::DrawPunchMarks(marked, scansim::FilingHoles(marked, 12));
  CVyrImageRasterAndInformation page;
  LoadPage(page, marked);
  // Makes the library answer -1 while it still hands out a handle. The log shows that answer as
  // the unsigned 0xffffffff.
  library.ForceAnswer("ImgDeleteHole1_detect", -1);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  vyrtest::LogCapture log;
  // Success follows the handle here, not the answer. If the handle were dropped on a failing
  // answer, nobody could close it any more.
  EXPECT_TRUE(removal.DetectSimplex(page, *holder, 100));
  EXPECT_TRUE(log.Contains("CHoleRemoval::DetectSimplex, ImgDeleteHole1_detect return 0xffffffff"));
  EXPECT_NE(holder->GetHandle(), nullptr);
  EXPECT_EQ(library.Live(), 1);
  // The holder's destructor closes the handle, which brings the live count back to zero.
  holder.reset();
  EXPECT_EQ(library.Live(), 0);
}

TEST_F(HoleRemoval, DetectionsOnSeveralThreadsEachReachTheLibraryWithTheirOwnLevel) {
  scansim::SheetImage marked = TextPage(150);
  scansim::DrawPunchMarks(marked, scansim::FilingHoles(marked, 12), 60);
  // Both threads count into this, so it is atomic, and it is read only after both have been
  // joined.
  std::atomic<int> wrong{0};
  const auto run = [&](uint8_t level) {
    CVyrImageRasterAndInformation page;
    LoadPage(page, marked);
    for (int i = 0; i < 6; ++i) {
      // A new holder for each round closes its handle at the end of that round, so no handle is
      // left once the threads are done.
      std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
      // The threads use different levels, 40 and 200, so a level kept in common between detections
      // would show up as the other thread's. The level is asked for only after a successful
      // detection, when there is a handle to ask about.
      if (!removal.DetectSimplex(page, *holder, level) || library.LevelOf(holder->GetHandle()) != level) ++wrong;
    }
  };
  std::thread low(run, 40);
  std::thread high(run, 200);
  low.join();
  high.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(library.Live(), 0);
}

// ------------------------------------------------------------ holders

TEST_F(HoleRemoval, HoldersCloseTheirHandleOnceByTheirKindWhereverTheyMove) {
  scansim::SheetImage marked = TextPage(150);
  CVyrImageRasterAndInformation page, bits;
  LoadPage(page, marked);
  LoadPage(bits, marked, true);
  // Starting counts for the two close entries, so that each close below can be put down to its
  // kind.
  const uint32_t simplexCloses = library.Calls("ImgDeleteHole1_close");
  const uint32_t duplexCloses = library.Calls("ImgDeleteHole2_close");
  // Taking the held handle again closes nothing.
  std::unique_ptr<CHoleHandle> simplex(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  ASSERT_TRUE(removal.DetectSimplex(page, *simplex, 128));
  EXPECT_FALSE(simplex->IsDuplex());
  // Setting the handle a holder already has must not close it first, or the holder would be left
  // with a dead one.
  EXPECT_TRUE(simplex->SetHandle(simplex->GetHandle()));
  EXPECT_EQ(library.Calls("ImgDeleteHole1_close"), simplexCloses);
  // A second detection into the same holder closes the first handle.
  ASSERT_TRUE(removal.DetectSimplex(page, *simplex, 128));
  EXPECT_EQ(library.Calls("ImgDeleteHole1_close"), simplexCloses + 1);
  // The holder is reused, so the first handle must be gone and only the second alive.
  EXPECT_EQ(library.Live(), 1);

  // A duplex holder moved to another image with its side data still
  // closes, through the duplex close.
  auto source = std::make_unique<CVyrImageRasterAndInformation>();
  source->m_AssistantInformation.pHoleHandle = CHoleRemoval::NewHandle(CHoleHandle::kDuplex);
  ASSERT_TRUE(removal.DetectDuplex(page, &bits, *source->m_AssistantInformation.pHoleHandle, 128));
  EXPECT_TRUE(source->m_AssistantInformation.pHoleHandle->IsDuplex());
  // One handle in the simplex holder and one in the duplex holder.
  EXPECT_EQ(library.Live(), 2);
  CVyrImageRasterAndInformation target;
  // After the move the target owns the holder and the source must no longer close it. Destroying
  // the source therefore leaves both handles alive.
  ASSERT_TRUE(target.MoveAssistantInformation(source->m_AssistantInformation));
  source.reset();
  EXPECT_EQ(library.Live(), 2);
  target.m_AssistantInformation.DeleteHoleHandle();
  EXPECT_EQ(library.Calls("ImgDeleteHole2_close"), duplexCloses + 1);
  simplex.reset();
  // Two simplex closes in all: one when the second detection replaced the first handle, one from
  // the destructor just now.
  EXPECT_EQ(library.Calls("ImgDeleteHole1_close"), simplexCloses + 2);
  EXPECT_EQ(library.Live(), 0);
}

TEST(HoleRemovalWithoutClose, AHandleIsDroppedWithoutACallWhenTheLibraryCannotCloseIt) {
  PunchLibrary library("punchnoclose");
  scansim::SheetImage marked = TextPage(150);
  CVyrImageRasterAndInformation page;
  LoadPage(page, marked);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  ASSERT_TRUE(CHoleRemoval::Instance().DetectSimplex(page, *holder, 128));
  ASSERT_NE(holder->GetHandle(), nullptr);
  // Closing still reports success and empties the holder, so callers need not know whether the
  // library has a close entry.
  EXPECT_TRUE(holder->CloseHandle());
  EXPECT_EQ(holder->GetHandle(), nullptr);
}

}  // namespace
