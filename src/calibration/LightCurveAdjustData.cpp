// The cache file is read whole (it is at most as long as the scanner's
// table, 512 KiB) and parsed from memory with every length checked against
// the bytes that are left, so no count or size from the file can make a
// read leave the buffer or an allocation grow past the file. Cost: one read
// of the file, one pass over each curve's values.
#include "calibration/LightCurveAdjustData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/buffers/VyrFile.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace plat = vyr::platform;

namespace {

constexpr uint32_t kFileReadStep = 0x10000;

// Values are assembled byte by byte, so the file reads the same on a host of either byte order and
// at an unaligned position.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// kMissing stands for every failed open, not just for an absent file.
enum class FileRead { kMissing, kWhole, kTooLong };

// At most `limit` bytes of the file; kTooLong when more follow.
FileRead ReadFileBounded(const char* path, uint32_t limit, std::vector<uint8_t>& bytes) {
  CVyrFile file;
  if (!file.Open(path, CVyrFile::kGenericRead, CVyrFile::kOpenExisting, 0)) return FileRead::kMissing;
  // The one byte beyond the limit is what reveals a longer file: at a limit of 524288 the buffer
  // takes 524289 bytes, and a total above the limit gives kTooLong without reading the rest.
  bytes.assign(size_t{limit} + 1, 0);
  size_t total = 0;
  while (total < bytes.size()) {
    const uint32_t step = static_cast<uint32_t>(std::min<size_t>(kFileReadStep, bytes.size() - total));
    const uint32_t got = file.Read(bytes.data() + total, step);
    // A short read is not the end; the loop goes on until a read gives nothing or the buffer is
    // full.
    if (got == 0) break;
    total += got;
  }
  file.Close();
  if (total > limit) return FileRead::kTooLong;
  bytes.resize(total);
  return FileRead::kWhole;
}

// The caller must have checked that `size` bytes are left. A record shorter than the structure
// keeps drop-out and emphasis at the zeros set here.
tagLCAINFOHEADER ParseRecord(const uint8_t* p, uint16_t size) {
  tagLCAINFOHEADER record{};
  record.wSize = Le16(p);
  record.wSide = Le16(p + 2);
  record.wSpp = Le16(p + 4);
  record.wBps = Le16(p + 6);
  record.dwDivisor = Le32(p + 8);
  record.dwWidth = Le32(p + 12);
  record.dwPlaneSize = Le32(p + 16);
  record.dwDataSize = Le32(p + 20);
  record.wResolution = Le16(p + 24);
  record.wOrder = Le16(p + 26);
  record.dwFlags = Le32(p + 28);
  if (size >= sizeof(tagLCAINFOHEADER)) {
    record.dDropout = p[32];
    record.dEmphasis = p[33];
  }
  return record;
}

bool IsStoredWidth(uint16_t bits) { return bits == 8 || bits == 16 || bits == 32; }

// Widths other than 8 and 16 are read as 32 bits, so the width must have passed IsStoredWidth. The
// index counts values, not bytes.
uint32_t ValueAt(const uint8_t* values, uint64_t index, uint16_t bits) {
  switch (bits) {
    case 8:
      return values[index];
    case 16:
      return Le16(values + index * 2);
    default:
      return Le32(values + index * 4);
  }
}

}  // namespace

// ---------------------------------------------------------------- CUIntRaster

uint32_t* CUIntRaster::GetPointer(uint32_t i) {
  // The bound is the count of whole values, so an empty raster gives null for every index.
  if (i >= GetCount()) return nullptr;
  return reinterpret_cast<uint32_t*>(GetPtr()) + i;
}

bool CUIntRaster::SetCount(uint32_t n) {
  // Keeps the byte size from wrapping: 1073741824 values x 4 would come out as 0 in 32 bits.
  if (n > UINT32_MAX / sizeof(uint32_t)) return false;
  if (n == 0) {
    SetSize(0);
    return true;
  }
  if (!SetSize(n * static_cast<uint32_t>(sizeof(uint32_t)))) return false;
  // A successful resize clears all values; nothing of the earlier contents survives.
  std::memset(GetPtr(), 0, GetSize());
  return true;
}

uint32_t CUIntRaster::GetCount() const { return GetSize() / static_cast<uint32_t>(sizeof(uint32_t)); }

bool CUIntRaster::SetAt(uint32_t i, uint32_t value) {
  uint32_t* at = GetPointer(i);
  if (at == nullptr) return false;
  std::memcpy(at, &value, sizeof(value));
  return true;
}

// ---------------------------------------------------------------- the file

CLightCurveAdjustData::~CLightCurveAdjustData() = default;

// Gives 0 when the file has the table's exact size and the wanted stamp, 1 when it is there but
// differs in size or stamp, and -1 when it cannot be used at all: no path, no open, no memory or
// less than a header. The file is left in place in each case.
int32_t CLightCurveAdjustData::CheckTimeStamp(const char* path, uint32_t stamp) {
  if (path == nullptr || *path == '\0') return -1;
  std::vector<uint8_t> bytes;
  FileRead read;
  try {
    read = ReadFileBounded(path, kLightCurveTableSize, bytes);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (read == FileRead::kMissing) return -1;
  if (read == FileRead::kWhole && bytes.size() < kLightCurveFileHeaderSize) return -1;
  if (read == FileRead::kTooLong || bytes.size() != kLightCurveTableSize) return 1;
  return Le32(bytes.data()) == stamp ? 0 : 1;
}

namespace {

// Ends a load on a file that is not sound: it is deleted, so the next load
// of the light curve fetches the table again.
bool RefuseFile(const char* path, const char* reason) {
  // Always returns false, so a caller can log, delete and leave in one statement.
  LogError("LightLeadAdjust LoadData, %s is refused (%s); the file is deleted", path, reason);
  plat::RemoveFile(path);
  return false;
}

// The curve's values as 32-bit numbers, planes of `width` values; the
// front of a table stored from the last sensor position is turned.
bool FillCurve(CLightCurve& curve, const uint8_t* values, uint32_t planes, bool reversed) {
  // Reads the stored width and plane size from the curve's header, so LoadData may rewrite that
  // header only after this call.
  const tagLCAINFOHEADER& stored = curve.m_Header;
  const uint32_t width = stored.dwWidth;
  for (uint32_t c = 0; c < planes; ++c) {
    // Stored planes may have padding between them, while the target is packed. Plane 1 of width
    // 1000 and plane size 1024 at 8 bits starts at byte 1024 and is written from value 1000 on.
    const uint8_t* plane = values + uint64_t{c} * stored.dwPlaneSize;
    for (uint32_t u = 0; u < width; ++u) {
      // Mirrors within one plane: at width 4, targets 0 to 3 take sources 3, 2, 1, 0.
      const uint32_t source = reversed ? width - 1 - u : u;
      if (!curve.SetAt(c * width + u, ValueAt(plane, source, stored.wBps))) return false;
    }
  }
  return true;
}

}  // namespace

// Test the result before using m_Curves: a file refused at its header leaves the earlier curves,
// and a failure further on leaves those read up to that point. Unsound contents delete the file,
// while a failed open or lack of memory keeps it, as neither says anything against its contents.
bool CLightCurveAdjustData::LoadData(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  CLogFile::Printf("LightLeadAdjust LoadData start, file name is %s", path);
  std::vector<uint8_t> bytes;
  try {
    const FileRead read = ReadFileBounded(path, kLightCurveTableSize, bytes);
    if (read == FileRead::kMissing) {
      LogError("LightLeadAdjust LoadData, %s cannot be opened", path);
      return false;
    }
    if (read == FileRead::kTooLong) return RefuseFile(path, "longer than the scanner's table");
  } catch (const std::bad_alloc&) {
    LogError("LightLeadAdjust LoadData, no memory to read %s", path);
    return false;
  }
  const size_t size = bytes.size();
  if (size < kLightCurveFileHeaderSize) return RefuseFile(path, "short header");
  const uint8_t* data = bytes.data();
  const uint32_t frontForward = Le32(data + 4);
  const uint32_t count = Le32(data + 8);
  // Dividing the bytes left, rather than multiplying the count, cannot overflow, and the header
  // test above keeps the subtraction from going below zero.
  if (count > (size - kLightCurveFileHeaderSize) / kLightCurveMinRecordSize) {
    return RefuseFile(path, "more curves than the file holds");
  }
  m_Curves.clear();
  size_t position = kLightCurveFileHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    // Position never passes size, because each advance is checked against the rest first; that
    // keeps these unsigned subtractions valid.
    if (size - position < sizeof(uint16_t)) return RefuseFile(path, "short record");
    const uint16_t recordSize = Le16(data + position);
    if (recordSize != 32 && recordSize != 34) return RefuseFile(path, "record size not 32 or 34");
    if (size - position < recordSize) return RefuseFile(path, "short record");
    tagLCAINFOHEADER record = ParseRecord(data + position, recordSize);
    position += recordSize;
    if (!IsStoredWidth(record.wBps)) return RefuseFile(path, "bits per value not 8, 16 or 32");
    if (record.dwDataSize > size - position) return RefuseFile(path, "values past the end");
    const uint8_t* values = data + position;
    // Moved on before the curve is judged, so a curve that is left out still leads to the next
    // record.
    position += record.dwDataSize;

    const uint32_t planes = record.wSpp == 3 ? 3 : 1;
    // Computed in 64 bits, with the last plane counted by its values alone: 3 planes of 1000
    // values at 8 bits and plane size 1024 need 2 x 1024 + 1000 = 3048 bytes.
    const uint64_t needed =
        uint64_t{planes - 1} * record.dwPlaneSize + uint64_t{record.dwWidth} * (record.wBps / 8);
    if (needed > record.dwDataSize) {
      LogError("LightLeadAdjust LoadData, curve %u: %u planes of %u values do not fit %u bytes; it is left out", i,
               planes, record.dwWidth, record.dwDataSize);
      continue;
    }
    std::unique_ptr<CLightCurve> curve(new (std::nothrow) CLightCurve());
    if (curve == nullptr) return false;
    curve->m_Header = record;
    // dwWidth x bytes per value fits dwDataSize, which fits the file.
    const uint32_t valueCount = planes * record.dwWidth;
    // The count cannot overflow: the width is at most 524288, the file's limit, so three planes
    // give at most 1572864 values.
    if (!curve->SetCount(valueCount)) {
      LogError("SetSize error size=%d", static_cast<int>(valueCount * sizeof(uint32_t)));
      return false;
    }
    // Only side 0 is ever turned, and only when the header's second number is 0; other sides keep
    // the stored order.
    const bool reversed = frontForward == 0 && record.wSide == 0;
    if (!FillCurve(*curve, values, planes, reversed)) return false;
    // From here the header describes the values in memory, packed and 32 bits wide, and no longer
    // those in the file.
    curve->m_Header.wBps = 32;
    curve->m_Header.dwPlaneSize = record.dwWidth * 4;
    curve->m_Header.dwDataSize = valueCount * 4;
    try {
      // If the list cannot grow, the curve still belongs to the local pointer and is freed on
      // return.
      m_Curves.push_back(std::move(curve));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- folders

bool CreateDirectoryRecursive(const std::string& path) {
  // Trailing separators are dropped so that the last part is a real name; a lone separator stays.
  std::string folder = path;
  while (folder.size() > 1 && plat::IsPathSeparator(folder.back())) folder.pop_back();
  if (folder.empty()) return false;
  std::string parent = folder;
  while (!parent.empty() && !plat::IsPathSeparator(parent.back())) parent.pop_back();
  while (parent.size() > 1 && plat::IsPathSeparator(parent.back())) parent.pop_back();
  // Stops the climb at an empty parent (a relative name), a root separator or a drive. "/a/b/"
  // gives folder "/a/b" and parent "/a", whose own parent "/" is a root.
  const bool isRoot = parent.empty() || plat::IsPathSeparator(parent.back()) || parent.back() == ':';
  // Parents are made first, outermost to innermost. Each call gets a shorter path and an existing
  // parent ends the climb, so the recursion terminates.
  if (!isRoot && !plat::FileExists(parent) && !CreateDirectoryRecursive(parent)) return false;
  return plat::CreateFolder(folder);
}
