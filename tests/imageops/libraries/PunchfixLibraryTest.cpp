// The punch-hole library on its own, through its six entry points: the
// holes of a filing punch found on a text page (gray, colour in both
// layouts and bilevel) and no shape that is not a hole, the holes filled
// with the paper and nothing else written, two-sided detection keeping the
// holes the other side has at their mirror place, a handle found at one
// resolution deleting at another, the level each call brings, and every
// refusal writing nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "foundation/system/LibraryTestSupport.h"
#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/PunchTestSupport.h"
#include "runtime/punchfix/PunchfixApi.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using punchtest::kMmPerInch;
using punchtest::kPaper;
using punchtest::TextPage;

std::string PunchfixPath() { return vyrtest::BuiltLibrary("", "punchfix.dll"); }

// What the library is given of a page, in each of its forms.
enum class Form { Gray, Colour, Planes, Bits };

// The record points into this object's own bytes. Returning an Image keeps the pointer good, since
// a moved vector keeps its buffer, but a plain copy's record still points at the bytes of the
// image it was copied from. Set lpData again when the copy's own bytes are meant.
struct Image {
  std::vector<uint8_t> bytes;
  PUNCHFIXIMAGE record;
};

// Builds the bytes first and fills in lpData and dwDataSize last, because resizing or assigning
// the vector gives it a new buffer. Width, height and resolution are the same in all forms; only
// the line length, the depth and the order of the samples differ.
Image ImageOf(const scansim::SheetImage& page, Form form) {
  Image image;
  image.record.dwWidth = page.width;
  image.record.dwHeight = page.height;
  image.record.dwResolution = page.resolution;
  switch (form) {
    case Form::Bits:
      image.bytes = scansim::BinarizeSheet(page, 128);
      // Eight pixels to a byte, a part-filled last byte counted whole: the 827 pixels of a 210 mm
      // line at 100 dpi take 104 bytes.
      image.record.dwBytesPerLine = (page.width + 7) / 8;
      image.record.byBitsPerPixel = 1;
      break;
    case Form::Planes:
      // Three samples are read for each pixel, so the page must be a colour one. Within a line all
      // the first samples come first, then the second and the third: sample c of pixel x lands c *
      // width + x bytes into its line.
      image.bytes.resize(page.pixels.size());
      for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
          for (uint32_t c = 0; c < 3; ++c)
            image.bytes[uint64_t{y} * page.BytesPerLine() + c * page.width + x] = page.Line(y)[3 * x + c];
      image.record.dwBytesPerLine = page.BytesPerLine();
      image.record.byBitsPerPixel = 24;
      image.record.dwRGBOrder = 1;
      break;
    default:
      image.bytes = page.pixels;
      image.record.dwBytesPerLine = page.BytesPerLine();
      // 8 for a gray page, 24 for one of three samples per pixel.
      image.record.byBitsPerPixel = static_cast<uint8_t>(8 * page.samplesPerPixel);
      break;
  }
  image.record.lpData = image.bytes.data();
  image.record.dwDataSize = static_cast<uint32_t>(image.bytes.size());
  return image;
}

bool IsColour(Form form) { return form == Form::Colour || form == Form::Planes; }

// Loads the library anew for each test and binds its six entry points while the fixture is
// constructed, before SetUp runs. The bound pointers are good only until TearDown frees the
// module.
class Punchfix : public ::testing::Test {
 protected:
  template <class F>
  F Bind(const char* name) {
    // A missing entry point is reported without ending the test here: gtest's ASSERT macros return
    // no value, so they cannot stand in a function that returns one.
    auto f = reinterpret_cast<F>(vyr::platform::GetProcAddress(m_module, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // A failure here skips the test body but not TearDown, which is why TearDown checks the module
  // for null.
  void SetUp() override { ASSERT_NE(m_module, nullptr) << PunchfixPath(); }
  void TearDown() override {
    if (m_module != nullptr) vyr::platform::FreeLibrary(m_module);
  }

  // Must stay declared ahead of the entry points: members are initialised in the order of
  // declaration, and each Bind below reads the module.
  vyr::platform::ModuleHandle m_module = vyr::platform::LoadLibraryPath(PunchfixPath().c_str());
  PFN_ImgDeleteHole1_detect detect1 = Bind<PFN_ImgDeleteHole1_detect>("ImgDeleteHole1_detect");
  PFN_ImgDeleteHole2_detect detect2 = Bind<PFN_ImgDeleteHole2_detect>("ImgDeleteHole2_detect");
  PFN_ImgDeleteHole1_delete delete1 = Bind<PFN_ImgDeleteHole1_delete>("ImgDeleteHole1_delete");
  PFN_ImgDeleteHole2_delete delete2 = Bind<PFN_ImgDeleteHole2_delete>("ImgDeleteHole2_delete");
  PFN_ImgDeleteHole1_close close1 = Bind<PFN_ImgDeleteHole1_close>("ImgDeleteHole1_close");
  PFN_ImgDeleteHole2_close close2 = Bind<PFN_ImgDeleteHole2_close>("ImgDeleteHole2_close");

  // Simplex detection at `level`: the holes found (or the code), the
  // handle closed unless asked for.
  int32_t Detect(const Image& image, uint32_t level = 128, uint64_t* kept = nullptr) {
    // Only the level is set; the remaining fields keep the values PUNCHFIXSIMPLEX starts with.
    PUNCHFIXSIMPLEX parameters;
    parameters.dwLevel = level;
    uint64_t handle = 0;
    const int32_t found = detect1(&image.record, nullptr, &parameters, &handle);
    // A negative result is a refusal code. No handle came with it, so there is nothing to close
    // and `kept` is left as it was.
    if (found < 0) return found;
    // Holds for a count of 0 too: a detection that finds no hole still hands out a handle, and
    // that one has to be closed like the others.
    EXPECT_NE(handle, 0u);
    if (kept != nullptr) {
      *kept = handle;
    } else {
      EXPECT_EQ(close1(handle), 0);
    }
    return found;
  }
};

TEST(PunchfixExports, TheLibraryExportsExactlyItsSixEntryPoints) {
  // Comparing whole sets catches an export too many as well as one missing.
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(PunchfixPath(), names));
  EXPECT_EQ(names, (std::set<std::string>{"ImgDeleteHole1_detect", "ImgDeleteHole1_delete", "ImgDeleteHole1_close",
                                          "ImgDeleteHole2_detect", "ImgDeleteHole2_delete", "ImgDeleteHole2_close"}));
}

// ------------------------------------------------------------ what is a hole

struct MarkCase {
  const char* what;
  // Positions are the centre of the mark in millimetres from the left and top edges, followed by
  // the size across.
  std::vector<scansim::PunchMark> marks;
  int32_t holes;
};

std::vector<MarkCase> MarkCases(const scansim::SheetImage& page) {
  // Half the page height in millimetres, worked back from the pixels: 2362 lines at 300 dpi are
  // 199.98 mm, so the middle is 99.99 mm.
  const double middleMm = page.height * kMmPerInch / page.resolution / 2;
  using scansim::MarkShape;
  // The page is 210 mm wide, so x 198 lies 12 mm from the right edge and x 105 halfway across. A 6
  // mm disc centred at x 2 would span -1 to 5 mm, so part of it falls off the page. The rows that
  // expect 0 differ from an accepted disc in one respect: size, shape or place.
  return {
      {"three 6 mm discs 12 mm from the left edge", scansim::FilingHoles(page, 12), 3},
      {"a disc in the right band", {{198, middleMm, 6}}, 1},
      {"a disc in the top band, 5 mm across", {{105, 5, 5}}, 1},
      {"a 15 mm disc", {{12, middleMm, 15}}, 0},
      {"a 3 mm disc", {{12, middleMm, 3}}, 0},
      {"a 6 mm square", {{12, middleMm, 6, MarkShape::Square}}, 0},
      {"a letter o", {{12, middleMm, 6, MarkShape::Ring}}, 0},
      {"a disc in the middle of the page", {{105, middleMm, 6}}, 0},
      {"a disc cut by the edge", {{2, middleMm, 6}}, 0},
      {"no mark", {}, 0},
  };
}

// Gray and bilevel here; the colour layouts find their holes in the
// deletion test below.
TEST_F(Punchfix, OnlyTheDiscsOfAPunchInTheEdgeBandsAreHoles) {
  const scansim::SheetImage plain = TextPage();
  for (const Form form : {Form::Gray, Form::Bits}) {
    for (const MarkCase& test : MarkCases(plain)) {
      // A fresh copy for each case, so that the marks of one row are not still there for the next.
      scansim::SheetImage page = plain;
      scansim::DrawPunchMarks(page, test.marks);
      EXPECT_EQ(Detect(ImageOf(page, form)), test.holes) << test.what << ", form " << static_cast<int>(form);
    }
  }
}

// Two threads detect on the same image at different levels. If the library kept the level in
// shared state, one thread's level could reach the other's call and change its count.
TEST_F(Punchfix, EachCallDetectsAtItsOwnLevelWhateverRunsBeside) {
  scansim::SheetImage page = TextPage();
  scansim::DrawPunchMarks(page, scansim::FilingHoles(page), 60);  // holes of level 60
  const Image image = ImageOf(page, Form::Gray);
  // Both threads add to this counter, hence the atomic. It is read only after both joins.
  std::atomic<int> wrong{0};
  const auto run = [&](uint32_t level, int32_t expected) {
    for (int i = 0; i < 8; ++i)
      if (Detect(image, level) != expected) ++wrong;
  };
  std::thread below(run, 40, 0);  // the holes are not darker than 40
  // Holes of gray 60 are darker than 200 while the paper of 240 is not, so all three are found.
  std::thread above(run, 200, 3);
  below.join();
  above.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ------------------------------------------------------------ deletion

// Checks a page after deletion against the page before (`marked`) and the
// paper without the marks (`plain`): inside each disc (with its soft rim)
// the paper within `tolerance`, beyond the filled disc and its widening
// every byte as it was. Only the squares around the marks are looked at
// pixel by pixel; the rest of the page is compared whole.
void ExpectFilled(const std::vector<uint8_t>& out, const Image& marked, const Image& plain,
                  const std::vector<scansim::PunchMark>& marks, uint32_t resolution, int tolerance) {
  const PUNCHFIXIMAGE& record = marked.record;
  // Pixels per millimetre, 11.81 at 300 dpi. The marks are given in millimetres, while all
  // distances below are in pixels.
  const double perMm = resolution / kMmPerInch;
  const bool bits = record.byBitsPerPixel == 1;
  const uint32_t samples = bits ? 1 : record.byBitsPerPixel / 8u;
  // Index of the byte that holds sample c of pixel (x, y). Bilevel packs eight pixels into a byte;
  // line order puts a whole plane of dwWidth bytes before the next; pixel order keeps the samples
  // of a pixel together.
  const auto offset = [&](uint32_t x, uint32_t y, uint32_t c) {
    const uint64_t line = uint64_t{y} * record.dwBytesPerLine;
    if (bits) return line + x / 8;
    return line + (record.dwRGBOrder == 1 ? uint64_t{c} * record.dwWidth + x : uint64_t{x} * samples + c);
  };
  // In a bilevel line the leftmost pixel is the top bit of its byte: pixel 10 is in byte 1,
  // shifted down by 7 - 2 = 5.
  const auto value = [&](const std::vector<uint8_t>& bytes, uint32_t x, uint32_t y, uint32_t c) {
    const uint8_t byte = bytes[offset(x, y, c)];
    return bits ? (byte >> (7 - x % 8)) & 1 : static_cast<int>(byte);
  };
  // Working copies in which the pixels around the marks are blanked on both sides, so that the
  // final comparison covers just the rest of the page.
  std::vector<uint8_t> outRest = out;
  std::vector<uint8_t> markedRest = marked.bytes;
  uint32_t wrongInside = 0;
  for (const auto& mark : marks) {
    const double cx = mark.xMm * perMm;
    const double cy = mark.yMm * perMm;
    const double radius = mark.sizeMm / 2 * perMm;
    // Half the side of the square looked at: for a 6 mm disc at 300 dpi 35.4 + 5.9 + 2 = 43.3
    // pixels. Nothing clips the square to the page, so it must lie wholly inside: for a disc
    // centred 12 mm from the left it starts at column 98.
    const double reach = radius + 0.5 * perMm + 2;
    for (auto y = static_cast<uint32_t>(cy - reach); y <= static_cast<uint32_t>(cy + reach); ++y) {
      for (auto x = static_cast<uint32_t>(cx - reach); x <= static_cast<uint32_t>(cx + reach); ++x) {
        // Distance of the pixel's centre from the disc's rim, negative inside the disc.
        const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
        if (distance > 0.5 * perMm + 2) continue;  // beyond: compared whole
        for (uint32_t c = 0; c < samples; ++c) {
          // Out to 0.3 mm beyond the rim, 3.5 pixels at 300 dpi, the paper is expected. From there
          // to 0.5 mm and 2 pixels, 7.9 in all, a pixel is blanked but not judged, since the
          // widened fill may or may not reach it.
          if (distance <= 0.3 * perMm) wrongInside += std::abs(value(out, x, y, c) - value(plain.bytes, x, y, c)) > tolerance;
          // One bit for a bilevel pixel, so its neighbours in the same byte are still compared: x
          // % 8 = 3 gives 0x10. Otherwise the whole byte.
          const auto mask = static_cast<uint8_t>(bits ? 0x80 >> (x % 8) : 0xFF);
          outRest[offset(x, y, c)] &= static_cast<uint8_t>(~mask);
          markedRest[offset(x, y, c)] &= static_cast<uint8_t>(~mask);
        }
      }
    }
  }
  EXPECT_EQ(wrongInside, 0u);
  EXPECT_TRUE(outRest == markedRest) << "a byte beyond the holes changed";
}

TEST_F(Punchfix, DeletedHolesTakeThePaperAndNothingElseChanges) {
  for (const Form form : {Form::Gray, Form::Colour, Form::Planes, Form::Bits}) {
    scansim::SheetImage plain = TextPage(300, IsColour(form), 120);
    // The grain goes on before the page is copied for the marks. Page and plain sheet then differ
    // only where a mark was drawn, and the plain one can serve as the expected paper.
    scansim::AddPaperGrain(plain, 7);
    scansim::SheetImage page = plain;
    const std::vector<scansim::PunchMark> marks = {{12, 30, 6}, {12, 90, 6}, {198, 60, 6}};
    scansim::DrawPunchMarks(page, marks);
    Image image = ImageOf(page, form);
    // Deletion writes into image.bytes through the record, so the page as it was has to be copied
    // first. Only the bytes of this copy are the old page; its record still points at image.bytes.
    const Image before = image;
    uint64_t handle = 0;
    ASSERT_EQ(Detect(image, 128, &handle), 3) << static_cast<int>(form);
    // Deletion answers with the number of holes it filled.
    EXPECT_EQ(delete1(&image.record, handle), 3);
    ExpectFilled(image.bytes, before, ImageOf(plain, form), marks, 300, 3);
    EXPECT_EQ(close1(handle), 0);
  }
}

// The handle has to carry the holes in a form that scales. A centre 12 mm from the left is at
// pixel 47 on the 100 dpi page searched here and at pixel 142 on the 300 dpi page that is filled.
TEST_F(Punchfix, AHandleFoundAtOneResolutionDeletesAtAnother) {
  // Marks are in millimetres, so the same list draws the same holes at both resolutions.
  const std::vector<scansim::PunchMark> marks = scansim::FilingHoles(TextPage(300));
  scansim::SheetImage reduced = TextPage(100);
  scansim::DrawPunchMarks(reduced, marks);
  uint64_t handle = 0;
  ASSERT_EQ(Detect(ImageOf(reduced, Form::Bits), 128, &handle), 3);
  const scansim::SheetImage plain = TextPage(300);
  scansim::SheetImage page = plain;
  scansim::DrawPunchMarks(page, marks);
  Image image = ImageOf(page, Form::Gray);
  const Image before = image;
  EXPECT_EQ(delete1(&image.record, handle), 3);
  // Found on a third of the pixels, the centres are a pixel or so out: the
  // widening still covers the rim.
  ExpectFilled(image.bytes, before, ImageOf(plain, Form::Gray), marks, 300, 3);
  EXPECT_EQ(close1(handle), 0);
}

// ------------------------------------------------------------ two sides

// The mark where the other side has it: turned over left to right, or top
// to bottom.
scansim::PunchMark Mirrored(const scansim::PunchMark& mark, const scansim::SheetImage& page, bool topToBottom) {
  if (!topToBottom) return scansim::MirroredMark(mark, page);
  scansim::PunchMark mirrored = mark;
  // Turned top to bottom, x stays and y is measured from the other end: on a 200 mm page, y 60
  // becomes y 140.
  mirrored.yMm = page.height * kMmPerInch / page.resolution - mark.yMm;
  return mirrored;
}

TEST_F(Punchfix, TwoSidedDetectionKeepsTheHolesTheReducedBackHasAtTheirMirrorPlace) {
  for (const bool aligned : {false, true}) {
    scansim::SheetImage front = TextPage();
    std::vector<scansim::PunchMark> marks = scansim::FilingHoles(front);
    marks.push_back({105, 5, 6});  // in the top band, on the front alone
    scansim::DrawPunchMarks(front, marks);
    scansim::SheetImage back = TextPage(100);
    // The bound leaves out the last mark, the one in the top band, so the back carries only the
    // filing holes. The front then has four discs and the detection is expected to keep three.
    for (size_t i = 0; i + 1 < marks.size(); ++i) scansim::DrawPunchMarks(back, {Mirrored(marks[i], back, aligned)});
    const Image first = ImageOf(front, Form::Gray);
    const Image second = ImageOf(back, Form::Bits);
    PUNCHFIXDUPLEX parameters;
    // 1 goes with a back turned top to bottom, where a hole keeps its x, and 0 with one turned
    // left to right, where it keeps its y.
    parameters.dwSidesAligned = aligned ? 1 : 0;
    uint64_t handle = 0;
    EXPECT_EQ(detect2(&first.record, nullptr, &second.record, &parameters, &handle), 3) << aligned;
    ASSERT_NE(handle, 0u);
    // The handle is of the two-sided kind.
    Image image = first;
    EXPECT_EQ(delete1(&image.record, handle), PUNCHFIX_E_HANDLE);
    EXPECT_EQ(close1(handle), PUNCHFIX_E_HANDLE);
    EXPECT_EQ(delete2(&image.record, handle), 3);
    EXPECT_EQ(close2(handle), 0);

    // Mirrored the other way, the back confirms none.
    parameters.dwSidesAligned = aligned ? 0 : 1;
    EXPECT_EQ(detect2(&first.record, nullptr, &second.record, &parameters, &handle), 0) << aligned;
    EXPECT_EQ(close2(handle), 0);
  }
}

// ------------------------------------------------------------ refusals write nothing

struct DetectRefusal {
  const char* what;
  int32_t code;
  // Spoils one thing in an otherwise good record or parameter set. Both are passed, and a row
  // ignores the one it leaves alone.
  std::function<void(PUNCHFIXIMAGE&, PUNCHFIXSIMPLEX&)> breakIt;
};

// Shared by the detection and deletion tests. Rows that expect PUNCHFIX_E_PARAMETER touch only the
// simplex parameters and those that expect another code touch only the image record; both tests
// skip rows on that basis.
const DetectRefusal kDetectRefusals[] = {
    {"no data", PUNCHFIX_E_NULL, [](auto& i, auto&) { i.lpData = nullptr; }},
    {"size not lines x bytes per line", PUNCHFIX_E_IMAGE, [](auto& i, auto&) { i.dwDataSize -= 1; }},
    {"size beyond lines x bytes per line", PUNCHFIX_E_IMAGE, [](auto& i, auto&) { i.dwDataSize += i.dwBytesPerLine; }},
    {"lines shorter than their pixels", PUNCHFIX_E_IMAGE,
     [](auto& i, auto&) {
       i.dwBytesPerLine -= 1;
       // The size is worked out again for the shorter lines. Otherwise the record would break the
       // size rule as well, and the same code would not show that the line length was refused.
       i.dwDataSize = i.dwHeight * i.dwBytesPerLine;
     }},
    {"width 0", PUNCHFIX_E_IMAGE, [](auto& i, auto&) { i.dwWidth = 0; }},
    {"height 0", PUNCHFIX_E_IMAGE,
     [](auto& i, auto&) {
       i.dwHeight = 0;
       // Size 0 agrees with 0 lines, which leaves the height as the only thing wrong.
       i.dwDataSize = 0;
     }},
    {"resolution 0", PUNCHFIX_E_RESOLUTION, [](auto& i, auto&) { i.dwResolution = 0; }},
    {"2 bits per pixel", PUNCHFIX_E_DEPTH, [](auto& i, auto&) { i.byBitsPerPixel = 2; }},
    {"16 bits per pixel", PUNCHFIX_E_DEPTH, [](auto& i, auto&) { i.byBitsPerPixel = 16; }},
    {"line order on gray", PUNCHFIX_E_DEPTH, [](auto& i, auto&) { i.dwRGBOrder = 1; }},
    {"parameters of 16 bytes", PUNCHFIX_E_PARAMETER, [](auto&, auto& p) { p.cbSize = 16; }},
    {"level 0", PUNCHFIX_E_PARAMETER, [](auto&, auto& p) { p.dwLevel = 0; }},
    {"level 256", PUNCHFIX_E_PARAMETER, [](auto&, auto& p) { p.dwLevel = 256; }},
};

TEST_F(Punchfix, EveryRefusedDetectionLeavesTheHandleOutputAlone) {
  scansim::SheetImage page = TextPage(300, false, 120);
  scansim::DrawPunchMarks(page, {{12, 60, 6}});
  for (const DetectRefusal& refusal : kDetectRefusals) {
    // Built anew for each row, because breakIt changes the record.
    Image image = ImageOf(page, Form::Gray);
    PUNCHFIXSIMPLEX parameters;
    refusal.breakIt(image.record, parameters);
    // A value other than 0, so that an output reset to 0 on refusal would show as a change.
    uint64_t handle = 0xABCD;
    EXPECT_EQ(detect1(&image.record, nullptr, &parameters, &handle), refusal.code) << refusal.what;
    EXPECT_EQ(handle, 0xABCDu) << refusal.what;
    // Two-sided detection refuses the same records, as either side.
    PUNCHFIXDUPLEX duplex;
    const Image good = ImageOf(page, Form::Gray);
    // The parameter rows changed the simplex record, which two-sided detection does not take; its
    // own parameters are tried after the loop.
    if (refusal.code != PUNCHFIX_E_PARAMETER) {
      EXPECT_EQ(detect2(&image.record, nullptr, &good.record, &duplex, &handle), refusal.code) << refusal.what;
      EXPECT_EQ(detect2(&good.record, nullptr, &image.record, &duplex, &handle), refusal.code) << refusal.what;
      EXPECT_EQ(handle, 0xABCDu) << refusal.what;
    }
  }
  const Image good = ImageOf(page, Form::Gray);
  PUNCHFIXSIMPLEX parameters;
  EXPECT_EQ(detect1(nullptr, nullptr, &parameters, nullptr), PUNCHFIX_E_NULL);
  EXPECT_EQ(detect1(&good.record, nullptr, nullptr, nullptr), PUNCHFIX_E_NULL);
  PUNCHFIXDUPLEX duplex;
  uint64_t handle = 0xABCD;
  for (const auto& breakIt : std::vector<std::function<void(PUNCHFIXDUPLEX&)>>{
           [](PUNCHFIXDUPLEX& p) { p.cbSize = 44; }, [](PUNCHFIXDUPLEX& p) { p.dwSidesAligned = 2; },
           [](PUNCHFIXDUPLEX& p) { p.byLevel = 0; }}) {
    // Back to the starting values before each change, so that one field at a time is wrong.
    duplex = PUNCHFIXDUPLEX{};
    breakIt(duplex);
    EXPECT_EQ(detect2(&good.record, nullptr, &good.record, &duplex, &handle), PUNCHFIX_E_PARAMETER);
  }
  // The last change left the parameters unacceptable. With good ones again, the null pointer is
  // what the next two calls are refused for.
  duplex = PUNCHFIXDUPLEX{};
  EXPECT_EQ(detect2(&good.record, nullptr, nullptr, &duplex, &handle), PUNCHFIX_E_NULL);
  EXPECT_EQ(detect2(&good.record, nullptr, &good.record, nullptr, &handle), PUNCHFIX_E_NULL);
  EXPECT_EQ(handle, 0xABCDu);
}

TEST_F(Punchfix, DeletionWithABrokenRecordOrHandleWritesNothing) {
  scansim::SheetImage page = TextPage(300, false, 120);
  scansim::DrawPunchMarks(page, {{12, 60, 6}});
  Image image = ImageOf(page, Form::Gray);
  const std::vector<uint8_t> before = image.bytes;
  uint64_t handle = 0;
  // Fatal on failure: the refusals below need a live handle, or the handle could be what is
  // refused instead of the record.
  ASSERT_EQ(Detect(image, 128, &handle), 1);
  for (const DetectRefusal& refusal : kDetectRefusals) {
    if (refusal.code == PUNCHFIX_E_PARAMETER) continue;
    Image broken = image;
    // Points at the bytes compared at the end, so a write by a refused deletion would land there
    // and show. The row without data sets the pointer to null after this.
    broken.record.lpData = image.bytes.data();
    PUNCHFIXSIMPLEX unused;
    refusal.breakIt(broken.record, unused);
    EXPECT_EQ(delete1(&broken.record, handle), refusal.code) << refusal.what;
  }
  EXPECT_EQ(delete1(nullptr, handle), PUNCHFIX_E_NULL);
  // No handle, one next to the live one, and an arbitrary number. The image record is good here,
  // so only the handle can be refused.
  for (const uint64_t wrong : {uint64_t{0}, handle + 1, uint64_t{0x1234}}) {
    EXPECT_EQ(delete1(&image.record, wrong), PUNCHFIX_E_HANDLE);
    EXPECT_EQ(close1(wrong), PUNCHFIX_E_HANDLE);
  }
  EXPECT_EQ(delete2(&image.record, handle), PUNCHFIX_E_HANDLE);  // a one-sided handle
  EXPECT_EQ(close2(handle), PUNCHFIX_E_HANDLE);
  EXPECT_EQ(image.bytes, before);
  // Closing succeeds only now, which shows that none of the refused calls used the handle up.
  EXPECT_EQ(close1(handle), 0);
  EXPECT_EQ(close1(handle), PUNCHFIX_E_HANDLE);  // once only
  EXPECT_EQ(delete1(&image.record, handle), PUNCHFIX_E_HANDLE);
  EXPECT_EQ(image.bytes, before);
}

// ------------------------------------------------------------ the test builds

// The build the wrapper's tests drive: a forced answer still leaves the
// handle the call made, each handle keeps the level it was found at, and
// the open handles are counted. The build without close entry points has
// the other four.
TEST(PunchfixFixtures, TheWatchingBuildForcesAnswersAndKeepsEachHandlesLevel) {
  const std::string path = vyrtest::FixtureLibrary("punchfault", "punchfix.dll");
  vyr::platform::ModuleHandle module = vyr::platform::LoadLibraryPath(path.c_str());
  ASSERT_NE(module, nullptr) << path;
  const auto bind = [module](const char* name) { return vyr::platform::GetProcAddress(module, name); };
  auto detect = reinterpret_cast<PFN_ImgDeleteHole1_detect>(bind("ImgDeleteHole1_detect"));
  auto close = reinterpret_cast<PFN_ImgDeleteHole1_close>(bind("ImgDeleteHole1_close"));
  auto setFault = reinterpret_cast<void (*)(const char*, int32_t)>(bind("VyrPunchSetFault"));
  auto force = reinterpret_cast<void (*)(const char*, int32_t)>(bind("VyrPunchForceAnswer"));
  auto calls = reinterpret_cast<uint32_t (*)(const char*)>(bind("VyrPunchCalls"));
  auto lastHandle = reinterpret_cast<uint64_t (*)(const char*)>(bind("VyrPunchLastHandle"));
  auto levelOf = reinterpret_cast<int32_t (*)(uint64_t)>(bind("VyrPunchLevelOfHandle"));
  auto live = reinterpret_cast<int32_t (*)()>(bind("VyrPunchLiveHandles"));
  // Checked together before the first call, since a call through a null pointer would end the
  // whole test run.
  ASSERT_TRUE(detect && close && setFault && force && calls && lastHandle && levelOf && live);

  scansim::SheetImage page = TextPage(100);
  scansim::DrawPunchMarks(page, scansim::FilingHoles(page));
  const Image image = ImageOf(page, Form::Gray);
  PUNCHFIXSIMPLEX parameters;
  parameters.dwLevel = 40;
  uint64_t handle = 0;
  // A forced answer replaces only the return value: the detection itself runs, so a negative
  // answer comes with a handle that is live and must be closed.
  force("ImgDeleteHole1_detect", -1);
  EXPECT_EQ(detect(&image.record, nullptr, &parameters, &handle), -1);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(lastHandle("ImgDeleteHole1_detect"), handle);
  EXPECT_EQ(levelOf(handle), 40);
  EXPECT_EQ(live(), 1);
  // A fault, unlike a forced answer, keeps the call from running: close answers -9 and the handle
  // stays open.
  setFault("ImgDeleteHole1_close", -9);
  EXPECT_EQ(close(handle), -9);
  EXPECT_EQ(live(), 1);  // the failed close ran nothing
  // A null entry name clears the fault, so the next close really runs.
  setFault(nullptr, 0);
  EXPECT_EQ(close(handle), 0);
  // The call that was made to fail counts as well as the one that closed the handle.
  EXPECT_EQ(calls("ImgDeleteHole1_close"), 2u);
  EXPECT_EQ(lastHandle("ImgDeleteHole1_close"), handle);
  // A closed handle no longer has a level, hence -1.
  EXPECT_EQ(levelOf(handle), -1);
  EXPECT_EQ(live(), 0);
  vyr::platform::FreeLibrary(module);

  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(vyrtest::FixtureLibrary("punchnoclose", "punchfix.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"ImgDeleteHole1_detect", "ImgDeleteHole1_delete", "ImgDeleteHole2_detect",
                                          "ImgDeleteHole2_delete"}));
}

}  // namespace
