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
//
// Which class the object is, is not this folder's business: the product
// (src/product) installs the maker of its one scanner class before its
// first export looks for the object.
#pragma once

#include <memory>

class CVyrVS;

using VyrScannerRef = std::shared_ptr<CVyrVS>;
// Makes a new object of the product's scanner class; null or an exception
// when it cannot be made.
using VyrScannerObjectMaker = CVyrVS* (*)();

// Installs the maker that GetVirtualScan uses from then on (null: none, so
// no object is made). An object already made stays.
void SetScannerObjectMaker(VyrScannerObjectMaker maker);

// The object, made with the installed maker when there is none; null when
// it cannot be made or no maker is installed.
VyrScannerRef GetVirtualScan();
// The object when there is one; never creates.
VyrScannerRef FindVirtualScan();
// Removes the object from the process: a batch it still runs is ended (as
// the host's unload ends one), its panel events are cleared and it is given
// up (deleted once no caller holds it). 1 when there was an object
// and clearing its panel succeeded, 0 otherwise.
int32_t RemoveVirtualScan();
