// The composition root: the one place that knows what makes up the product.
//
// The folders below build their parts against small interfaces; here they
// are put together. The product's scanner object is a Korrix object (the
// family, whose own factories make its filters and output stage), handed
// the pipeline's stages, whose page stage gets the user interface's
// prescan controller, and the user interface's continue-scan box.
#pragma once

class CVyrVS;

// A new scanner object of the product, wired; null when it cannot be made.
CVyrVS* CreateProductScanner();
// Installs CreateProductScanner as the maker of the process's scanner
// object (scanner/VyrScannerObject.h), and the filters' error notifier,
// which hands a code to that object's host notification. Every export
// calls it before it looks for the object; only the first call does
// anything.
void InstallProduct();
