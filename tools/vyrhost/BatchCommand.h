// `vyrhost scan`: one batch through the product, the sample sheets or the
// user's own page images, the pages written as files, one line per page
// and a summary.
//
//   vyrhost scan [OPTION...] WORD...
//
// The options are those of ScanOptions, the words those of BatchWords
// (BatchSheets.h). Each page goes to FOLDER/NAME-SSSS-front.EXT (or
// -back), EXT by its compression (bmp, jpg, tif), written under a
// temporary name and renamed once complete; without --out nothing is
// written. The lines (standard output, or FILE with --report):
//   page <sheet> <front|back> <width>x<height> <bits>-bit <bytes> bytes <file>
//     (<bytes>: the file's size on disk; the page's own without --out)
//   batch <pages> pages <bytes> bytes <seconds> s <sheets per second> sheets/s
//   peak resident <bytes> bytes
//   interrupted after <pages> pages          (Ctrl-C ended the batch)
//   failed: <reason>                         (every failure; on standard error also without --report)
//   product error: <text>                    (the product's last error lines of its log)
// A page that cannot be written is not listed: its reason stops the batch.
// Progress ("sheet 12 of 50, 24 pages, 3.10 pages/s") goes to standard
// error when it is a terminal, or with --progress.
// Exit code: 0 for a whole batch ended by its batch end, 1 for a bad word,
// a file that cannot be scanned, a page that cannot be written or a batch
// that failed (the reason on standard error), 2 when the library cannot be
// loaded, 130 when Ctrl-C ended the batch.
#pragma once

#include <string>
#include <vector>

namespace vyrhost {

struct ScanOption {
  const char* option;
  const char* value;  // "" for an option without one
  const char* meaning;
};
const std::vector<ScanOption>& ScanOptions();

int RunBatchCommand(const std::vector<std::string>& arguments);

}  // namespace vyrhost
