// The continue-scan message box, as the scanner thread asks its question.
//
// When the scanner reports a paper error that the host lets the user
// answer, the scanner thread shows a modal box with Yes and No: scanning
// goes on with the next sheet, or the batch ends. The scanner's own panel
// buttons answer it too: the box calls a poll callback every
// kPollIntervalMs, and the first nonzero answer of the callback closes the
// box with that answer, as a click would.
//
// The scanner thread holds the box through this interface; the user
// interface (src/ui) builds the library's own, and the product hands its
// maker to the scanner object (VyrScanThreadParts.h).
#pragma once

#include <cstdint>
#include <string>

#include "scanner/VyrPublicApi.h"

class CVyrContinueScanBox {
 public:
  // The answers of the box, as the buttons give them.
  static constexpr int32_t kAnswerYes = 6;
  static constexpr int32_t kAnswerNo = 7;
  // The style bits: the Yes and No buttons (low four bits 4), in front of
  // every other window.
  static constexpr uint32_t kStyleYesNo = 0x00000004;
  static constexpr uint32_t kStyleTopmost = 0x00040000;
  static constexpr uint32_t kPollIntervalMs = 500;

  // 0 while there is no answer yet, else the answer that closes the box.
  using PollProc = int32_t (*)(void* context);

  virtual ~CVyrContinueScanBox() = default;

  // Shows the box modally on the calling thread and answers 6 (Yes), 7
  // (No) or the poll callback's nonzero answer.
  virtual int32_t Run(const std::string& body, const std::string& caption, uint32_t style, PollProc poll,
                      void* context) = 0;
};

// Makes a box for the host whose record is given: a box with a face reads
// its button texts and its language there (a copy is kept). Null when it
// cannot be made.
using VyrContinueScanBoxMaker = CVyrContinueScanBox* (*)(const vyrapi::DRIVERINFORMATION& host);
