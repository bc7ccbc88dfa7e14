// CBicubic: enlarges an 8-bit gray or 24-bit pixel-order colour image by
// cubic convolution in fixed point, producing output lines on demand in
// chunks of any size, so a caller can drain a page line by line.
//
// Method. Across the line one of four kernels (BicubicKernels.h: general,
// x2, x4, x1.5, chosen by SetXRatio) enlarges each source line once, as it
// enters a window of four lines (above, upper, lower, below) that slides
// down the source; the buffers rotate, nothing is copied. Down the page
// the phase of the next output line inside the current source interval,
// in 1/m_nDstLines of a line, gives the fraction f in 1/64: the first
// interval is mixed linearly from its two lines (the top rule), the inner
// ones by the cubic of the window, and the last one linearly, then
// extrapolated beyond the last line (the bottom rule). Cost: four products
// per output sample across and four down; four line buffers per image.
//
// A CBicubic serves one image: Initialize starts it (sizes, source and
// the window), every WriteBuffer goes on where the last one stopped, and
// exactly m_nDstLines lines come out in all. It only enlarges: Initialize
// refuses a destination narrower or shorter than the source, and a source
// under four pixels or three lines.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image/VyrImageInfo.h"
#include "imageops/algorithms/BicubicKernels.h"

class CBicubic {
 public:
  enum Mode : uint32_t { kModeGeneral = 0, kModeDouble = 1, kModeQuadruple = 2, kModeOneAndHalf = 3 };
  static constexpr int32_t kLeastLines = 3;

  CBicubic();
  CBicubic(const CBicubic&) = delete;
  CBicubic& operator=(const CBicubic&) = delete;
  virtual ~CBicubic();

  // Stores the widths and chooses the kernel: x2, x4, x1.5, else general.
  void SetXRatio(uint32_t destinationWidth, uint32_t sourceWidth);
  void SetYRatio(int32_t destinationLines, int32_t sourceLines);
  // The whole source image, owned by the caller while lines are produced.
  void SetSourceInfo(const VYRIMAGEINFO* source) { m_pSrcInfo = source; }
  // 0; VYR_E_FAIL when the sizes are 0 or disagree with the source, the
  // source is not one this class enlarges (see above); VYR_E_OUTOFMEMORY
  // when the window cannot be had.
  int32_t Initialize();
  // Frees the window and allocates four line buffers of `lineBytes` (all
  // or none); the state is reset.
  bool Init(int32_t lineBytes);
  void Reset();
  // Fills the chunk (its data pointer, width, height = lines wanted, bytes
  // per line; a nonzero data size limits the lines) with the next output
  // lines: how many were written. 0 before Init, for a chunk of another
  // width or too narrow lines, and once every line has come.
  int32_t WriteBuffer(VYRIMAGEINFO* chunk);
  // One output line from the window as it stands, without loading and
  // without the bottom rule; false, nothing written, when the window
  // holds too few lines.
  bool ReadLine(VYRIMAGEINFO* chunk);

  uint32_t GetMode() const { return m_nMode; }

 private:
  bool ChunkFits(const VYRIMAGEINFO* chunk) const;
  uint32_t Samples() const;
  const uint8_t* SourceLine(int32_t line) const;
  bool LoadLine(const uint8_t* source);
  // The line at the phase from the window (top or cubic rule), then moves
  // the phase on.
  void ProduceWindowLine(uint8_t* out);
  // The bottom rule; false when the image has given all it has.
  bool ProduceBottomLine(uint8_t* out);
  int32_t Fraction() const;
  void MixLines(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int32_t f) const;
  void CubicLines(uint8_t* out, int32_t f) const;
  void Rotate();

  uint8_t* m_pLine[4] = {};
  uint32_t m_nDstWidth = 0;
  uint32_t m_nSrcWidth = 0;
  int32_t m_nDstLines = 0;
  int32_t m_nSrcLines = 0;
  int32_t m_nLoadedLines = 0;
  int32_t m_nPhase = 0;
  int32_t m_nWindowLines = 0;
  int32_t m_nLineBytes = 0;
  bool m_bTop = true;
  int32_t m_nA = -8;
  uint32_t m_nMode = kModeGeneral;
  const VYRIMAGEINFO* m_pSrcInfo = nullptr;
  // Output lines given so far; the image has m_nDstLines.
  int32_t m_nProduced = 0;
  std::vector<uint8_t> m_Window;
  bicubic::CubicWeights m_Weights;
};
