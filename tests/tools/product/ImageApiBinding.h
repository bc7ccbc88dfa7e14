/* The C host of ImageApiBinding.c, as the C++ test calls it. */
#ifndef VYR_IMAGE_API_BINDING_H
#define VYR_IMAGE_API_BINDING_H

#include "PublicHeaderBinding.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrImageApiResults {
  int bound;
  int shortRecordNull;    /* a record of 67 bytes gives null */
  int zeroWidthNull;      /* width 0 gives null */
  int shortLineNull;      /* bytes per line below the line's bytes gives null */
  int filledBytesPerLine; /* bytes per line 0 comes back filled in */
  int dataPointerGiven;   /* the record comes back with the data pointer */
  int resizeAcrossFormats;
  int resizeSameSize;
  int sameSizeCopied;
  int filterMode2;
  int filterMode2Copied;
  int filterGray;
  int filterGrayUnchanged;
  int filterColour;
  unsigned char colourOut[3];
  int saveWithFolder;
  int saveWide;
  int nullHandles;    /* every export with null handles answers 0 */
  int foreignHandles; /* handles the library never gave answer 0 */
} VyrImageApiResults;

/* Binds the six image exports and tries them; `name` is the file name
 * (with a folder part) the save is given. Null, or the name of the first
 * export that is missing. */
const char* VyrCImageApi(VyrCResolve resolve, void* context, const char* name, VyrImageApiResults* results);

#ifdef __cplusplus
}
#endif

#endif
