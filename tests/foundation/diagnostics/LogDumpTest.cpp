/*
 * Checks the text that the dump helpers write to the log and the image files they leave on disk.
 * Log tests share a fixture that captures lines; they build a command block, message or result
 * record, dump it, and compare whole lines, so spacing and order are part of what is fixed. Raw
 * image tests point the shared log file at a temporary folder and read the dumped file back from
 * there. Debug bitmap tests drive a counter stored in the registry, whose value decides whether a
 * file is written and which number it gets.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrOwnedResults.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace {

using Line = vyrtest::LogCapture::Line;

// Mirrors the address format expected in the log: "0x" and 16 zero-padded digits, 18 characters
// whatever the address, so a null pointer prints as 0x0000000000000000.
std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%016" PRIx64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// "00 01 02 ... " for the bytes first..last.
std::string Hex(int first, int last) {
  std::string text;
  // Room for two digits, the space and the terminator, which is why the value is masked to one
  // byte before printing. Hex(268, 299) thus starts at 0C, since 268 - 256 = 12.
  char part[4];
  for (int b = first; b <= last; ++b) {
    std::snprintf(part, sizeof(part), "%02X ", b & 0xFF);
    text += part;
  }
  return text;
}

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  // The cast wraps after 255, in step with the mask in Hex, so index ranges above 255 can be
  // compared directly.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

class LogDumpTest : public ::testing::Test {
 protected:
  // Captures for the length of one test, so line counts start from nothing in each test.
  vyrtest::LogCapture m_log;
};

// ---------------------------------------------------------------- hex

struct HexCase {
  const char* name;
  const char* title;
  size_t length;
  uint32_t level;
  std::string expected;
  // Differs from the requested level in one case: level 0 is written as level 1.
  uint32_t expectedLevel;
};

// LogDumpTest is a plain fixture, so the parameter support is added through WithParamInterface.
// This lets the parameterised tests reuse the same log capture.
class HexDumpTest : public LogDumpTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(HexDumpTest, WritesOneLineOfHexText) {
  const HexCase& c = GetParam();
  std::vector<uint8_t> bytes = Counting(c.length);
  ASSERT_TRUE(HexDump(c.title, bytes.data(), bytes.size(), c.level));
  std::vector<Line> lines = m_log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, c.expected);
  EXPECT_EQ(lines[0].level, c.expectedLevel);
}

// Up to 64 bytes are written whole. From 65 on, the line keeps the first 32 and the last 32 with
// "... " between them: 65 bytes lose just byte 32, and 300 bytes show 0 to 31 and 268 to 299. A
// null title and an empty one both drop the title and its three spaces.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HexDumpTest,
    ::testing::Values(HexCase{"Small", "T", 3, 1, "T   00 01 02 ", 1},
                      HexCase{"SixtyFourWhole", "T", 64, 1, "T   " + Hex(0, 63), 1},
                      HexCase{"SixtyFiveCut", "T", 65, 1, "T   " + Hex(0, 31) + "... " + Hex(33, 64), 1},
                      HexCase{"LongCut", "T", 300, 1, "T   " + Hex(0, 31) + "... " + Hex(268, 299), 1},
                      HexCase{"NoTitle", nullptr, 2, 1, "00 01 ", 1}, HexCase{"EmptyTitle", "", 2, 1, "00 01 ", 1},
                      HexCase{"UpperCaseDigits", "T", 256, 3, "T   " + Hex(0, 31) + "... " + Hex(224, 255), 3},
                      HexCase{"LevelZeroIsInformation", "T", 1, 0, "T   00 ", 1}),
    [](const ::testing::TestParamInfo<HexCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- command blocks

TEST_F(LogDumpTest, CdbLineNamesTheCommandAndDumpsItsLength) {
  // The array has 16 bytes but six are expected in the log, so the dumped length comes from the
  // command code in the first byte. DumpCdb gets no length for the block, and the caller has to
  // supply at least as many bytes as the code implies.
  const uint8_t cdb[16] = {0xC5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_TRUE(DumpCdb("Exec(in)", cdb, nullptr, 0));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"Exec(in): UnknownCommand   C5 01 02 03 04 05 "}));
}

TEST_F(LogDumpTest, CdbWithoutTitleStartsWithTheName) {
  const uint8_t cdb[6] = {0x00, 0, 0, 0, 0, 0};
  // With no title the ": " separator goes too. Null data with length 0 means that no second line
  // is written.
  ASSERT_TRUE(DumpCdb(nullptr, cdb, nullptr, 0));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"TestUnitReady   00 00 00 00 00 00 "}));
}

struct ReadCase {
  // Placed in byte 2 of the command block, where it selects the log level of the data line.
  uint8_t dataType;
  uint32_t dataLevel;
};

class DumpCdbReadTest : public LogDumpTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DumpCdbReadTest, ImageDataHasALevelOfItsOwn) {
  // Code 0x28 is dumped as ten bytes. The 4 in byte 8 agrees with the four data bytes passed
  // alongside.
  const uint8_t cdb[10] = {0x28, 0, GetParam().dataType, 0, 0, 0, 0, 0, 4, 0};
  const uint8_t data[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_TRUE(DumpCdb("OnCommand(driver out)", cdb, data, sizeof(data)));
  std::vector<Line> lines = m_log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  char typeHex[8];
  std::snprintf(typeHex, sizeof(typeHex), "%02X ", GetParam().dataType);
  EXPECT_EQ(lines[0].text, std::string("OnCommand(driver out): Read   28 00 ") + typeHex + "00 00 00 00 00 04 00 ");
  EXPECT_EQ(lines[0].level, 1u);
  EXPECT_EQ(lines[1].text, "OnCommand(driver out): Read: Data   DE AD BE EF ");
  EXPECT_EQ(lines[1].level, GetParam().dataLevel);
}

// Type 0x00 sends the data line to level 5, while the other two types keep it at level 1 like the
// command line itself. Bulky image data can thus be filtered out without losing the commands.
INSTANTIATE_TEST_SUITE_P(DataTypes, DumpCdbReadTest,
                         ::testing::Values(ReadCase{0x00, 5}, ReadCase{0x80, 1}, ReadCase{0x8C, 1}));

// ---------------------------------------------------------------- messages

struct TagLongCase {
  uint32_t tag;
  uint32_t value;
  const char* description;
};

class DumpTagLongTest : public LogDumpTest, public ::testing::WithParamInterface<TagLongCase> {};

// The description is appended directly after the type name, so the leading space and the trailing
// comma in the table are part of the expected text.
TEST_P(DumpTagLongTest, DescribesSideOrTagAndValue) {
  CVyrTagLongMsg msg(GetParam().tag, GetParam().value);
  ASSERT_TRUE(DumpMessage("Pop(out)", &msg));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"Pop(out),(pMsg=" + Pointer(&msg) + ")VYR_MSG_TAG_LONG" +
                                                     GetParam().description}));
}

// Tag 0 is read as a page side. A side value outside 0 to 2 adds no name, which leaves the line
// ending in a comma, as with 5. Another tag prints itself as eight hex digits and its value as a
// signed decimal, so 0xFFFFFFFF appears as -1.
INSTANTIATE_TEST_SUITE_P(Tags, DumpTagLongTest,
                         ::testing::Values(TagLongCase{0, 0, " tagID :VYR_SCANSIDE, side = VYR_SIDE_FRONT"},
                                           TagLongCase{0, 1, " tagID :VYR_SCANSIDE, side = VYR_SIDE_BACK"},
                                           TagLongCase{0, 2, " tagID :VYR_SCANSIDE, side = VYR_SIDE_MIX"},
                                           TagLongCase{0, 5, " tagID :VYR_SCANSIDE,"},
                                           TagLongCase{0x1A, 0xFFFFFFFFu, " tagid=0000001a, value=-1"}));

struct PlainCase {
  uint32_t type;
  const char* name;
};

class DumpPlainMessageTest : public LogDumpTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(DumpPlainMessageTest, NamesTheType) {
  // A bare base message carries nothing but its type, so these types must be nameable without
  // casting to a derived class.
  CVyrMsg msg(GetParam().type);
  ASSERT_TRUE(DumpMessage("Push(in)", &msg));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"Push(in),(pMsg=" + Pointer(&msg) + ")" + GetParam().name}));
}

// Types 20 and 27 lie between named ones and give the fallback text, which guards against a name
// table that is indexed without regard to its gaps.
INSTANTIATE_TEST_SUITE_P(Types, DumpPlainMessageTest,
                         ::testing::Values(PlainCase{0, "VYR_MSG_ABORT"}, PlainCase{1, "VYR_MSG_BATCH_START"},
                                           PlainCase{5, "VYR_MSG_IMAGE_DONE"}, PlainCase{6, "VYR_MSG_NEXT_INFORMATION"},
                                           PlainCase{7, "VYR_MSG_NEXT_PAGE"}, PlainCase{8, "VYR_MSG_BATCH_DONE"},
                                           PlainCase{11, "VYR_MSG_TAG_ASCII"}, PlainCase{12, "VYR_MSG_TAG_RAT"},
                                           PlainCase{14, "VYR_MSG_TAG_RASTER"}, PlainCase{15, "VYR_MSG_SEMAPHORE"},
                                           PlainCase{16, "VYR_MSG_IMAGEINFO_START"},
                                           PlainCase{19, "VYR_MSG_SHADING_DATA"},
                                           PlainCase{28, "VYR_MSG_BACKGROUND_IMAGE_DATA"},
                                           PlainCase{20, "UnKnownMessage"}, PlainCase{27, "UnKnownMessage"}));

TEST_F(LogDumpTest, MessageAddressIsPrintedAtFullWidth) {
  CVyrMsg msg(VYR_MSG_BATCH_START);
  ASSERT_TRUE(DumpMessage("T", &msg));
  const std::string text = m_log.Texts().at(0);
  // Skips the five characters of "pMsg=" and takes 18, the "0x" and 16 digits. Parsing them back
  // with base 16, which accepts the prefix, must give the real address, so a cut to 32 bits would
  // show.
  const std::string address = text.substr(text.find("pMsg=") + 5, 18);
  EXPECT_EQ(address.size(), 18u);
  EXPECT_EQ(std::stoull(address, nullptr, 16), reinterpret_cast<uintptr_t>(&msg));
}

TEST_F(LogDumpTest, ScanningResultShowsTheThreeAnswerBits) {
  SCANNINGRESULT answer;
  // 6 is binary 110: bit 0 (cancel) is clear, bit 1 (save and continue) and bit 2 (discard and
  // continue) are set, which gives 0, 1, 1 in the line.
  answer.dwAnswer = 6;
  CVyrScanningResultMsg msg(&answer);
  ASSERT_TRUE(DumpMessage("T", &msg));
  EXPECT_EQ(m_log.Texts().at(0), "T,(pMsg=" + Pointer(&msg) +
                                     ")VYR_MSG_SCANNING_RESULT nContinueScanCancel=0, nContinueScanSaveContinue=1, "
                                     "nContinueScanDiscardContinue=1");
}

TEST_F(LogDumpTest, ErrorMessageIsFollowedByItsSenseBytes) {
  CVyrErrorMsg msg;
  // In the 14 sense bytes, byte 2 and byte 12 carry the error: 07 and 01 here, against 03 and 80
  // for the paper jam in the next test.
  ASSERT_TRUE(msg.GetSenseData().SetUnKnownError());
  ASSERT_TRUE(DumpMessage("Pop(out)", &msg));
  EXPECT_EQ(m_log.Texts(),
            (std::vector<std::string>{"Pop(out),(pMsg=" + Pointer(&msg) + ")VYR_MSG_ERROR",
                                      "Pop(out), Error Sense Data   F0 00 07 00 00 00 00 00 00 00 00 00 01 00 "}));
}

TEST_F(LogDumpTest, ImageInfoEndShowsItsErrorMessage) {
  CVyrImageInfoEndMsg none;
  ASSERT_TRUE(DumpMessage("T", &none));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"T,(pMsg=" + Pointer(&none) +
                                                     ")VYR_MSG_IMAGEINFO_END ErrMsg=0x0000000000000000"}));
  // Drops the line of the first dump so that the next comparison sees the second message alone.
  m_log.Clear();
  auto* error = new CVyrErrorMsg();
  ASSERT_TRUE(error->GetSenseData().SetErrorPaperJam());
  // With an error attached, the line shows that object's address and a second line dumps its sense
  // bytes, the same way as for a message that is itself an error.
  CVyrImageInfoEndMsg withError(error);
  ASSERT_TRUE(DumpMessage("T", &withError));
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{
                               "T,(pMsg=" + Pointer(&withError) + ")VYR_MSG_IMAGEINFO_END ErrMsg=" + Pointer(error),
                               "T, Error Sense Data   F0 00 03 00 00 00 00 00 00 00 00 00 80 00 "}));
}

// The result formats share their bytes, so each case sets only its fields.
struct PointerCase {
  uint32_t tag;
  // Kept as pairs and written through SetValue, so a case does not depend on where a field sits in
  // the record.
  std::vector<std::pair<uint32_t, uint32_t>> fields;  // field number, value
  std::string description;
};

class DumpPointerMessageTest : public LogDumpTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(DumpPointerMessageTest, DescribesTheResultItCarries) {
  auto* data = new CVyrReadData();
  // Storage has to exist before SetValue can store a field, and 255 bytes are enough for the
  // highest field number used, 54.
  ASSERT_TRUE(data->SetSize(255));
  for (const auto& [field, value] : GetParam().fields) ASSERT_TRUE(data->SetValue(field, value)) << field;
  CVyrTagPtrMsg<CVyrReadData> msg(GetParam().tag, data);
  ASSERT_TRUE(DumpMessage("T", &msg));
  EXPECT_EQ(m_log.Texts().at(0), "T,(pMsg=" + Pointer(&msg) + ")VYR_MSG_TAG_POINTER" + GetParam().description);
}

// Positions and margins print in hex, while colour, paper, blank page and patch code results print
// in decimal. Tags 4 and 11 both use fields 5 and 6, under different names. In the patch code
// cases 0x93 is binary 1001 0011: the top bit gives TRUE and the type is 3, so bit 4 is not part
// of the type. 0x12 has the top bit clear and gives FALSE with type 2. Tag 21 has no description,
// so the line ends after the type name.
INSTANTIATE_TEST_SUITE_P(
    Tags, DumpPointerMessageTest,
    ::testing::Values(
        PointerCase{4,
                    {{3, 0x10}, {4, 0x20}, {5, 0x30}, {6, 0x40}},
                    " tagID :VYR_AUTO_SIZE_RESULT ulx=0x10, uly=0x20, w=0x30, len=0x40"},
        PointerCase{5,
                    {{7, 1}, {8, 2}, {9, 0xA}, {10, 0xB}},
                    " tagID :VYR_MARGIN_RESULT left=0x1, top=0x2, right=0xa, bottom=0xb"},
        PointerCase{9,
                    {{11, 1}, {12, 12}, {13, 0}, {14, 14}},
                    " tagID :VYR_DETECT_COLOR_OR_GRAY_RESULT DCGResultFront=1, DCGColorLinesFront=12, "
                    "DCGResultBack=0, DCGColorLinesBack=14"},
        PointerCase{10,
                    {{15, 0xF}, {16, 0x10}, {17, 0x11}, {18, 0x12}, {19, 0x13}, {20, 0x14}, {21, 0x15}, {22, 0x16}},
                    " tagID :VYR_DETECT_SLANT_RESULT leftTop.x=0xf, leftTop.y=0x10; rightTop.x=0x11, "
                    "rightTop.y=0x12, leftBottom.x=0x13, leftBottom.y=0x14; rightBottom.x=0x15, "
                    "rightBottom.y=0x16"},
        PointerCase{
            11, {{5, 2480}, {6, 3508}}, " tagID :VYR_DETECT_PAPER_SIZE_RESULT PaperSize.x=2480, PaperSize.y=3508"},
        PointerCase{14,
                    {{49, 4}, {50, 5}, {51, 6}, {52, 7}},
                    " tagID :VYR_DETECT_BLANK_PAPER_RESULT FrontChangePointX=4, FrontChangePointY=5, "
                    "BackChangePointX=6, BackChangePointY=7"},
        // The flag is the top bit of the byte that holds the type.
        PointerCase{15, {{54, 0x93}}, " tagID :VYR_DETECT_PATCHCODE_RESULT Patchcode=TRUE, PatchcodeType=3"},
        PointerCase{15, {{54, 0x12}}, " tagID :VYR_DETECT_PATCHCODE_RESULT Patchcode=FALSE, PatchcodeType=2"},
        PointerCase{21, {}, ""}));

TEST_F(LogDumpTest, FilterObjectsAndImprinterResult) {
  // The filter objects are described from the tag alone, so a null data pointer must not be
  // followed.
  CVyrTagPtrMsg<CVyrReadData> band(VYR_FILTER_OBJECT, nullptr);
  CVyrTagPtrMsg<CVyrReadData> preproc(VYR_PREPROC_OBJECT, nullptr);
  CVyrTagPtrMsg<CVyrReadData> page(VYR_PAGEFILTER_OBJECT, nullptr);
  auto* record = new tagIMPRINTERRESULT();
  ASSERT_TRUE(record->AllocateAndClearBuffer(2, 3));
  // Tag 0 means an imprinter record in a pointer message, although the same number means the scan
  // side in a long message; the message type has to be looked at before the tag.
  CVyrTagPtrMsg<tagIMPRINTERRESULT> imprinter(0, record);
  for (CVyrMsg* msg : std::vector<CVyrMsg*>{&band, &preproc, &page, &imprinter}) DumpMessage("T", msg);
  const std::string head = ")VYR_MSG_TAG_POINTER tagID :";
  EXPECT_EQ(m_log.Texts(),
            (std::vector<std::string>{
                "T,(pMsg=" + Pointer(&band) + head + "VYR_FILTER_OBJECT (Band Filter)",
                "T,(pMsg=" + Pointer(&preproc) + head + "VYR_PREPROC_OBJECT (Preprocess Filter)",
                "T,(pMsg=" + Pointer(&page) + head + "VYR_PAGEFILTER_OBJECT (Page Filter)",
                "T,(pMsg=" + Pointer(&imprinter) + head + "VYR_IMPRINTED_STRING nCountHeadID=2, nCountLayer=3"}));
}

CVyrImageRasterAndInformation* Image(int32_t width, int32_t height) {
  auto* image = new CVyrImageRasterAndInformation();
  // EXPECT is used because a fatal ASSERT returns without a value and cannot be used in a function
  // that returns a pointer.
  EXPECT_TRUE(image->CreateImage(width, height, 8));
  image->SetXResolution(300);
  // Differs from the horizontal 300 so that swapped resolutions would show in the log line.
  image->SetYResolution(200);
  uint8_t* bytes = image->GetPtr();
  for (uint32_t i = 0; i < image->GetSize(); ++i) bytes[i] = static_cast<uint8_t>(i);
  return image;
}

TEST_F(LogDumpTest, ImageMessageShowsFormatDataAndResults) {
  CVyrImgMsg msg(VYR_MSG_IMAGE);
  msg.reset(Image(16, 4));
  CVyrImageRasterAndInformation* image = msg.Get();
  // Mode 102 is the one that GetBinarizeModeName turns into KOV2 at the end of the format line.
  image->m_AssistantInformation.nBinarizeMode = 102;
  TEXTORIENTATIONRESULT text;
  text.nTextAngle = 90;
  image->SetTextOrientationResult(&text);
  // Clears whatever building the image and setting the result may have logged, leaving just the
  // output of the dump.
  m_log.Clear();
  ASSERT_TRUE(DumpMessage("Pop(out)", &msg));
  // 16 * 4 pixels at 8 bits give 64 bytes, the largest amount that is dumped without a cut, so the
  // data line holds the complete image. The attached result follows on its own line, without the
  // title.
  EXPECT_EQ(m_log.Texts(),
            (std::vector<std::string>{
                "Pop(out),(pMsg=" + Pointer(&msg) + ")VYR_MSG_IMAGE imgraster=" + Pointer(image) +
                    ",w=16,h=4,sync=16,xdpi=300,ydpi=200,spp=1,bps=8,compType=0,size=64,fileType=0,binarizeMode=KOV2",
                "Pop(out), Image Data   " + Hex(0, 63), " TEXTORIENTATIONRESULT: nTextAngle=90"}));
}

TEST_F(LogDumpTest, PreImageInformationDumpsTheImageRecord) {
  CVyrImgMsg msg(VYR_MSG_PRE_IMAGE_INFORMATION);
  msg.reset(Image(16, 4));
  // The set-up may log as well, and the count of two lines below refers to the dump alone.
  m_log.Clear();
  ASSERT_TRUE(DumpMessage("Push(in)", &msg));
  std::vector<std::string> texts = m_log.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Push(in),(pMsg=" + Pointer(&msg) + ")VYR_MSG_PRE_IMAGE_INFORMATION imgraster=" +
                          Pointer(msg.Get()) + ",w=16,h=4,sync=16,xdpi=300,ydpi=200,spp=1,bps=8,compType=0,size=64");
  // cbSize 128 little-endian, then the data pointer: the first 32 of the 128 bytes.
  EXPECT_EQ(texts[1].rfind("Push(in), PreImageInformation   80 00 00 00 00 00 00 00 ", 0), 0u) << texts[1];
  // The record has 128 bytes, above the 64 that are written whole, so the line must contain the
  // mark for left-out bytes.
  EXPECT_NE(texts[1].find("... "), std::string::npos);
}

// ---------------------------------------------------------------- detection results

TEST_F(LogDumpTest, DetectedInformationWritesOneLinePerPresentRecord) {
  CVyrDetectedInformation holder;
  // The cbSize of 128 seen in the expected line is not set here, so the structure has to fill it
  // in itself.
  VYRIMAGEINFO info;
  info.lWidth = 100;
  info.lHeight = 50;
  info.lSync = 100;
  info.lXResolution = 300;
  info.lYResolution = 300;
  info.lSpp = 1;
  info.lBps = 8;
  info.ullDataSize = 5000;
  holder.SetImageInfo(&info);
  DETECTSLANTRESULT slant;
  // A negative component checks that the vector is printed as signed numbers.
  slant.SlantVector = {3, -4};
  holder.SetDetectSlantResult(&slant);
  PAPERSIZERESULT paper;
  paper.Length = 1100;
  holder.SetPaperSizeResult(&paper);
  AUTOSIZERESULT autoSize;
  autoSize.UpperLeftX = 1;
  autoSize.UpperLeftY = 2;
  autoSize.Width = 3;
  autoSize.Length = 4;
  holder.SetAutoSizeResult(&autoSize);
  MARGINRESULT margin;
  margin.LeftMargin = 5;
  margin.TopMargin = 6;
  margin.RightMargin = 7;
  margin.BottomMargin = 8;
  holder.SetMarginResult(&margin);
  BLANKPAGERESULT blank;
  blank.bIsBlankPage = 1;
  holder.SetBlankPageResult(&blank);
  COLORORGRAYRESULT color;
  color.nImageMode = 4;
  holder.SetColorOrGrayResult(&color);
  COLORSATURATIONRESULT saturation;
  saturation.crResult = 0xABCDEF;
  holder.SetColorSaturationResult(&saturation);
  RESOLUTIONRESULT resolution;
  // 0x12C is 300, yet the line shows 0000012c: this field and the colour saturation value print as
  // eight hex digits, unlike the decimal fields around them.
  resolution.ResultDPI = 0x12C;
  holder.SetResolutionResult(&resolution);
  DETECTPATCHCODERESULT patch;
  patch.nDetectedPatchcode = 2;
  patch.nDetectedAutoNewFile = 1;
  holder.SetPatchcodeResult(&patch);
  ADDITIONALIMAGEINFORMATION additional;
  additional.nSide = 1;
  additional.nWindowID = 3;
  additional.nfeedingType = 2;
  holder.SetAdditionalImageInformation(&additional);

  EXPECT_TRUE(DumpDetectedInformation(holder.GetDetectedInformation()));
  // The whole list is compared, so a missing record, an extra line or a change of order fails as
  // well as a change of wording.
  EXPECT_EQ(m_log.Texts(),
            (std::vector<std::string>{
                " VYRIMAGEINFO: cbSize=128,w=100,h=50,sync=100,xdpi=300,ydpi=300,spp=1,bps=8,compType=0,compArg=0,"
                "flavor=0,size=5000",
                " DETECTSLANTRESULT: slant=(3, -4)", " PAPERSIZERESULT: Length=1100",
                " AUTOSIZERESULT: UpperLeftX=1, UpperLeftY=2, Width=3, Length=4",
                " MARGINRESULT: LeftMargin=5, TopMargin=6, RightMargin=7, BottomMargin=8",
                " BLANKPAGERESULT: bIsBlankPage=1", " COLORORGRAYRESULT: nImageMode=4",
                " COLORSATURATIONRESULT: crResult=00abcdef", " RESOLUTIONRESULT: ResultDPI=0000012c",
                " DETECTPATCHCODERESULT: nDetectedPatchcode=2, nDetectedAutoNewFile=1",
                " ADDITIONALIMAGEINFORMATION: nSide=1, nWindowID=3, nfeedingType=2"}));
}

TEST_F(LogDumpTest, MicrLineIsDumpedMasked) {
  CVyrDetectedInformation holder;
  DETECTMICRRESULT micr;
  micr.nFont = 2;
  // The size limit keeps the text within the fixed array, and the "%s" stops the digits from being
  // taken as the format.
  std::snprintf(micr.szText, sizeof(micr.szText), "%s", "123456789");
  holder.SetMicrResult(&micr);
  EXPECT_TRUE(DumpDetectedInformation(holder.GetDetectedInformation()));
  // Nine characters go in and the last four stay readable, so five stars come first. The masking
  // keeps the length, and the full number must not reach the log.
  EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{" DETECTMICRRESULT: nFont=2, szText=\"*****6789\""}));
}

TEST_F(LogDumpTest, NullOrEmptyResultsWriteNothing) {
  // Having nothing to report counts as success: both a null pointer and a structure without
  // records return true.
  EXPECT_TRUE(DumpDetectedInformation(nullptr));
  DETECTEDINFORMATION empty;
  EXPECT_TRUE(DumpDetectedInformation(&empty));
  EXPECT_TRUE(m_log.Texts().empty());
}

TEST(GetBinarizeModeNameTest, NamesEveryModeAndUnknown) {
  // The known modes run from 0 to 4 and from 101 to 104. 5 is the first value in the gap and -1
  // lies below the range, and both must give "unknown" rather than a null or empty name.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "DEFAULT"}, {1, "SIMPLE_BINARY"}, {2, "ERROR_DIFFUSION"}, {3, "GRAY"},    {4, "COLOR"},   {101, "KOV1"},
      {102, "KOV2"},  {103, "FTF"},         {104, "ABC"},           {5, "unknown"}, {-1, "unknown"}};
  for (const auto& [mode, name] : cases) EXPECT_EQ(GetBinarizeModeName(mode), name) << mode;
}

// ---------------------------------------------------------------- raw image files

class DumpRawImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = CLogFile::GetInstance();
    ASSERT_NE(m_log, nullptr);
    // The raw dumps are looked up in this same folder afterwards, so the log path decides where
    // DumpRawImage puts its files.
    m_log->SetLogPathForTesting(m_folder.File("scanner.log").c_str());
  }
  // The log file object is shared and outlives the test, so the path must be reset or later
  // logging would aim at a temporary folder that is gone.
  void TearDown() override { m_log->SetLogPathForTesting(""); }
  std::string ReadFile(const std::string& name) {
    // Binary mode keeps the \r\n pairs and the zero padding exactly as written, which the size and
    // offset checks need.
    std::ifstream in(m_folder.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  vyrtest::TempFolder m_folder;
  CLogFile* m_log = nullptr;
};

TEST_F(DumpRawImageTest, BandsAccumulateBehindOneHeader) {
  CVyrImageRaster first;
  ASSERT_TRUE(first.CreateImage(10, 100, 8));
  first.SetXResolution(200);
  CVyrImageRaster second;
  ASSERT_TRUE(second.CreateImage(10, 50, 8));
  second.SetXResolution(200);
  // Different fill bytes for the two bands make their order and the boundary between them visible
  // in the file.
  std::memset(first.GetPtr(), 0xAB, first.GetSize());
  std::memset(second.GetPtr(), 0xCD, second.GetSize());
  ASSERT_TRUE(DumpRawImage("raw.dat", first));
  // The second call with the same name appends its band and updates the height in the existing
  // header, giving 100 + 50 = 150 instead of a second header.
  ASSERT_TRUE(DumpRawImage("raw.dat", second));
  const std::string file = ReadFile("raw.dat");
  // The header area takes a fixed 256 bytes, which lets the height be rewritten without moving the
  // data behind it.
  ASSERT_EQ(file.size(), 256u + first.GetSize() + second.GetSize());
  const std::string header = "height=150\r\nwidth=10\r\nsync=" + std::to_string(first.GetSync()) +
                             "\r\nbps=8\r\nspp=1\r\nbpp=8\r\ndpi=200\r\n\r\nData:";
  EXPECT_EQ(file.substr(0, header.size()), header);
  // Zero padding up to 256, then the bands in order.
  EXPECT_EQ(file.find_first_not_of('\0', header.size()), 256u);
  EXPECT_EQ(file[256], '\xAB');
  EXPECT_EQ(file[256 + first.GetSize()], '\xCD');
  EXPECT_EQ(file.back(), '\xCD');
}

TEST_F(DumpRawImageTest, LineOrderColourCountsThreePlaneLines) {
  CVyrImageRaster colour;
  ASSERT_TRUE(colour.CreateImage(4, 2, 24));
  ASSERT_TRUE(colour.SetRGBOrder(LINE_ORDER));
  ASSERT_TRUE(DumpRawImage("colour.dat", colour));
  const std::string file = ReadFile("colour.dat");
  // In line order a pixel row is stored as three plane lines, so the header's sync is three times
  // the image's own while the height stays at 2 pixel rows.
  const std::string expected =
      "height=2\r\nwidth=4\r\nsync=" + std::to_string(3 * colour.GetSync()) + "\r\nbps=8\r\nspp=3\r\nbpp=24\r\n";
  EXPECT_EQ(file.substr(0, expected.size()), expected);
}

TEST_F(DumpRawImageTest, ReportsFailureWhenTheFileCannotBeOpened) {
  CVyrImageRaster band;
  ASSERT_TRUE(band.CreateImage(10, 10, 8));
  // The parent folder does not exist, so the open fails, and the failure has to come back as
  // false.
  m_log->SetLogPathForTesting(m_folder.File("missing-folder/scanner.log").c_str());
  EXPECT_FALSE(DumpRawImage("raw.dat", band));
}

TEST_F(DumpRawImageTest, RefusesAnImageWithoutDataAndAFileThatIsNotOurs) {
  CVyrImageRaster empty;
  EXPECT_FALSE(DumpRawImage("raw.dat", empty));
  // The refusal must come before the file is opened for writing, otherwise an empty file would be
  // left behind.
  EXPECT_FALSE(vyr::platform::FileExists(m_folder.File("raw.dat")));

  {
    std::ofstream out(m_folder.File("foreign.dat"), std::ios::binary);
    // The length is given explicitly because the data begins with a zero byte, at which a plain
    // string write would stop. The comparison below builds its string with a length for the same
    // reason.
    out.write("\0abc", 4);
  }
  CVyrImageRaster band;
  ASSERT_TRUE(band.CreateImage(10, 10, 8));
  EXPECT_FALSE(DumpRawImage("foreign.dat", band));
  // The existing content must be checked before anything is written, so the refused file keeps its
  // four bytes.
  EXPECT_EQ(ReadFile("foreign.dat"), std::string("\0abc", 4));
}

// ---------------------------------------------------------------- debug bitmaps

class DumpDebugBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registry calls return 0 for success, hence the comparison with 0 here and in the tests
    // below.
    ASSERT_EQ(m_key.CreateCurrentUser("Software\\VyrDumpTest"), 0);
    ASSERT_TRUE(m_image.CreateImage(8, 8, 8));
  }
  // Members are built in this order and destroyed in reverse. The temporary folder must exist
  // before TMPDIR is pointed at it, and the variable is restored before the folder goes; likewise
  // the key is destroyed before the registry sandbox.
  vyrtest::RegistrySandbox m_registry{{"HKCU\\Software\\VyrDumpTest"}};
  vyrtest::TempFolder m_temp;
  vyrtest::ScopedEnvironment m_tmpdir{"TMPDIR", m_temp.Path().c_str()};
  CRegistryKey m_key;
  CVyrImageRasterAndInformation m_image;
};

TEST_F(DumpDebugBitmapTest, NumbersTheFileAndRaisesTheCounter) {
  // The stored value is the number of the next file: 3 gives "[03]" with two digits, and the value
  // is then raised to 4.
  ASSERT_EQ(m_key.SetDWORDValue(3, "DetectSize"), 0);
  EXPECT_TRUE(DumpDebugBitmap("DetectSize", m_key, m_image));
  EXPECT_TRUE(vyr::platform::FileExists(vyr::platform::JoinPath(vyr::platform::TempFolder(), "DetectSize[03].bmp")));
  EXPECT_EQ(m_key.QueryDWORDValue("DetectSize", 0), 4u);
}

TEST_F(DumpDebugBitmapTest, MissingOrZeroValueDumpsNothing) {
  EXPECT_TRUE(DumpDebugBitmap("Absent", m_key, m_image));
  ASSERT_EQ(m_key.SetDWORDValue(0, "Zero"), 0);
  EXPECT_TRUE(DumpDebugBitmap("Zero", m_key, m_image));
  EXPECT_FALSE(vyr::platform::FileExists(vyr::platform::JoinPath(vyr::platform::TempFolder(), "Zero[00].bmp")));
  // The default of 7 would be returned if the value were missing, so reading 0 shows that it still
  // exists and was not raised.
  EXPECT_EQ(m_key.QueryDWORDValue("Zero", 7), 0u);
}

TEST_F(DumpDebugBitmapTest, ValueNameIsNeverReadAsAFormat) {
  // Used as a format, this name would make %s and %n reach for arguments that were never passed.
  // It has to appear unchanged in the file name, with just the number and extension added.
  ASSERT_EQ(m_key.SetDWORDValue(1, "a%s%n"), 0);
  EXPECT_TRUE(DumpDebugBitmap("a%s%n", m_key, m_image));
  EXPECT_TRUE(vyr::platform::FileExists(vyr::platform::JoinPath(vyr::platform::TempFolder(), "a%s%n[01].bmp")));
}

TEST_F(DumpDebugBitmapTest, OverlongNameGivesTheErrorFileAndKeepsTheCounter) {
  // 250 characters plus "[02].bmp" make a name of 258 before any folder is added. The dump then
  // goes to a file called "error" without number or extension, still returns true, and leaves the
  // counter at 2.
  const std::string name(250, 'N');
  ASSERT_EQ(m_key.SetDWORDValue(2, name.c_str()), 0);
  EXPECT_TRUE(DumpDebugBitmap(name.c_str(), m_key, m_image));
  EXPECT_EQ(m_key.QueryDWORDValue(name.c_str(), 0), 2u);
  EXPECT_TRUE(vyr::platform::FileExists(vyr::platform::JoinPath(vyr::platform::TempFolder(), "error")));
}

}  // namespace
