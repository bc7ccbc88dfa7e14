/* The C host's reading of a page object (ImageDataFromC.c), callable from
 * the C++ tests. */
#ifndef VYR_TEST_IMAGE_DATA_FROM_C_H
#define VYR_TEST_IMAGE_DATA_FROM_C_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrCImageDataAnswers {
  uint8_t* buffer;    /* position 0 */
  int32_t values[15]; /* positions 1 to 14; [0] unused */
} VyrCImageDataAnswers;

/* Reads positions 0 to 14 of the object and releases it (position 15);
 * the answer of Release. */
int VyrCallImageDataFromC(void* object, VyrCImageDataAnswers* answers);

#ifdef __cplusplus
}
#endif

#endif
