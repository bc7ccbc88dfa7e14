// The one-thread yardsticks of the batch benchmark, kept apart from the
// host's side of it: they use the library's own classes, whose records
// share their names with those of the public header the host includes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/SheetSupply.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/PageFiles.h"

namespace batchbench {

// The page stage's JPEG encodes of a batch, done one after another on the
// pages as the page stage holds them (colour in pixel order).
class SerialJpegEncodes {
 public:
  SerialJpegEncodes();
  ~SerialJpegEncodes();
  // The batch's pages (as the host receives them: RGB or gray pixels) and
  // the quality; false when the codec library cannot be loaded or a page
  // cannot be made.
  bool Prepare(const std::vector<vyrhost::DeliveredPage>& pages, uint32_t quality);
  // Codes every page; the bytes of code, or -1 when a page failed.
  int64_t EncodeAll();

 private:
  struct Work;
  std::unique_ptr<Work> m_work;
};

// All the stages' work of a batch on one thread: the library's scanner
// object in this process over a simulator of its own, whose scanner
// thread runs the scanner loop, then the preprocess, band and page stages
// one after another, each to the batch's end; then this thread fetches the
// pages as a host does. Its queues have room for a whole batch.
class SerialStages {
 public:
  SerialStages();
  ~SerialStages();
  // Opens the scanner object and sets the batch up; "" or why not.
  std::string Prepare(const vyrhost::BatchSpec& spec);
  // One batch: the sheets laid in, SCAN, the serial work and the host's
  // page loop. The pages fetched, or -1 with `failure` set.
  int64_t RunBatch(std::string& failure, SheetSupply& sheets);

 private:
  struct Work;
  std::unique_ptr<Work> m_work;
};

}  // namespace batchbench
