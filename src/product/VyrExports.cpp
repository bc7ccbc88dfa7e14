// The 32 exports of the library (vyrvs.def, vyrvs.map).
//
// Each runs the one-time start-up first, finds or creates the scanner
// object (the product's, VyrProduct.h) and forwards its arguments to one virtual operation of it; the
// only checks of their own are those of the table of exports. No exception
// leaves an export: a code export answers -4997, a boolean one false and
// GetFedSheetCount 0, also when the object cannot be made.
#include <type_traits>

#include "foundation/log/LogFile.h"
#include "product/VyrProduct.h"
#include "scanner/VyrPublicApi.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrStartup.h"
#include "scanner/VyrVS.h"

namespace {

// The two answers are int32_t, not bool, because OnScanner takes its Result type from `failed`,
// and a lambda with several returns must give them all one type.
constexpr int32_t kFalse = 0;
constexpr int32_t kTrue = 1;

int32_t AsBool(bool value) { return value ? kTrue : kFalse; }

// The one-time start-up, and the product's scanner class for the object.
void StartUp() {
  // InstallProduct must come before the first GetVirtualScan, since it sets the maker of the
  // process's scanner object. A throw from InitializeOnce skips it, and the next export tries both
  // again.
  InitializeOnce();
  InstallProduct();
}

// Runs the export's body on the scanner object, or answers `failed` when the
// start-up or the object fails or anything is thrown. With `proceed` false
// the export answers `failed` after the start-up and makes no object.
template <class Result, class Body>
Result OnScanner(Result failed, Body&& body, bool proceed = true) noexcept {
  // The function is noexcept, so an exception that got past this block would end the process;
  // start-up, object making and body therefore all run inside it.
  try {
    StartUp();
    if (!proceed) return failed;
    // The reference stays in scope until the body has returned, so the body can work on the object
    // by plain reference.
    VyrScannerRef object = GetVirtualScan();
    if (!object) return failed;
    return body(*object);
  } catch (...) {
    return failed;
  }
}

// The same for an export without a result.
template <class Body>
void OnScannerVoid(Body&& body) noexcept {
  try {
    StartUp();
    if (VyrScannerRef object = GetVirtualScan()) body(*object);
  } catch (...) {
  }
}

// The library's C++ views of the records the host passes. Their layouts are
// pinned against the public ones (VyrPublicRecordsPin.cpp).
const SCANFILTERSETTINGS* Own(const vyrapi::SCANFILTERSETTINGS* p) {
  // The casts change only the pointer's type: the operation gets the host's own record, not a
  // copy, and a null pointer arrives there as null. The const overloads keep a record passed as
  // read-only from becoming writable on the way.
  return reinterpret_cast<const SCANFILTERSETTINGS*>(p);
}
SCANFILTERSETTINGS* Own(vyrapi::SCANFILTERSETTINGS* p) { return reinterpret_cast<SCANFILTERSETTINGS*>(p); }
const SCANFEEDSETTINGS* Own(const vyrapi::SCANFEEDSETTINGS* p) { return reinterpret_cast<const SCANFEEDSETTINGS*>(p); }
SCANFEEDSETTINGS* Own(vyrapi::SCANFEEDSETTINGS* p) { return reinterpret_cast<SCANFEEDSETTINGS*>(p); }
DETECTEDINFORMATION* Own(vyrapi::DETECTEDINFORMATION* p) { return reinterpret_cast<DETECTEDINFORMATION*>(p); }
SCANNINGRESULT* Own(vyrapi::SCANNINGRESULT* p) { return reinterpret_cast<SCANNINGRESULT*>(p); }
// One level deeper than the others: what is passed is the address of the host's pointer variable,
// so whatever the operation writes there is seen by the host.
IVSImageData** Own(vyrapi::IVSImageData** p) { return reinterpret_cast<IVSImageData**>(p); }

}  // namespace

// ---------------------------------------------------------------- commands

extern "C" int32_t ExecWrite(const uint8_t* lpCDB, uint8_t* lpData, uint32_t dwDataLen) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) {
    // The check sits inside the body because the notice needs the object. Null data is refused
    // even with dwDataLen 0, while the length itself is not looked at here. When the start-up
    // fails, the answer is kVyrErrorException whatever the pointers are.
    if (lpCDB == nullptr || lpData == nullptr) {
      object.NotifyError(kVyrErrorNullPointer);
      return kVyrErrorNullPointer;
    }
    return object.ExecWrite(lpCDB, lpData, dwDataLen);
  });
}

extern "C" int32_t ExecRead(const uint8_t* lpCDB, uint8_t* lpData, uint32_t dwDataLen) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) {
    if (lpCDB == nullptr || lpData == nullptr) {
      object.NotifyError(kVyrErrorNullPointer);
      return kVyrErrorNullPointer;
    }
    return object.ExecRead(lpCDB, lpData, dwDataLen);
  });
}

extern "C" int32_t ExecNone(const uint8_t* lpCDB, uint32_t dwCDBLen) {
  // No null check and no notice are made at this level: pointer and length go on as given, a
  // length of 0 included. VyrEffectiveCdbLength takes such a 0 as the length of the operation
  // code.
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.ExecNone(lpCDB, dwCDBLen); });
}

// ---------------------------------------------------------------- lifecycle and status

extern "C" int32_t CreateVirtualScan(void) {
  try {
    StartUp();
    // OnScanner has no place for this line, which falls between the start-up and the making of the
    // object; it is reached even when no object can be made afterwards.
    CLogFile::Printf("CreateVirtualScan");
    return GetVirtualScan() ? kTrue : kFalse;
  } catch (...) {
    return kFalse;
  }
}

extern "C" int32_t DestroyVirtualScan(void) {
  try {
    StartUp();
    CLogFile::Printf("DestroyVirtualScan");
    // Goes straight to RemoveVirtualScan, as OnScanner would first make an object when there is
    // none, only to remove it.
    return RemoveVirtualScan();
  } catch (...) {
    return kFalse;
  }
}

extern "C" int32_t SetDriverInformation(const vyrapi::DRIVERINFORMATION* lpDriverInformation) {
  // Null information is passed as `proceed` false, so it is answered after the start-up and the
  // body never sees a null pointer.
  return OnScanner(
      kFalse,
      [&](CVyrVS& object) {
        // The four steps run in this order and the first that fails ends the call with false;
        // nothing done before it is undone here. If SetDriverInformation refuses the record, for
        // example, Initialize has already run, while SetScannerReady and OpenScanner have not.
        if (!object.Initialize()) return kFalse;
        if (!object.SetDriverInformation(lpDriverInformation)) return kFalse;
        if (!object.SetScannerReady()) return kFalse;
        return AsBool(object.OpenScanner());
      },
      lpDriverInformation != nullptr);
}

extern "C" int32_t SetSenseData(const uint8_t* lpData, uint32_t dwLength) {
  return OnScanner(kFalse, [&](CVyrVS& object) {
    // A null pointer answers false without NotifyError, unlike in ExecWrite, and dwLength goes on
    // unchecked.
    if (lpData == nullptr) return kFalse;
    return AsBool(object.StoreHostSenseData(lpData, dwLength));
  });
}

extern "C" int32_t GetSenseData(uint8_t* lpBuffer, uint32_t dwLength) {
  return OnScanner(kFalse, [&](CVyrVS& object) {
    if (lpBuffer == nullptr) return kFalse;
    return AsBool(object.CopySenseData(lpBuffer, dwLength, CVyrVSBase::DRIVER));
  });
}

extern "C" void SetSimulationMode(int32_t bSimulation) {
  OnScannerVoid([&](CVyrVS& object) { object.SetSimulationMode(bSimulation); });
}

extern "C" int32_t IsSimulationMode(void) {
  return OnScanner(kFalse, [](CVyrVS& object) { return object.IsSimulationMode(); });
}

extern "C" void SetNotifyErrorInfo(vyrapi::VYRVS_NOTIFY_ERROR_PROC lpfnNotifyError, void* lpContext) {
  // The notification is set on the scanner object, which is made here if need be, so a host that
  // wants to hear of null pointers in ExecRead or ExecWrite calls this first.
  OnScannerVoid([&](CVyrVS& object) { object.SetNotifyErrorInfo(lpfnNotifyError, lpContext); });
}

// The scanner is reserved and released by the host's own commands; these
// two only answer.
extern "C" int32_t ReleaseScanner(void) {
  // A failed start-up is swallowed and the answer stays true; the next export calls InitializeOnce
  // again.
  try {
    StartUp();
  } catch (...) {
  }
  return kTrue;
}

extern "C" int32_t ReserveScanner(void) {
  try {
    StartUp();
  } catch (...) {
  }
  return kTrue;
}

// ---------------------------------------------------------------- settings

extern "C" int32_t SetScanFilterSettings(const vyrapi::SCANFILTERSETTINGS* lpSettings, uint32_t dwReserved1,
                                         uint32_t dwReserved2) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) {
    return object.SetScanFilterSettings(Own(lpSettings), dwReserved1, dwReserved2);
  });
}

extern "C" int32_t GetScanFilterSettings(vyrapi::SCANFILTERSETTINGS* lpSettings, int32_t bFront,
                                         uint32_t nWindowIndex) {
  return OnScanner(kVyrErrorException,
                   [&](CVyrVS& object) { return object.GetScanFilterSettings(Own(lpSettings), bFront, nWindowIndex); });
}

extern "C" int32_t ReleaseScanFilterSettings(vyrapi::SCANFILTERSETTINGS* lpSettings) {
  // CPlacedPointers knows what was placed in a filter record by the record's address and the
  // offset, so ReleaseHostFilterSettings frees it only through the very record that was filled.
  // Pointers in a byte copy at another address are left alone.
  return OnScanner(kVyrErrorException,
                   [&](CVyrVS& object) { return object.ReleaseScanFilterSettings(Own(lpSettings)); });
}

extern "C" int32_t GetPageInformationA(vyrapi::DETECTEDINFORMATION* lpInformation) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.GetPageInformation(Own(lpInformation)); });
}

extern "C" int32_t ReleasePageInformationA(vyrapi::DETECTEDINFORMATION* lpInformation) {
  return OnScanner(kVyrErrorException,
                   [&](CVyrVS& object) { return object.ReleasePageInformation(Own(lpInformation)); });
}

extern "C" int32_t SetWindowCount(uint32_t nFrontCount, uint32_t nBackCount) {
  return OnScanner(kFalse, [&](CVyrVS& object) { return AsBool(object.SetWindowCount(nFrontCount, nBackCount)); });
}

extern "C" int32_t SetSideAndWindowIDOfFollowingSettings(int32_t nSide, uint32_t nWindowID) {
  return OnScanner(
      kFalse, [&](CVyrVS& object) { return AsBool(object.SetSideAndWindowIDOfFollowingSettings(nSide, nWindowID)); });
}

extern "C" int32_t AllWindowFinished(void) {
  return OnScanner(kFalse, [](CVyrVS& object) { return AsBool(object.AllWindowFinished()); });
}

extern "C" int32_t GetScanningResult(vyrapi::SCANNINGRESULT* lpResult) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.GetScanningResult(Own(lpResult)); });
}

extern "C" int32_t ReleaseScanningResult(vyrapi::SCANNINGRESULT* lpResult) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.ReleaseScanningResult(Own(lpResult)); });
}

extern "C" int32_t SetScanFeedSettings(const vyrapi::SCANFEEDSETTINGS* lpSettings) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.SetScanFeedSettings(Own(lpSettings)); });
}

extern "C" int32_t GetScanFeedSettings(vyrapi::SCANFEEDSETTINGS* lpSettings) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.GetScanFeedSettings(Own(lpSettings)); });
}

extern "C" int32_t ReleaseScanFeedSettings(vyrapi::SCANFEEDSETTINGS* lpSettings) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.ReleaseScanFeedSettings(Own(lpSettings)); });
}

extern "C" int32_t NotifyMessage(uint32_t nMessage, uint32_t nParameter) {
  return OnScanner(kFalse, [&](CVyrVS& object) { return AsBool(object.NotifyMessage(nMessage, nParameter)); });
}

extern "C" int32_t GetImageData(vyrapi::IVSImageData** lppImageData) {
  return OnScanner(kVyrErrorException, [&](CVyrVS& object) { return object.GetImageData(Own(lppImageData)); });
}

extern "C" int32_t GetParametersDecidedInScan(vyrapi::PARAMETERSDECIDEDINSCAN* lpParameters, int32_t nSide,
                                              uint32_t nWindowID) {
  // lpParameters goes on without Own, since the operation takes the public record type itself.
  return OnScanner(kVyrErrorException,
                   [&](CVyrVS& object) { return object.GetParametersDecidedInScan(lpParameters, nSide, nWindowID); });
}

extern "C" int32_t SetFedSheetCount(uint32_t nCount) {
  return OnScanner(kFalse, [&](CVyrVS& object) { return AsBool(object.SetFedSheetCount(nCount)); });
}

extern "C" uint32_t GetFedSheetCount(void) {
  // The failure value is 0u so that Result becomes unsigned like the export's own type. A failed
  // call therefore looks like a count of no sheets.
  return OnScanner(0u, [](CVyrVS& object) { return object.GetFedSheetCount(); });
}

extern "C" int32_t SupportFedSheetCount(void) {
  return OnScanner(kFalse, [](CVyrVS& object) { return AsBool(object.SupportFedSheetCount()); });
}

// ---------------------------------------------------------------- prototypes

// Every definition has the type the public header gives its export (the
// compiler does not compare a definition with the namespaced prototype).
#define VYR_SAME_AS_PROTOTYPE(name) \
  static_assert(std::is_same_v<decltype(&::name), vyrapi::PFN_##name>, #name " differs from its prototype")
// A changed parameter, such as dwDataLen turned from uint32_t into int32_t, stops the build here.
// An export without its own line in this list is not compared, so a new one needs a line too.
VYR_SAME_AS_PROTOTYPE(ExecWrite);
VYR_SAME_AS_PROTOTYPE(ExecRead);
VYR_SAME_AS_PROTOTYPE(ExecNone);
VYR_SAME_AS_PROTOTYPE(CreateVirtualScan);
VYR_SAME_AS_PROTOTYPE(DestroyVirtualScan);
VYR_SAME_AS_PROTOTYPE(SetDriverInformation);
VYR_SAME_AS_PROTOTYPE(SetSenseData);
VYR_SAME_AS_PROTOTYPE(GetSenseData);
VYR_SAME_AS_PROTOTYPE(SetSimulationMode);
VYR_SAME_AS_PROTOTYPE(IsSimulationMode);
VYR_SAME_AS_PROTOTYPE(SetNotifyErrorInfo);
VYR_SAME_AS_PROTOTYPE(ReleaseScanner);
VYR_SAME_AS_PROTOTYPE(ReserveScanner);
VYR_SAME_AS_PROTOTYPE(SetScanFilterSettings);
VYR_SAME_AS_PROTOTYPE(GetScanFilterSettings);
VYR_SAME_AS_PROTOTYPE(ReleaseScanFilterSettings);
VYR_SAME_AS_PROTOTYPE(GetPageInformationA);
VYR_SAME_AS_PROTOTYPE(ReleasePageInformationA);
VYR_SAME_AS_PROTOTYPE(SetWindowCount);
VYR_SAME_AS_PROTOTYPE(SetSideAndWindowIDOfFollowingSettings);
VYR_SAME_AS_PROTOTYPE(AllWindowFinished);
VYR_SAME_AS_PROTOTYPE(GetScanningResult);
VYR_SAME_AS_PROTOTYPE(ReleaseScanningResult);
VYR_SAME_AS_PROTOTYPE(SetScanFeedSettings);
VYR_SAME_AS_PROTOTYPE(GetScanFeedSettings);
VYR_SAME_AS_PROTOTYPE(ReleaseScanFeedSettings);
VYR_SAME_AS_PROTOTYPE(NotifyMessage);
VYR_SAME_AS_PROTOTYPE(GetImageData);
VYR_SAME_AS_PROTOTYPE(GetParametersDecidedInScan);
VYR_SAME_AS_PROTOTYPE(SetFedSheetCount);
// The one unsigned result among these exports: a return type of int32_t, which the others with a
// result have, would fail here.
VYR_SAME_AS_PROTOTYPE(GetFedSheetCount);
VYR_SAME_AS_PROTOTYPE(SupportFedSheetCount);
#undef VYR_SAME_AS_PROTOTYPE
