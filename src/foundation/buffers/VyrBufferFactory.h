#pragma once

#include "foundation/buffers/VyrBufferBase.h"

namespace rst {

// An empty buffer of the kind with that type id: 0 and VECTORBUFFER make a
// vector buffer, LISTBUFFER a list buffer, FILEBUFFER a file buffer. Any
// other id, or a failed allocation, gives null. The caller owns the result.
CVyrBufferBase* CreateBufferOfType(uint32_t nTypeID);

}  // namespace rst
