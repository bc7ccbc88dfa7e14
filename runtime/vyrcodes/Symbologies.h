// The 1-D symbologies the barcode library reads, each as a decoder of the
// runs of one reading line.
//
// A line is a list of run widths in samples, alternately space and bar,
// the first a space (0 wide when the line starts on a bar). A decoder is
// asked whether a code starts at a given bar: it classes the widths by the
// code's own module (taken from its start pattern and checked against each
// character), needs a quiet zone of kQuietModules modules before and after
// (or the end of the line), and answers the raw text: every character the
// bars carry, a check character included, as the symbology spells it. What
// the caller asked about checks and lengths is applied afterwards
// (BarcodeSearch). Each decoder costs a constant per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyrcodes {

enum class Symbology { Code39, Interleaved2of5, Code128, EanUpc };

// The EAN/UPC variants, by the digits they carry.
enum class EanVariant { None, Ean13, Ean8, UpcE };

struct Runs {
  const uint32_t* widths = nullptr;
  size_t count = 0;
};

struct RawRead {
  Symbology symbology = Symbology::Code39;
  EanVariant variant = EanVariant::None;
  std::string text;  // Code 39 and ITF: every character; Code 128: the data (check verified);
                     // EAN/UPC: every digit, the check verified (UPC-E: number system, six, check)
  size_t firstBar = 0;  // run index of the first bar
  size_t endRun = 0;    // run index past the last bar
};

// A quiet zone is this many modules of space.
constexpr double kQuietModules = 5.0;

// True when a code of the symbology starts at run `bar` (an odd index).
bool DecodeCode39(const Runs& runs, size_t bar, RawRead& read);
bool DecodeInterleaved2of5(const Runs& runs, size_t bar, RawRead& read);
bool DecodeCode128(const Runs& runs, size_t bar, RawRead& read);
bool DecodeEanUpc(const Runs& runs, size_t bar, RawRead& read);

// The quiet zone before run `bar` and after run `endRun - 1`.
inline bool QuietBefore(const Runs& runs, size_t bar, double module) {
  return bar == 1 || runs.widths[bar - 1] >= kQuietModules * module;
}
inline bool QuietAfter(const Runs& runs, size_t endRun, double module) {
  return endRun >= runs.count || runs.widths[endRun] >= kQuietModules * module ||
         endRun + 1 == runs.count;  // the line ends in the space after the code
}

// Checks the symbologies compute over their data.
// Code 39: the sum of the character values modulo 43; the value of a
// character, -1 when it has none.
int Code39Value(char c);
char Code39Character(int value);
// Code 39 full ASCII: the pairs of the raw text spelled out; false when a
// pair is not one of the code's (or would spell NUL).
bool ExpandFullAscii(const std::string& raw, std::string& text);
// The modulo-10 check of ITF and EAN/UPC: weights 3 and 1 from the right
// of the data (the check excluded).
int Modulo10Check(const std::string& digits);
// UPC-E's six digits with its number system as the eleven of UPC-A.
std::string UpcEToUpcA(const std::string& upcE);

}  // namespace vyrcodes
