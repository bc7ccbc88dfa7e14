/*
 * Installs two function pointers: the journal library loader into CTrace and DumpMessage into the
 * message queue class.
 */
#include "foundation/diagnostics/DiagnosticsSetup.h"

#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/Trace.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/system/VyrLibrary.h"

void ConnectDiagnostics() {
  CTrace::SetJournalLoader(&LoadJournalLibrary);
  CVyrMsgQueue::SetMessageTracer(&DumpMessage);
}
