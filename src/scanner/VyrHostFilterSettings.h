// The host's filter-settings records at the library's border.
//
// In: a host record is read only as far as its cbSize reaches, and every
// count or length that would size an allocation or a copy is checked
// against the bound below before anything is allocated. What passes is a
// full 320-byte record holding the host's bytes (CheckHostFilterSettings),
// from which the settings model makes its deep copy.
//
// Out: a record the host hands to GetScanFilterSettings receives deep
// copies that this library allocated and marked with their owner bytes.
// ReleaseScanFilterSettings, or the next fill of the same record, frees
// them. An owner byte is trusted
// only for a pointer that this library placed at that place of that record
// and has not freed since: a set byte beside anything else (a record the
// host copied, a stale or made-up pointer) is left alone and logged, never
// freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/HostRecords.h"

// The bounds of what a host record may ask the library to copy.
namespace VyrHostFilterLimits {
// Colour values in each custom drop-out or emphasis array.
constexpr uint32_t kMaxCustomColorCount = 4096;
// Folio elements (one per feeder type is what the folio step reads).
constexpr uint32_t kMaxFolioSettingCount = 256;
// 12-byte elements of the barcode-detection record.
constexpr uint32_t kMaxBarcodeItemCount = 4096;
// Bytes behind the barcode sub-record's data pointer.
constexpr uint64_t kMaxBarcodeDataLength = 16u << 20;
// Characters of the barcode text, its terminator not counted.
constexpr uint32_t kMaxBarcodeTextLength = 4096;
// The smallest cbSize at which a host record carries lpDetectOcrInfo: the
// pointer and its owner byte.
constexpr uint64_t kOcrInfoSize = 313;
}  // namespace VyrHostFilterLimits

// Copies the host's record, as far as its cbSize reaches, into `checked`
// (zero beyond it, cbSize the host's), with the host's owner bytes cleared
// and every pointer of a group the host's size does not reach nulled. Then
// checks the counts and lengths that the deep copy would follow. False, with
// an error line naming the field, when one is out of bounds; `checked` must
// then not be copied.
bool CheckHostFilterSettings(const SCANFILTERSETTINGS* host, SCANFILTERSETTINGS& checked);

// Fills the host's record from a stored copy: first frees what an earlier
// fill placed into it, then copies min(host cbSize, 320) bytes with their
// deep copies, all owned by the record and registered as placed. A pointer
// whose owner byte lies beyond the host's cbSize is set to null. Throws
// std::bad_alloc when a copy cannot be allocated; the record then holds
// none of this library's memory.
void FillHostFilterSettings(SCANFILTERSETTINGS* host, const SCANFILTERSETTINGS& stored);

// Frees what FillHostFilterSettings placed into the record and clears those
// pointers and their owner bytes; pointers of the host's own stay as they
// are. A record so released may be filled again.
void ReleaseHostFilterSettings(SCANFILTERSETTINGS* host);

// True while `pointer` sits at that byte offset of that host record as this
// library placed it (for tests and diagnostics).
bool IsPlacedInHostFilterRecord(const void* record, size_t offset, const void* pointer);
