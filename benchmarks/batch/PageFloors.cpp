/*
 * Holds a batch's expected pages in memory, so that CodeAll has only the coding itself to do.
 * Prepare must come first, as it picks the coding and makes the pages; without it CodeAll finds
 * none and answers 0.
 */
#include "batch/PageFloors.h"

#include "DirectCoders.h"

namespace batchbench {

bool PageFloor::Prepare(const vyrhost::BatchSpec& spec, uint32_t sheets) {
  m_coding = spec.bitsPerPixel == 1 ? Coding::G4 : Coding::Jpeg;
  // Binary pages are taken only with G4; 8-bit and 24-bit pages go to JPEG whatever compression
  // the batch names.
  if (m_coding == Coding::G4 && spec.compression != vyrhost::kCompressionG4) return false;
  m_quality = spec.quality;
  m_sheets = sheets;
  m_pages.clear();
  for (uint32_t sheet = 1; sheet <= sheets; ++sheet) {
    for (uint32_t side = 0; side < (spec.duplex ? 2u : 1u); ++side)
      m_pages.push_back(vyrhost::ExpectedPage(spec, sheet, side));
  }
  return !m_pages.empty();
}

int64_t PageFloor::CodeAll() const {
  int64_t bytes = 0;
  for (const vyrhost::DeliveredPage& page : m_pages) {
    const int64_t coded =
        m_coding == Coding::G4
            ? benchsupport::LibtiffG4Encode(page.data.data(), page.width, page.height)
            : benchsupport::LibjpegEncode(page.data.data(), page.width, page.height, page.bitsPerPixel == 24 ? 3 : 1,
                                          page.bytesPerLine, static_cast<int>(m_quality),
                                          static_cast<uint16_t>(page.xResolution));
    if (coded < 0) return -1;
    bytes += coded;
  }
  return bytes;
}

}  // namespace batchbench
