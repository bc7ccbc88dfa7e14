// The one-thread yardsticks of the batch benchmark, kept apart from the
// host's side of it: they use the library's own classes, whose records
// share their names with those of the public header the host includes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/vyrhost/PageFiles.h"

namespace batchbench {

// The page stage's JPEG encodes of a batch, done one after another.
class SerialJpegEncodes {
 public:
  SerialJpegEncodes();
  ~SerialJpegEncodes();
  // The batch's pages (8-bit RGB pixels) and the quality; false when the
  // codec library cannot be loaded or a page cannot be made.
  bool Prepare(const std::vector<vyrhost::DeliveredPage>& pages, uint32_t quality);
  // Codes every page; the bytes of code, or -1 when a page failed.
  int64_t EncodeAll();

 private:
  struct Work;
  std::unique_ptr<Work> m_work;
};

}  // namespace batchbench
