// The seek rule the contiguous buffer kinds share.
#include <cstdio>

#include "foundation/buffers/VyrBufferBase.h"

namespace rst {

// nPosition arrives by value, so the file buffer's Seek can pass its own position as nNewPosition
// too; a false return leaves both outputs unwritten.
bool ResolveSeek(int32_t offset, int32_t origin, uint32_t nPosition, uint32_t nSize, uint32_t& nNewPosition,
                 uint32_t& nMoved) {
  int64_t nBase = 0;
  switch (origin) {
    case SEEK_SET:
      nBase = 0;
      break;
    case SEEK_CUR:
      nBase = nPosition;
      break;
    case SEEK_END:
      nBase = nSize;
      break;
    default:
      return false;
  }
  const int64_t nTarget = nBase + offset;
  if (nTarget < 0) {
    nNewPosition = 0;
    nMoved = static_cast<uint32_t>(nBase);
  } else if (nTarget > nSize) {
    nNewPosition = nSize;
    // With size 100, position 90 and offset 50, the target 140 is clamped to 100 and nMoved is 10.
    nMoved = static_cast<uint32_t>(nSize - nBase);
  } else {
    nNewPosition = static_cast<uint32_t>(nTarget);
    // Widened before negating, since INT32_MIN has no positive int32_t counterpart.
    nMoved = static_cast<uint32_t>(offset < 0 ? -static_cast<int64_t>(offset) : offset);
  }
  return true;
}

}  // namespace rst
