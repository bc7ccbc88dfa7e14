// The codes the library answers to the host (0 is success).
#pragma once

#include <cstdint>

constexpr int32_t kVyrSuccess = 0;
constexpr int32_t kVyrErrorNoCallback = -1;      // a command callback is missing
constexpr int32_t kVyrErrorUnlisted = -1;        // READ 80h or SERVICE with a sub-code the scanner lacks
constexpr int32_t kVyrErrorScanData = -1;        // SCAN without window identifiers, or they cannot be kept
constexpr int32_t kVyrErrorFailed = -4996;       // generic failure, command without a handler
constexpr int32_t kVyrErrorException = -4997;    // allocation or copy failure, anything thrown in a command
constexpr int32_t kVyrErrorNullPointer = -4998;  // null CDB or data pointer
constexpr int32_t kVyrErrorCheckCondition = -4999;
constexpr int32_t kVyrErrorNoMoreImages = -5000;
constexpr int32_t kVyrErrorNullRecord = -4501;
constexpr int32_t kVyrErrorManualFeedStopped = -4526;  // a manual-feed wait was stopped
