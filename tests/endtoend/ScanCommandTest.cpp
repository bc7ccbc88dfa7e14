// The vyrhost program as a user runs it: its usage, made from the tables
// its parsers read; own page files that cannot be scanned; a failed step
// told with its sense data and the product's error lines; a page that
// cannot be written; Ctrl-C in the middle of a batch; the settings store
// it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "platform/Platform.h"
#include "tools/vyrhost/BatchCommand.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/HostScript.h"
#include "tools/vyrhost/ImageFileWriters.h"
#include "tools/vyrhost/Usage.h"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Most tests here run vyrhost to its end through endtoend::RunHostProgram and judge only what it
// left: exit code, output, report lines and page files. The Ctrl-C test has to act while the
// program is still running, so it spawns the child itself, reads its report through a pipe and
// hands it this environment, the test's own.
extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
namespace platform = vyr::platform;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Texts joined by appending: GCC 12's optimiser warns falsely about
// "literal" + string.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text.append(part);
  return text;
}

// Sorted, because a directory is listed in no fixed order and callers compare whole lists. The
// names of subfolders are included. With the error code given, a folder that cannot be opened
// yields an empty list instead of an exception, so a page folder that was never created counts as
// empty.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- usage

TEST(ScanCommand, HelpListsEveryStepOptionAndBatchWordOfTheParsersOwnTables) {
  const endtoend::ProgramRun help = endtoend::RunHostProgram({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, vyrhost::Usage());
  // The two spaces ahead and, for steps, the bracket behind tie the match to the start of a usage
  // entry. A bare name could also be found inside a longer one.
  for (const vyrhost::HostScript::StepEntry& step : vyrhost::HostScript::Steps())
    EXPECT_TRUE(Contains(help.out, Joined({"  ", step.name, "("}))) << step.name;
  for (const vyrhost::ScanOption& option : vyrhost::ScanOptions())
    EXPECT_TRUE(Contains(help.out, Joined({"  ", option.option}))) << option.option;
  for (const vyrhost::BatchWord& word : vyrhost::BatchWords())
    EXPECT_TRUE(Contains(help.out, Joined({"  ", word.word, word.values}))) << word.word;
  EXPECT_TRUE(Contains(help.out, "--registry")) << "the private settings store is told of";
  EXPECT_TRUE(Contains(help.out, "example"));

  const endtoend::ProgramRun scanHelp = endtoend::RunHostProgram({"scan", "--help"});
  EXPECT_EQ(scanHelp.exitCode, 0);
  EXPECT_EQ(scanHelp.out, vyrhost::ScanUsage());

  // No arguments at all exit with 2 and print the usage alone, hence the exact comparison. A word
  // or step that cannot be used exits with 1 and puts its own message beside the usage, so there
  // both texts are only searched for.
  const endtoend::ProgramRun bare = endtoend::RunHostProgram({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.err, vyrhost::Usage());

  const endtoend::ProgramRun badWord = endtoend::RunHostProgram({"scan", "triplex"});
  EXPECT_EQ(badWord.exitCode, 1);
  EXPECT_TRUE(Contains(badWord.err, "unknown batch word triplex"));
  EXPECT_TRUE(Contains(badWord.err, vyrhost::ScanUsage()));
  const endtoend::ProgramRun badStep = endtoend::RunHostProgram({"NoSuchExport()"});
  EXPECT_EQ(badStep.exitCode, 1);
  EXPECT_TRUE(Contains(badStep.err, "cannot run NoSuchExport()"));
  EXPECT_TRUE(Contains(badStep.err, vyrhost::Usage()));
}

TEST(ScanCommand, EveryTableWordParsesAndNoOtherDoes) {
  for (const vyrhost::BatchWord& word : vyrhost::BatchWords()) {
    vyrhost::BatchSpec spec;
    std::string error;
    const std::string values = word.values;
    // One sample value is made from the table's own description: "N" becomes "2", a choice such as
    // "a|b" gives "a", a range such as "1..9" gives "1", and an empty description leaves the bare
    // word. Nothing is put between word and value, so a table word that takes a value must carry
    // its own "=".
    const std::string value = values.empty() ? "" : values == "N" ? "2" : values.substr(0, values.find_first_of("|."));
    EXPECT_TRUE(vyrhost::ParseBatchWord(std::string(word.word) + value, spec, error)) << word.word << ": " << error;
  }
  vyrhost::BatchSpec spec;
  std::string error;
  // One spec takes these sizes in turn, so the width checked afterwards is that of the last one,
  // 100x50.
  for (const char* word : {"size=letter", "size=A4", "size=100x50mm", "size=100x50"})
    EXPECT_TRUE(vyrhost::ParseBatchWord(word, spec, error)) << word << ": " << error;
  EXPECT_NEAR(spec.widthMm, 100, 1e-9);
  ASSERT_TRUE(vyrhost::ParseBatchWord("size=letter", spec, error));
  // Letter is 8.5 inches wide: 8.5 x 25.4 = 215.9 mm.
  EXPECT_NEAR(spec.widthMm, 215.9, 1e-9);
  EXPECT_TRUE(spec.sizeNamed);
  // In turn: an unlisted size name, a size without its height, an empty value, a value that is no
  // number, a capital letter, and a word that lacks its value.
  for (const char* word : {"size=B5", "size=100xmm", "quality=", "dpi=x", "Duplex", "sheets"})
    EXPECT_FALSE(vyrhost::ParseBatchWord(word, spec, error)) << word;
}

// ---------------------------------------------------------------- bad own sheets

TEST(ScanCommand, AFileThatCannotBeScannedIsNamedWithItsReasonAndNothingIsScanned) {
  vyrtest::TempFolder folder;
  const std::string good = folder.File("good.png");
  vyrtest::TestImage image{200, 100, 1, std::vector<uint8_t>(200 * 100, 200)};
  ASSERT_TRUE(vyrtest::WriteFileBytes(good, vyrtest::PngFile(image, 300)));
  const std::string notImage = folder.File("letter.txt");
  ASSERT_TRUE(vyrtest::WriteFileBytes(notImage, {'D', 'e', 'a', 'r'}));
  const std::string palette = folder.File("palette.png");
  ASSERT_TRUE(vyrtest::WriteFileBytes(palette, vyrtest::PngFileOfForm(8, 8, 8, 3)));
  const std::string wide = folder.File("wide.png");
  // 6000 pixels at 300 dpi are 20 inches, or 508 mm, of width; two lines are enough, as the width
  // alone makes it too large.
  ASSERT_TRUE(vyrtest::WriteFileBytes(wide, vyrtest::PngFile({6000, 2, 1, std::vector<uint8_t>(12000, 255)}, 300)));
  struct Case {
    std::string file;
    const char* reason;
  };
  // The good sheet is named ahead of the bad one, so a program that checked each file only when
  // its turn came would already have delivered a page. The empty folder and the report without
  // page lines show that the files are checked before scanning starts.
  for (const Case& c : {Case{notImage, "not an image"}, Case{palette, "a palette image"}, Case{wide, "larger than"}}) {
    const std::string out = folder.File("pages");
    const std::string report = folder.File("report.txt");
    const endtoend::ProgramRun run = endtoend::RunHostProgram(
        {"scan", "--out", out, "--report", report, "--sheet", good, "--sheet", c.file, "gray"}, report);
    EXPECT_EQ(run.exitCode, 1) << c.file;
    EXPECT_TRUE(Contains(run.err, Joined({c.file, ": "}))) << run.err;
    EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
    EXPECT_TRUE(Contains(run.err, "nothing was scanned")) << run.err;
    EXPECT_TRUE(FilesIn(out).empty()) << "not even the good file's page";
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with "page ".
    for (const std::string& line : run.report) EXPECT_NE(line.rfind("page ", 0), 0u) << line;
  }
}

// ---------------------------------------------------------------- failures

TEST(ScanCommand, AFailedStepIsToldWithItsSenseDataAndTheProductsErrorLines) {
  vyrtest::TempFolder folder;
  const std::string report = folder.File("report.txt");
  // The image-processing library the product finds first has nothing but
  // its last-error entry, so the page it must binarise itself fails.
  const std::string shortLibrary = platform::JoinPath(
      platform::JoinPath(platform::FolderOf(vyrhost::Host::ProgramPath("vyrhost")), "fixtures"), "pixlasterroronly");
  // Must be in place before the run and stay in scope through it, since the child takes its
  // environment from this process when it starts.
  vyrtest::ScopedEnvironment seam("VYRVS_LIBRARY_PATH", shortLibrary.c_str());
  const endtoend::ProgramRun run =
      endtoend::RunHostProgram({"scan", "--report", report, "simplex", "bw", "g4", "size=100x30"}, report);
  // Everything below reads the report of a failure, so a run that succeeds leaves nothing to
  // check.
  ASSERT_NE(run.exitCode, 0) << "the product binarised without its library: choose another failing step";
  std::string failed, productError;
  for (const std::string& line : run.report) {
    if (line.rfind("failed: ", 0) == 0) failed = line;
    if (line.rfind("product error: ", 0) == 0) productError = line;
  }
  EXPECT_TRUE(Contains(failed, "answered -4999 (sense key ")) << failed;
  EXPECT_TRUE(Contains(failed, "ASC ")) << failed;
  EXPECT_TRUE(Contains(failed, "ASCQ ")) << failed;
  EXPECT_FALSE(productError.empty()) << ::testing::PrintToString(run.report);
  // substr(8) drops the eight characters of "failed: ", since only the message itself is looked
  // for on standard error.
  EXPECT_TRUE(Contains(run.err, failed.substr(8))) << "told on standard error too";
}

TEST(ScanCommand, APageThatCannotBeWrittenStopsTheBatchAndOnlyWrittenFilesAreListed) {
  vyrtest::TempFolder folder;
  const std::string out = folder.File("pages");
  // A folder holding the file's name makes the write fail whatever rights the test runs with,
  // which a read-only file would not. Creating it also creates the output folder above it.
  ASSERT_TRUE(platform::CreateFolders(platform::JoinPath(out, "page-0002-front.bmp")))
      << "a folder where the second page's file would go";
  const std::string report = folder.File("report.txt");
  const endtoend::ProgramRun run =
      endtoend::RunHostProgram({"scan", "--out", out, "--report", report, "gray", "sheets=4", "size=50x20"}, report);
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> pageLines;
  for (const std::string& line : run.report)
    if (line.rfind("page ", 0) == 0) pageLines.push_back(line);
  ASSERT_EQ(pageLines.size(), 1u) << ::testing::PrintToString(run.report);
  const std::string first = platform::JoinPath(out, "page-0001-front.bmp");
  EXPECT_TRUE(Contains(pageLines[0], Joined({" ", std::to_string(fs::file_size(first)), " bytes ", first})))
      << pageLines[0] << ": the size on disk";
  EXPECT_TRUE(Contains(run.err, Joined({"cannot write ", platform::JoinPath(out, "page-0002-front.bmp")}))) << run.err;
  // The second name is the folder made above, not a page.
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"page-0001-front.bmp", "page-0002-front.bmp"}))
      << "no page after the failed one, no temporary file left";
}

// ---------------------------------------------------------------- the settings store

uint32_t JournalLevelMask() {
  platform::RegKey key = nullptr;
  // A marker no check here expects: if the key cannot be opened it is returned unchanged, so a
  // missing key is not mistaken for a mask of 0.
  uint32_t mask = 0xDEADBEEF;
  if (platform::RegOpenKey(platform::HiveCurrentUser(), "Software\\Quorvel\\VyrJournal", &key) == 0) {
    uint32_t size = sizeof(mask), type = 0;
    platform::RegQueryValue(key, "LevelMask", &type, &mask, &size);
    platform::RegCloseKey(key);
  }
  return mask;
}

TEST(ScanCommand, ABatchChangesNoSettingsStoreButTheOneItIsGiven) {
  // Starts the store from a known 0, so that any other mask seen later must come from a run.
  vyrhost::SetProductLog(false);
  ASSERT_EQ(JournalLevelMask(), 0u);
  const std::vector<std::string> batch = {"scan", "gray", "size=30x10"};
  EXPECT_EQ(endtoend::RunHostProgram(batch).exitCode, 0);
  EXPECT_EQ(JournalLevelMask(), 0u) << "a private store by default";
#ifdef _WIN32
  const std::string shared = "HKCU";
#else
  // The store this process itself uses, so a child given it writes where JournalLevelMask reads.
  const std::string shared = platform::GetEnvironment("VYRVS_REGISTRY_DIR");
#endif
  // The counterpart of the first run: it shows that a batch does write the mask and that
  // JournalLevelMask would see it, without which the unchanged 0 above would prove nothing.
  std::vector<std::string> told = {"scan", "--registry", shared, "gray", "size=30x10"};
  EXPECT_EQ(endtoend::RunHostProgram(told).exitCode, 0);
  EXPECT_EQ(JournalLevelMask(), vyrhost::kLogErrorLevels) << "the store it was given: its log's errors on";
  // Puts the mask back for tests that use the same store.
  vyrhost::SetProductLog(false);
}

// ---------------------------------------------------------------- Ctrl-C

#ifndef _WIN32
// Sends SIGINT to a child vyrhost once its report shows two pages, and
// reads the rest of its report. (Under Wine a console's Ctrl-C cannot be
// sent to one child alone; the handler there is the console's.)
TEST(ScanCommand, CtrlCEndsTheBatchKeepingWholePagesAndExits130) {
  vyrtest::TempFolder folder;
  const std::string out = folder.File("pages");
  const std::string program = vyrhost::Host::ProgramPath("vyrhost");
  std::vector<std::string> arguments = {program, "scan", "--out", out, "gray", "sheets=40", "size=100x40"};
  // These pointers lead into the strings of `arguments`, which must stay unchanged until the
  // spawn. The null pointer ends the list, as posix_spawn requires.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without --report the page lines come on standard output, descriptor 1, which is turned into
  // the pipe here.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the read loop would never see the end of the
  // file after the child exits.
  close(pipeEnds[1]);
  std::FILE* report = fdopen(pipeEnds[0], "r");
  ASSERT_NE(report, nullptr);
  std::vector<std::string> lines;
  int pagesSeen = 0;
  char line[1024];
  while (std::fgets(line, sizeof(line), report) != nullptr) {
    lines.emplace_back(line);
    // The counter moves only on page lines and equals 2 once, so one signal is sent. Reading then
    // goes on to the end of the file, which collects what the child says after the signal and
    // keeps it from blocking on a full pipe.
    if (lines.back().rfind("page ", 0) == 0 && ++pagesSeen == 2) kill(child, SIGINT);
  }
  std::fclose(report);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, not by its own handling";
  // 130 is 128 + 2, the shell's number for a program ended by SIGINT. Here the child must return
  // it itself, which is why a normal exit is asserted first.
  EXPECT_EQ(WEXITSTATUS(status), 130);

  std::vector<std::string> listed;
  uint32_t told = 0;
  for (const std::string& text : lines) {
    char file[512];
    unsigned long long bytes = 0;
    // Starred fields are matched but not counted, so a full match gives 2: the size and the path.
    // The line "page 1 a b c 4096 bytes /tmp/p.bmp" yields 4096 and /tmp/p.bmp. %511s leaves room
    // for the closing zero and stops at white space, so the path must contain none.
    if (std::sscanf(text.c_str(), "page %*u %*s %*s %*s %llu bytes %511s", &bytes, file) == 2) {
      listed.push_back(fs::path(file).filename().string());
      EXPECT_EQ(fs::file_size(file), bytes) << file;
      // A whole BMP: its header states the file's size.
      std::FILE* in = std::fopen(file, "rb");
      ASSERT_NE(in, nullptr);
      uint8_t header[6] = {};
      ASSERT_EQ(std::fread(header, 1, 6, in), 6u);
      std::fclose(in);
      // Bytes 2 to 5 hold the size, lowest byte first: 36 2C 01 00 in hex is 0x12C36, or 76854.
      // The top byte is widened first, as shifting it by 24 in an int could reach the sign bit.
      EXPECT_EQ(header[2] | header[3] << 8 | header[4] << 16 | uint64_t{header[5]} << 24, bytes) << file;
    }
    // `told` stays 0 if no such line comes, which then fails against the two or more pages listed.
    std::sscanf(text.c_str(), "interrupted after %u pages", &told);
  }
  EXPECT_GE(listed.size(), 2u);
  EXPECT_LT(listed.size(), 40u) << "the batch ended early";
  EXPECT_EQ(told, listed.size()) << ::testing::PrintToString(lines);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(FilesIn(out), listed) << "every page file listed, no temporary one left";
}
#endif

// Progress, on a terminal or when asked: a line per sheet with its count.
TEST(ScanCommand, ProgressCountsTheSheetsOfTheBatch) {
  const endtoend::ProgramRun run = endtoend::RunHostProgram({"scan", "--progress", "gray", "sheets=3", "size=30x10"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Each sheet gives one page in this batch, so the page count keeps step with the sheet number.
  EXPECT_TRUE(Contains(run.err, "sheet 1 of 3, 1 pages")) << run.err;
  EXPECT_TRUE(Contains(run.err, "sheet 3 of 3, 3 pages")) << run.err;
  EXPECT_TRUE(Contains(run.err, "pages/s")) << run.err;
}

}  // namespace
