/*
 * Builds the help text as one string from fixed prose and from rows read out of the option, batch
 * word and step tables at the time of the call. AddRow lays out each table row, and its column
 * argument sets where the meanings start. Usage() ends by appending ScanUsage(), so the scan part
 * reads the same whether it is asked for alone or with the rest.
 */
#include "tools/vyrhost/Usage.h"

#include <algorithm>
#include <cstring>

#include "tools/vyrhost/BatchCommand.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/HostScript.h"
#include "tools/vyrhost/SettingsStore.h"

namespace vyrhost {

namespace {

// Counted from the left edge, indentation included; a word that ends exactly at 110 still fits.
constexpr size_t kWidth = 110;

// "  name   meaning" with the meanings in one column, wrapped at spaces.
void AddRow(std::string& text, const std::string& name, const std::string& meaning, size_t column) {
  // Appended piece by piece: GCC 12's optimiser warns falsely about
  // "literal" + string.
  text.append("  ").append(name);
  // At column 24 a name of 21 characters leaves one space before its meaning; one of 22 takes a
  // line of its own and the meaning starts below it.
  if (name.size() + 2 < column) {
    text.append(column - name.size() - 2, ' ');
  } else {
    text.append(1, '\n').append(column, ' ');
  }
  size_t used = column;
  size_t start = 0;
  while (start < meaning.size()) {
    size_t end = meaning.find(' ', start);
    if (end == std::string::npos) end = meaning.size();
    const std::string word = meaning.substr(start, end - start);
    // The first word of a line is exempt from wrapping, so one wider than the column overruns the
    // limit instead of leaving an empty line before it.
    if (used > column && used + 1 + word.size() > kWidth) {
      text.append(1, '\n').append(column, ' ');
      used = column;
    }
    if (used > column) {
      text += ' ';
      ++used;
    }
    text += word;
    used += word.size();
    // After the last word this is one past the end of the meaning, which ends the loop.
    start = end + 1;
  }
  text += "\n";
}

}  // namespace

std::string ScanUsage() {
  std::string text =
      "vyrhost scan [OPTION...] WORD...\n"
      "  One batch through the product as a scanner driver scans it: the scanner simulator's sample sheets,\n"
      "  or your own page images laid on the scanner's backing; the pages written as files.\n\n"
      "options:\n";
  for (const ScanOption& option : ScanOptions()) {
    std::string name = option.option;
    if (option.value[0] != '\0') name.append(1, ' ').append(option.value);
    AddRow(text, name, option.meaning, 24);
  }
  text += "\nbatch words:\n";
  // Joined without a space, unlike an option and its value above, so any separator must come from
  // the table.
  for (const BatchWord& word : BatchWords()) AddRow(text, std::string(word.word).append(word.values), word.meaning, 24);
  text +=
      "\nexamples:\n"
      "  vyrhost scan --out pages duplex color jpeg quality=75 sheets=10\n"
      "  vyrhost scan --out pages --sheet front.png --sheet back.png duplex gray\n"
      "  vyrhost scan --out pages --sheet scans/ scanner-bw g4 dpi=300 size=A4\n";
  return text;
}

std::string Usage() {
  std::string text =
      "vyrhost: runs the product's exports in a fresh process, as a scanner driver does, against the\n"
      "scanner simulator.\n\n"
      "usage:\n"
      "  vyrhost [--library PATH] [--report FILE] [--registry PLACE] STEP...\n"
      "  vyrhost scan [OPTION...] WORD...\n"
      "  vyrhost --help | vyrhost scan --help\n\n"
      "  --library PATH        the product to load (default: the one beside vyrhost)\n"
      "  --report FILE         one line per step, \"step = result\" (default: standard output)\n";
  AddRow(text, "--registry PLACE", SettingsStore::UsageText(), 24);
  text += "\nsteps (Name(arguments); numbers decimal or 0x hex, CDBs and data as hex digits):\n";
  for (const HostScript::StepEntry& step : HostScript::Steps()) {
    const std::string name = std::string(step.name).append(1, '(').append(step.arguments).append(1, ')');
    // The wider column lets a step of up to 41 characters, parentheses included, share the line
    // with its meaning.
    AddRow(text, name, step.meaning, 44);
  }
  text += "\nexample:\n  vyrhost CreateVirtualScan 'SetDriverInformation()' 'ExecNone(000000000000)' 'Traffic()'\n\n";
  return text + ScanUsage();
}

}  // namespace vyrhost
