// The traces of the filter and feed settings the host hands over: one log
// line a field, written only when the log library enables the trace level.
//
// Both print what the library accepted, never more than the host's record
// holds: scalar fields and pointer values as the host gave them, the
// elements of arrays and records from the stored deep copy (whose counts
// were checked), and only the fields that the host's cbSize reaches.
// Pointer values are printed at their full 64 bits.
#pragma once

#include <cstdint>

#include "settings/HostRecords.h"

// The level whose query decides whether the traces are written.
constexpr uint32_t kSettingsTraceLevel = 0x40000001;

bool IsSettingsTraceEnabled();

// `received`: the host's record as checked (its cbSize the host's);
// `stored`: the deep copy made of it; `sideName` "Front" or "Back".
void TraceScanFilterSettings(const SCANFILTERSETTINGS& received, const SCANFILTERSETTINGS& stored, const char* sideName,
                             uint32_t windowIndex);
// `received`: the bytes taken from the host's record; `hostSize`: the
// record's cbSize, which decides the fields printed.
void TraceScanFeedSettings(const SCANFEEDSETTINGS& received, uint64_t hostSize);
