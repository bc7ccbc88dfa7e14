// The usage text of vyrhost, made from the tables its parsers read (the
// host script's steps, the scan options, the batch words), so that it
// lists every one of them and nothing else.
#pragma once

#include <string>

namespace vyrhost {

// The whole text: both forms of the program, every step, every scan
// option and batch word, and examples.
std::string Usage();
// The part of `vyrhost scan`: its options, its words and examples.
std::string ScanUsage();

}  // namespace vyrhost
