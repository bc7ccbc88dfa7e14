// The buffer factory: an empty buffer of the kind a type id names.
#include <cstdio>
#include <new>

#include "foundation/buffers/VyrBufferFactory.h"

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

}  // namespace rst
