// The one-core floor of a batch: the pages the host receives, coded one
// after another on one thread by the coding library itself, called
// directly: libjpeg-turbo for JPEG (the quality, 4:2:0 subsampling,
// baseline tables and density the product's codec uses), libtiff's G4 for
// binary pages (one strip, into memory). A batch of uncompressed gray
// pages has no coding of its own; its floor is the JPEG coding of the same
// gray pages, so that its rate reads on the same scale as the others.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/PageFiles.h"

namespace batchbench {

class PageFloor {
 public:
  // The pages of `sheets` sheets of the batch (both sides of a duplex
  // batch); false when the batch has no coding to measure against.
  bool Prepare(const vyrhost::BatchSpec& spec, uint32_t sheets);
  // Codes every page; the bytes of code, or -1 when a page failed.
  int64_t CodeAll() const;
  uint32_t Sheets() const { return m_sheets; }

 private:
  enum class Coding { Jpeg, G4 };
  Coding m_coding = Coding::Jpeg;
  uint32_t m_quality = 75;
  uint32_t m_sheets = 0;
  std::vector<vyrhost::DeliveredPage> m_pages;
};

}  // namespace batchbench
