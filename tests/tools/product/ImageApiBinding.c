/* A host written in C that uses the image API: compiled as C11 against the
 * public header alone, it binds the six image exports by name through the
 * header's pointer types and tries each of them. */
#include <string.h>

#include "vyrvs.h"
#include "ImageApiBinding.h"

/* Exercises the image API through bound function pointers and records what happened, leaving the
   verdict to the caller. VyrCImageApi fills this table first and gives up at the first missing
   name; after that each Try function creates its own images, notes its outcomes in the shared
   results and releases its handles. The field names must equal the export names, since VYR_BIND
   turns a field into the string it looks up. The bound count is derived from the structure's size,
   so it may hold nothing but these pointers. */
typedef struct CImageExports {
  PFN_VSCreateImageRaster VSCreateImageRaster;
  PFN_VSFilter VSFilter;
  PFN_VSResize VSResize;
  PFN_VSSaveImageRasterA VSSaveImageRasterA;
  PFN_VSSaveImageRasterW VSSaveImageRasterW;
  PFN_VSReleaseHandle VSReleaseHandle;
} CImageExports;

/* Uses the enclosing function's resolve, context and exports by name, and returns from that
   function on a missing export. The address is copied bytewise because standard C defines no
   conversion from void* to a function pointer; this needs both to have the same size. */
#define VYR_BIND(field)                                  \
  do {                                                   \
    void* address = resolve(#field, context);            \
    if (address == NULL) return #field;                  \
    memcpy(&exports->field, &address, sizeof(address)); \
  } while (0)

static const char* BindAll(CImageExports* exports, VyrCResolve resolve, void* context) {
  VYR_BIND(VSCreateImageRaster);
  VYR_BIND(VSFilter);
  VYR_BIND(VSResize);
  VYR_BIND(VSSaveImageRasterA);
  VYR_BIND(VSSaveImageRasterW);
  VYR_BIND(VSReleaseHandle);
  return NULL;
}

static VYRIMAGEINFO Record(int32_t width, int32_t height, int32_t samples) {
  VYRIMAGEINFO record;
  /* Leaves lSync at 0, which asks the library to fill in the bytes per line, and lpData null until
     the create call sets it. */
  memset(&record, 0, sizeof record);
  record.cbSize = sizeof record;
  record.lWidth = width;
  record.lHeight = height;
  record.lBps = 8;
  record.lSpp = samples;
  return record;
}

static void Fill(VYRIMAGEINFO* record, unsigned char first, unsigned char second, unsigned char third) {
  size_t i;
  /* Runs over the data as one stretch without regard to line ends. That keeps colour pixels
     aligned because a line of 10 pixels is 30 bytes, a multiple of 3; the bound drops an
     incomplete last triple. */
  for (i = 0; i + 2 < record->ullDataSize; i += 3) {
    record->lpData[i] = first;
    record->lpData[i + 1] = second;
    record->lpData[i + 2] = third;
  }
}

static void TryCreate(const CImageExports* api, VyrImageApiResults* results) {
  VYRIMAGEINFO record = Record(10, 4, 3);
  void* handle;
  record.cbSize = 67;
  results->shortRecordNull = api->VSCreateImageRaster(&record) == NULL;
  /* The record is built anew before each try, so a refusal has a single cause and nothing carries
     over from the call before. */
  record = Record(0, 4, 3);
  results->zeroWidthNull = api->VSCreateImageRaster(&record) == NULL;
  record = Record(10, 4, 3);
  /* One byte too few: 10 pixels of 3 samples at 8 bits need 30. */
  record.lSync = 29;
  results->shortLineNull = api->VSCreateImageRaster(&record) == NULL;
  record = Record(10, 4, 3);
  handle = api->VSCreateImageRaster(&record);
  results->filledBytesPerLine = record.lSync;
  /* 120 is 4 lines of 30 bytes, so the size shows that the lines carry no padding. */
  results->dataPointerGiven = handle != NULL && record.lpData != NULL && record.ullDataSize == 120;
  api->VSReleaseHandle(handle);
}

static void TryResize(const CImageExports* api, VyrImageApiResults* results) {
  VYRIMAGEINFO colour = Record(10, 4, 3);
  VYRIMAGEINFO gray = Record(10, 4, 1);
  VYRIMAGEINFO copy = Record(10, 4, 3);
  void* colourHandle = api->VSCreateImageRaster(&colour);
  void* grayHandle = api->VSCreateImageRaster(&gray);
  void* copyHandle = api->VSCreateImageRaster(&copy);
  size_t i;
  /* The 120 bytes all differ, since multiplying by 7 modulo 256 repeats only after 256 steps; a
     misplaced byte therefore fails the comparison. */
  for (i = 0; i < colour.ullDataSize; ++i) colour.lpData[i] = (unsigned char)(i * 7 + 1);
  results->resizeAcrossFormats = api->VSResize(grayHandle, colourHandle);
  /* The target comes first and the source second, as the comparison below relies on. */
  results->resizeSameSize = api->VSResize(copyHandle, colourHandle);
  results->sameSizeCopied = memcmp(copy.lpData, colour.lpData, (size_t)colour.ullDataSize) == 0;
  api->VSReleaseHandle(colourHandle);
  api->VSReleaseHandle(grayHandle);
  api->VSReleaseHandle(copyHandle);
}

static void TryFilter(const CImageExports* api, VyrImageApiResults* results) {
  VYRIMAGEINFO source = Record(10, 4, 3);
  VYRIMAGEINFO target = Record(10, 4, 3);
  VYRIMAGEINFO gray = Record(12, 4, 1);
  VYRIMAGEINFO grayTarget = Record(12, 4, 1);
  void* sourceHandle = api->VSCreateImageRaster(&source);
  void* targetHandle = api->VSCreateImageRaster(&target);
  void* grayHandle = api->VSCreateImageRaster(&gray);
  void* grayTargetHandle = api->VSCreateImageRaster(&grayTarget);
  Fill(&source, 255, 0, 0);
  Fill(&gray, 90, 91, 92);
  results->filterMode2 = api->VSFilter(2, targetHandle, sourceHandle);
  /* Must be compared before the mode 1 call further down, which writes into the same target. */
  results->filterMode2Copied = memcmp(target.lpData, source.lpData, (size_t)source.ullDataSize) == 0;
  results->filterGray = api->VSFilter(1, grayTargetHandle, grayHandle);
  results->filterGrayUnchanged = memcmp(grayTarget.lpData, gray.lpData, (size_t)gray.ullDataSize) == 0;
  results->filterColour = api->VSFilter(1, targetHandle, sourceHandle);
  /* Keeps the first pixel only; the source is one uniform colour. */
  memcpy(results->colourOut, target.lpData, 3);
  api->VSReleaseHandle(sourceHandle);
  api->VSReleaseHandle(targetHandle);
  api->VSReleaseHandle(grayHandle);
  api->VSReleaseHandle(grayTargetHandle);
}

static void TrySave(const CImageExports* api, const char* name, VyrImageApiResults* results) {
  VYRIMAGEINFO record = Record(8, 2, 1);
  void* handle = api->VSCreateImageRaster(&record);
  results->saveWithFolder = api->VSSaveImageRasterA(handle, name);
  results->saveWide = api->VSSaveImageRasterW(handle, L"x.bmp");
  api->VSReleaseHandle(handle);
}

static void TryBadHandles(const CImageExports* api, VyrImageApiResults* results) {
  VYRIMAGEINFO record = Record(4, 2, 1);
  void* handle = api->VSCreateImageRaster(&record);
  /* Real, zeroed memory, so a library that looks into the handle finds readable bytes without any
     content of its own. */
  char foreign[256];
  memset(foreign, 0, sizeof foreign);
  /* The chain stops at the first wrong answer, so a 0 here does not tell which call failed, and
     the later ones were not made. */
  results->nullHandles = api->VSFilter(1, NULL, handle) == 0 && api->VSFilter(1, handle, NULL) == 0 &&
                         api->VSResize(NULL, handle) == 0 && api->VSSaveImageRasterA(NULL, "x.bmp") == 0 &&
                         api->VSSaveImageRasterA(handle, NULL) == 0 && api->VSCreateImageRaster(NULL) == NULL;
  /* Release gives no answer to record; the check is that the call returns. */
  api->VSReleaseHandle(NULL);
  results->foreignHandles = api->VSFilter(1, foreign, handle) == 0 && api->VSResize(handle, foreign) == 0 &&
                            api->VSSaveImageRasterA(foreign, "x.bmp") == 0;
  api->VSReleaseHandle(foreign);
  api->VSReleaseHandle(handle);
  /* A released handle is foreign from then on. */
  results->foreignHandles = results->foreignHandles && api->VSSaveImageRasterA(handle, "x.bmp") == 0;
  api->VSReleaseHandle(handle);
}

const char* VyrCImageApi(VyrCResolve resolve, void* context, const char* name, VyrImageApiResults* results) {
  CImageExports exports;
  const char* missing = BindAll(&exports, resolve, context);
  if (missing != NULL) return missing;
  /* Reached only when every lookup succeeded, so the table's size in pointers, 6, is the number
     bound. */
  results->bound = (int)(sizeof(CImageExports) / sizeof(void*));
  TryCreate(&exports, results);
  TryResize(&exports, results);
  TryFilter(&exports, results);
  TrySave(&exports, name, results);
  TryBadHandles(&exports, results);
  return NULL;
}
