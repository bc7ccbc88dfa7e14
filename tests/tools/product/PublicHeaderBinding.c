/* A host written in C: compiled as C11 against the public header alone, it
 * binds every export by name through the header's pointer types and calls a
 * few of them. The layouts the header pins hold in C as well (its static
 * assertions are compiled here). */
#include <stddef.h>
#include <string.h>

#include "vyrvs.h"
#include "PublicHeaderBinding.h"

/* Holds nothing but function pointers, because VyrCBindAndCall derives the number of exports from
   the size of this struct. Each field must be spelled exactly as its export, since VYR_BIND turns
   the field's name into the name it looks up. A new export needs a field here and a line in
   BindAll. */
typedef struct CExports {
  PFN_ExecWrite ExecWrite;
  PFN_ExecRead ExecRead;
  PFN_ExecNone ExecNone;
  PFN_CreateVirtualScan CreateVirtualScan;
  PFN_DestroyVirtualScan DestroyVirtualScan;
  PFN_SetDriverInformation SetDriverInformation;
  PFN_SetSenseData SetSenseData;
  PFN_GetSenseData GetSenseData;
  PFN_SetSimulationMode SetSimulationMode;
  PFN_IsSimulationMode IsSimulationMode;
  PFN_SetNotifyErrorInfo SetNotifyErrorInfo;
  PFN_ReleaseScanner ReleaseScanner;
  PFN_ReserveScanner ReserveScanner;
  PFN_SetScanFilterSettings SetScanFilterSettings;
  PFN_GetScanFilterSettings GetScanFilterSettings;
  PFN_ReleaseScanFilterSettings ReleaseScanFilterSettings;
  PFN_GetPageInformationA GetPageInformationA;
  PFN_ReleasePageInformationA ReleasePageInformationA;
  PFN_SetWindowCount SetWindowCount;
  PFN_SetSideAndWindowIDOfFollowingSettings SetSideAndWindowIDOfFollowingSettings;
  PFN_AllWindowFinished AllWindowFinished;
  PFN_GetScanningResult GetScanningResult;
  PFN_ReleaseScanningResult ReleaseScanningResult;
  PFN_SetScanFeedSettings SetScanFeedSettings;
  PFN_GetScanFeedSettings GetScanFeedSettings;
  PFN_ReleaseScanFeedSettings ReleaseScanFeedSettings;
  PFN_NotifyMessage NotifyMessage;
  PFN_GetImageData GetImageData;
  PFN_GetParametersDecidedInScan GetParametersDecidedInScan;
  PFN_SetFedSheetCount SetFedSheetCount;
  PFN_GetFedSheetCount GetFedSheetCount;
  PFN_SupportFedSheetCount SupportFedSheetCount;
} CExports;

/* Returns from the enclosing function with the export's name when the lookup gives null, so it
   fits only in a function returning const char*. The address is copied bytewise because ISO C
   defines no conversion from void* to a function pointer; this relies on both having the same
   size. */
#define VYR_BIND(field)                                                              \
  do {                                                                               \
    void* address = resolve(#field, context);                                        \
    if (address == NULL) return #field;                                              \
    memcpy(&exports->field, &address, sizeof(address));                             \
  } while (0)

/* Stops at the first missing export and leaves the fields after it uninitialized, so the table may
   be called through only when this returns null. */
static const char* BindAll(CExports* exports, VyrCResolve resolve, void* context) {
  VYR_BIND(ExecWrite);
  VYR_BIND(ExecRead);
  VYR_BIND(ExecNone);
  VYR_BIND(CreateVirtualScan);
  VYR_BIND(DestroyVirtualScan);
  VYR_BIND(SetDriverInformation);
  VYR_BIND(SetSenseData);
  VYR_BIND(GetSenseData);
  VYR_BIND(SetSimulationMode);
  VYR_BIND(IsSimulationMode);
  VYR_BIND(SetNotifyErrorInfo);
  VYR_BIND(ReleaseScanner);
  VYR_BIND(ReserveScanner);
  VYR_BIND(SetScanFilterSettings);
  VYR_BIND(GetScanFilterSettings);
  VYR_BIND(ReleaseScanFilterSettings);
  VYR_BIND(GetPageInformationA);
  VYR_BIND(ReleasePageInformationA);
  VYR_BIND(SetWindowCount);
  VYR_BIND(SetSideAndWindowIDOfFollowingSettings);
  VYR_BIND(AllWindowFinished);
  VYR_BIND(GetScanningResult);
  VYR_BIND(ReleaseScanningResult);
  VYR_BIND(SetScanFeedSettings);
  VYR_BIND(GetScanFeedSettings);
  VYR_BIND(ReleaseScanFeedSettings);
  VYR_BIND(NotifyMessage);
  VYR_BIND(GetImageData);
  VYR_BIND(GetParametersDecidedInScan);
  VYR_BIND(SetFedSheetCount);
  VYR_BIND(GetFedSheetCount);
  VYR_BIND(SupportFedSheetCount);
  return NULL;
}

/* Writes to results only once every export is bound; after a missing name the caller's struct is
   unchanged. The answers are stored without being judged, and no answer stops the later calls, so
   comparing them is left to the caller. */
const char* VyrCBindAndCall(VyrCResolve resolve, void* context, VyrCResults* results) {
  CExports exports;
  const char* missing = BindAll(&exports, resolve, context);
  if (missing != NULL) return missing;
  /* With 8-byte pointers the 32 fields take 256 bytes, and 256 / 8 gives 32. */
  results->bound = (int)(sizeof(CExports) / sizeof(void*));
  results->created = exports.CreateVirtualScan();
  exports.SetSimulationMode(1);
  /* Read while the mode is switched on; the next call switches it off again, so the later calls do
     not run in simulation. */
  results->simulation = exports.IsSimulationMode();
  exports.SetSimulationMode(0);
  results->fedSheetCount = exports.GetFedSheetCount();
  results->supportsFedSheetCount = exports.SupportFedSheetCount();
  /* A read with no command, no buffer and length 0; its return code is kept as the result. */
  results->nullRead = exports.ExecRead(NULL, NULL, 0);
  return NULL;
}
