// The simulator's calibration commands: SET ADJUST DATA kept per side, the
// adjustment scans of window ids 254 and 255 with their images, GET MEMORY
// of the light-curve table; and the images and the table themselves.
#include <gtest/gtest.h>

#include <string>

#include "tools/scansim/AdjustmentImage.h"
#include "tools/scansim/LightCurveTable.h"
#include "tools/scansim/RawLineEncoder.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::AdjustmentGeometry;
using scansim::AdjustmentLight;
using scansim::AdjustmentProfiles;
using scansim::Bytes;
using scansim::ScannerSimulator;

// Both blocks are taken by value, so a test can pass brace lists and they live until the call
// returns. The result is the simulator's code: 0, or kCheckCondition for a refused command.
int32_t Write(ScannerSimulator& scanner, Bytes cdb, Bytes data) {
  return ScannerSimulator::ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()), scanner.Context());
}

Bytes Read(ScannerSimulator& scanner, Bytes cdb, uint32_t length, int32_t* code = nullptr) {
  // The buffer starts as 0xEE, so a byte the simulator leaves alone cannot pass for one of the
  // zeros the tests expect after a short read.
  Bytes data(length, 0xEE);
  const int32_t result = ScannerSimulator::ExecRead(cdb.data(), data.data(), length, scanner.Context());
  if (code != nullptr) *code = result;
  return data;
}

Bytes ImageRead(uint32_t length) {
  // READ (10) with its length in bytes 6 to 8, highest byte first. It holds 24 bits, and a greater
  // length would lose its top.
  return {0x28, 0, 0, 0, 0, 0, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length), 0};
}

Bytes GetMemory(uint32_t address, uint32_t length) {
  // The address takes bytes 2 to 5 and the length bytes 6 to 8, both highest byte first: a length
  // of 0x10000 is sent as 01 00 00.
  return {0x3B,
          0,
          static_cast<uint8_t>(address >> 24),
          static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address),
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}

// SET WINDOW data: resolution, width and length in 1/1200 inch,
// composition and bits.
Bytes Window(uint8_t id, uint16_t dpi, uint32_t width, uint32_t length, uint8_t composition, uint8_t bits) {
  // An eight-byte header comes first, left zero here, and the window's descriptor starts at byte 8
  // with its id.
  Bytes data(52, 0);
  data[8] = id;
  data[10] = static_cast<uint8_t>(dpi >> 8);
  data[11] = static_cast<uint8_t>(dpi);
  data[12] = data[10];
  // The resolution down the page is the same as the one across.
  data[13] = data[11];
  // Both sizes are four bytes, highest first: a width of 32 is sent as 00 00 00 20h.
  for (int i = 0; i < 4; ++i) {
    data[22 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    data[26 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  }
  data[33] = composition;
  data[34] = bits;
  return data;
}

void SendWindow(ScannerSimulator& scanner, const Bytes& window) {
  // A fatal assertion in a helper ends the helper alone, so the calling test runs on after a
  // refused window. The size goes into one byte of the command and must stay below 256.
  ASSERT_EQ(Write(scanner, {0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(window.size()), 0}, window), 0);
}

TEST(SimulatorAdjustData, TheFortyByteBlockIsKeptPerSide) {
  ScannerSimulator scanner;
  EXPECT_TRUE(scanner.AdjustDataOf(0).empty());
  Bytes block(40);
  // Every byte has its own value, so swapped or shifted halves would show.
  for (uint8_t i = 0; i < 40; ++i) block[i] = i;
  // Bytes 4 and 5 hold the qualifier, 0003h, and bytes 6 to 8 the length, 28h = 40. The first 20
  // bytes go to side 0 and the rest to side 1.
  EXPECT_EQ(Write(scanner, {0xE1, 0, 0, 0, 0x00, 0x03, 0, 0, 0x28, 0}, block), 0);
  EXPECT_EQ(scanner.AdjustDataOf(0), Bytes(block.begin(), block.begin() + 20));
  EXPECT_EQ(scanner.AdjustDataOf(1), Bytes(block.begin() + 20, block.end()));
  // One command counts once although it fills both sides.
  EXPECT_EQ(scanner.AdjustDataCount(), 1);
}

TEST(SimulatorAdjustData, AKorrixBlockOfAnotherLengthIsRefusedAndOtherLayoutsAreNotKept) {
  struct Case {
    std::string name;
    Bytes cdb;
    size_t length;
    bool refused;
  };
  // A refused block ends in a check condition. The other layouts are answered with success, yet
  // leave the kept data and the count as they were.
  const Case cases[] = {
      {"40 bytes stated, 39 sent", {0xE1, 0, 0, 0, 0x00, 0x03, 0, 0, 0x28, 0}, 39, true},
      {"32 bytes of the Korrix qualifier", {0xE1, 0, 0, 0, 0x00, 0x03, 0, 0, 0x20, 0}, 32, true},
      {"the 32-byte block of qualifier 0", {0xE1, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}, 32, false},
      {"the 96-byte block of qualifier 0010h", {0xE1, 0, 0, 0, 0x00, 0x10, 0, 0, 0x60, 0}, 96, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a simulator of its own, so data or a count from one cannot hide a failure in
    // the next.
    ScannerSimulator scanner;
    Bytes sense;
    scanner.SetSenseSink([&sense](const uint8_t* bytes, uint32_t n) { sense.assign(bytes, bytes + n); });
    EXPECT_EQ(Write(scanner, c.cdb, Bytes(c.length, 7)), c.refused ? ScannerSimulator::kCheckCondition : 0);
    // Sense key 5 with code 24h is SCSI's illegal request, invalid field in the command. An
    // accepted block must send no sense at all.
    EXPECT_EQ(sense, c.refused ? ScannerSimulator::SenseOf(5, 0x24, 0) : Bytes{});
    EXPECT_TRUE(scanner.AdjustDataOf(0).empty());
    EXPECT_EQ(scanner.AdjustDataCount(), 0);
  }
}

TEST(SimulatorAdjustmentScan, ImageReadsAfterAnAdjustmentScanReadItsImageAndItsEndIsShort) {
  ScannerSimulator scanner;
  // 8 pixels wide (32 units at 300 dpi), 3 lines, gray, 8 bits.
  SendWindow(scanner, Window(0, 300, 32, 12, 2, 8));
  // Profile levels have 12 bits and an 8-bit scan shows their upper eight: 0x100 >> 4 = 0x10,
  // 0x110 >> 4 = 0x11.
  scanner.SetAdjustmentProfile(AdjustmentLight::kDark, 0, 0, {0x100, 0x110, 0x120, 0x130, 0x140, 0x150, 0x160, 0x170});
  // The window was set for id 0, but the scan names id 255, which reads the dark profile. Id 254,
  // used further down, reads the lit one.
  ASSERT_EQ(Write(scanner, {0x1B, 0, 0, 0, 1, 0}, {0xFF}), 0);
  EXPECT_EQ(scanner.AdjustmentScanCount(), 1);
  int32_t code = 0;
  // The image is 3 lines of 8 bytes, 24 in all. This read takes two lines, and the next one finds
  // 8 bytes where it asks for 16.
  const Bytes first = Read(scanner, ImageRead(16), 16, &code);
  EXPECT_EQ(code, 0);
  const Bytes line = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), line);
  EXPECT_EQ(Bytes(first.begin() + 8, first.end()), line);
  Bytes sense;
  scanner.SetSenseSink([&sense](const uint8_t* bytes, uint32_t n) { sense.assign(bytes, bytes + n); });
  const Bytes rest = Read(scanner, ImageRead(16), 16, &code);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  EXPECT_EQ(sense, scansim::ShortReadSense(8));
  EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 8), line);
  // The part past the image's end is filled with zeros, not left at the 0xEE that Read put there.
  EXPECT_EQ(Bytes(rest.begin() + 8, rest.end()), Bytes(8, 0));

  // OBJECT POSITION ends the scan; image READs answer as before it.
  const uint8_t unload[10] = {0x31};
  ScannerSimulator::ExecNone(unload, 10, scanner.Context());
  EXPECT_EQ(Read(scanner, ImageRead(8), 8, &code), Bytes(8, 0));
  EXPECT_EQ(code, 0);
}

TEST(SimulatorAdjustmentScan, OnlyScansOfOneSpecialIdAreAdjustmentScans) {
  ScannerSimulator scanner;
  SendWindow(scanner, Window(0, 300, 32, 12, 2, 8));
  // An ordinary id, two ordinary ids, both special ids together and the neighbouring id 253 are
  // all accepted as scans, but none counts as an adjustment scan.
  for (const Bytes& ids : {Bytes{0}, Bytes{0, 1}, Bytes{254, 255}, Bytes{253}}) {
    ASSERT_EQ(Write(scanner, {0x1B, 0, 0, 0, static_cast<uint8_t>(ids.size()), 0}, ids), 0);
  }
  EXPECT_EQ(scanner.AdjustmentScanCount(), 0);
  // The same special id given twice, once for each side, still counts as one scan.
  ASSERT_EQ(Write(scanner, {0x1B, 0, 0, 0, 2, 0}, {254, 254}), 0);
  EXPECT_EQ(scanner.AdjustmentScanCount(), 1);
}

TEST(SimulatorAdjustmentScan, TheImageFollowsTheWindowTheUnitAndThePlaten) {
  ScannerSimulator scanner;
  // MODE SELECT with a unit of 600: 300 units are 150 pixels at 300 dpi.
  Bytes units(12, 0);
  // The unit is two bytes, highest first: 600 is 02h 58h.
  units[8] = 600 >> 8;
  units[9] = 600 & 0xFF;
  ASSERT_EQ(Write(scanner, {0x15, 0x10, 0, 0, 12, 0}, units), 0);
  // In units of 1/600 inch, 300 wide is half an inch, or 150 pixels, and 4 long is 2 lines at 300
  // dpi. The geometry built below must agree with this.
  SendWindow(scanner, Window(0, 300, 300, 4, 5, 12));
  Bytes readControl(20, 0);
  readControl[4] = 0x32;
  readControl[10] = 0x10;  // platen
  ASSERT_EQ(Write(scanner, {0xD6, 0x10, 0, 0, 20, 0}, readControl), 0);
  ASSERT_EQ(Write(scanner, {0x1B, 0, 0, 0, 1, 0}, {254}), 0);
  AdjustmentGeometry geometry;
  geometry.width = 150;
  geometry.lines = 2;
  geometry.color = true;
  geometry.pixelOrder = true;
  geometry.xResolution = 300;
  // Without a profile the sensor model reads, at the registers of a
  // scanner that was sent none, with the model's noise of the first scan.
  const scansim::SensorModel model;
  // The expected image is put together from the model's own lines, one for each colour. Noise
  // seed, amplitude and dummy level must be set as well, or the bytes would differ from the
  // simulator's.
  AdjustmentProfiles profiles;
  for (uint32_t colour = 0; colour < 3; ++colour) {
    profiles.Set(AdjustmentLight::kLit, 0, colour,
                 model.Line(0, colour, 150, scansim::SensorRegisters{}, scansim::SensorReading{true, 0, 0, 300}, true));
  }
  profiles.SetNoise(model.Settings().seeds[0], model.Settings().noiseAmplitude);
  profiles.SetDummyLevel(model.DarkLevel(scansim::SensorRegisters{}));
  const Bytes expected = MakeAdjustmentImage(geometry, AdjustmentLight::kLit, profiles);
  // Three colours of 12 bits are 36 bits a pixel: 36 * 150 / 8 = 675 bytes a line, 1350 for the
  // two.
  ASSERT_EQ(expected.size(), 2u * (36 * 150 / 8));
  int32_t code = 0;
  EXPECT_EQ(Read(scanner, ImageRead(static_cast<uint32_t>(expected.size())), static_cast<uint32_t>(expected.size()), &code),
            expected);
  EXPECT_EQ(code, 0);
}

TEST(SimulatorLightCurve, MemoryIsReadByAddressAndLengthFromTheTable) {
  ScannerSimulator scanner;
  int32_t code = 0;
  EXPECT_EQ(Read(scanner, GetMemory(0x10080000, 4), 4, &code), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}))
      << "no light curve";
  EXPECT_EQ(code, 0);
  scansim::LightCurveTable table;
  // The stamp is stored lowest byte first, so this value reads back as 12 34 56 78.
  table.stamp = 0x78563412;
  const Bytes bytes = scansim::BuildLightCurveTable(table);
  scanner.SetLightCurveTable(bytes);
  EXPECT_EQ(Read(scanner, GetMemory(0x10080000, 4), 4, &code), (Bytes{0x12, 0x34, 0x56, 0x78}));
  // The table starts at 0x10080000, so this address is offset 0x70000, and 0x10000 bytes from
  // there reach exactly to its end.
  EXPECT_EQ(Read(scanner, GetMemory(0x100F0000, 0x10000), 0x10000, &code),
            Bytes(bytes.begin() + 0x70000, bytes.end()));
  EXPECT_EQ(code, 0);

  Bytes sense;
  scanner.SetSenseSink([&sense](const uint8_t* b, uint32_t n) { sense.assign(b, b + n); });
  // Only four bytes are left from 0x100FFFFC up to the end at 0x10100000. A read that begins
  // inside the table and runs past it delivers these, fills up with zeros and reports a short
  // read.
  const Bytes past = Read(scanner, GetMemory(0x100FFFFC, 8), 8, &code);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  EXPECT_EQ(sense, scansim::ShortReadSense(4)) << "what the table does not hold";
  EXPECT_EQ(Bytes(past.begin() + 4, past.end()), Bytes(4, 0));
  // A read that begins right at the end has nothing to deliver and is refused as an illegal
  // request, not reported as short.
  Read(scanner, GetMemory(0x10100000, 4), 4, &code);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  EXPECT_EQ(sense, ScannerSimulator::SenseOf(5, 0x24, 0));
  // The short read and the refused one count too.
  EXPECT_EQ(scanner.MemoryReadCount(), 5);
}

TEST(LightCurveTable, RecordsAndValuesLieWhereTheReaderLooks) {
  scansim::LightCurveTable table;
  table.stamp = 0x01020304;
  table.frontForward = 0;
  scansim::LightCurve curve;
  curve.side = 1;
  curve.spp = 3;
  curve.bps = 16;
  curve.planes = {{0x1111, 0x2222}, {0x3333, 0x4444}, {0x5555, 0x6666}};
  // A plane of two 16-bit values fills 4 bytes, but the planes start 8 apart, so each of the first
  // two is followed by a gap.
  curve.planeSize = 8;
  table.curves = {curve};
  const Bytes bytes = scansim::BuildLightCurveTable(table);
  ASSERT_EQ(bytes.size(), scansim::kLightCurveTableBytes);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{4, 3, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
  const size_t record = 12;
  // The record's first byte gives the 34 bytes from its start to its values. With the record at
  // 12, the values begin at 46.
  EXPECT_EQ(bytes[record], 34);
  EXPECT_EQ(bytes[record + 2], 1) << "side";
  EXPECT_EQ(bytes[record + 16], 8) << "plane size";
  // The last plane has no gap after it, so the size is 20, not 24.
  EXPECT_EQ(bytes[record + 20], 8 + 8 + 4) << "data size: two planes apart and one plane";
  const size_t values = record + 34;
  // Both bytes of each value are equal, so this checks where the values lie and not their byte
  // order.
  EXPECT_EQ(Bytes(bytes.begin() + values, bytes.begin() + values + 4), (Bytes{0x11, 0x11, 0x22, 0x22}));
  EXPECT_EQ(Bytes(bytes.begin() + values + 8, bytes.begin() + values + 12), (Bytes{0x33, 0x33, 0x44, 0x44}));
  EXPECT_EQ(bytes[values + 20], 0) << "the rest is zero";
}

TEST(AdjustmentImage, LevelsComeFromTheProfileWithTheLastForThePositionsPastIt) {
  AdjustmentProfiles profiles;
  // With no profile set, any side, colour and position gives the default of its light.
  EXPECT_EQ(profiles.Level(AdjustmentLight::kDark, 1, 2, 5), AdjustmentProfiles::kDefaultDark);
  EXPECT_EQ(profiles.Level(AdjustmentLight::kLit, 0, 0, 0), AdjustmentProfiles::kDefaultLit);
  profiles.Set(AdjustmentLight::kLit, 1, 2, {10, 20});
  EXPECT_EQ(profiles.Level(AdjustmentLight::kLit, 1, 2, 1), 20);
  // The profile has two entries, so position 900 takes the last one, 20.
  EXPECT_EQ(profiles.Level(AdjustmentLight::kLit, 1, 2, 900), 20);
  EXPECT_EQ(profiles.Level(AdjustmentLight::kDark, 1, 2, 1), AdjustmentProfiles::kDefaultDark) << "per light";
}

TEST(AdjustmentImage, TwelveBitLinesAreTheEncodersAndTheNoiseIsSeeded) {
  AdjustmentGeometry geometry;
  geometry.width = 6;
  geometry.lines = 2;
  geometry.xResolution = 200;  // no dummy pixels at this resolution
  AdjustmentProfiles profiles;
  profiles.Set(AdjustmentLight::kDark, 0, 0, {1, 2, 3, 4, 5, 6});
  const Bytes image = MakeAdjustmentImage(geometry, AdjustmentLight::kDark, profiles);
  const std::vector<uint8_t> line = scansim::EncodeSensorLine(scansim::SensorGeometry{0, 200}, {1, 2, 3, 4, 5, 6});
  // Six pixels of 12 bits are 72 bits, which fill 9 bytes without padding.
  ASSERT_EQ(line.size(), 9u);
  Bytes twice = line;
  twice.insert(twice.end(), line.begin(), line.end());
  EXPECT_EQ(image, twice);

  profiles.SetNoise(5, 3);
  const Bytes noisy = MakeAdjustmentImage(geometry, AdjustmentLight::kDark, profiles);
  // Making an image does not advance the noise: the same profiles give the same bytes again, and
  // only another seed changes them.
  EXPECT_EQ(noisy, MakeAdjustmentImage(geometry, AdjustmentLight::kDark, profiles)) << "the same seed";
  EXPECT_NE(noisy, image);
  profiles.SetNoise(6, 3);
  EXPECT_NE(MakeAdjustmentImage(geometry, AdjustmentLight::kDark, profiles), noisy);
  // 8 bits show each level: within the amplitude of its profile value.
  geometry.bps = 8;
  profiles.Set(AdjustmentLight::kDark, 0, 0, std::vector<uint16_t>(6, 0x800));
  // The second argument is the amplitude in 12-bit levels. Around 0x800 the samples run from 0x7E0
  // to 0x820, which 8 bits show as 0x7E to 0x82.
  profiles.SetNoise(9, 0x20);
  for (uint8_t sample : MakeAdjustmentImage(geometry, AdjustmentLight::kDark, profiles)) {
    EXPECT_GE(sample, (0x800 - 0x20) >> 4);
    EXPECT_LE(sample, (0x800 + 0x20) >> 4);
  }
}

}  // namespace
