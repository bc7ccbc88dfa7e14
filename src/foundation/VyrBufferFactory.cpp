/*
 * Maps buffer type numbers to new buffer objects and seek origins to base positions.
 */
#include <cstdio>
#include <new>

#include "foundation/VyrBufferBase.h"
#include "foundation/VyrFileBuffer.h"
#include "foundation/VyrListBuffer.h"
#include "foundation/VyrVectorBuffer.h"

namespace rst {

// The caller owns the result. Null means either an unknown type or a failed allocation. Type 0
// selects the vector buffer.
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

// The base is 64 bits wide, so a caller can add a signed offset before range checking. An unknown
// origin leaves nBase untouched.
bool SeekOrigin(int32_t origin, uint32_t nPosition, uint32_t nSize, int64_t& nBase) {
  switch (origin) {
    case SEEK_SET:
      nBase = 0;
      return true;
    case SEEK_CUR:
      nBase = nPosition;
      return true;
    case SEEK_END:
      nBase = nSize;
      return true;
    default:
      return false;
  }
}

}  // namespace rst
