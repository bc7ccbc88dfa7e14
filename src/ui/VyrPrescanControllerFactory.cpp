// The prescan controller the page stage uses: the real dialog on Windows,
// the scanner's panel where the library has no windows.
#include "ui/VyrPrescanControllerFactory.h"

#include <new>

#ifdef _WIN32
#include "ui/VyrDialogPrescanController.h"
#else
#include "ui/VyrPanelPrescanController.h"
#endif

CVyrPrescanController* CreatePrescanController(CVyrVS* scanner) {
#ifdef _WIN32
  return new (std::nothrow) CVyrDialogPrescanController(scanner);
#else
  return new (std::nothrow) CVyrPanelPrescanController(scanner);
#endif
}
