// The CCITT code tables, built at compile time from the code strings of the
// standards. Each string is a code as the standard prints it, first bit
// first. A build fails (static_assert) when two codes of one colour could be
// read as one another, so a mistyped code cannot slip into the tables.
#include "imageops/codecs/G4Tables.h"

#include <string_view>

namespace g4 {
namespace {

// A row pairs a run length in pixels with its code as text. Row order does not matter, because the
// builders below place each code by its `run`; a run must therefore appear only once per table,
// and in a make-up table it must be a multiple of 64.
struct RunCode {
  uint32_t run;
  std::string_view bits;
};

// The tables as the standards print them, in columns.
// clang-format off
constexpr RunCode kWhiteTerminating[64] = {
    {0, "00110101"},  {1, "000111"},   {2, "0111"},     {3, "1000"},     {4, "1011"},     {5, "1100"},
    {6, "1110"},      {7, "1111"},     {8, "10011"},    {9, "10100"},    {10, "00111"},   {11, "01000"},
    {12, "001000"},   {13, "000011"},  {14, "110100"},  {15, "110101"},  {16, "101010"},  {17, "101011"},
    {18, "0100111"},  {19, "0001100"}, {20, "0001000"}, {21, "0010111"}, {22, "0000011"}, {23, "0000100"},
    {24, "0101000"},  {25, "0101011"}, {26, "0010011"}, {27, "0100100"}, {28, "0011000"}, {29, "00000010"},
    {30, "00000011"}, {31, "00011010"}, {32, "00011011"}, {33, "00010010"}, {34, "00010011"},
    {35, "00010100"}, {36, "00010101"}, {37, "00010110"}, {38, "00010111"}, {39, "00101000"},
    {40, "00101001"}, {41, "00101010"}, {42, "00101011"}, {43, "00101100"}, {44, "00101101"},
    {45, "00000100"}, {46, "00000101"}, {47, "00001010"}, {48, "00001011"}, {49, "01010010"},
    {50, "01010011"}, {51, "01010100"}, {52, "01010101"}, {53, "00100100"}, {54, "00100101"},
    {55, "01011000"}, {56, "01011001"}, {57, "01011010"}, {58, "01011011"}, {59, "01001010"},
    {60, "01001011"}, {61, "00110010"}, {62, "00110011"}, {63, "00110100"},
};

constexpr RunCode kBlackTerminating[64] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
};

constexpr RunCode kWhiteMakeUp[27] = {
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},
    {384, "00110111"},   {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},
    {704, "011001100"},  {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},
    {1024, "011010101"}, {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"},
    {1664, "011000"},    {1728, "010011011"},
};

constexpr RunCode kBlackMakeUp[27] = {
    {64, "0000001111"},      {128, "000011001000"},   {192, "000011001001"},   {256, "000001011011"},
    {320, "000000110011"},   {384, "000000110100"},   {448, "000000110101"},   {512, "0000001101100"},
    {576, "0000001101101"},  {640, "0000001001010"},  {704, "0000001001011"},  {768, "0000001001100"},
    {832, "0000001001101"},  {896, "0000001110010"},  {960, "0000001110011"},  {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Shared by both colours.
constexpr RunCode kExtendedMakeUp[13] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// clang-format on

constexpr std::string_view kEolBits = "000000000001";
// This code exists for the run lookup alone; no Code constant is exported for it.
constexpr std::string_view kUncompressedEntryBits = "000000001111";

// Character i of the string lands in bit i, so the first code bit ends up lowest. Zeros at the end
// of a string leave no mark in the value, which is why the length must travel with it: "1000" and
// "1" both give the value 1, with lengths 4 and 1. The value has room for 16 bits; the longest
// code here has 13.
constexpr Code MakeCode(std::string_view bits) {
  uint16_t value = 0;
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') value = static_cast<uint16_t>(value | (1u << i));
  }
  return Code{value, static_cast<uint8_t>(bits.size())};
}

// Stores each code under its own run length, so the coder can index by the run directly.
constexpr std::array<Code, 64> Terminating(const RunCode (&codes)[64]) {
  std::array<Code, 64> table{};
  for (const RunCode& code : codes) table[code.run] = MakeCode(code.bits);
  return table;
}

// Dividing by 64 makes the index dense: 64 goes to 1, 1728 to 27, and the shared codes follow on
// from 1792 at 28 to 2560 at 40. Index 0 keeps length 0, which Lengths later turns into
// kLookupInvalid.
constexpr std::array<Code, 41> MakeUp(const RunCode (&codes)[27]) {
  std::array<Code, 41> table{};
  for (const RunCode& code : codes) table[code.run / 64] = MakeCode(code.bits);
  for (const RunCode& code : kExtendedMakeUp) table[code.run / 64] = MakeCode(code.bits);
  return table;
}

// All codes that a run lookup of one colour recognises, with what the entry
// says: a run length, or one of the kLookup values.
struct LookupCode {
  int32_t entry;
  std::string_view bits;
};

// Returns the next free index, so calls can be chained. The array has a fixed 108 places and is
// filled during compile-time evaluation, where a write past its end stops the build.
template <size_t N>
constexpr size_t Append(LookupCode (&out)[108], size_t at, const RunCode (&codes)[N]) {
  for (const RunCode& code : codes) out[at++] = LookupCode{static_cast<int32_t>(code.run), code.bits};
  return at;
}

// `count` comes to 106: 64 terminating, 27 make-up, 13 extended and 2 special codes. Loops must
// stop there, since the unused places hold zero-length codes that would pass as the beginning of
// any other code.
struct LookupCodes {
  LookupCode codes[108];
  size_t count;
};

constexpr LookupCodes CodesOf(int color) {
  LookupCodes all{};
  size_t at = 0;
  at = Append(all.codes, at, color == kColorWhite ? kWhiteTerminating : kBlackTerminating);
  at = Append(all.codes, at, color == kColorWhite ? kWhiteMakeUp : kBlackMakeUp);
  at = Append(all.codes, at, kExtendedMakeUp);
  // The two special codes join the list so that the prefix check covers them too. Their entries
  // are negative and so cannot be mistaken for a run length.
  all.codes[at++] = LookupCode{kLookupEol, kEolBits};
  all.codes[at++] = LookupCode{kLookupUncompressed, kUncompressedEntryBits};
  all.count = at;
  return all;
}

// Equal codes count as prefixes of each other, so a code entered twice is caught as well.
constexpr bool IsPrefix(std::string_view shorter, std::string_view longer) {
  return shorter.size() <= longer.size() && longer.substr(0, shorter.size()) == shorter;
}

// No code of a colour is the beginning of another one.
constexpr bool IsPrefixFree(int color) {
  const LookupCodes all = CodesOf(color);
  for (size_t i = 0; i < all.count; ++i) {
    for (size_t j = 0; j < all.count; ++j) {
      // IsPrefix looks one way only, so each pair is tested in both orders; a code is not compared
      // with itself, as it would always match.
      if (i != j && IsPrefix(all.codes[i].bits, all.codes[j].bits)) return false;
    }
  }
  return true;
}
// Each colour is checked by itself because each has its own lookup. Across colours codes may begin
// alike: white 7 is "1111" and black 2 is "11".
static_assert(IsPrefixFree(kColorWhite), "two white codes begin alike");
static_assert(IsPrefixFree(kColorBlack), "two black codes begin alike");

// Every index whose first bits are a code gets that code's entry.
constexpr std::array<int32_t, kLookupSize> Lookup(int color) {
  std::array<int32_t, kLookupSize> table{};
  // Zero is a real run length with a code in both colours, so unused places need a separate mark.
  // An index that starts with twelve 0 bits, as fill does, matches no code and keeps it.
  for (int32_t& entry : table) entry = kLookupInvalid;
  const LookupCodes all = CodesOf(color);
  for (size_t i = 0; i < all.count; ++i) {
    const Code code = MakeCode(all.codes[i].bits);
    const uint32_t step = 1u << code.length;
    // The low `length` bits of the index are fixed by the code and the bits above them run through
    // all values. Black 2 ("11") has value 3 and step 4, so it fills 3, 7, 11 and so on to 8191,
    // 2048 places in all; a 13-bit code fills just one. As the codes are prefix-free, no place is
    // written twice.
    for (uint32_t index = code.bits; index < kLookupSize; index += step) table[index] = all.codes[i].entry;
  }
  return table;
}

template <size_t N>
constexpr std::array<int32_t, N> Lengths(const std::array<Code, N>& codes) {
  std::array<int32_t, N> lengths{};
  // Length 0 marks a place without a code, which occurs only at index 0 of the make-up tables.
  for (size_t i = 0; i < N; ++i) lengths[i] = codes[i].length == 0 ? kLookupInvalid : codes[i].length;
  return lengths;
}

constexpr std::array<uint8_t, 256> Reversed() {
  std::array<uint8_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Bit b moves to bit 7 - b, so 0x16 becomes 0x68.
      if (v & (1u << bit)) r |= 0x80u >> bit;
    }
    table[v] = static_cast<uint8_t>(r);
  }
  return table;
}

// Ten places are just enough: 0xAA needs an empty 0 run, eight runs of one bit and the closing 0.
constexpr std::array<std::array<uint8_t, 10>, 256> ByteRuns() {
  std::array<std::array<uint8_t, 10>, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    size_t at = 0;
    uint32_t expected = 0;  // the 0 run comes first
    uint8_t length = 0;
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t value = (v >> bit) & 1u;
      // When the top bit is 1, this stores a length of 0 on the first pass: 0xF0 gives 0, 4, 4, 0.
      // A reader must therefore not take a 0 in the first place for the end.
      if (value != expected) {
        table[v][at++] = length;
        length = 0;
        expected = value;
      }
      ++length;
    }
    // The last run is at least 1 long, so it cannot be confused with the 0 that ends the list.
    table[v][at++] = length;
    table[v][at] = 0;
  }
  return table;
}

}  // namespace

// In each pair of tables the white one comes first, to match kColorWhite = 0 and kColorBlack = 1.
const std::array<Code, 64> kTerminatingCodes[2] = {Terminating(kWhiteTerminating), Terminating(kBlackTerminating)};
const std::array<Code, 41> kMakeUpCodes[2] = {MakeUp(kWhiteMakeUp), MakeUp(kBlackMakeUp)};

// The mode codes are a set of their own and do not pass through CodesOf, so the static_asserts
// above say nothing about them.
const Code kPassCode = MakeCode("0001");
const Code kHorizontalCode = MakeCode("001");
// V0 sits in the middle at index 3. Left and right codes of the same distance differ only in their
// last bit, as "010" and "011" do for a distance of 1.
const std::array<Code, 7> kVerticalCodes = {MakeCode("0000010"), MakeCode("000010"), MakeCode("010"),    MakeCode("1"),
                                            MakeCode("011"),     MakeCode("000011"), MakeCode("0000011")};
const Code kEolCode = MakeCode(kEolBits);

const std::array<uint8_t, 256> kReversedBits = Reversed();
const std::array<std::array<uint8_t, 10>, 256> kByteRuns = ByteRuns();

// constinit makes the build fail if these tables could not be computed at compile time, so they
// are ready before any dynamic initialisation runs. Together they take 64 KiB.
constinit const std::array<int32_t, kLookupSize> kRunLookup[2] = {Lookup(kColorWhite), Lookup(kColorBlack)};
// The lengths are derived from the same code strings as the coder's tables, so the two sides
// cannot drift apart.
const std::array<int32_t, 64> kTerminatingLengths[2] = {Lengths(Terminating(kWhiteTerminating)),
                                                        Lengths(Terminating(kBlackTerminating))};
const std::array<int32_t, 41> kMakeUpLengths[2] = {Lengths(MakeUp(kWhiteMakeUp)), Lengths(MakeUp(kBlackMakeUp))};

// Works in place and is its own inverse: a second call on the same bytes restores them.
void ReverseBits(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = kReversedBits[bytes[i]];
}

}  // namespace g4
