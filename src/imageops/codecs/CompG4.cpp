/*
 * Codes a 1-bit page line by line as a Group 4 stream and pushes the code to a queue in blocks.
 * Compress calls open, then putline once for a page in memory or once per band for a page in a
 * file, then close; open comes first because the later steps work from the geometry it stores.
 * Code travels from the bit writer through FlushLineBytes and WriteCompressedData into the open
 * block, which PushBlock gives away when it is full or the stream ends. The line counter and the
 * block's fill carry on from call to call.
 */
#include "imageops/codecs/CompG4.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "foundation/base/VyrTimeout.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "imageops/codecs/G4LineCoder.h"

// The work area of one page: the changing elements of two lines, which take
// turns as coding and reference line, and the code of one line. A line's
// code takes at most 14 bits a pixel (a horizontal mode with its two runs
// every second pixel and a pass mode every second reference change), so two
// bytes a pixel and a few spare words always hold it.
struct CCompG4::Work {
  explicit Work(uint32_t width)
      : lineA(g4::ElementListSize(width)),
        lineB(g4::ElementListSize(width)),
        output(size_t{width} * 2 + 64),
        writer(output.data(), output.size()) {}

  std::vector<uint32_t> lineA;
  std::vector<uint32_t> lineB;
  std::vector<uint8_t> output;
  g4::BitWriter writer;
};

CCompG4::CCompG4() = default;

// A pushed block belongs to its message and m_pBlock is then null, so this frees just a block that
// was not sent.
CCompG4::~CCompG4() { delete m_pBlock; }

void CCompG4::SetBlockSize(uint64_t bytes) {
  // Change the size between pages: WriteCompressedData works out the room of an open block from
  // the current size, while its memory was allotted by the size at OpenBlock.
  if (bytes != 0 && bytes <= CVyrImageRaster::kMaxImageBytes) m_nBlockSize = bytes;
}

int32_t CCompG4::open(CVyrImageRaster& image) {
  if (image.GetBpp() != 1) {
    LogError("CCompG4::open failed: image is not BW");
    return -1;
  }
  const uint32_t width = image.GetWidth();
  if (width > g4::kMaxWidth) {
    LogError("CCompG4::open failed: line of %u pixels is wider than %u", width, g4::kMaxWidth);
    return -1;
  }
  if (image.GetSync() < (width + 7) / 8) {
    LogError("CCompG4::open failed: %u bytes per line hold no line of %u pixels", image.GetSync(), width);
    return -1;
  }
  m_pWork.reset();
  m_nWidth = width;
  m_nHeight = image.GetHeight();
  m_nLineBytes = image.GetSync();
  m_nXRes = image.GetXResolution();
  m_nYRes = image.GetYResolution();
  m_nFlavor = image.GetPixelFlavor();
  m_nLine = 0;
  return 0;
}

bool CCompG4::AllocateWork() {
  try {
    m_pWork = std::make_unique<Work>(m_nWidth);
  } catch (const std::bad_alloc&) {
    LogError("CCompG4::putline, no memory for the work area of %u pixels", m_nWidth);
    return false;
  }
  // The line above the first one is all white.
  for (int i = 0; i < 4; ++i) m_pWork->lineB[i] = m_nWidth;
  return true;
}

int32_t CCompG4::putline(const uint8_t* firstLine, uint32_t count) {
  if (count == 0) return 0;
  if (firstLine == nullptr) return -1;
  if (m_nLine == 0 || m_pWork == nullptr) {
    if (!AllocateWork()) return -1;
  }
  Work& work = *m_pWork;
  const uint8_t* line = firstLine;
  for (uint32_t i = 0; i < count; ++i, line += m_nLineBytes, ++m_nLine) {
    const bool even = (m_nLine & 1u) == 0;
    uint32_t* coding = even ? work.lineA.data() : work.lineB.data();
    const uint32_t* reference = even ? work.lineB.data() : work.lineA.data();
    g4::FindChangingElements(line, m_nWidth, coding);
    g4::CodeLine(coding, reference, m_nWidth, work.writer);
    if (!FlushLineBytes(false)) return -1;
  }
  return 0;
}

bool CCompG4::FlushLineBytes(bool lastBlock) {
  g4::BitWriter& writer = m_pWork->writer;
  if (writer.Overflowed()) {
    LogError("CCompG4::putline, the code of line %u does not fit its area", m_nLine);
    return false;
  }
  const size_t bytes = writer.Written();
  // A white line under a white one codes to a single bit, so a line may finish no byte; its bits
  // wait in the writer. The last call goes on regardless, since the open block must still be
  // pushed.
  if (bytes == 0 && !lastBlock) return true;
  // The reversal is done in place and must precede the copy into the block; Rewind has to wait
  // until the copy is made.
  g4::ReverseBits(m_pWork->output.data(), bytes);
  const uint64_t taken = WriteCompressedData(m_pWork->output.data(), bytes, lastBlock);
  writer.Rewind();
  return taken == bytes;
}

int32_t CCompG4::close() {
  // A page of height 0 never reached putline, so the area is made here and the stream is EOFB
  // alone.
  if (m_pWork == nullptr && !AllocateWork()) return -1;
  g4::BitWriter& writer = m_pWork->writer;
  writer.Put(g4::kEolCode);
  writer.Put(g4::kEolCode);
  writer.PadToWord();
  const bool sent = FlushLineBytes(true);
  m_pWork.reset();
  return sent ? 0 : -1;
}

int32_t CCompG4::Compress(CVyrImageRasterAndInformation& image) {
  m_pPage = &image;
  const int32_t result = CompressPage(image);
  m_pPage = nullptr;
  return result;
}

int32_t CCompG4::CompressPage(CVyrImageRasterAndInformation& image) {
  int32_t result = open(image);
  if (result != 0) {
    LogError("CCompG4::open failed %d", result);
    return result;
  }
  if (m_nHeight != 0 && image.IsFileMode()) {
    result = PutFileLines(image);
    if (result != 0) {
      LogError("CCompG4::putline failed %d", result);
      // The unfinished block is dropped, but blocks pushed before the failure stay sent, so the
      // receiver may hold the start of a stream without its end.
      m_pWork.reset();
      delete m_pBlock;
      m_pBlock = nullptr;
      return result;
    }
  } else if (m_nHeight != 0) {
    const uint8_t* data = image.GetPtr();
    // The last line may come without its padding: 3 lines of 10 pixels at 4 bytes a line need 4 *
    // 2 + 2 = 10 bytes, not 12.
    const uint64_t needed = uint64_t{m_nLineBytes} * (m_nHeight - 1) + (m_nWidth + 7) / 8;
    if (data == nullptr || image.GetSize() < needed) {
      LogError("CCompG4::Compress, the image holds %u bytes of %llu needed", data == nullptr ? 0u : image.GetSize(),
               static_cast<unsigned long long>(needed));
      result = -1;
    } else {
      result = putline(data, m_nHeight);
    }
    if (result != 0) {
      LogError("CCompG4::putline failed %d", result);
      m_pWork.reset();
      delete m_pBlock;
      m_pBlock = nullptr;
      return result;
    }
  }
  result = close();
  if (result != 0) {
    LogError("CCompG4::close failed %d", result);
    delete m_pBlock;
    m_pBlock = nullptr;
    return -1;
  }
  return 0;
}

int32_t CCompG4::PutFileLines(CVyrImageRasterAndInformation& image) {
  constexpr uint32_t kBandLines = 256;
  const char* path = image.m_AssistantInformation.FileInfo.szFilePath;
  // Unlike a page in memory, the file must hold the last line's padding too, since whole lines are
  // read below.
  if (uint64_t{m_nLineBytes} * m_nHeight > image.GetSize()) {
    LogError("CCompG4::Compress, the file holds %u bytes of %llu needed", image.GetSize(),
             static_cast<unsigned long long>(uint64_t{m_nLineBytes} * m_nHeight));
    return -1;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    LogError("CCompG4::Compress, the page's file could not be opened");
    return -1;
  }
  std::vector<uint8_t> band;
  try {
    band.resize(size_t{m_nLineBytes} * std::min(kBandLines, m_nHeight));
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    LogError("CCompG4::Compress, no memory for a band of the page's file");
    return -1;
  }
  int32_t result = 0;
  // A page of 600 lines is read as bands of 256, 256 and 88; putline keeps its reference line
  // between them.
  for (uint32_t done = 0; done < m_nHeight && result == 0; done += kBandLines) {
    const uint32_t lines = std::min(kBandLines, m_nHeight - done);
    const size_t bytes = size_t{m_nLineBytes} * lines;
    if (std::fread(band.data(), 1, bytes, file) != bytes) {
      LogError("CCompG4::Compress, the page's file ends before line %u", done);
      result = -1;
    } else {
      result = putline(band.data(), lines);
    }
  }
  std::fclose(file);
  return result;
}

bool CCompG4::OpenBlock() {
  auto* block = new (std::nothrow) CVyrImageRasterAndInformation;
  if (block != nullptr) {
    VYRIMAGEINFO& info = block->m_vyrImageInfo;
    info = VyrEmptyImageInfo();
    info.lWidth = static_cast<int32_t>(m_nWidth);
    info.lHeight = static_cast<int32_t>(m_nHeight);
    info.lBps = 1;
    info.lSpp = 1;
    info.lXResolution = static_cast<int32_t>(m_nXRes);
    info.lYResolution = static_cast<int32_t>(m_nYRes);
    info.lCompType = kVyrCompTypeG4;
    info.lPixelFlavor = static_cast<int32_t>(m_nFlavor);
    info.ullDataSize = m_nBlockSize;
    if (m_pPage != nullptr) {
      block->CVyrDetectedInformation::operator=(*m_pPage);
      std::copy(std::begin(m_pPage->m_nProcessFlag), std::end(m_pPage->m_nProcessFlag), block->m_nProcessFlag);
      block->CopyAssistantInformation(m_pPage->m_AssistantInformation);
      // The code lives in the block's memory, never in the file an
      // enlarged page was read from.
      block->m_AssistantInformation.FileInfo.Zero();
    }
    if (block->CVyrImageRaster::SetSize(static_cast<uint32_t>(m_nBlockSize))) {
      m_pBlock = block;
      m_nBlockFill = 0;
      return true;
    }
    delete block;
  }
  LogError("create_compressedimage failed");
  return false;
}

bool CCompG4::PushBlock() {
  CVyrImageRasterAndInformation* block = m_pBlock;
  // Cleared first, so that no failure below leaves m_pBlock pointing at a deleted block.
  m_pBlock = nullptr;
  if (!block->CVyrImageRaster::SetSize(static_cast<uint32_t>(m_nBlockFill))) {
    delete block;
    return false;
  }
  block->RefreshImageInfo();
  auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
  if (message == nullptr) {
    delete block;
    return false;
  }
  message->reset(block);
  if (!m_pQueue->Push(message, VYR_INFINITE)) {
    LogError("CCompG4, pushing a block of %llu bytes failed", static_cast<unsigned long long>(m_nBlockFill));
    delete message;
    return false;
  }
  return true;
}

uint64_t CCompG4::WriteCompressedData(const uint8_t* data, uint64_t size, bool lastBlock) {
  if (m_pQueue == nullptr || (data == nullptr && size != 0)) return 0;
  uint64_t taken = 0;
  // With 8 bytes of room and 20 to write, the first pass takes 8 and pushes the block, the second
  // opens a new one for the other 12. The body runs at least once, so a last call without bytes
  // still reaches the push.
  do {
    if (m_pBlock == nullptr && !OpenBlock()) return taken;
    const uint64_t room = m_nBlockSize - m_nBlockFill;
    const uint64_t part = size - taken < room ? size - taken : room;
    if (part != 0) std::memcpy(m_pBlock->GetPtr() + m_nBlockFill, data + taken, static_cast<size_t>(part));
    m_nBlockFill += part;
    taken += part;
    const bool full = m_nBlockFill == m_nBlockSize;
    if (full || (lastBlock && taken == size)) {
      // The bytes of this pass were lost with the block, so they do not count as taken and
      // FlushLineBytes sees a shortfall.
      if (!PushBlock()) return taken - part;
    }
  } while (taken < size);
  return taken;
}
