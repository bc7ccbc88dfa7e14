// The edits are checked against straightforward per-pixel references, so a
// slip in the byte arithmetic (offsets, shifts, masks, plane order) shows as
// a differing byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"
#include "foundation/image/VyrImageRaster.h"

namespace {

// Test names from the format of the case, so a failure names the layout.
template <typename Case>
std::string FormatName(const ::testing::TestParamInfo<Case>& info) {
  // The index keeps the names unique where several cases share a format, because gtest refuses
  // duplicate parameter names. The first bits37 case becomes bits37_0 and the second bits37_1.
  return std::string(info.param.format.name) + "_" + std::to_string(info.index);
}

// Collects the log lines written while the object lives. The constructor hands its own address to
// the log as context and the destructor clears the sink instead of restoring an earlier one, so
// two captures must not overlap.
class LogCapture {
 public:
  LogCapture() { CLogFile::SetLineSinkForTesting(&LogCapture::Sink, this); }
  ~LogCapture() { CLogFile::SetLineSinkForTesting(nullptr, nullptr); }
  bool HasError(const std::string& text) const {
    // Matches on a part of the line, so a test can name just the method that must have complained.
    // A line with the right text at another level does not count.
    for (const auto& [level, line] : m_lines) {
      if (level == CLogFile::kLevelError && line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  static void Sink(void* context, uint32_t level, const char* text) {
    static_cast<LogCapture*>(context)->m_lines.emplace_back(level, text);
  }
  std::vector<std::pair<uint32_t, std::string>> m_lines;
};

// The layout of a test image. For LINE_ORDER, sync is the length of one plane line, so an image
// line takes three of them.
struct Format {
  const char* name;
  int32_t width;
  int32_t height;
  int32_t spp;
  int32_t bps;
  int32_t order;
  int32_t sync;  // 0: natural
};

std::vector<uint8_t> Bytes(const CVyrImageRaster& constImage) {
  // GetPtr is not const, hence the cast. The helper only reads through it and returns a copy,
  // which stays valid when a later edit moves or shrinks the buffer.
  auto& image = const_cast<CVyrImageRaster&>(constImage);
  const uint8_t* data = image.GetPtr();
  return data ? std::vector<uint8_t>(data, data + image.GetSize()) : std::vector<uint8_t>{};
}

// An image of the format whose bytes follow a pattern that differs in every
// byte position within a few hundred bytes.
void Make(CVyrImageRaster& image, const Format& f, uint8_t seed = 17) {
  // Fields not set below stay zero, cbSize among them, and CreateImageEx accepts that.
  VYRIMAGEINFO info{};
  info.lWidth = f.width;
  info.lHeight = f.height;
  info.lSpp = f.spp;
  info.lBps = f.bps;
  info.lRGBOrder = f.order;
  info.lSync = f.sync;
  // A marker without influence on the bytes. Tests read it back to see that an edit kept the rest
  // of the record.
  info.lXResolution = 300;
  // A fatal assertion needs a function that returns void, which is why Make fills a reference
  // instead of returning the image. On failure it leaves Make only, and the calling test goes on.
  ASSERT_TRUE(image.CreateImageEx(&info)) << f.name;
  uint8_t* data = image.GetPtr();
  for (uint32_t i = 0; i < image.GetSize(); ++i) {
    // The step 29 is odd, so 256 neighbouring bytes would take 256 different values before
    // repeating. The i / 251 term breaks that repetition: with seed 17, byte 0 is 17 and byte 256
    // is 24. Padding bytes and unused bits get the pattern too, so an edit that lets them leak
    // into the picture is noticed.
    data[i] = static_cast<uint8_t>(seed + i * 29 + (i / 251) * 7);
  }
}

bool IsPlanar(const CVyrImageRaster& image) {
  // The number of samples counts as well as the order, since a gray image has a single plane
  // whatever its order says.
  return image.GetSpp() == 3 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
}

// The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1 and is shifted down by
// 7 - 2 = 5.
int Bit(const uint8_t* line, uint32_t x) { return (line[x / 8] >> (7 - x % 8)) & 1; }

// The bytes a cut-out of (x, y, w, h) must produce, one packed line after
// another, built pixel by pixel (bit by bit for 1-bit images).
std::vector<uint8_t> ReferenceCut(CVyrImageRaster& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // Taken from the image as it is now, so this must run before the edit under test. The rectangle
  // is not checked here and has to lie inside the image.
  const std::vector<uint8_t> src = Bytes(image);
  const uint32_t sync = image.GetSync();
  std::vector<uint8_t> out;
  if (image.GetBpp() == 1) {
    // Rounds up to whole bytes: 13 pixels need 2, and 16 pixels also need 2.
    const uint32_t outSync = (w + 7) / 8;
    for (uint32_t line = 0; line < h; ++line) {
      // The row starts at zero, so the bits behind the last pixel stay zero. The cut-out therefore
      // has to clear its tail bits and not carry neighbouring pixels along.
      std::vector<uint8_t> row(outSync, 0);
      const uint8_t* s = src.data() + (y + line) * sync;
      for (uint32_t i = 0; i < w; ++i) {
        // Moves one pixel from its source bit to its place counted from the new left edge. With x
        // = 3, source bit 3 becomes the top bit of the first output byte.
        row[i / 8] |= static_cast<uint8_t>(Bit(s, x + i) << (7 - i % 8));
      }
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  const bool planar = IsPlanar(image);
  // A plane line holds one sample per pixel, so its step is the sample size: 1 byte for kPlanes,
  // against 3 for kRgb and 6 for kDeepRgb.
  const uint32_t pixelBytes = (planar ? image.GetBps() : image.GetBpp()) / 8;
  const uint32_t planes = planar ? 3 : 1;
  for (uint32_t line = 0; line < h; ++line) {
    for (uint32_t plane = 0; plane < planes; ++plane) {
      const uint8_t* s = src.data() + ((y + line) * planes + plane) * sync;
      // Stops after the last wanted pixel, so source padding is dropped and the expected lines are
      // packed.
      out.insert(out.end(), s + x * pixelBytes, s + (x + w) * pixelBytes);
    }
  }
  return out;
}

// ------------------------------------------------------------ cut-outs

struct CutCase {
  Format format;
  // In pixels and lines. The rectangle must fit the format, because ReferenceCut reads it
  // unchecked.
  int32_t x, y, w, h;
};

class CutOutMatchesReference : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutOutMatchesReference, KeepsExactlyTheRectangle) {
  const CutCase& c = GetParam();
  CVyrImageRaster image;
  Make(image, c.format);
  // CutOut works in place, so the expected bytes have to be built before it runs.
  const std::vector<uint8_t> expected = ReferenceCut(image, c.x, c.y, c.w, c.h);
  ASSERT_TRUE(image.CutOut(c.x, c.y, c.w, c.h));
  EXPECT_EQ(image.GetWidth(), static_cast<uint32_t>(c.w));
  EXPECT_EQ(image.GetHeight(), static_cast<uint32_t>(c.h));
  EXPECT_EQ(image.GetXResolution(), 300u);
  EXPECT_EQ(Bytes(image), expected);
  // The size in the record must follow the shortened buffer, not just the width and height.
  EXPECT_EQ(image.GetImageInfo()->ullDataSize, expected.size());
}

// 37 pixels take 5 bytes, which leaves 3 unused bits at the end of each line.
const Format kBits37{"bits37", 37, 6, 1, 1, PIXEL_ORDER, 0};
// The same pixels with 3 padding bytes per line, so source and result lines differ in length even
// for a wide cut.
const Format kBitsPadded{"bitsPadded", 37, 6, 1, 1, PIXEL_ORDER, 8};
const Format kBitsWide{"bitsWide", 203, 3, 1, 1, PIXEL_ORDER, 0};  // whole words per line
const Format kBitsLong{"bitsLong", 700, 2, 1, 1, PIXEL_ORDER, 0};  // many 16-byte steps per line
const Format kBitsTall{"bitsTall", 300, 9, 1, 1, PIXEL_ORDER, 0};   // lines of 32-byte steps, one page call
const Format kGray{"gray", 11, 5, 1, 8, PIXEL_ORDER, 0};
const Format kGrayPadded{"grayPadded", 11, 5, 1, 8, PIXEL_ORDER, 16};
// 7 pixels fill 21 of the 24 bytes, leaving 3 padding bytes per line.
const Format kRgb{"rgb", 7, 5, 3, 8, PIXEL_ORDER, 24};
// The line length must be given here: with 0, CreateImageEx would switch the image to pixel order
// and no plane code would run. 8 leaves one padding byte behind the 7 samples of each plane line.
const Format kPlanes{"planes", 7, 5, 3, 8, LINE_ORDER, 8};
const Format kDeepGray{"deepGray", 9, 4, 1, 16, PIXEL_ORDER, 0};
const Format kDeepRgb{"deepRgb", 6, 4, 3, 16, PIXEL_ORDER, 0};

// Several cases end exactly at the right edge, such as 7 + 196 = 203 for kBitsWide, where reading
// one byte too far would leave the line. Cases covering the full rectangle have nothing to cut:
// kGray keeps its bytes, while kRgb and kPlanes lose just their padding.
INSTANTIATE_TEST_SUITE_P(Formats, CutOutMatchesReference,
                         ::testing::Values(
                             // 1-bit: every start bit within a byte, widths ending inside and at byte ends.
                             CutCase{kBits37, 0, 0, 37, 6}, CutCase{kBits37, 0, 1, 16, 2},
                             CutCase{kBits37, 0, 0, 13, 1}, CutCase{kBits37, 3, 0, 10, 1}, CutCase{kBits37, 1, 1, 7, 3},
                             CutCase{kBits37, 5, 2, 16, 2}, CutCase{kBits37, 7, 0, 9, 6}, CutCase{kBits37, 9, 1, 27, 4},
                             CutCase{kBits37, 36, 5, 1, 1}, CutCase{kBits37, 6, 0, 3, 2}, CutCase{kBits37, 6, 0, 31, 6},
                             CutCase{kBitsPadded, 5, 1, 30, 4}, CutCase{kBitsWide, 5, 1, 190, 2},
                             CutCase{kBitsWide, 1, 0, 128, 1}, CutCase{kBitsWide, 7, 0, 196, 3},
                             CutCase{kBitsWide, 8, 0, 195, 3}, CutCase{kBitsLong, 1, 0, 650, 2},
                             CutCase{kBitsLong, 7, 1, 692, 1}, CutCase{kBitsLong, 4, 0, 264, 2},
                             CutCase{kBitsLong, 3, 0, 383, 2}, CutCase{kBitsLong, 5, 0, 256, 2},
                             CutCase{kBitsLong, 2, 1, 512, 1}, CutCase{kBitsTall, 3, 2, 290, 6},
                             CutCase{kBitsTall, 6, 0, 261, 9}, CutCase{kGray, 2, 1, 5, 3}, CutCase{kGray, 0, 0, 11, 5},
                             CutCase{kGrayPadded, 10, 4, 1, 1}, CutCase{kRgb, 2, 1, 4, 3}, CutCase{kRgb, 0, 0, 7, 5},
                             CutCase{kPlanes, 3, 2, 4, 3}, CutCase{kPlanes, 0, 0, 7, 5}, CutCase{kDeepGray, 3, 1, 5, 2},
                             CutCase{kDeepRgb, 1, 1, 4, 3}),
                         FormatName<CutCase>);

// A cut small enough to follow by hand, independent of ReferenceCut. The first output byte joins
// two source bytes: 0xB5 shifted left by 3 gives 0xA8, 0xCE shifted right by 5 gives 0x06,
// together 0xAE.
TEST(RasterEdit, BitCutOutAtOddOffsetShiftsAndMasks) {
  CVyrImageRaster image;
  Make(image, Format{"line", 16, 1, 1, 1, PIXEL_ORDER, 0});
  image.GetPtr()[0] = 0xB5;  // 1011 0101
  image.GetPtr()[1] = 0xCE;  // 1100 1110
  ASSERT_TRUE(image.CutOut(3, 0, 10, 1));
  ASSERT_EQ(image.GetSize(), 2u);
  EXPECT_EQ(image.GetPtr()[0], 0xAE);  // bits 3..10: 1010 1110
  // 0xCE shifted left by 3 is 0x70. Ten pixels leave two bits for this byte, so the mask reduces
  // it to 0x40; without it, source bit 13 would remain set.
  EXPECT_EQ(image.GetPtr()[1], 0x40);  // bits 11..12, then six zero bits
  EXPECT_EQ(image.GetSync(), 2u);
}

struct VerticalCase {
  Format format;
  int32_t x, w;
};

class CutOutVerticalMatchesReference : public ::testing::TestWithParam<VerticalCase> {};

TEST_P(CutOutVerticalMatchesReference, KeepsTheColumnsOfEveryLine) {
  const VerticalCase& c = GetParam();
  CVyrImageRaster image;
  Make(image, c.format);
  // Read before the cut, so that the later comparison shows the height did not change.
  const uint32_t height = image.GetHeight();
  const std::vector<uint8_t> expected = ReferenceCut(image, c.x, 0, c.w, height);
  ASSERT_TRUE(image.CutOutVertical(c.x, c.w));
  EXPECT_EQ(image.GetWidth(), static_cast<uint32_t>(c.w));
  EXPECT_EQ(image.GetHeight(), height);
  EXPECT_EQ(Bytes(image), expected);
  EXPECT_EQ(image.GetImageInfo()->ullDataSize, expected.size());
}

// Covers a start inside a byte and one on a byte boundary. A full-width range, as for kGrayPadded,
// removes the padding alone: lines go from 16 to 11 bytes.
INSTANTIATE_TEST_SUITE_P(Formats, CutOutVerticalMatchesReference,
                         ::testing::Values(VerticalCase{kBits37, 5, 17}, VerticalCase{kBits37, 8, 16},
                                           VerticalCase{kBitsPadded, 3, 34}, VerticalCase{kBitsWide, 3, 199},
                                           VerticalCase{kGray, 3, 6}, VerticalCase{kGrayPadded, 0, 11},
                                           VerticalCase{kRgb, 2, 3}, VerticalCase{kRgb, 6, 1},
                                           VerticalCase{kPlanes, 1, 5}, VerticalCase{kPlanes, 0, 7}),
                         FormatName<VerticalCase>);

// For 16-bit samples CutOutVertical reports success without cutting, so a caller must look at the
// width to know whether anything happened. CutOut does cut this same format.
TEST(RasterEdit, CutOutVerticalLeavesOtherDepthsAlone) {
  CVyrImageRaster image;
  Make(image, kDeepGray);
  const std::vector<uint8_t> before = Bytes(image);
  EXPECT_TRUE(image.CutOutVertical(2, 3));
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.GetWidth(), 9u);
}

TEST(RasterEdit, CutOutHorizontalKeepsTheLineBand) {
  CVyrImageRaster image;
  Make(image, kRgb);
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(image.CutOutHorizontal(2, 3));
  EXPECT_EQ(image.GetHeight(), 3u);
  EXPECT_EQ(Bytes(image), std::vector<uint8_t>(before.begin() + 2 * 24, before.begin() + 5 * 24));
}

// ------------------------------------------------------------ refusals

// Each edit outside the image must give false, log, and leave record and
// bytes untouched. Out-of-range reads or writes would also trip ASan.
struct RefusedEdit {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing. They take the limits
  // from the image they are given, so one case serves formats of different size.
  bool (*run)(CVyrImageRaster&);
  // A part of the error line that must appear. EditOnShortBuffer does not look at the log, so its
  // cases leave this empty.
  const char* logText;
};

class EditOutsideTheImage : public ::testing::TestWithParam<RefusedEdit> {};

// Besides plain overruns the cases hold sums that do not fit in int32_t, such as x = INT32_MAX
// with w = 2: a bounds check adding them in 32 bits could see a negative end and let them pass. A
// cut of width 0 counts as an error too.
TEST_P(EditOutsideTheImage, IsRefusedAndChangesNothing) {
  const RefusedEdit& edit = GetParam();
  for (const Format& format : {kBits37, kGray, kRgb, kPlanes}) {
    // A fresh capture for each format, so an error logged for one format cannot satisfy the check
    // for the next.
    LogCapture log;
    CVyrImageRaster image;
    Make(image, format);
    const std::vector<uint8_t> before = Bytes(image);
    // Copied by value, because the pointer leads to the live record. The record includes lpData,
    // so the memcmp also demands that the buffer stayed at its address.
    const VYRIMAGEINFO record = *image.GetImageInfo();
    EXPECT_FALSE(edit.run(image)) << edit.name << " on " << format.name;
    EXPECT_EQ(Bytes(image), before) << edit.name << " on " << format.name;
    EXPECT_EQ(std::memcmp(&record, image.GetImageInfo(), sizeof(record)), 0) << edit.name << " on " << format.name;
    EXPECT_TRUE(log.HasError(edit.logText)) << edit.name << " on " << format.name;
  }
}

// The formats above are 5 or 6 lines high and 7 to 37 pixels wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditOutsideTheImage,
    ::testing::Values(
        RefusedEdit{"CutOutOneColumnTooWide",
                    [](CVyrImageRaster& i) { return i.CutOut(1, 0, static_cast<int32_t>(i.GetWidth()), 1); }, "CutOut"},
        RefusedEdit{"CutOutOneLineTooHigh",
                    [](CVyrImageRaster& i) { return i.CutOut(0, 1, 1, static_cast<int32_t>(i.GetHeight())); },
                    "CutOut"},
        RefusedEdit{"CutOutNegativeX", [](CVyrImageRaster& i) { return i.CutOut(-1, 0, 2, 1); }, "CutOut"},
        RefusedEdit{"CutOutNegativeY", [](CVyrImageRaster& i) { return i.CutOut(0, -2, 1, 2); }, "CutOut"},
        RefusedEdit{"CutOutNoWidth", [](CVyrImageRaster& i) { return i.CutOut(0, 0, 0, 1); }, "CutOut"},
        RefusedEdit{"CutOutNegativeHeight", [](CVyrImageRaster& i) { return i.CutOut(0, 2, 1, -1); }, "CutOut"},
        RefusedEdit{"CutOutSumWraps", [](CVyrImageRaster& i) { return i.CutOut(INT32_MAX, 0, 2, 1); }, "CutOut"},
        RefusedEdit{"CutOutWidthWraps", [](CVyrImageRaster& i) { return i.CutOut(1, 0, INT32_MAX, 1); }, "CutOut"},
        RefusedEdit{"VerticalNegativeX", [](CVyrImageRaster& i) { return i.CutOutVertical(-1, 2); }, "CutOutVertical"},
        RefusedEdit{"VerticalPastRightEdge",
                    [](CVyrImageRaster& i) { return i.CutOutVertical(static_cast<int32_t>(i.GetWidth()) - 1, 2); },
                    "CutOutVertical"},
        RefusedEdit{"VerticalNoWidth", [](CVyrImageRaster& i) { return i.CutOutVertical(0, 0); }, "CutOutVertical"},
        RefusedEdit{"VerticalSumWraps", [](CVyrImageRaster& i) { return i.CutOutVertical(INT32_MAX, 1); },
                    "CutOutVertical"},
        RefusedEdit{"HorizontalNegativeY", [](CVyrImageRaster& i) { return i.CutOutHorizontal(-1, 2); },
                    "CutOutHorizontal"},
        RefusedEdit{"HorizontalPastBottom",
                    [](CVyrImageRaster& i) { return i.CutOutHorizontal(static_cast<int32_t>(i.GetHeight()) - 1, 2); },
                    "CutOutHorizontal"},
        RefusedEdit{"HorizontalNegativeHeight", [](CVyrImageRaster& i) { return i.CutOutHorizontal(1, -1); },
                    "CutOutHorizontal"},
        RefusedEdit{"HorizontalSumWraps", [](CVyrImageRaster& i) { return i.CutOutHorizontal(INT32_MAX, 1); },
                    "CutOutHorizontal"},
        RefusedEdit{"FillNegativeFirst", [](CVyrImageRaster& i) { return i.FillLines(0xFFFFFF, -1, 1); }, "FillLines"},
        RefusedEdit{
            "FillPastBottom",
            [](CVyrImageRaster& i) { return i.FillLines(0xFFFFFF, 0, static_cast<int32_t>(i.GetHeight()) + 1); },
            "FillLines"},
        RefusedEdit{"FillEndBeforeFirst", [](CVyrImageRaster& i) { return i.FillLines(0xFFFFFF, 3, 1); }, "FillLines"}),
    [](const ::testing::TestParamInfo<RefusedEdit>& info) { return std::string(info.param.name); });

// The record claims more lines than the buffer holds (or lines that overlap):
// no edit may walk the bytes then.
class EditOnShortBuffer : public ::testing::TestWithParam<RefusedEdit> {};

TEST_P(EditOnShortBuffer, IsRefusedWithoutWalkingPastTheEnd) {
  const RefusedEdit& edit = GetParam();
  // Each of these formats has padding, so SetPack1 would have lines to move if it did not refuse.
  for (const Format& format : {kBitsPadded, kGrayPadded, kRgb, kPlanes}) {
    CVyrImageRaster image;
    Make(image, format);
    // Writes the record directly, which leaves the buffer as it was. kGrayPadded then claims 20
    // lines of 16 bytes, or 320, while 80 are there.
    image.m_vyrImageInfo.lHeight *= 4;  // three quarters of the lines are missing
    const std::vector<uint8_t> before = Bytes(image);
    EXPECT_FALSE(edit.run(image)) << edit.name << " on " << format.name;
    EXPECT_EQ(Bytes(image), before) << edit.name << " on " << format.name;
    // The false height must remain as well: a refused edit does not adjust the record to the
    // buffer.
    EXPECT_EQ(image.GetHeight(), static_cast<uint32_t>(format.height * 4)) << edit.name << " on " << format.name;
  }
}

// The limits in these cases come from the inflated height, so their arguments lie inside the image
// as the record describes it. A refusal therefore has to come from comparing the record with the
// buffer size.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditOnShortBuffer,
    ::testing::Values(
        RefusedEdit{"SetPack1", [](CVyrImageRaster& i) { return i.SetPack1(); }, ""},
        RefusedEdit{"CutOutLastLines",
                    [](CVyrImageRaster& i) {
                      // The last two claimed lines. For kGrayPadded they start at 18 * 16 = 288,
                      // far behind the 80 bytes held.
                      return i.CutOut(0, static_cast<int32_t>(i.GetHeight()) - 2, static_cast<int32_t>(i.GetWidth()),
                                      2);
                    },
                    ""},
        RefusedEdit{"CutOutVertical", [](CVyrImageRaster& i) { return i.CutOutVertical(1, 2); }, ""},
        RefusedEdit{"CutOutHorizontal",
                    [](CVyrImageRaster& i) { return i.CutOutHorizontal(static_cast<int32_t>(i.GetHeight()) - 3, 3); },
                    ""},
        RefusedEdit{"FillLines",
                    [](CVyrImageRaster& i) { return i.FillLines(0x123456, 0, static_cast<int32_t>(i.GetHeight())); },
                    ""}),
    [](const ::testing::TestParamInfo<RefusedEdit>& info) { return std::string(info.param.name); });

// Lines of 5 bytes are not whole words, so SetPack4 would have to lay out each line anew. The
// buffer holds 15 bytes, but 30 lines would need 150.
TEST(RasterEdit, SetPack4OnShortBufferIsRefused) {
  CVyrImageRaster image;
  Make(image, Format{"gray5", 5, 3, 1, 8, PIXEL_ORDER, 0});
  image.m_vyrImageInfo.lHeight = 30;
  const std::vector<uint8_t> before = Bytes(image);
  EXPECT_FALSE(image.SetPack4());
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.GetSync(), 5u);
}

TEST(RasterEdit, SetPack1RefusesLinesShorterThanTheirPixels) {
  CVyrImageRaster image;
  Make(image, Format{"gray", 10, 4, 1, 8, PIXEL_ORDER, 0});
  image.m_vyrImageInfo.lSync = 6;  // 10 pixels cannot fit: lines would overlap
  // 6 lines of 6 bytes are 36 and fit in the 40 bytes held, so a check of the total size would
  // pass. What must refuse here is comparing the line length with the 10 bytes its pixels need.
  image.m_vyrImageInfo.lHeight = 6;
  const std::vector<uint8_t> before = Bytes(image);
  EXPECT_FALSE(image.SetPack1());
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.GetSync(), 6u);
}

// ------------------------------------------------------------ padding

struct PackCase {
  Format format;
  // The line length expected after packing, counted per plane line for planar images. SetPack4Pads
  // uses the same field for the padded length.
  uint32_t packedSync;
};

// Line `i` of the image (each plane line counted as one).
std::vector<uint8_t> LineOf(const std::vector<uint8_t>& bytes, uint32_t sync, uint32_t i, uint32_t length) {
  // No range check: i * sync + length must not exceed the bytes. A length shorter than sync leaves
  // out the padding.
  return std::vector<uint8_t>(bytes.begin() + i * sync, bytes.begin() + i * sync + length);
}

class SetPack1Removes : public ::testing::TestWithParam<PackCase> {};

TEST_P(SetPack1Removes, ThePaddingOfEveryLine) {
  const PackCase& c = GetParam();
  CVyrImageRaster image;
  Make(image, c.format);
  const std::vector<uint8_t> before = Bytes(image);
  // The line length applies to each plane line, so planes3 with 4 image lines has 12 lines to
  // pack.
  const uint32_t lines = image.GetHeight() * (IsPlanar(image) ? 3 : 1);
  const uint32_t oldSync = image.GetSync();
  ASSERT_TRUE(image.SetPack1());
  EXPECT_EQ(image.GetSync(), c.packedSync);
  const std::vector<uint8_t> after = Bytes(image);
  // Stops the test on a wrong size, because LineOf below would otherwise read outside the vector.
  ASSERT_EQ(after.size(), size_t{lines} * c.packedSync);
  for (uint32_t i = 0; i < lines; ++i) {
    EXPECT_EQ(LineOf(after, c.packedSync, i, c.packedSync), LineOf(before, oldSync, i, c.packedSync)) << i;
  }
}

// For rgb3, 12 bytes shrink to the 9 its pixels use; bits10 goes from 4 to 2, rounded up to whole
// bytes. The last case has no padding and must come through unchanged.
INSTANTIATE_TEST_SUITE_P(Formats, SetPack1Removes,
                         ::testing::Values(PackCase{{"rgb3", 3, 4, 3, 8, PIXEL_ORDER, 12}, 9},
                                           PackCase{{"planes3", 3, 4, 3, 8, LINE_ORDER, 4}, 3},
                                           PackCase{{"bits10", 10, 5, 1, 1, PIXEL_ORDER, 4}, 2},
                                           PackCase{{"gray5", 5, 3, 1, 8, PIXEL_ORDER, 8}, 5},
                                           PackCase{{"packed", 5, 3, 1, 8, PIXEL_ORDER, 0}, 5}),
                         FormatName<PackCase>);

TEST(RasterEdit, SetPack1LeavesCompressedImagesAlone) {
  CVyrImageRaster image;
  Make(image, Format{"rgb3", 3, 4, 3, 8, PIXEL_ORDER, 12});
  // Marks the record only; the bytes stay the pattern from Make. The lines have 3 bytes of
  // padding, so SetPack1 would change them if it ignored the compression. It reports success,
  // since a stream has no lines to pack.
  image.SetCompType(COMPTYPE_JPEG);
  const std::vector<uint8_t> before = Bytes(image);
  EXPECT_TRUE(image.SetPack1());
  EXPECT_EQ(image.GetSync(), 12u);
  EXPECT_EQ(Bytes(image), before);
}

class SetPack4Pads : public ::testing::TestWithParam<PackCase> {};

TEST_P(SetPack4Pads, EveryLineToWholeWordsWithZeros) {
  const PackCase& c = GetParam();
  CVyrImageRaster image;
  Make(image, c.format);
  const std::vector<uint8_t> before = Bytes(image);
  const uint32_t lines = image.GetHeight() * (IsPlanar(image) ? 3 : 1);
  const uint32_t oldSync = image.GetSync();
  ASSERT_TRUE(image.SetPack4());
  EXPECT_EQ(image.GetSync(), c.packedSync);
  EXPECT_EQ(image.GetXResolution(), 300u);
  const std::vector<uint8_t> after = Bytes(image);
  ASSERT_EQ(after.size(), size_t{lines} * c.packedSync);
  EXPECT_EQ(image.GetImageInfo()->ullDataSize, after.size());
  // SetPack4 can also shorten lines. For overPadded, 12 bytes become 8 and the first 8 are
  // expected as they were, former padding bytes 5 to 7 included.
  const uint32_t kept = std::min(oldSync, c.packedSync);
  for (uint32_t i = 0; i < lines; ++i) {
    std::vector<uint8_t> expected = LineOf(before, oldSync, i, kept);
    // Bytes added behind the old line must be zero: gray5 gets three of them. When lines shrink,
    // this adds nothing.
    expected.resize(c.packedSync, 0);
    EXPECT_EQ(LineOf(after, c.packedSync, i, c.packedSync), expected) << i;
  }
}

// The target is the shortest whole-word length that holds the pixels. bits33 needs 5 bytes and
// gets 8. The 12 bytes of overPadded are already whole words, yet one word more than its 5 pixels
// need.
INSTANTIATE_TEST_SUITE_P(Formats, SetPack4Pads,
                         ::testing::Values(PackCase{{"gray5", 5, 3, 1, 8, PIXEL_ORDER, 0}, 8},
                                           PackCase{{"bits33", 33, 3, 1, 1, PIXEL_ORDER, 0}, 8},
                                           PackCase{{"rgb3", 3, 2, 3, 8, PIXEL_ORDER, 0}, 12},
                                           PackCase{{"planes5", 5, 2, 3, 8, LINE_ORDER, 5}, 8},
                                           PackCase{{"overPadded", 5, 3, 1, 8, PIXEL_ORDER, 12}, 8}),
                         FormatName<PackCase>);

TEST(RasterEdit, SetPack4LeavesWordLinesAlone) {
  CVyrImageRaster image;
  Make(image, Format{"gray8", 8, 3, 1, 8, PIXEL_ORDER, 0});
  // Kept to show that lines already at the right length cause no new buffer.
  const uint8_t* data = image.GetPtr();
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(image.SetPack4());
  EXPECT_EQ(image.GetPtr(), data);
  EXPECT_EQ(Bytes(image), before);
}

// ------------------------------------------------------------ polarity

std::vector<uint8_t> Inverted(std::vector<uint8_t> bytes) {
  // Works on its own by-value copy, so the caller's vector stays usable as the original.
  for (auto& b : bytes) {
    b = static_cast<uint8_t>(~b);
  }
  return bytes;
}

// 13 pixels need 2 bytes but the lines have 3, so the call must pack as well as invert, from 33
// bytes down to 22. Inversion covers whole bytes, so the 3 unused bits at the end of each line
// flip too.
TEST(RasterEdit, MakeProperImageInvertsOnceAndPacks) {
  CVyrImageRaster image;
  Make(image, Format{"bits13", 13, 11, 1, 1, PIXEL_ORDER, 3});  // 33 bytes: words and a remainder
  std::vector<uint8_t> packed;
  const std::vector<uint8_t> before = Bytes(image);
  for (uint32_t i = 0; i < 11; ++i) {
    const std::vector<uint8_t> line = LineOf(before, 3, i, 2);
    packed.insert(packed.end(), line.begin(), line.end());
  }
  ASSERT_TRUE(image.MakeProperImage(1));
  EXPECT_EQ(image.GetPixelFlavor(), 1u);
  EXPECT_EQ(image.GetSync(), 2u);
  EXPECT_EQ(Bytes(image), Inverted(packed));
  // The bytes must not flip back: the stored flavour decides whether there is anything to invert.
  ASSERT_TRUE(image.MakeProperImage(1));  // already in that flavour
  EXPECT_EQ(Bytes(image), Inverted(packed));
}

TEST(RasterEdit, FlavourChangedTwiceRestoresTheBytes) {
  CVyrImageRaster image;
  Make(image, Format{"bits37", 37, 3, 1, 1, PIXEL_ORDER, 0});
  const std::vector<uint8_t> before = Bytes(image);
  image.SetFlavorAndImage(1);
  EXPECT_EQ(Bytes(image), Inverted(before));
  // An unknown value must change neither flavour nor bytes. If it inverted them, the step back to
  // 0 would not end at the original.
  image.SetFlavorAndImage(2);  // not a flavour
  EXPECT_EQ(image.GetPixelFlavor(), 1u);
  image.SetFlavorAndImage(0);
  EXPECT_EQ(image.GetPixelFlavor(), 0u);
  EXPECT_EQ(Bytes(image), before);
}

// The flavour concerns uncompressed 1-bit images. For gray, the record must keep flavour 0 as
// well; otherwise it would claim an inversion that did not take place.
TEST(RasterEdit, FlavourLeavesNonBinaryAndCompressedImagesAlone) {
  CVyrImageRaster gray;
  Make(gray, kGray);
  const std::vector<uint8_t> grayBytes = Bytes(gray);
  gray.SetFlavorAndImage(1);
  EXPECT_EQ(Bytes(gray), grayBytes);
  EXPECT_EQ(gray.GetPixelFlavor(), 0u);

  CVyrImageRaster jpeg;
  Make(jpeg, kBits37);
  jpeg.SetCompType(COMPTYPE_JPEG);
  const std::vector<uint8_t> jpegBytes = Bytes(jpeg);
  jpeg.SetFlavorAndImage(1);
  EXPECT_EQ(Bytes(jpeg), jpegBytes);
}

// Unlike SetFlavorAndImage, this works at the tested depths alike and leaves no trace in the
// record, so the caller must remember the state. The padding of kRgb is inverted along with the
// pixels.
TEST(RasterEdit, InvertImageInvertsEveryByteWithoutTouchingTheFlavour) {
  for (const Format& format : {kGray, kRgb, kBits37}) {
    CVyrImageRaster image;
    Make(image, format);
    const std::vector<uint8_t> before = Bytes(image);
    image.InvertImage();
    EXPECT_EQ(Bytes(image), Inverted(before)) << format.name;
    EXPECT_EQ(image.GetPixelFlavor(), 0u);
    image.InvertImage();
    EXPECT_EQ(Bytes(image), before) << format.name;
  }
}

// ------------------------------------------------------------ fills

struct FillCase {
  Format format;
  // The low byte is the first sample: 0x332211 is stored as 0x11, 0x22, 0x33.
  uint32_t colour;
  int32_t first, end;
  std::vector<uint8_t> linePattern;  // repeated over each filled (plane) line's natural bytes
};

class FillLinesPaints : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillLinesPaints, OnlyTheChosenLines) {
  const FillCase& c = GetParam();
  CVyrImageRaster image;
  Make(image, c.format);
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(image.FillLines(c.colour, c.first, c.end));
  const std::vector<uint8_t> after = Bytes(image);
  const uint32_t line = image.GetLineSize();
  const uint32_t sync = image.GetSync();
  const uint32_t planes = IsPlanar(image) ? 3 : 1;
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    const bool filled = static_cast<int32_t>(y) >= c.first && static_cast<int32_t>(y) < c.end;
    if (!filled) {
      // GetLineSize spans the three plane lines of a planar image, so an untouched line is
      // compared with its planes and padding.
      EXPECT_EQ(LineOf(after, line, y, line), LineOf(before, line, y, line)) << "line " << y;
      continue;
    }
    for (uint32_t plane = 0; plane < planes; ++plane) {
      // For RGB in pixel order the check ends after the pixels, 21 of 24 bytes in kRgb, and leaves
      // the padding open. The other formats are checked over the full line length, padding
      // included.
      const uint32_t natural = c.linePattern.size() == 3 && planes == 1 ? image.GetWidth() * 3 : sync;
      for (uint32_t i = 0; i < natural; ++i) {
        // In a planar image each plane has one constant byte; in pixel order the pattern repeats
        // along the line.
        const uint8_t want = planes == 3 ? c.linePattern[plane] : c.linePattern[i % c.linePattern.size()];
        ASSERT_EQ(after[y * line + plane * sync + i], want) << "line " << y << " plane " << plane << " byte " << i;
      }
    }
  }
}

// Gray takes the low byte of the colour, so 0x1234 paints 0x34. A 1-bit image has just two
// results: colour 5 gives 0xFF, colour 0 gives 0x00.
INSTANTIATE_TEST_SUITE_P(Formats, FillLinesPaints,
                         ::testing::Values(FillCase{kRgb, 0x0000FF, 0, 2, {0xFF, 0x00, 0x00}},
                                           FillCase{kRgb, 0x332211, 1, 5, {0x11, 0x22, 0x33}},
                                           FillCase{kPlanes, 0x332211, 1, 3, {0x11, 0x22, 0x33}},
                                           FillCase{kGrayPadded, 0x1234, 2, 4, {0x34}},
                                           FillCase{kBits37, 5, 0, 6, {0xFF}}, FillCase{kBits37, 0, 3, 4, {0x00}},
                                           FillCase{kGray, 0x77, 2, 2, {0x77}}),
                         FormatName<FillCase>);

// A 12-bit image and an image without bytes give false. A compressed image gives true and keeps
// its stream, so true does not prove that anything was painted.
TEST(RasterEdit, FillLinesRefusesOtherDepthsAndEmptyImages) {
  CVyrImageRaster twelve;
  Make(twelve, Format{"twelve", 10, 3, 1, 12, PIXEL_ORDER, 0});
  const std::vector<uint8_t> before = Bytes(twelve);
  EXPECT_FALSE(twelve.FillLines(0, 0, 1));
  EXPECT_EQ(Bytes(twelve), before);

  CVyrImageRaster empty;
  EXPECT_FALSE(empty.FillLines(0, 0, 1));

  CVyrImageRaster jpeg;
  Make(jpeg, kGray);
  jpeg.SetCompType(COMPTYPE_JPEG);
  const std::vector<uint8_t> stream = Bytes(jpeg);
  EXPECT_TRUE(jpeg.FillLines(0xFF, 0, 5));
  EXPECT_EQ(Bytes(jpeg), stream);
}

}  // namespace
