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
  // lSync / 2 at 8 bits (0 for an odd lSync); at 12 bits the width rounded
  // down to even, i.e. two bytes for each of a side's width / 2 samples.
  static uint32_t GetOutputLineBytes(const VYRIMAGEINFO& block);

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

 private:
  // Both sides of one raw line through the two-side ranges of a layout.
  static uint32_t DecodeBothSides(uint32_t layout, sensorlines::OutputLine first, sensorlines::OutputLine second,
                                  sensorlines::RawLine raw, uint32_t dpi);
  void DecodeLine(uint32_t layout, sensorlines::OutputLine first, sensorlines::OutputLine second,
                  sensorlines::RawLine raw, uint32_t width, uint32_t dpi);
  int32_t Separate8(const uint8_t* data, uint64_t lines, uint32_t sync);
  int32_t Separate12(const uint8_t* data, uint64_t lines, uint32_t sync);
  int32_t Separate1(const uint8_t* data, uint64_t lines, uint32_t sync);
  // One byte (0 or 1) per bit, most significant bit first, and back.
  static void SpreadBits(const uint8_t* packed, uint32_t bytes, uint8_t* samples);
  static void PackBits(const uint8_t* samples, uint32_t bytes, uint8_t* packed);

  std::vector<uint16_t> m_Work;  // the unpacked 12-bit samples of one line
  std::vector<uint8_t> m_Bits;   // a 1-bit line and its two sides, one byte per bit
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

 private:
  static void MirrorFirstSide(sensorlines::OutputLine first, uint32_t written, uint32_t width, uint32_t dpi);
};
