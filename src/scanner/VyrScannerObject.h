// The process's single scanner object.
//
// Every export finds or creates it on first use, so a host may call the
// exports in any order. Creation and removal are serialised by one
// process-wide guard, so threads making their first calls at the same
// moment end with one object. A caller holds the object for as long as it
// keeps the reference it was given: DestroyVirtualScan removes the object
// from the process at once, but the object itself goes only when the last
// export still running on it returns. Whoever lets go last waits for the
// object's worker threads first and then deletes it, so no thread works on
// a part that is already destroyed.
#pragma once

#include <memory>

class CVyrVS;

using VyrScannerRef = std::shared_ptr<CVyrVS>;

// The object, created when there is none; null when it cannot be made.
VyrScannerRef GetVirtualScan();
// The object when there is one; never creates.
VyrScannerRef FindVirtualScan();
// Removes the object from the process: its panel events are cleared and it
// is given up (deleted once no caller holds it). 1 when there was an object
// and clearing its panel succeeded, 0 otherwise.
int32_t RemoveVirtualScan();

// Defined by the scanner family (src/korrix): a new object of the one
// scanner class the library creates. Null or an exception when it cannot
// be made.
CVyrVS* CreateScannerFamilyObject();
