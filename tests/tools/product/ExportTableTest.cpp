// The product exports exactly its 38 names (at ordinals 1 to 38 on
// Windows: the scanner interface's 32, then the image API's 6), and the two
// lists it is built from agree.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ExportTable.h"
#include "ProductEnvironment.h"
#include "PublicHeaderBinding.h"
#include "platform/Platform.h"
#include "tools/vyrhost/VyrHost.h"

namespace {

namespace platform = vyr::platform;

// Checks the export list from several sides against one expected sequence, the host's name table
// followed by the image names. The .def file and the version script are read as text from
// test-data beside the product library and must match that sequence in order. The built library is
// parsed from disk and compared as a set, and the loaded one is queried through the shared host. A
// name's position in the sequence plus 1 is its expected ordinal, so reordering either array
// breaks the checks.
std::string TestDataFile(const std::string& name) {
  return platform::JoinPath(platform::JoinPath(platform::FolderOf(vyrhost::Host::ProductPath()), "test-data"), name);
}

// Order matters here: index n is expected at ordinal VYRVS_IMAGE_EXPORT_FIRST + n. After the 32
// scanner names, VSCreateImageRaster has index 32 in the joined list and so ordinal 33, and
// VSReleaseHandle ordinal 38.
const char* const kImageExportNames[VYRVS_IMAGE_EXPORT_COUNT] = {
    "VSCreateImageRaster", "VSFilter", "VSResize", "VSSaveImageRasterA", "VSSaveImageRasterW", "VSReleaseHandle"};

std::vector<std::string> ExpectedNames() {
  std::vector<std::string> names(std::begin(vyrhost::kExportNames), std::end(vyrhost::kExportNames));
  names.insert(names.end(), std::begin(kImageExportNames), std::end(kImageExportNames));
  return names;
}

TEST(ExportLists, TheDefFileListsTheExportsAtOrdinalsOneToThirtyEight) {
  const std::vector<std::string> lines = vyrtest::ReadLines(TestDataFile("vyrvs.def"));
  ASSERT_FALSE(lines.empty());
  // Lines of any other shape are skipped, so an entry with a trailing keyword would show up as a
  // missing name and a shifted count.
  const std::regex entry(R"(^\s+(\w+) @(\d+)\s*$)");
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) continue;
    // names holds the entries before this one, so the first must be @1, and a gap or a swap is
    // reported at the entry where it starts.
    EXPECT_EQ(std::stoi(match[2]), static_cast<int>(names.size()) + 1) << match[1];
    names.push_back(match[1]);
  }
  EXPECT_EQ(names, ExpectedNames());
}

TEST(ExportLists, TheVersionScriptExportsTheSameNamesAndKeepsEverythingElseLocal) {
  const std::vector<std::string> lines = vyrtest::ReadLines(TestDataFile("vyrvs.map"));
  ASSERT_FALSE(lines.empty());
  std::vector<std::string> globals;
  bool inGlobal = false;
  bool localAll = false;
  for (const std::string& line : lines) {
    // Both labels are handled before the wildcard test, so a "local: *;" written on one line
    // already counts as local.
    if (line.find("global:") != std::string::npos) inGlobal = true;
    if (line.find("local:") != std::string::npos) inGlobal = false;
    if (line.find("*;") != std::string::npos && !inGlobal) localAll = true;
    std::smatch match;
    if (inGlobal && std::regex_match(line, match, std::regex(R"(^\s+(\w+);\s*$)"))) globals.push_back(match[1]);
  }
  EXPECT_EQ(globals, ExpectedNames());
  EXPECT_TRUE(localAll);
}

TEST(ProductExports, TheLibraryFileExportsExactlyTheThirtyEightNames) {
  const vyrtest::ExportTable table = vyrtest::ReadExportTable(vyrhost::Host::ProductPath());
  ASSERT_TRUE(table.error.empty()) << table.error;
  std::set<std::string> names;
  for (const auto& entry : table.entries) names.insert(entry.name);
  const std::vector<std::string> expected = ExpectedNames();
  EXPECT_EQ(names, std::set<std::string>(expected.begin(), expected.end()));
  // The set above hides a repeated name; comparing the raw count reveals it.
  EXPECT_EQ(table.entries.size(), expected.size()) << "no name twice";
  if (table.hasOrdinals) {
    EXPECT_EQ(table.ordinalBase, 1u);
    // Counts unnamed functions too, so an export by ordinal alone fails here even when the set of
    // names matches.
    EXPECT_EQ(table.functionCount, 38u);
    for (const auto& entry : table.entries) {
      const auto at = std::find(expected.begin(), expected.end(), entry.name);
      ASSERT_NE(at, expected.end());
      EXPECT_EQ(entry.ordinal, static_cast<uint32_t>(at - expected.begin()) + 1) << entry.name;
    }
  }
}

TEST(ProductExports, EachOrdinalBindsTheExportOfItsName) {
  vyrhost::Host& host = vyrtest::ProductHost();
  ASSERT_TRUE(host.IsReady()) << host.Error();
#ifdef _WIN32
  for (uint32_t ordinal = 1; ordinal <= VYRVS_EXPORT_COUNT; ++ordinal) {
    EXPECT_EQ(host.ResolveByOrdinal(ordinal), host.ResolveByName(vyrhost::kExportNames[ordinal - 1])) << ordinal;
  }
  for (uint32_t n = 0; n < VYRVS_IMAGE_EXPORT_COUNT; ++n) {
    EXPECT_EQ(host.ResolveByOrdinal(VYRVS_IMAGE_EXPORT_FIRST + n), host.ResolveByName(kImageExportNames[n]));
  }
  EXPECT_EQ(host.ResolveByOrdinal(VYRVS_IMAGE_EXPORT_FIRST + VYRVS_IMAGE_EXPORT_COUNT), nullptr);
#else
  GTEST_SKIP() << "ordinals are a property of the DLL";
#endif
}

// The library's own symbols stay inside it: a host cannot bind (or
// interpose) one of them.
TEST(ProductExports, NoSymbolOfTheLibrarysOwnCanBeBound) {
  vyrhost::Host& host = vyrtest::ProductHost();
  // Plain and mangled spellings are both tried, because a C++ function that leaked from an ELF
  // library would appear under its mangled name.
  for (const char* name : {"InitializeOnce", "_Z14InitializeOncev", "_Z14GetVirtualScanv", "DllMain",
                           "_ZN8CLogFile6PrintfEPKcz", "VyrInfoWriteLogA"}) {
    EXPECT_EQ(host.ResolveByName(name), nullptr) << name;
  }
}

TEST(PublicHeader, ACHostBindsEveryExportByNameAndCallsThem) {
  vyrhost::Host& host = vyrtest::ProductHost();
  VyrCResults results{};
  const char* missing = VyrCBindAndCall(
      [](const char* name, void* context) { return static_cast<vyrhost::Host*>(context)->ResolveByName(name); }, &host,
      &results);
  ASSERT_EQ(missing, nullptr) << missing;
  EXPECT_EQ(results.bound, 32);
  EXPECT_EQ(results.created, 1);
  EXPECT_EQ(results.simulation, 1);
  EXPECT_EQ(results.fedSheetCount, 0u);
  EXPECT_EQ(results.supportsFedSheetCount, 1);
  EXPECT_EQ(results.nullRead, -4998);
}

}  // namespace
