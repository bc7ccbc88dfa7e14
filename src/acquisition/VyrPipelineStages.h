// The stages the preprocess, band and page threads run.
//
// The stage classes live in the pipeline folder, above this one, which
// defines CreatePipelineStage; every program that links the scanner thread
// links the pipeline after it.
#pragma once

#include <memory>

#include "foundation/messages/VyrProcess.h"

class CVyrMsgQueue;
class CVyrVS;

enum class VyrPipelineStage { Preprocess, Band, Page };

// A new stage of the kind between the two queues; the page stage talks to
// `scanner` (its panel, ERROR CLEAR and sense data). Null when it cannot be
// made.
std::unique_ptr<CVyrProcess> CreatePipelineStage(VyrPipelineStage stage, CVyrMsgQueue* from, CVyrMsgQueue* to,
                                                 CVyrVS* scanner);
