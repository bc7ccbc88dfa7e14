// The commands the scanner object sends on its own, byte for byte on the
// simulator's log: the image READ in steps with its short answers, SCAN,
// ERROR CLEAR, the detect-document READ, a block pair and the panel write.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/image/VyrImageRaster.h"
#include "scanner/VyrVS.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using scansim::ScannerSimulator;
using Sense = CVyrRequestSenseData;

// The 24-bit transfer length of a READ or SEND CDB.
uint32_t TransferLength(const Bytes& cdb) { return (uint32_t{cdb[6]} << 16) | (uint32_t{cdb[7]} << 8) | cdb[8]; }

// Builds the expected CDB of an image READ, with the length in bytes 6 to 8, high byte first:
// 65536 gives 01 00 00 and 53392 gives 00 D0 90. Bits above the 24th are dropped, so a length must
// not exceed FFFFFFh.
Bytes ImageReadCdb(uint32_t length) {
  return {0x28,
          0,
          0,
          0,
          0,
          0,
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}

// An empty list gives a block as its constructor leaves it, without a Copy of zero bytes; the
// panel test uses this for its empty value.
CVyrCdbData_ Block(const Bytes& bytes) {
  CVyrCdbData_ block;
  if (!bytes.empty()) block.Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return block;
}

// There is no SetUp that connects, because the transfer limit differs between tests: each test
// calls ConnectWithLimit before its first command, for the shared object or for a family object of
// its own.
class SendersFixture : public ::testing::Test {
 protected:
  // The host's record with a transfer limit of its own; failing commands
  // store their sense data in the object, as a host does.
  void ConnectWithLimit(CVyrVS& object, uint32_t limit) {
    const vyrapi::DRIVERINFORMATION record = vyrtest::DriverRecordFor(scanner, limit);
    ASSERT_TRUE(object.SetDriverInformation(&record));
    // The sink is what lets GetScannerSense show the sense of a failed command. It holds the
    // object by reference, so the object has to live as long as commands can still fail.
    scanner.SetSenseSink([&object](const uint8_t* sense, uint32_t length) { object.SetSenseData(sense, length); });
  }

  static void Fill(CVyrImageRaster& image, uint32_t size) {
    ASSERT_TRUE(image.SetSize(size));
    // The image is filled with 0xEE so that a stretch the READs leave out does not pass for data
    // that arrived.
    std::memset(image.GetPtr(), 0xEE, size);
  }

  // Gives the length of each logged READ in the order sent. It is meant for tests whose log holds
  // image READs only, since a command of another kind fails its expectations.
  std::vector<uint32_t> ReadSteps() const {
    std::vector<uint32_t> steps;
    for (const auto& command : scanner.Log()) {
      EXPECT_EQ(command.direction, Direction::Read);
      // The CDB is rebuilt from its own length and compared whole, which checks that the bytes
      // outside the length field are those of an image READ.
      EXPECT_EQ(command.cdb, ImageReadCdb(TransferLength(command.cdb))) << scansim::Describe(command);
      steps.push_back(TransferLength(command.cdb));
    }
    return steps;
  }

  // Declared before the object and therefore destroyed after it, so the fixture's object does not
  // outlive the scanner it is connected to.
  ScannerSimulator scanner;
  CVyrVS object;
};

// ---------------------------------------------------------------- image READ

struct StepCase {
  // Also becomes the suffix of the test's name, so it may hold only letters, digits and
  // underscores and must be unique in its table.
  const char* what;
  uint32_t size;
  uint32_t limit;
  std::vector<uint32_t> steps;
};

// GoogleTest finds this by argument lookup and prints the name; without it a failing case would be
// shown as raw bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.what; }

class ImageStepsTest : public SendersFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ImageStepsTest, TheImageIsReadInStepsOfTheLimitAndFilledInOrder) {
  const StepCase& c = GetParam();
  ConnectWithLimit(object, c.limit);
  scanner.SetImageStream(c.size);
  CVyrImageRaster image;
  Fill(image, c.size);
  ASSERT_EQ(object.ExecReadImage(image), 0);
  EXPECT_EQ(ReadSteps(), c.steps);
  const uint8_t* bytes = image.GetPtr();
  // Wrong bytes are counted and checked once, since an expectation per byte could report up to
  // sixteen million failures for the largest case.
  uint32_t misplaced = 0;
  for (uint32_t i = 0; i < c.size; ++i) misplaced += bytes[i] != ScannerSimulator::ImageByte(i) ? 1 : 0;
  EXPECT_EQ(misplaced, 0u);
}

// In the first case three full steps cover 196608 bytes and leave 250000 - 196608 = 53392 for the
// last. In the last case 0x1000005 - 0xFFFFFF leaves 6.
const StepCase kStepCases[] = {
    {"last_step_shorter", 250000, 65536, {65536, 65536, 65536, 53392}},
    {"whole_multiple_of_the_limit", 3 * 65536, 65536, {65536, 65536, 65536}},
    {"smaller_than_the_limit", 1000, 65536, {1000}},
    {"limit_of_one_byte", 3, 1, {1, 1, 1}},
    // A limit the 24-bit length cannot carry: steps of FFFFFFh.
    {"limit_beyond_the_cdb", 0x1000005, 0xFFFFFFFF, {0xFFFFFF, 6}},
};
INSTANTIATE_TEST_SUITE_P(Steps, ImageStepsTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.what); });

struct ShortCase {
  const char* what;
  uint64_t stream;       // bytes the scanner has
  int shortRead;         // the READ that answers short by script; 0: none
  uint32_t residue;      // its residue
  size_t reads;          // READs sent
  uint32_t information;  // the residue of the whole image reported
};

void PrintTo(const ShortCase& c, std::ostream* out) { *out << c.what; }

class ShortImageTest : public SendersFixture, public ::testing::WithParamInterface<ShortCase> {};

// Three steps of 65 536 bytes; the scanner answers one short with ILI.
TEST_P(ShortImageTest, AShortAnswerReportsTheResidueOfTheWholeImage) {
  const ShortCase& c = GetParam();
  ConnectWithLimit(object, 65536);
  scanner.SetImageStream(c.stream);
  // With 0 no READ is scripted to be short; the stream itself then ends before the image is full.
  if (c.shortRead != 0) scanner.ShortenImageRead(c.shortRead, c.residue);
  CVyrImageRaster image;
  Fill(image, 3 * 65536);
  // A short image is not a success: the caller gets the check condition and has to look at the
  // sense to tell a short page from an error. ILI with sense key, ASC and ASCQ all zero means
  // short and nothing else.
  EXPECT_EQ(object.ExecReadImage(image), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(scanner.CommandCount(), c.reads) << "no READ after the short one";
  const Sense sense = object.GetScannerSense();
  EXPECT_EQ(sense.GetValue(Sense::ILI), 1u);
  EXPECT_EQ(sense.GetValue(Sense::SenseKey), 0u);
  EXPECT_EQ(sense.GetValue(Sense::ASC), 0u);
  EXPECT_EQ(sense.GetValue(Sense::ASCQ), 0u);
  EXPECT_EQ(sense.GetValue(Sense::Information), c.information);
  // What did arrive stays in the image.
  if (c.reads > 1) {
    // This is the last byte of the first step, which arrived in full whenever a second READ was
    // sent.
    EXPECT_EQ(image.GetPtr()[65535], ScannerSimulator::ImageByte(65535));
  }
}

// The reported residue is the part missing from the short step plus the steps not sent. Short by
// 1000 in step two gives 1000 + 65536 = 66536. A claim of 70000 counts as 65536, so two steps are
// missing, and the cap also keeps FFFFFFFFh from overflowing the sum. With 150000 bytes the third
// step gets 18928 and lacks 46608, which is 196608 - 150000.
const ShortCase kShortCases[] = {
    {"second_step_short_by_1000", 3 * 65536, 2, 1000, 2, 65536 + 1000},
    // The scanner claims more than the step asked for: counted as the step.
    {"residue_beyond_its_step", 3 * 65536, 2, 70000, 2, 2 * 65536},
    {"residue_beyond_the_image", 3 * 65536, 1, 0xFFFFFFFF, 1, 3 * 65536},
    {"page_ends_in_the_last_step", 150000, 0, 0, 3, 3 * 65536 - 150000},
};
INSTANTIATE_TEST_SUITE_P(Residues, ShortImageTest, ::testing::ValuesIn(kShortCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SendersFixture, AFailureWithoutIliKeepsTheScannersSense) {
  ConnectWithLimit(object, 65536);
  scanner.SetImageStream(3 * 65536);
  // Byte 2 is 0x03, a sense key without the ILI bit 0x20, so there is no residue to work out.
  // Bytes 3 to 6 hold an information value of 0x10 that a rewrite for the whole image would
  // change, which the comparison of all 14 bytes would show.
  const Bytes jam = {0x70, 0, 0x03, 0, 0, 0, 0x10, 0x06, 0, 0, 0, 0, 0x80, 0x00};
  scanner.Fail(ImageReadCdb(65536), 2, jam);
  CVyrImageRaster image;
  Fill(image, 3 * 65536);
  EXPECT_EQ(object.ExecReadImage(image), 2);
  const Sense sense = object.GetScannerSense();
  EXPECT_EQ(Bytes(sense.GetData(), sense.GetData() + sense.GetSize()), jam);
}

TEST_F(SendersFixture, AnEmptyImageIsRefusedWithoutACommand) {
  ConnectWithLimit(object, 65536);
  vyrtest::LogCapture log;
  CVyrImageRaster empty;
  EXPECT_EQ(object.ExecReadImage(empty), -4996);
  EXPECT_TRUE(log.Contains("CVyrVS::ExecReadImage image.GetSize()==0"));
  EXPECT_EQ(log.Lines().back().level, CLogFile::kLevelError);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// ---------------------------------------------------------------- SCAN and the others

TEST_F(SendersFixture, ScanSendsItsWindowListWithItsLengthInByteFour) {
  ConnectWithLimit(object, 65536);
  struct Case {
    bool duplex;
    bool backFirst;
    Bytes windows;
  };
  // With duplex set, backFirst chooses the order of windows 0 and 1; without it, backFirst chooses
  // which of the two is scanned alone.
  const Case cases[] = {
      {true, false, {0x00, 0x01}}, {true, true, {0x01, 0x00}}, {false, false, {0x00}}, {false, true, {0x01}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(scansim::HexOf(c.windows));
    scanner.ClearLog();
    ASSERT_EQ(object.SendScan(c.duplex, c.backFirst), 0);
    const auto log = scanner.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].direction, Direction::Write);
    EXPECT_EQ(log[0].cdb, (Bytes{0x1B, 0, 0, 0, static_cast<uint8_t>(c.windows.size()), 0}));
    EXPECT_EQ(log[0].dataOut, c.windows);
    EXPECT_EQ(scanner.ScanWindows(), c.windows);
  }
}

TEST_F(SendersFixture, ErrorClearReleasesAKeptPaperError) {
  ConnectWithLimit(object, 65536);
  // A latched error keeps refusing commands until ERROR CLEAR, so the same OBJECT POSITION fails
  // before it and succeeds after it.
  scanner.LatchError({0x70, 0, 0x03, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x80, 0x00});
  EXPECT_EQ(object.SendObjectPosition(1), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(object.SendErrorClear(), 0);
  EXPECT_EQ(object.SendObjectPosition(1), 0);
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].direction, Direction::None);
  EXPECT_EQ(log[1].cdb, (Bytes{0xC7, 0, 0, 0, 0, 0}));
}

TEST_F(SendersFixture, DetectDocumentIsOneReadOfTheGivenLength) {
  ConnectWithLimit(object, 16);
  scanner.SetFeederSheets(1, 1);
  uint8_t answer[32] = {};
  ASSERT_EQ(object.ReadDetectDocument(answer, 32), 0) << "never split, whatever the limit";
  EXPECT_EQ(answer[0], 0x09);
  // 0x1000000 is one more than 24 bits can hold. The buffer has only 32 bytes, so the refusal has
  // to come before any transfer, and the log below still holds one command.
  EXPECT_EQ(object.ReadDetectDocument(answer, 0x1000000), -4996) << "beyond the 24-bit length";
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].direction, Direction::Read);
  EXPECT_EQ(log[0].cdb, (Bytes{0x28, 0, 0x8B, 0, 0, 0, 0, 0, 0x20, 0}));
}

TEST_F(SendersFixture, ABlockPairGoesThroughTheWriteCallbackWhole) {
  ConnectWithLimit(object, 65536);
  CVyrSendCDB cdb;
  // The length is set in the CDB separately from the data block and lands in its last length byte,
  // byte 8.
  ASSERT_TRUE(cdb.SetTransferLength(5));
  CVyrCdbData_ data = Block({1, 2, 3, 4, 5});
  ASSERT_EQ(object.ExecWrite(cdb, data), 0);
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].direction, Direction::Write);
  EXPECT_EQ(log[0].cdb, (Bytes{0x2A, 0, 0, 0, 0, 0, 0, 0, 5, 0}));
  EXPECT_EQ(log[0].dataOut, (Bytes{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------- panel

// A family whose scanner reports a panel of its own.
class PanelScanner : public CVyrVS {
 public:
  // What the scanner is taken to show now. WritePanelData reads the panel first and then fetches
  // it through the two overrides below, and each step can be made to fail on its own.
  Bytes panel = Bytes(8, 0);
  int32_t readResult = 0;
  int32_t getResult = 0;
  int reads = 0;
  int32_t ReadScannerEventStatus() override {
    ++reads;
    return readResult;
  }
  int32_t GetScannerEventStatus(uint8_t* buffer, uint32_t length) override {
    // The copy is bounded by both sizes; if the caller asks for more than the panel holds, the
    // rest of its buffer stays as it was.
    std::memcpy(buffer, panel.data(), std::min<size_t>(length, panel.size()));
    return getResult;
  }
};

struct PanelCase {
  const char* what;
  Bytes current;
  Bytes value;
  Bytes mask;
  Bytes sent;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.what; }

class PanelWriteTest : public SendersFixture, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelWriteTest, ChosenBitsChangeTheOthersStayAndOnlyWritableBitsAreSent) {
  const PanelCase& c = GetParam();
  PanelScanner family;
  ConnectWithLimit(family, 65536);
  family.panel = c.current;
  // The expected bytes follow from taking the masked bits from the value, the others from the
  // current panel, and then keeping the writable ones. For the indication bit switched off on a
  // full panel, byte 2 goes from FF to FE and is sent as 10.
  ASSERT_EQ(family.WritePanelData(Block(c.value), Block(c.mask)), 0);
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].direction, Direction::Write);
  EXPECT_EQ(log[0].cdb, (Bytes{0x2A, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0}));
  EXPECT_EQ(log[0].dataOut, c.sent);
  EXPECT_EQ(scanner.PanelData(), c.sent);
}

// These two must stand above the table: it copies them during static initialization, which runs
// from top to bottom within a file.
const Bytes kZeros(8, 0x00);
const Bytes kOnes(8, 0xFF);
// The two cases with a full panel show which bits get through: C0 in byte 0 and 11 in byte 2. That
// is why 0x20 in byte 0 is asked for in the first case and yet sent as 0.
const PanelCase kPanelCases[] = {
    {"zero_panel", kZeros, {0x20, 0, 0x10, 0, 0, 0, 0, 0}, {0x20, 0, 0x10, 0, 0, 0, 0, 0}, {0, 0, 0x10, 0, 0, 0, 0, 0}},
    {"full_panel_keeps_only_writable_bits",
     kOnes,
     {0x20, 0, 0x10, 0, 0, 0, 0, 0},
     {0x20, 0, 0x10, 0, 0, 0, 0, 0},
     {0xC0, 0, 0x11, 0, 0, 0, 0, 0}},
    {"indication_bit_on",
     kZeros,
     {0, 0, 0x01, 0, 0, 0, 0, 0},
     {0, 0, 0x01, 0, 0, 0, 0, 0},
     {0, 0, 0x01, 0, 0, 0, 0, 0}},
    {"indication_bit_off_the_rest_kept",
     kOnes,
     {0, 0, 0x00, 0, 0, 0, 0, 0},
     {0, 0, 0x01, 0, 0, 0, 0, 0},
     {0xC0, 0, 0x10, 0, 0, 0, 0, 0}},
    {"value_outside_the_mask_is_ignored", kZeros, kOnes, {0x80, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Panels, PanelWriteTest, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SendersFixture, APanelBlockOfAnotherLengthSendsNothing) {
  PanelScanner family;
  ConnectWithLimit(family, 65536);
  const Bytes eight(8, 0x20);
  // The pairs cover a mask too short, a value too short, a mask too long and an empty value. The
  // round brackets matter: Bytes(7, 0x20) is seven bytes, whereas braces would make a list of two.
  for (const auto& [value, mask] : {std::pair{eight, Bytes(7, 0x20)}, std::pair{Bytes(7, 0x20), eight},
                                    std::pair{eight, Bytes(9, 0x20)}, std::pair{Bytes{}, eight}}) {
    SCOPED_TRACE(std::to_string(value.size()) + " and " + std::to_string(mask.size()));
    EXPECT_EQ(family.WritePanelData(Block(value), Block(mask)), -4996);
  }
  EXPECT_EQ(family.reads, 0) << "the panel is not even read";
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(SendersFixture, AFailedPanelReadSendsNothingAndAnswersItsCode) {
  PanelScanner family;
  ConnectWithLimit(family, 65536);
  const CVyrCdbData_ eight = Block(Bytes(8, 0x20));
  family.readResult = -4999;
  EXPECT_EQ(family.WritePanelData(eight, eight), -4999);
  // The read now succeeds, so the second call gets as far as fetching the panel and answers that
  // step's code.
  family.readResult = 0;
  family.getResult = -1;
  EXPECT_EQ(family.WritePanelData(eight, eight), -1);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(SendersFixture, TheBasePanelIsZero) {
  ConnectWithLimit(object, 65536);
  // The fixture's plain object is used here and not a PanelScanner. The mask touches a single bit,
  // so the other zeros sent come from the panel the base class supplies.
  const CVyrCdbData_ mask = Block({0, 0, 0x10, 0, 0, 0, 0, 0});
  ASSERT_EQ(object.WritePanelData(Block(Bytes(8, 0)), mask), 0);
  EXPECT_EQ(scanner.PanelData(), Bytes(8, 0));
}

}  // namespace
