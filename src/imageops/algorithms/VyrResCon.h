// CVyrResCon: changes the resolution of uncompressed lines (8-bit gray,
// 24-bit pixel-order colour, packed 1-bit) by any whole ratio of pixel
// counts, one source line at a time, into output lines the caller lays out
// (SetLine, SetLineStride), so a page can pass through band by band.
//
// Method. A step table per direction (FillStepTable) says, for every
// source item, how many destination items it closes (reduction: 0 or 1)
// or yields (enlargement: 1 or more). Reduction averages each block of
// source pixels (a box filter, the truncated mean); enlargement repeats
// pixels and lines. Across a line of about 2:3 (256 x d / s of 170 or 171)
// the enlargement path interpolates instead (StretchFix2_3Data), unless
// the "Filter" value "CancelNewResCon" is nonzero. The table across is
// read once per ratio into the span of source pixels of each output pixel,
// so a line is summed span by span without a look-up per source pixel.
// Cost: one pass over the source pixels per line, one multiplication per
// output sample on emission (a reciprocal in place of the division); the
// tables are built once per ratio and repeated lines are copied.
//
// The conversion reaches its output only through the virtual GetLine and
// NextLine, so a derived class can redirect the output lines. Every write
// stays inside the m_nDstWidth pixels of a line and the m_nDstLines lines
// that SetYRatio announced: further source lines are refused (the reduction
// path logs the overrun), and a line of another width than SetXRatio's is
// refused with -1.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/system/RegistryKey.h"

class CVyrResCon {
 public:
  enum Mode : uint32_t { kModeBinary = 0, kModeGray = 1, kModeRgb = 2 };

  CVyrResCon();
  CVyrResCon(const CVyrResCon&) = delete;
  CVyrResCon& operator=(const CVyrResCon&) = delete;
  virtual ~CVyrResCon();

  virtual void SetLine(uint8_t* line) { m_pLine = line; }
  virtual uint8_t* GetLine() { return m_pLine; }
  // False without a line; else the line moves on by the stride.
  virtual bool NextLine();
  virtual void SetLineStride(int32_t stride) { m_nStride = stride; }

  // 8 and 3: colour; 8 and 1: gray; 1 and 1: 1-bit. False, mode kept, for
  // any other pair.
  bool SetImageFormat(uint32_t bitsPerSample, uint32_t samplesPerPixel);
  // Build the tables (and choose the routine across the line); false for a
  // count below 1 or memory that cannot be had. SetYRatio does not reset
  // the position down the page.
  bool SetXRatio(int32_t destinationWidth, int32_t sourceWidth);
  bool SetYRatio(int32_t destinationLines, int32_t sourceLines);

  // Feed one source line: the reduction path when the destination has
  // fewer lines than the source, else the enlargement path. The result is
  // the output lines finished (0 or 1 reducing, the repeat count
  // enlarging), or -1: no output line, no routine, NextLine failed, a line
  // of another width, or a 1-bit line to be averaged down the page.
  int32_t WriteReductLine(const uint8_t* source, int32_t width);
  int32_t WriteStretchLine(const uint8_t* source, int32_t width);
  // Writes the unfinished output line of a reduction where it stands
  // (without moving on): 1, 0 when there is none, -1 without a line or for
  // 1-bit lines.
  int32_t FlushReductLine();
  int32_t GetPendingLineCount() const { return m_nPendingLines; }
  // The output lines that the next `sourceLines` source lines finish, from
  // where the conversion stands down the page.
  int64_t CountOutputLines(int32_t sourceLines) const;
  void Reset() { m_nSrcLine = 0; }

  int32_t GetDstWidth() const { return m_nDstWidth; }
  int32_t GetSrcWidth() const { return m_nSrcWidth; }
  int32_t GetDstLines() const { return m_nDstLines; }
  int32_t GetSrcLines() const { return m_nSrcLines; }
  uint32_t GetMode() const { return m_nMode; }

  // The step table of `n` source items for `m` destination items (both at
  // least 1): entries sum to m; the running values are 64-bit, so any two
  // counts the system takes give the same table as for small ones.
  static void FillStepTable(uint32_t* table, int32_t m, int32_t n);
  // The first `count` entries summed in 32 bits (wrapping); 0 for none.
  static uint32_t SumEntries(const uint32_t* table, int32_t count);

 private:
  using Routine = int32_t (CVyrResCon::*)(uint8_t* out, const uint8_t* source) const;

  // The routines across the line: m_nDstWidth output pixels from
  // m_nSrcWidth source pixels.
  int32_t StretchData(uint8_t* out, const uint8_t* source) const;
  int32_t StretchRGBData(uint8_t* out, const uint8_t* source) const;
  int32_t StretchBinData(uint8_t* out, const uint8_t* source) const;
  int32_t StretchFix2_3Data(uint8_t* out, const uint8_t* source) const;
  int32_t StretchFix2_3RGBData(uint8_t* out, const uint8_t* source) const;
  int32_t StretchFix2_3(uint8_t* out, const uint8_t* source, uint32_t samples) const;
  template <uint32_t Samples>
  int32_t StretchSamples(uint8_t* out, const uint8_t* source) const;

  bool BuildSpans();
  void ChooseRoutine();
  bool IsCancelNewResCon() const;
  uint32_t SamplesPerPixel() const { return m_nMode == kModeRgb ? 3 : 1; }
  uint32_t OutputLineBytes() const;
  template <uint32_t Samples>
  void AccumulateLine(const uint8_t* source);
  // Every output pixel's sums divided by its count into `out`.
  void WriteMeans(uint8_t* out) const;
  template <uint32_t Samples>
  void WriteMeansOf(uint8_t* out) const;
  void ClearSums();

  int32_t m_nDstWidth = 0;
  int32_t m_nSrcWidth = 1;
  int32_t m_nDstLines = 0;
  int32_t m_nSrcLines = 1;
  CRegistryKey m_hFilterKey;
  uint32_t m_nMode = kModeGray;
  uint8_t* m_pLine = nullptr;
  int32_t m_nSrcLine = 0;
  int32_t m_nStride = 0;
  int32_t m_nPendingLines = 0;
  std::vector<uint32_t> m_XTable;
  std::vector<uint32_t> m_YTable;
  // 64-bit sums: a block of any size adds up without wrapping.
  std::vector<uint64_t> m_Sums;
  std::vector<uint32_t> m_Counts;
  // Per output pixel, the source pixels it is the mean of (the step table
  // across read once per ratio): first and count.
  struct Span {
    uint32_t first;
    uint32_t count;
  };
  std::vector<Span> m_Spans;
  // No sums are left over from earlier lines (FlushReductLine keeps them).
  bool m_bSumsClear = true;
  Routine m_pfnStretch = nullptr;
};
