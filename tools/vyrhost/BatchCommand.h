// `vyrhost scan`: one batch of sample sheets through the product, the pages
// written as files, one line per page and a summary.
//
//   vyrhost scan [--library PATH] [--out FOLDER] [--name NAME] [--report FILE] WORD...
//
// The words are those of ParseBatchWord (HostBatch.h). Each page goes to
// FOLDER/NAME-SSSS-front.EXT (or -back), EXT by its compression (bmp, jpg,
// tif); without --out nothing is written. The lines (standard output, or
// FILE with --report):
//   page <sheet> <front|back> <width>x<height> <bits>-bit <bytes> bytes <file>
//   batch <pages> pages <bytes> bytes <seconds> s <sheets per second> sheets/s
//   peak resident <bytes> bytes
// Exit code: 0 for a whole batch ended by its batch end, 1 for a bad word or
// a batch that failed (the reason on standard error), 2 when the library
// cannot be loaded.
#pragma once

#include <string>
#include <vector>

namespace vyrhost {

int RunBatchCommand(const std::vector<std::string>& arguments);

}  // namespace vyrhost
