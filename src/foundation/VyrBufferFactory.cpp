#include <new>

#include "foundation/VyrBufferBase.h"
#include "foundation/VyrFileBuffer.h"
#include "foundation/VyrListBuffer.h"
#include "foundation/VyrVectorBuffer.h"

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
