// The light curve's cache file: named by the scanner's stamp in the
// application-data folder (or the temporary one), fetched once per stamp in
// GET MEMORY steps of one transfer, written beside the old file before it
// takes its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CalibrationTestSupport.h"
#include "calibration/LightCurveAdjustData.h"
#include "common/LogCapture.h"
#include "tools/scansim/LightCurveTable.h"

namespace vyrtest::calibration {
namespace {

namespace plat = vyr::platform;

// A file that cannot be opened gives an empty result and no exception, so a missing cache file
// shows up as a failed comparison with the table.
Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// With the error code a missing folder gives an empty list and does not throw. The order of names
// is the file system's own, so callers compare lists of one name, or sizes.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  return names;
}

// The scanner's table of a stamp, with one curve so its bytes differ.
Bytes Table(uint32_t stamp) {
  // The curve's first value is the low half of the stamp, 3412h for 78563412h. Two tables
  // therefore differ in their curves as well as in the stamp, and a file that got a new stamp over
  // old curves would be noticed.
  scansim::LightCurveTable table;
  table.stamp = stamp;
  scansim::LightCurve curve;
  curve.planes = {{stamp & 0xFFFF, 2, 3}};
  curve.spp = 1;
  table.curves = {curve};
  return scansim::BuildLightCurveTable(table);
}

// Builds the log line of one GET MEMORY: address in bytes 2 to 5 and length in bytes 6 to 8, high
// byte first. Address 10080000h with length 10000h gives "R 3B 00 10 08 00 00 01 00 00 00".
std::string GetMemory(uint32_t address, uint32_t length) {
  Bytes cdb = scansettings::Hex("3B 00 00 00 00 00 00 00 00 00");
  scansettings::PutBE(cdb, 2, address, 4);
  scansettings::PutBE(cdb, 6, length, 3);
  return "R " + scansim::HexOf(cdb);
}

// The folder is declared before the object that hands out its path, because members are built in
// that order and appData's initializer needs the path.
struct LightCurveFixture : CalibrationFixture {
  TempFolder appDataFolder;
  ApplicationData appData{appDataFolder.Path()};

  // The host lets one command carry the whole table.
  void SetUp() override {
    // 80000h is 524288, exactly the size of the table, so with this transfer length the whole
    // table fits into one command. Tests of smaller steps connect again with their own length.
    CalibrationFixture::SetUp();
    ConnectKorrix(korrix, scanner, 0x80000);
    Translate(Simplex());
  }
  // Eight upper-case hex digits between a nine-letter prefix and ".dat" make 21 characters, well
  // inside the buffer and the count the name test cuts from the end of the path.
  std::string CacheFile(uint32_t stamp) const {
    char name[32];
    std::snprintf(name, sizeof(name), "VyrQlmHts%08X.dat", stamp);
    return CachePathBelow(appDataFolder.Path(), name);
  }
};

TEST_F(LightCurveFixture, TheTableIsCopiedIntoAFileNamedByItsStamp) {
  // The scanner holds the stamp low byte first: bytes 12 34 56 78 are read as 78563412h, and the
  // file name prints that number, not the bytes in their stored order.
  scanner.SetLightCurveTable(Table(0x78563412));  // stamp bytes 12 34 56 78
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  // First four bytes for the stamp, then 080000h bytes from the same address. The table is read
  // again from its start, so the file begins with the stamp too.
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"R 3B 00 10 08 00 00 00 00 04 00",
                                                         "R 3B 00 10 08 00 00 08 00 00 00"}));
  const std::string path = CacheFile(0x78563412);
  ASSERT_NE(korrix.GetLightCurveCacheFileName(), nullptr);
  EXPECT_EQ(std::string(korrix.GetLightCurveCacheFileName()), path);
  EXPECT_EQ(path.substr(path.size() - 21), "VyrQlmHts78563412.dat");
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 524288u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(file, Table(0x78563412));
  EXPECT_EQ(FilesIn(plat::FolderOf(path)), std::vector<std::string>{"VyrQlmHts78563412.dat"})
      << "nothing is left beside it";
  EXPECT_EQ(Members::LightCurveStamp(korrix), 0x78563412u);
}

TEST_F(LightCurveFixture, AnUnchangedStampReadsOnlyTheStamp) {
  scanner.SetLightCurveTable(Table(0x78563412));
  ASSERT_EQ(korrix.LoadLightCurveData(), 0);
  // Clearing the log leaves only the second load's commands to be compared; a stamp equal to the
  // remembered one ends the load after its first read.
  scanner.ClearLog();
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  EXPECT_EQ(Traffic(scanner), std::vector<std::string>{"R 3B 00 10 08 00 00 00 00 04 00"});
}

TEST_F(LightCurveFixture, ANewStampRewritesTheFileOfTheFirstName) {
  scanner.SetLightCurveTable(Table(0x78563412));
  ASSERT_EQ(korrix.LoadLightCurveData(), 0);
  scanner.SetLightCurveTable(Table(0x11111111));
  scanner.ClearLog();
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"R 3B 00 10 08 00 00 00 00 04 00",
                                                         "R 3B 00 10 08 00 00 08 00 00 00"}));
  // Contents and name part ways here: the file named after 78563412h now holds the table of
  // 11111111h. Code that needs the file must ask for its name and not build it from the current
  // stamp.
  EXPECT_EQ(ReadFile(CacheFile(0x78563412)), Table(0x11111111)) << "the name is kept for the object's life";
  EXPECT_FALSE(plat::FileExists(CacheFile(0x11111111)));
  EXPECT_EQ(Members::LightCurveStamp(korrix), 0x11111111u);
}

TEST_F(LightCurveFixture, AScannerWithoutLightCurveTouchesNoFile) {
  // The simulator's memory reads FFh until it has a table.
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  EXPECT_EQ(Traffic(scanner), std::vector<std::string>{"R 3B 00 10 08 00 00 00 00 04 00"});
  EXPECT_TRUE(FilesIn(appDataFolder.Path()).empty());
  EXPECT_EQ(Members::LightCurveStamp(korrix), 0xFFFFFFFFu) << "as the object was made";
}

TEST_F(LightCurveFixture, TheTableComesInStepsOfTheHostsTransferLength) {
  ConnectKorrix(korrix, scanner, 65536);
  scanner.SetLightCurveTable(Table(0x78563412));
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  std::vector<std::string> expected{"R 3B 00 10 08 00 00 00 00 04 00"};
  // 80000h bytes in steps of 10000h are eight reads, the last one at 100F0000h. The address moves
  // on with each step while the length stays the same.
  for (uint32_t step = 0; step < 8; ++step) expected.push_back(GetMemory(0x10080000 + step * 0x10000, 0x10000));
  EXPECT_EQ(Traffic(scanner), expected);
  EXPECT_EQ(ReadFile(CacheFile(0x78563412)), Table(0x78563412));

  // The same object is connected again, so its file name survives. Steps of 30000h start at
  // offsets 0, 30000h and 60000h; only 20000h bytes remain for the third, and with the stamp read
  // that makes four commands.
  ConnectKorrix(korrix, scanner, 0x30000);
  scanner.SetLightCurveTable(Table(0x22222222));
  scanner.ClearLog();
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  const auto traffic = Traffic(scanner);
  ASSERT_EQ(traffic.size(), 4u);
  EXPECT_EQ(traffic[3], GetMemory(0x10080000 + 0x60000, 0x20000)) << "the last step is what is left";
  EXPECT_EQ(ReadFile(CacheFile(0x78563412)), Table(0x22222222));
}

TEST_F(LightCurveFixture, WithoutApplicationDataTheTemporaryFolderServes) {
  // Makes the lookup of the application-data folder fail, so the path must be built below the
  // temporary folder with the same subfolders and file name.
  ApplicationData::Answers() = false;
  scanner.SetLightCurveTable(Table(0x78563412));
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  const std::string expected = CachePathBelow(temp.Path(), "VyrQlmHts78563412.dat");
  ASSERT_NE(korrix.GetLightCurveCacheFileName(), nullptr);
  EXPECT_EQ(std::string(korrix.GetLightCurveCacheFileName()), expected);
  EXPECT_EQ(ReadFile(expected), Table(0x78563412));
}

TEST_F(LightCurveFixture, APathOfTwoHundredSixtyCharactersIsNeverCut) {
  // The cache path in this folder would be 260 characters long.
  const std::string tail = plat::JoinPath(plat::JoinPath("Quorvel", ModuleTitle()), "VyrQlmHts78563412.dat");
  const std::string base = appDataFolder.Path() + std::string(1, plat::kPathSeparator);
  // The run of 'd' fills what base, one separator and the tail leave free, so the joined path has
  // exactly kMaxPath characters. The log text names 259 as the longest allowed length, which makes
  // this the shortest path that must be turned down.
  ApplicationData::Folder() = base + std::string(plat::kMaxPath - base.size() - tail.size() - 1, 'd');
  ASSERT_EQ(plat::JoinPath(ApplicationData::Folder(), tail).size(), plat::kMaxPath);
  scanner.SetLightCurveTable(Table(0x78563412));
  LogCapture log;
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  ASSERT_NE(korrix.GetLightCurveCacheFileName(), nullptr);
  EXPECT_EQ(std::string(korrix.GetLightCurveCacheFileName()), CachePathBelow(temp.Path(), "VyrQlmHts78563412.dat"));
  // The length has to be checked before folders are created; otherwise the long folder would be
  // left behind although the cache went to the temporary one.
  EXPECT_FALSE(plat::FileExists(ApplicationData::Folder())) << "no folder of the long path is made";
  bool told = false;
  for (const auto& line : log.Lines())
    told = told || (line.level == CLogFile::kLevelError && line.text.find("longer than 259") != std::string::npos);
  EXPECT_TRUE(told);
}

TEST_F(LightCurveFixture, WithNeitherFolderNoTableIsFetched) {
  ApplicationData::Answers() = false;
  // A temporary folder below a plain file cannot be made.
  ASSERT_TRUE(scansim::WriteBytesToFile(temp.File("plain"), {1}));
  const std::string below = plat::JoinPath(temp.File("plain"), "tmp");
  // Three variables point below the plain file, so a lookup that tries one after the other cannot
  // find a usable folder under another name.
  ScopedEnvironment tmpdir("TMPDIR", below.c_str());
  ScopedEnvironment tmp("TMP", below.c_str());
  ScopedEnvironment tempVariable("TEMP", below.c_str());
  scanner.SetLightCurveTable(Table(0x78563412));
  EXPECT_EQ(korrix.LoadLightCurveData(), -4997);
  // The stamp is read first because the file name depends on it. With no place for the file the
  // load stops there with -4997 and does not fetch 524288 bytes it could not keep.
  EXPECT_EQ(Traffic(scanner), std::vector<std::string>{"R 3B 00 10 08 00 00 00 00 04 00"});
  EXPECT_EQ(korrix.GetLightCurveCacheFileName(), nullptr);
}

TEST_F(LightCurveFixture, ACutCurrentFileIsFetchedAgain) {
  const std::string path = CacheFile(0x78563412);
  ASSERT_TRUE(CreateDirectoryRecursive(plat::FolderOf(path)));
  // The first 1000 bytes include the right stamp and the file has the right name, so neither can
  // be enough to accept it. The object is new and remembers no stamp, and both the stamp and the
  // table are read.
  Bytes cut = Table(0x78563412);
  cut.resize(1000);
  ASSERT_TRUE(scansim::WriteBytesToFile(path, cut));
  scanner.SetLightCurveTable(Table(0x78563412));
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  EXPECT_EQ(Traffic(scanner).size(), 2u);
  EXPECT_EQ(ReadFile(path), Table(0x78563412));
}

// A failed or short GET MEMORY leaves the cache file as it was.
TEST_F(LightCurveFixture, AFailedOrShortTableReadTouchesNoFile) {
  scanner.SetLightCurveTable(Table(0x78563412));
  ASSERT_EQ(korrix.LoadLightCurveData(), 0);
  const std::string path = CacheFile(0x78563412);
  const Bytes before = ReadFile(path);

  scanner.SetLightCurveTable(Table(0x33333333));
  // The seven bytes match the table read alone: its length begins with 08 in byte 6, where the
  // stamp read has 00. The stamp thus arrives and the failure falls on the second command.
  scanner.Fail(scansettings::Hex("3B 00 10 08 00 00 08"), -7, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
  EXPECT_EQ(korrix.LoadLightCurveData(), -7);
  EXPECT_EQ(ReadFile(path), before);

  Bytes half = Table(0x33333333);
  // Half of the 80000h bytes asked for. This load requests the table again although the stamp was
  // already seen in the failed load, so a stamp may be remembered only after its table has
  // arrived.
  half.resize(0x40000);
  scanner.SetLightCurveTable(half);
  EXPECT_EQ(korrix.LoadLightCurveData(), scansim::ScannerSimulator::kCheckCondition) << "short, with ILI";
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(FilesIn(plat::FolderOf(path)).size(), 1u);
}

TEST_F(LightCurveFixture, AFileThatCannotBeWrittenIsLeftOut) {
  const std::string path = CacheFile(0x78563412);
  // A folder in the file's place: nothing can replace it.
  ASSERT_TRUE(CreateDirectoryRecursive(path));
  scanner.SetLightCurveTable(Table(0x78563412));
  LogCapture log;
  // Failure to write the cache is logged but is not a failure of the load, which still answers 0.
  EXPECT_EQ(korrix.LoadLightCurveData(), 0);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::LoadLightCurveData, " + path + " cannot be written"));
  // The one name listed is the folder set in the file's place; a second entry would be the new
  // file that could not take its position.
  EXPECT_EQ(FilesIn(plat::FolderOf(path)), std::vector<std::string>{"VyrQlmHts78563412.dat"})
      << "the file written beside it is removed";
}

}  // namespace
}  // namespace vyrtest::calibration
