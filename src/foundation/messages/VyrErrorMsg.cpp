#include "foundation/messages/VyrErrorMsg.h"

void CVyrErrorMsg::SetSenseData(const CVyrRequestSenseData& sense) {
  if (&sense == &m_SenseData) return;
  m_SenseData = sense;             // the bytes
  sense.CopyMembers(m_SenseData);  // the auxiliary value
}
