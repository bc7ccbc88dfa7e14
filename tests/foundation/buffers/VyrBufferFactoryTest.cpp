/*
 * Asks the factory for buffers by numeric type id and checks what comes back. Each table row pairs
 * a requested id with the id the made buffer must report, and a single test body checks null, id,
 * size and concrete class in that order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/buffers/VyrBufferFactory.h"
#include "foundation/buffers/VyrFileBuffer.h"
#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"

namespace {

struct FactoryCase {
  uint32_t nRequested;
  uint32_t nMade;  // 0: nothing is made
};

class VyrBufferFactory : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(VyrBufferFactory, MakesAnEmptyBufferOfTheKnownKinds) {
  const FactoryCase& c = GetParam();
  std::unique_ptr<rst::CVyrBufferBase> buffer(rst::CreateBufferOfType(c.nRequested));
  // Here null is the whole expected result, so the test ends before the checks that dereference
  // the buffer.
  if (c.nMade == 0) {
    EXPECT_EQ(buffer, nullptr);
    return;
  }
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetBufferTypeID(), c.nMade);
  EXPECT_EQ(buffer->GetSize(), 0u);
  // The id matches the class, so code that casts by type id is safe.
  switch (c.nMade) {
    case rst::VECTORBUFFER:
      EXPECT_NE(dynamic_cast<rst::CVyrVectorBuffer*>(buffer.get()), nullptr);
      break;
    case rst::LISTBUFFER:
      EXPECT_NE(dynamic_cast<rst::CVyrListBuffer*>(buffer.get()), nullptr);
      break;
    case rst::FILEBUFFER:
      EXPECT_NE(dynamic_cast<rst::CVyrFileBuffer*>(buffer.get()), nullptr);
      break;
  }
}

// Requests 0 and 1 expect the same kind of buffer; 4 and the largest 32-bit value expect null.
INSTANTIATE_TEST_SUITE_P(TypeIds, VyrBufferFactory,
                         ::testing::Values(FactoryCase{0, rst::VECTORBUFFER}, FactoryCase{1, rst::VECTORBUFFER},
                                           FactoryCase{2, rst::LISTBUFFER}, FactoryCase{3, rst::FILEBUFFER},
                                           FactoryCase{4, 0}, FactoryCase{0xFFFFFFFFu, 0}));

}  // namespace
