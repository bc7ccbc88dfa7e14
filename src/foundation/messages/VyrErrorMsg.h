// The error message of the pipeline: sense data travelling to the host.
#pragma once

#include "foundation/messages/VyrMsg.h"
#include "foundation/blocks/VyrRequestSenseData.h"

class CVyrErrorMsg : public CVyrMsg {
 public:
  CVyrErrorMsg() : CVyrMsg(VYR_MSG_ERROR) {}

  CVyrRequestSenseData& GetSenseData() { return m_SenseData; }
  const CVyrRequestSenseData& GetSenseData() const { return m_SenseData; }
  // Copies the 14 bytes and the auxiliary value, so the caller may reuse its
  // object at once.
  void SetSenseData(const CVyrRequestSenseData& sense);

 private:
  CVyrRequestSenseData m_SenseData;
};
