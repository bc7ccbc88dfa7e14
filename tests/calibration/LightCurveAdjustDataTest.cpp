// The light-curve cache file as the scanner's table writes it, and the
// damaged files the reader must refuse without reading past their bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calibration/LightCurveAdjustData.h"
#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "platform/Platform.h"
#include "tools/scansim/LightCurveTable.h"

namespace platform = vyr::platform;

namespace {

using scansim::LightCurve;
using scansim::LightCurveTable;

// Builds light-curve files in memory, writes them to a temporary folder and checks what the reader
// makes of them. A test fills a table, changes the fields it is about, writes it and calls
// LoadData; ValuesOf then flattens a loaded curve, plane after plane, for comparison. The file
// starts with a 12-byte header, and each curve follows as a record and its values. Damage to the
// file's structure refuses and deletes the whole file, while a curve whose planes do not fit its
// values is left out alone. The last tests cover the time stamp check and the making of nested
// folders.
std::vector<uint32_t> ValuesOf(const CLightCurve& curve) {
  std::vector<uint32_t> values;
  // The cast is there to call GetCount and GetPointer; the loop only reads through them, so the
  // caller's curve stays as it was.
  CLightCurve& raster = const_cast<CLightCurve&>(curve);
  for (uint32_t i = 0; i < raster.GetCount(); ++i) values.push_back(*raster.GetPointer(i));
  return values;
}

// Sets just the fields that nearly every test needs; record size, plane size, stated sizes and
// colour options keep their defaults unless the test changes them afterwards. Side 0 is the front
// and 1 the back.
LightCurve Curve(uint16_t side, uint16_t spp, uint16_t bps, std::vector<std::vector<uint32_t>> planes) {
  LightCurve curve;
  curve.side = side;
  curve.spp = spp;
  curve.bps = bps;
  curve.planes = std::move(planes);
  return curve;
}

struct LightCurveFile : ::testing::Test {
  vyrtest::TempFolder folder;
  // Built from folder, which must stay declared above it, since members are initialised in the
  // order of declaration.
  std::string path = folder.File("VyrQlmHts78563412.dat");
  CLightCurveAdjustData data;

  // A failed ASSERT_TRUE leaves only this method, not the test that called it, which would go on
  // with whatever file is there.
  void Write(const LightCurveTable& table) { ASSERT_TRUE(scansim::WriteBytesToFile(path, BuildLightCurveTable(table))); }
  void WriteRaw(const scansim::Bytes& bytes) { ASSERT_TRUE(scansim::WriteBytesToFile(path, bytes)); }
};

TEST_F(LightCurveFile, CurvesLoadAsThirtyTwoBitPlanesTheFrontTurnedWhenStoredBackwards) {
  LightCurveTable table;
  table.frontForward = 0;
  table.curves = {Curve(0, 1, 16, {{1, 2, 3}}), Curve(1, 1, 16, {{1, 2, 3}}),
                  Curve(0, 3, 8, {{10, 11}, {20, 21}, {30, 31}})};
  table.curves[2].resolution = 600;
  table.curves[2].divisor = 4096;
  Write(table);
  ASSERT_TRUE(data.LoadData(path.c_str()));
  ASSERT_EQ(data.GetCount(), 3u);
  EXPECT_EQ(ValuesOf(*data.GetCurve(0)), (std::vector<uint32_t>{3, 2, 1})) << "front, stored backwards";
  EXPECT_EQ(ValuesOf(*data.GetCurve(1)), (std::vector<uint32_t>{1, 2, 3})) << "the back is stored forwards";
  // Each plane is turned by itself: 10, 11 becomes 11, 10, and the planes keep their order.
  // Turning the whole block would put 31, 30 first and exchange the colours.
  EXPECT_EQ(ValuesOf(*data.GetCurve(2)), (std::vector<uint32_t>{11, 10, 21, 20, 31, 30}));
  const tagLCAINFOHEADER& colour = data.GetCurve(2)->m_Header;
  // The header describes the loaded values, not the stored ones: the 8-bit samples became 32-bit,
  // so two values make a plane of 8 bytes and three planes make 24.
  EXPECT_EQ(colour.wBps, 32);
  EXPECT_EQ(colour.dwWidth, 2u);
  EXPECT_EQ(colour.dwPlaneSize, 8u);
  EXPECT_EQ(colour.dwDataSize, 24u);
  EXPECT_EQ(colour.wSpp, 3);
  EXPECT_EQ(colour.wResolution, 600);
  EXPECT_EQ(colour.dwDivisor, 4096u);
  EXPECT_EQ(data.GetCurve(3), nullptr);

  table.frontForward = 1;
  Write(table);
  // The same object loads a second time, and the new curves must replace the earlier ones.
  ASSERT_TRUE(data.LoadData(path.c_str()));
  EXPECT_EQ(ValuesOf(*data.GetCurve(0)), (std::vector<uint32_t>{1, 2, 3})) << "stored in sensor order";
}

TEST_F(LightCurveFile, PlanesLieTheirPlaneSizeApartAndEachWidthIsRead) {
  LightCurveTable table;
  // 16-bit colour, two values a plane, planes 8 bytes apart: plane 1 is
  // value bytes 8-11.
  LightCurve sixteen = Curve(1, 3, 16, {{0x0101, 0x0102}, {0x0201, 0x0202}, {0x0301, 0x0302}});
  // Two 16-bit values fill 4 bytes, so 4 unused bytes follow in each plane. A reader that took the
  // planes as adjoining would find plane 1 at byte 4 instead of 8.
  sixteen.planeSize = 8;
  // The top bit is set, so a value narrowed on the way would not come back whole.
  LightCurve thirtyTwo = Curve(1, 1, 32, {{0x80000001u, 7}});
  table.curves = {sixteen, thirtyTwo};
  const scansim::Bytes bytes = BuildLightCurveTable(table);
  // The 12-byte file header and one record of 34 bytes; the two checks below find 0x0201, the
  // first value of plane 1, low byte first.
  const size_t values = 12 + 34;
  EXPECT_EQ(bytes[values + 8], 0x01);
  EXPECT_EQ(bytes[values + 9], 0x02);
  WriteRaw(bytes);
  ASSERT_TRUE(data.LoadData(path.c_str()));
  ASSERT_EQ(data.GetCount(), 2u);
  EXPECT_EQ(ValuesOf(*data.GetCurve(0)), (std::vector<uint32_t>{0x0101, 0x0102, 0x0201, 0x0202, 0x0301, 0x0302}));
  EXPECT_EQ(ValuesOf(*data.GetCurve(1)), (std::vector<uint32_t>{0x80000001u, 7}));
}

TEST_F(LightCurveFile, AShortRecordHasNoDropOutOrEmphasisByte) {
  LightCurveTable table;
  LightCurve shortRecord = Curve(1, 1, 8, {{0xAA, 0xBB}});
  shortRecord.recordSize = 32;
  shortRecord.dropout = 1;  // not written in a 32-byte record
  LightCurve longRecord = Curve(1, 1, 8, {{1}});
  longRecord.dropout = 1;
  longRecord.emphasis = 2;
  table.curves = {shortRecord, longRecord};
  Write(table);
  ASSERT_TRUE(data.LoadData(path.c_str()));
  ASSERT_EQ(data.GetCount(), 2u);
  EXPECT_EQ(data.GetCurve(0)->m_Header.dDropout, 0) << "the values follow at byte 32";
  EXPECT_EQ(data.GetCurve(0)->m_Header.dEmphasis, 0);
  // Read as a 34-byte record, these two bytes would be taken for the drop-out and emphasis bytes
  // and the values would start too late.
  EXPECT_EQ(ValuesOf(*data.GetCurve(0)), (std::vector<uint32_t>{0xAA, 0xBB}));
  EXPECT_EQ(data.GetCurve(1)->m_Header.dDropout, 1);
  EXPECT_EQ(data.GetCurve(1)->m_Header.dEmphasis, 2);
}

TEST_F(LightCurveFile, ACurveWhosePlanesOverrunItsValuesIsLeftOutAndTheOthersLoad) {
  vyrtest::LogCapture log;
  LightCurveTable table;
  LightCurve overrun = Curve(0, 3, 16, {{1, 2}, {3, 4}, {5, 6}});
  overrun.planeSize = 100;  // the third plane starts at 200, the values end at 12
  overrun.dataSize = 12;
  // The bad curve stands between two good ones, so the reader has to step over its 12 bytes of
  // values to find the third.
  table.curves = {Curve(1, 1, 16, {{9}}), overrun, Curve(1, 1, 16, {{8}})};
  Write(table);
  EXPECT_TRUE(data.LoadData(path.c_str()));
  ASSERT_EQ(data.GetCount(), 2u);
  EXPECT_EQ(ValuesOf(*data.GetCurve(0)), (std::vector<uint32_t>{9}));
  // Loaded curves are numbered without gaps: the file's third curve is now number 1, so an index
  // here is not the position in the file.
  EXPECT_EQ(ValuesOf(*data.GetCurve(1)), (std::vector<uint32_t>{8})) << "the curve after it still loads";
  EXPECT_TRUE(platform::FileExists(path)) << "the file itself is sound";
  bool told = false;
  for (const auto& line : log.Lines())
    told = told || (line.level == CLogFile::kLevelError && line.text.find("curve 1") != std::string::npos);
  EXPECT_TRUE(told);
}

// Each damaged file is refused before anything of it is trusted, and
// deleted with an error line, so the table is fetched again.
TEST_F(LightCurveFile, ADamagedFileIsRefusedAndDeleted) {
  struct Case {
    std::string name;
    std::function<scansim::Bytes()> bytes;
  };
  // Makes a function that builds a good table with one back curve and then applies a single
  // change. The inner lambda holds a copy of the change because it runs after this call has
  // returned.
  const auto table = [](std::function<void(LightCurveTable&)> change) {
    return [change] {
      LightCurveTable t;
      t.curves = {Curve(1, 1, 16, {{1, 2, 3}})};
      change(t);
      return BuildLightCurveTable(t);
    };
  };
  // Several cases sit right at a limit. (0x80000 - 12) / 32 + 1 is 16384, one more than the
  // shortest records that fit. 12 + 33 ends one byte before the end of a 34-byte record. 12 + 34 +
  // 6 + 30 holds the first curve whole and 30 bytes of the second record. 0x80001 is one byte too
  // long.
  const std::vector<Case> cases = {
      {"a header of 8 bytes", [] { return scansim::Bytes(8, 0); }},
      {"a record size of 30", table([](auto& t) { t.curves[0].statedRecordSize = 30; })},
      {"a record size of 36", table([](auto& t) { t.curves[0].statedRecordSize = 36; })},
      {"12 bits a value", table([](auto& t) { t.curves[0].bps = 12; })},
      {"more curves than the file holds", table([](auto& t) { t.count = (0x80000 - 12) / 32 + 1; })},
      {"a count of FFFFFFFFh", table([](auto& t) { t.count = 0xFFFFFFFF; })},
      {"values past the end", table([](auto& t) { t.curves[0].dataSize = 0x80000; })},
      {"a record cut by the end", table([](auto& t) { t.size = 12 + 33; })},
      {"a second curve's record past the end", table([](auto& t) {
         t.curves.push_back(t.curves[0]);
         t.size = 12 + 34 + 6 + 30;
       })},
      {"a file longer than the table", table([](auto& t) { t.size = 0x80001; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vyrtest::LogCapture log;
    // Written anew for each case, since the refusal of the one before has deleted the file.
    WriteRaw(c.bytes());
    EXPECT_FALSE(data.LoadData(path.c_str()));
    EXPECT_FALSE(platform::FileExists(path));
    bool told = false;
    for (const auto& line : log.Lines())
      told = told || (line.level == CLogFile::kLevelError && line.text.find("the file is deleted") != std::string::npos);
    EXPECT_TRUE(told);
  }
}

TEST_F(LightCurveFile, AMissingFileOrPathIsNoCurveAndNothingIsDeleted) {
  // Nothing has been written yet, so the path names no file; a null and an empty path must give
  // the same answer.
  EXPECT_FALSE(data.LoadData(path.c_str()));
  EXPECT_FALSE(data.LoadData(nullptr));
  EXPECT_FALSE(data.LoadData(""));
  LightCurveTable empty;
  Write(empty);
  EXPECT_TRUE(data.LoadData(path.c_str())) << "no curves is a sound file";
  EXPECT_EQ(data.GetCount(), 0u);
}

TEST_F(LightCurveFile, TheStampIsCurrentOnlyInAFileAsLongAsTheTable) {
  LightCurveTable table;
  table.stamp = 0x12345678;
  Write(table);
  // 0 means current, 1 means the file has to be fetched again, and -1 means that no stamp could be
  // read.
  EXPECT_EQ(data.CheckTimeStamp(path.c_str(), 0x12345678), 0);
  EXPECT_EQ(data.CheckTimeStamp(path.c_str(), 0x12345679), 1);
  // The stamp still matches, so the length alone makes the answer 1.
  table.size = 1000;
  Write(table);
  EXPECT_EQ(data.CheckTimeStamp(path.c_str(), 0x12345678), 1) << "a cut file is fetched again";
  table.size = 0x80001;
  Write(table);
  EXPECT_EQ(data.CheckTimeStamp(path.c_str(), 0x12345678), 1);
  // The header needs 12 bytes. With 8 there is no stamp to compare, and the answer is -1 even
  // though the bytes and the wanted stamp are all 0.
  WriteRaw(scansim::Bytes(8, 0));
  EXPECT_EQ(data.CheckTimeStamp(path.c_str(), 0), -1) << "no whole header";
  EXPECT_EQ(data.CheckTimeStamp(folder.File("none.dat").c_str(), 0), -1);
}

TEST(CreateDirectoryRecursive, MakesEveryMissingFolderAbove) {
  vyrtest::TempFolder folder;
  const std::string deep =
      platform::JoinPath(platform::JoinPath(platform::JoinPath(folder.Path(), "Quorvel"), "title"), "inner");
  EXPECT_TRUE(CreateDirectoryRecursive(deep));
  EXPECT_TRUE(platform::FileExists(deep));
  // False does not only mean failure: it also comes back when the folder exists, so a caller that
  // needs the folder has to check for it separately.
  EXPECT_FALSE(CreateDirectoryRecursive(deep)) << "it is there already";
  // A plain file stands where a parent folder would have to be, so nothing can be made below it.
  ASSERT_TRUE(scansim::WriteBytesToFile(folder.File("plain"), {1}));
  EXPECT_FALSE(CreateDirectoryRecursive(platform::JoinPath(folder.File("plain"), "below")));
}

}  // namespace
