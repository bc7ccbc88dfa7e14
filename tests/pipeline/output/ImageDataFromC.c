/* A host written in C: it reads a page object through the public header's
 * table alone, position by position, and gives it back with Release. */
#include "ImageDataFromC.h"

#include "vyrvs.h"

int VyrCallImageDataFromC(void* object, VyrCImageDataAnswers* answers) {
  IVSImageData* image = (IVSImageData*)object;
  const IVSImageDataVtbl* table = image->lpVtbl;
  answers->buffer = table->GetBuffer(image);
  answers->values[0] = 0;
  answers->values[1] = table->GetInfoWord16(image);
  answers->values[2] = table->GetInfoWord20(image);
  answers->values[3] = table->GetWidth(image);
  answers->values[4] = table->GetHeight(image);
  answers->values[5] = table->GetSync(image);
  answers->values[6] = table->GetSize(image);
  answers->values[7] = table->GetBps(image);
  answers->values[8] = table->GetSpp(image);
  answers->values[9] = table->GetRGBOrder(image);
  answers->values[10] = table->GetXResolution(image);
  answers->values[11] = table->GetYResolution(image);
  answers->values[12] = table->GetFileType(image);
  answers->values[13] = table->GetCompType(image);
  answers->values[14] = table->GetCompArgument(image);
  return table->Release(image);
}
