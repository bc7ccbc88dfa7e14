#include "pipeline/VyrStoreImage.h"

CVyrStoreImage::~CVyrStoreImage() = default;

uint32_t CVyrStoreImage::ReadAndConsume(void* dst, uint32_t n) {
  const uint32_t before = GetSize();
  const uint32_t read = CVyrImageRasterAndInformation::ReadAndConsume(dst, n);
  if (GetSize() == 0 && before != n) m_bStored = false;
  return read;
}

bool CVyrStoreImage::Discard() {
  m_bStored = false;
  return SetSize(0);
}
