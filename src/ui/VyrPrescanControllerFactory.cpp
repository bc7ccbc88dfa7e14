// The prescan controller the page stage uses: the panel's, until the
// prescan dialog has a window of its own.
#include "ui/VyrPrescanControllerFactory.h"

#include <new>

#include "ui/VyrPanelPrescanController.h"

CVyrPrescanController* CreatePrescanController(CVyrVS* scanner) {
  return new (std::nothrow) CVyrPanelPrescanController(scanner);
}
