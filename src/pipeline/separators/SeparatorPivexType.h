// The sensor-line separators of the scanner family: each raw line holds the
// interleaved sensor segments of both sides, 8-bit or packed 12-bit, and
// goes through the line decoder of the sensor layout (SensorLines.h).
//
// 8 bits: each raw line of lSync bytes gives lSync / 2 bytes to each output.
// 1 bit: the same layouts bit by bit, lSync / 2 bytes to each output.
// 12 bits: each raw line gives the width rounded down to even bytes of
// 16-bit samples to each output. Other depths, and odd lSync at 1 and 8 bits,
// leave the outputs untouched. Cost: one pass per line, one work buffer per
// block for 12 bits.
//
// The decoders write the first places of an output line; the rest keeps
// what the output held, unless a line fill is set (SetLineFill): then the
// separator writes the fill into the places the decoder leaves, so that
// the stage need not fill its page before the lines come. A 1-bit line is
// spread to one byte per bit, decoded as 8-bit samples and packed back
// (BitSamples.h, 16 samples a step where the processor can); only a line
// whose layout reads past the raw line goes that way (keeping the bits the
// layout does not write by spreading the output line too); any other is
// split as bits (BitLines.h), segment by segment, with no spreading.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image/VyrImageInfo.h"
#include "imageops/sensor/SensorLines.h"
#include "pipeline/separators/Separator.h"

class CSeparatorPivexType : public CSeparatorUncomp {
 public:
  // Describes the raw lines; the preprocess stage copies the raw image's
  // record here before each Separate.
  VYRIMAGEINFO m_SrcImgInfo{};

  // kSeparatorShortBlock (nothing written) when the block holds fewer bytes
  // than its lines, kSeparatorOutputFull when an output cannot take them.
  int32_t Separate(const uint8_t* data, uint64_t length) override;

  // What a block of this record writes to each output: its lines times
  // the bytes per output line (0 for a depth or lSync it leaves alone).
  // The stage makes this much room in each page before the block goes in.
  static uint64_t GetOutputBytesPerSide(const VYRIMAGEINFO& block);
  // lSync / 2 at 1 and 8 bits (0 for an odd lSync); at 12 bits the width
  // rounded down to even, i.e. two bytes for each of a side's width / 2
  // samples.
  static uint32_t GetOutputLineBytes(const VYRIMAGEINFO& block);

  // The bytes of each 1- or 8-bit output line that the decoder does not
  // write get `values[k]`, k being the line's place in its group of
  // `planes` lines (1, or 3 for colour kept as plane lines), counted from
  // the output's start. `output` 0 is the first output, 1 the second.
  // Start turns both fills off. The stage's page lines must be as long as
  // the output lines (GetOutputLineBytes) for the fill to land on them.
  struct LineFill {
    uint8_t value[3] = {0, 0, 0};
    uint32_t planes = 0;  // 0: no fill
  };
  void SetLineFill(uint32_t output, const LineFill& fill);
  void Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) override;

  // The two-side 8-bit decoders: first side to `first`, second to
  // `second`, from the raw line of `width` samples at `dpi`. Each answers
  // the bytes it wrote to the first line (0 at a resolution without
  // ranges).
  virtual uint32_t DecodeLineLayout0(sensorlines::OutputLine first, sensorlines::OutputLine second,
                                     sensorlines::RawLine raw, uint32_t width, uint32_t dpi);
  virtual uint32_t DecodeLineLayout12(sensorlines::OutputLine first, sensorlines::OutputLine second,
                                      sensorlines::RawLine raw, uint32_t width, uint32_t dpi);

 protected:
  // The layout and dummy counts of the current sensor at `dpi`.
  static uint32_t CurrentLayout();
  static VYRDUMMYPIXELS CurrentDummyPixels(uint32_t dpi);
  // How many of the first side's places, from the first, the family's
  // decoders turn round after `written` were written into a line of `room`
  // places (0: none). The 1-bit lines split as bits use it in place of
  // the 8-bit decoders' own mirror.
  virtual uint32_t FirstSideMirrorCount(uint32_t written, uint32_t room, uint32_t width, uint32_t dpi) const;

 private:
  // Both sides of one raw line through the two-side ranges of a layout.
  static uint32_t DecodeBothSides(uint32_t layout, sensorlines::OutputLine first, sensorlines::OutputLine second,
                                  sensorlines::RawLine raw, uint32_t dpi);
  void DecodeLine(uint32_t layout, sensorlines::OutputLine first, sensorlines::OutputLine second,
                  sensorlines::RawLine raw, uint32_t width, uint32_t dpi);
  // What the decoders of a layout write into each output line of `room`
  // places from a raw line of `samples` samples: whether they write every
  // place up to the count, and the count for each side.
  struct LineCoverage {
    bool whole = false;
    uint32_t first = 0;
    uint32_t second = 0;
  };
  static LineCoverage CoverageOf(uint32_t layout, uint32_t dpi, uint64_t samples, uint32_t room);
  // The fill byte of the output line that starts at `line`.
  static uint8_t FillOf(const Output& output, const LineFill& fill, uint32_t lineBytes, const uint8_t* line);
  int32_t Separate8(const uint8_t* data, uint64_t lines, uint32_t sync);
  int32_t Separate12(const uint8_t* data, uint64_t lines, uint32_t sync);
  int32_t Separate1(const uint8_t* data, uint64_t lines, uint32_t sync);
  // The 1-bit lines of a layout that reads inside them, split as bits.
  int32_t Separate1ByBits(const uint8_t* data, uint64_t lines, uint32_t sync, uint32_t layout,
                          const LineCoverage& coverage);
  // One byte (0 or 1) per bit, most significant bit first, and back.
  static void SpreadBits(const uint8_t* packed, uint32_t bytes, uint8_t* samples);
  static void PackBits(const uint8_t* samples, uint32_t bytes, uint8_t* packed);
  // Packs the first `count` samples into `packed` (of `bytes` bytes); the
  // bits and bytes behind them get `fill` when `filled`, else keep theirs.
  static void PackDecoded(const uint8_t* samples, uint32_t count, uint8_t* packed, uint32_t bytes, bool filled,
                          uint8_t fill);

  std::vector<uint16_t> m_Work;  // the unpacked 12-bit samples of one line
  std::vector<uint8_t> m_Bits;   // a 1-bit line and its two sides, one byte per bit
  LineFill m_Fill[2];            // of the first and the second output
};

// Decodes as its base, then mirrors the first side's decoded line left to
// right: width / 2 less the dummy pixels, which is the whole decoded line,
// and never more than the decoder wrote.
class CSeparatorStrandelType : public CSeparatorPivexType {
 public:
  uint32_t DecodeLineLayout0(sensorlines::OutputLine first, sensorlines::OutputLine second, sensorlines::RawLine raw,
                             uint32_t width, uint32_t dpi) override;
  uint32_t DecodeLineLayout12(sensorlines::OutputLine first, sensorlines::OutputLine second, sensorlines::RawLine raw,
                              uint32_t width, uint32_t dpi) override;


 protected:
  uint32_t FirstSideMirrorCount(uint32_t written, uint32_t room, uint32_t width, uint32_t dpi) const override;

 private:
  static void MirrorFirstSide(sensorlines::OutputLine first, uint32_t written, uint32_t width, uint32_t dpi);
  static int64_t MirroredPlaces(uint32_t written, uint32_t width, uint32_t dpi);
};
