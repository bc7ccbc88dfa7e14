/* The C host of PublicHeaderBinding.c, as the C++ test calls it. */
#ifndef VYR_PUBLIC_HEADER_BINDING_H
#define VYR_PUBLIC_HEADER_BINDING_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void* (*VyrCResolve)(const char* name, void* context);

typedef struct VyrCResults {
  int bound;
  int created;
  int simulation;
  unsigned fedSheetCount;
  int supportsFedSheetCount;
  int nullRead;
} VyrCResults;

/* Binds all 32 exports and calls a few; null, or the name of the first
 * export that is missing. */
const char* VyrCBindAndCall(VyrCResolve resolve, void* context, VyrCResults* results);

#ifdef __cplusplus
}
#endif

#endif
