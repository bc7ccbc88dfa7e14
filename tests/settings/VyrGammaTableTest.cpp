// Gamma tables: the dispatch by picture flag, feeding type, composition and
// sensor version, its log lines and its refusals.
#include "settings/VyrGammaTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"
#include "settings/VyrToneCurves.h"

namespace {

using Table = std::array<uint8_t, 256>;
using Generator = void (*)(uint8_t*, int32_t, int32_t, int32_t);

// Captures the log lines of one test and restores the sensor version.
class GammaDispatch : public ::testing::Test {
 protected:
  // Version 0 is a fixed starting point: it selects the generators for sensors other than version
  // 3, and the log tests expect it as "sensorVer=0". The version is shared by the whole process,
  // so the value found here has to be kept for TearDown.
  void SetUp() override {
    m_previousVersion = vyr::ExchangeSensorVersion(0);
    CLogFile::SetLineSinkForTesting(&GammaDispatch::Collect, this);
  }
  // The sink holds a pointer to this fixture, so it must be detached before the fixture is
  // destroyed.
  void TearDown() override {
    CLogFile::SetLineSinkForTesting(nullptr, nullptr);
    vyr::ExchangeSensorVersion(m_previousVersion);
  }
  // The sink takes a plain function pointer, so this is static and gets the fixture back through
  // the context. The text is copied into a string, so the logger's buffer need not outlive the
  // call.
  static void Collect(void* context, uint32_t level, const char* text) {
    static_cast<GammaDispatch*>(context)->m_lines.push_back({level, text});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : m_lines) texts.push_back(line.second);
    return texts;
  }
  // Both the level and the whole text must match; the right words logged at another level do not
  // count.
  bool HasError(const std::string& text) const {
    for (const auto& line : m_lines) {
      if (line.first == CLogFile::kLevelError && line.second == text) return true;
    }
    return false;
  }
  // Calls a generator directly, past the dispatch, to get the reference table that the dispatch
  // has to reproduce byte for byte.
  static Table Expected(Generator make, int32_t nBr, int32_t nCr) {
    Table t{};
    make(t.data(), 256, nBr, nCr);
    return t;
  }

  std::vector<std::pair<uint32_t, std::string>> m_lines;
  uint32_t m_previousVersion = 0;
};

// The two generators the dispatch can choose between for one mode: sensorVer3 for sensor version 3
// exactly, other for the remaining versions.
struct ModeGenerators {
  uint32_t mode;
  Generator other;
  Generator sensorVer3;
};

// Modes 3, 4 and 6 have no row because the leaf functions refuse them; kRefusals below covers
// those.
const ModeGenerators kModes[] = {
    {0, &MakeGammaCurve_Binary, &MakeGammaCurve_Binary_SensorVer3},
    {1, &MakeGammaCurve_Halftone, &MakeGammaCurve_Halftone_SensorVer3},
    {2, &MakeGammaCurve_Gray, &MakeGammaCurve_Gray_SensorVer3},
    {5, &MakeGammaCurve_Color, &MakeGammaCurve_Color_SensorVer3},
};

// Runs 4 sensor versions x 4 modes x 2 picture flags x 3 feeding types, 96 tables in all. Versions
// 2 and 4 sit on either side of 3, so a comparison such as "3 or later" would fail here.
TEST_F(GammaDispatch, EveryPathPicksTheGeneratorOfModeAndSensorVersion) {
  for (uint32_t sensor : {0u, 2u, 3u, 4u}) {
    vyr::ExchangeSensorVersion(sensor);
    for (const ModeGenerators& g : kModes) {
      // Brightness and contrast away from neutral so the members differ.
      const Table expected = Expected(sensor == 3 ? g.sensorVer3 : g.other, 170, 6);
      const Table wrong = Expected(sensor == 3 ? g.other : g.sensorVer3, 170, 6);
      // Without this check the test could pass on the wrong generator, if both happened to give
      // the same bytes for 170 and 6.
      ASSERT_NE(expected, wrong);
      for (uint32_t picture : {0u, 1u}) {
        for (uint32_t feeding : {0u, 1u, 2u}) {
          Table table{};
          const GAMMATABLEPARAMETER p{170, 6, picture, feeding, g.mode};
          ASSERT_TRUE(CVyrSetting::CreateGammaTable(table.data(), 256, &p));
          EXPECT_EQ(table, expected) << "sensor " << sensor << " mode " << g.mode << " picture " << picture
                                     << " feeding " << feeding;
        }
      }
    }
  }
}

// Each of the two functions logs a "called" line and a parameter line, which makes four. The
// second parameter line equals the first, so the table pointer and every argument arrive
// unchanged.
TEST_F(GammaDispatch, BusinessCardHandsOverToTheFeederLeaf) {
  Table table{};
  ASSERT_TRUE(CVyrSetting::CreatePictureOnBizCardGammaTable(table.data(), 256, 128, 4, 2));
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "CVyrSetting::CreatePictureOnBizCardGammaTable called");
  // The table address differs from run to run, so only the start of the line is compared.
  // Searching backwards from position 0 can match nowhere but at the beginning.
  EXPECT_EQ(texts[1].rfind("gmm=0x", 0), 0u);
  EXPECT_NE(texts[1].find(", gammaLen=256, nBr=128, nCr=4, mode=2, sensorVer=0"), std::string::npos) << texts[1];
  EXPECT_EQ(texts[2], "CVyrSetting::CreatePictureOnFeederGammaTable called");
  EXPECT_EQ(texts[3], texts[1]);
  EXPECT_EQ(table, Expected(&MakeGammaCurve_Gray, 128, 4));
}

// Picture flag 0, feeding type 1 and mode 5 lead through two dispatchers to the flatbed leaf. The
// dispatchers log one line each and the leaf two, hence four.
TEST_F(GammaDispatch, TopLevelLinesNameEachStep) {
  Table table{};
  const GAMMATABLEPARAMETER p{128, 4, 0, 1, 5};
  ASSERT_TRUE(CVyrSetting::CreateGammaTable(table.data(), 256, &p));
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "CVyrSetting::CreateGammaTable called");
  EXPECT_EQ(texts[1], "CVyrSetting::CreatePictureOffGammaTable called");
  EXPECT_EQ(texts[2], "CVyrSetting::CreatePictureOffFlatbedGammaTable called");
  EXPECT_NE(texts[3].find("mode=5, sensorVer=0"), std::string::npos);
}

struct RefusalCase {
  const char* name;
  GAMMATABLEPARAMETER parameter;
  const char* error;
};

// The parameters are brightness, contrast, picture flag, feeding type and mode. Each error names
// the function where the dispatch stopped. Mode6BizCard therefore expects the feeder leaf, since
// feeding type 2 with picture flag 0 ends up there.
const RefusalCase kRefusals[] = {
    {"PictureFlag2", {128, 4, 2, 0, 2}, "CVyrSetting::CreateGammaTable, invalid picture flag(2)"},
    {"PictureOnFeeding3", {128, 4, 1, 3, 2}, "CVyrSetting::CreatePictureOnGammaTable, invalid feeding type(3)"},
    {"PictureOffFeeding3", {128, 4, 0, 3, 2}, "CVyrSetting::CreatePictureOffGammaTable, invalid feeding type flag(3)"},
    {"Mode3Feeder", {128, 4, 1, 0, 3}, "CVyrSetting::CreatePictureOnFeederGammaTable, invalid mode(3)"},
    {"Mode4Flatbed", {128, 4, 0, 1, 4}, "CVyrSetting::CreatePictureOffFlatbedGammaTable, invalid mode(4)"},
    {"Mode6BizCard", {128, 4, 0, 2, 6}, "CVyrSetting::CreatePictureOffFeederGammaTable, invalid mode(6)"},
    {"Mode3PictureOnFlatbed", {128, 4, 1, 1, 3}, "CVyrSetting::CreatePictureOnFlatbedGammaTable, invalid mode(3)"},
};

class GammaRefusal : public GammaDispatch, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GammaRefusal, LogsTheOffendingValueAndLeavesTheTable) {
  const RefusalCase& c = GetParam();
  Table table;
  // A fill that is not zero makes any write visible, including one that only clears the table.
  table.fill(0x77);
  EXPECT_FALSE(CVyrSetting::CreateGammaTable(table.data(), 256, &c.parameter));
  EXPECT_TRUE(HasError(c.error)) << c.error;
  for (uint8_t b : table) ASSERT_EQ(b, 0x77);
}

INSTANTIATE_TEST_SUITE_P(Cases, GammaRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           // The case names become test names, so they may hold only letters and
                           // digits.
                           return std::string(info.param.name);
                         });

TEST_F(GammaDispatch, NullParameterOrTableIsRefused) {
  Table table{};
  EXPECT_FALSE(CVyrSetting::CreateGammaTable(table.data(), 256, nullptr));
  const GAMMATABLEPARAMETER p{128, 4, 0, 0, 2};
  EXPECT_FALSE(CVyrSetting::CreateGammaTable(nullptr, 256, &p));
  EXPECT_TRUE(CVyrSetting::CreateGammaTable(nullptr, 0, &p));  // nothing to write
}

// The scanner class stores the version while pipeline threads build tables.
TEST(SensorVersion, ExchangeAnswersThePreviousValueAcrossThreads) {
  const uint32_t saved = vyr::ExchangeSensorVersion(3);
  EXPECT_EQ(vyr::GetSensorVersion(), 3u);
  EXPECT_EQ(vyr::ExchangeSensorVersion(2), 3u);
  std::atomic<bool> sawOther{false};
  // The version is already 2 when this thread starts and alternates between 3 and 2 from then on,
  // so the reader can see no other value.
  std::thread writer([] {
    for (int i = 0; i < 2000; ++i) vyr::ExchangeSensorVersion(i % 2 == 0 ? 3u : 2u);
  });
  // The reader only records a problem in the atomic flag; the check itself runs on the main thread
  // after the join.
  std::thread reader([&sawOther] {
    for (int i = 0; i < 2000; ++i) {
      Table table{};
      const GAMMATABLEPARAMETER p{128, 4, 0, 0, 2};
      if (!CVyrSetting::CreateGammaTable(table.data(), 256, &p)) sawOther = true;
      const uint32_t v = vyr::GetSensorVersion();
      if (v != 2 && v != 3) sawOther = true;
    }
  });
  // Both threads must have ended before the flag is judged and the saved version restored, or the
  // writer could overwrite the restored value.
  writer.join();
  reader.join();
  EXPECT_FALSE(sawOther.load());
  vyr::ExchangeSensorVersion(saved);
}

}  // namespace
