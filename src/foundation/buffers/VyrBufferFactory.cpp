#include <cstdio>
#include <new>

#include "foundation/buffers/VyrBufferBase.h"
#include "foundation/buffers/VyrFileBuffer.h"
#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"

namespace rst {

CVyrBufferBase* CreateBufferOfType(uint32_t nTypeID) {
  switch (nTypeID) {
    case 0:
    case VECTORBUFFER:
      return new (std::nothrow) CVyrVectorBuffer();
    case LISTBUFFER:
      return new (std::nothrow) CVyrListBuffer();
    case FILEBUFFER:
      return new (std::nothrow) CVyrFileBuffer();
    default:
      return nullptr;
  }
}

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
    nMoved = static_cast<uint32_t>(nSize - nBase);
  } else {
    nNewPosition = static_cast<uint32_t>(nTarget);
    nMoved = static_cast<uint32_t>(offset < 0 ? -static_cast<int64_t>(offset) : offset);
  }
  return true;
}

}  // namespace rst
