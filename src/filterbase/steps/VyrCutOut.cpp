#include "filterbase/steps/VyrCutOut.h"

#include "foundation/log/LogFile.h"

void CVyrCutOut::SetParameter(int32_t width, int32_t length, int32_t offsetX, int32_t offsetY, int32_t newWidth,
                              int32_t newLength, uint32_t mud) {
  m_Width = width;
  m_Length = length;
  m_OffsetX = offsetX;
  m_OffsetY = offsetY;
  m_NewWidth = newWidth;
  m_NewLength = newLength;
  m_MUD = mud;
  CLogFile::Printf("cutout:width=%d, length=%d, offset x=%d, offset y=%d, newWidth=%d, newLength=%d, mud=%d", width,
                   length, offsetX, offsetY, newWidth, newLength, static_cast<int32_t>(mud));
}
