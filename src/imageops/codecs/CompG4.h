// CCompG4: codes a finished 1-bit page as a CCITT Group 4 stream (ITU-T T.6:
// two-dimensional lines, no end-of-line codes between them, EOFB at the end)
// and sends the stream down the pipeline in blocks of a fixed size, each an
// image message holding a compressed image.
//
// Method. Every line is turned into its changing elements and coded against
// those of the line above (see G4LineCoder.h); the two element lists take
// turns, so a page allocates its work area once. The code of a line goes
// into a line area, its finished bytes are bit-reversed into the standard
// order and copied into the open block; a full block is pushed at once.
//
// Cost. Linear in the page's bytes and changes; memory is two element lists
// and one line area, all sized from the width, plus the block being filled.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/codecs/G4BitWriter.h"

// Compression type of a G4 image (lCompType).
constexpr int32_t kVyrCompTypeG4 = 3;

class CCompG4 {
 public:
  static constexpr uint64_t kDefaultBlockSize = 0x80000;

  CCompG4();
  ~CCompG4();
  CCompG4(const CCompG4&) = delete;
  CCompG4& operator=(const CCompG4&) = delete;

  // The queue that receives the blocks (the owner's output queue).
  void SetQueue(CVyrMsgQueue* queue) { m_pQueue = queue; }
  CVyrMsgQueue* GetQueue() const { return m_pQueue; }
  // Capacity of one block; 0 keeps the current one.
  void SetBlockSize(uint64_t bytes);
  uint64_t GetBlockSize() const { return m_nBlockSize; }

  // Starts a page: 0, or -1 for a page that is not 1-bit, wider than a G4
  // line can be, or whose lines are shorter than its width.
  int32_t open(CVyrImageRaster& image);
  // Codes `count` lines from `firstLine`, m_nLineBytes apart; 0 or -1.
  int32_t putline(const uint8_t* firstLine, uint32_t count);
  // Appends EOFB, sends the rest of the stream and frees the work area.
  int32_t close();
  // open, putline over every line of the image, close; 0 or -1.
  int32_t Compress(CVyrImageRasterAndInformation& image);

 private:
  int32_t CompressPage(CVyrImageRasterAndInformation& image);
  // The lines of a page the enlargement left in a temporary file, read and
  // coded a band at a time; 0 or -1.
  int32_t PutFileLines(CVyrImageRasterAndInformation& image);
  struct Work;

  bool AllocateWork();
  // Hands the finished bytes of the line area to the block stream.
  bool FlushLineBytes(bool lastBlock);
  // Copies bytes into blocks, pushing each full one (and the last one when
  // `lastBlock` is set). Answers the bytes taken.
  uint64_t WriteCompressedData(const uint8_t* data, uint64_t size, bool lastBlock);
  bool OpenBlock();
  bool PushBlock();

  std::unique_ptr<Work> m_pWork;
  uint32_t m_nWidth = 0;
  uint32_t m_nHeight = 0;
  uint32_t m_nLineBytes = 0;
  uint32_t m_nXRes = 0;
  uint32_t m_nYRes = 0;
  uint32_t m_nFlavor = 0;
  uint32_t m_nLine = 0;
  CVyrMsgQueue* m_pQueue = nullptr;
  CVyrImageRasterAndInformation* m_pBlock = nullptr;
  // The page being coded (during Compress): its blocks share its results
  // and carry its step states and side data, as the JPEG chunks do, so the
  // page stage still knows their side and window.
  const CVyrImageRasterAndInformation* m_pPage = nullptr;
  uint64_t m_nBlockFill = 0;
  uint64_t m_nBlockSize = kDefaultBlockSize;
};
