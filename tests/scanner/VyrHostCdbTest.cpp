// How much of a CDB the library may read.
#include <gtest/gtest.h>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "scanner/VyrHostCdb.h"

namespace {

TEST(VyrHostCdb, TheHostsCdbIsReadableAsFarAsItsGivenLengthAnyOtherByItsOperationCode) {
  const uint8_t host[3] = {0x28, 0x00, 0x80};
  const uint8_t own[10] = {0x28};
  // With no scope open, opcode 0x28 alone decides and gives ten bytes, although this array has
  // three. A short CDB therefore needs its scope before it is copied.
  EXPECT_EQ(CVyrHostCdbScope::ReadableLength(host), 10u) << "outside a command";
  {
    CVyrHostCdbScope scope(host, 3);
    EXPECT_EQ(CVyrHostCdbScope::ReadableLength(host), 3u);
    EXPECT_EQ(CVyrHostCdbScope::ReadableLength(own), 10u);
    {
      // Scopes nest: the innermost one decides for every pointer, and its end brings back the one
      // before it.
      CVyrHostCdbScope inner(own, 0);
      EXPECT_EQ(CVyrHostCdbScope::ReadableLength(own), 10u) << "length 0 stands for the opcode's length";
      EXPECT_EQ(CVyrHostCdbScope::ReadableLength(host), 10u) << "the inner scope wins";
    }
    EXPECT_EQ(CVyrHostCdbScope::ReadableLength(host), 3u) << "the outer scope is back";
  }
  EXPECT_EQ(CVyrHostCdbScope::ReadableLength(nullptr), 0u);
}

TEST(VyrHostCdb, ACopyTakesNoMoreThanMayBeReadAndLeavesAnEmptyBlockForNothing) {
  const uint8_t host[3] = {0x28, 0x00, 0x80};
  CVyrHostCdbScope scope(host, 3);
  CVyrReadCDB read;
  // Ten bytes are asked for but three are readable, so the block is 3 long: index 2 gives 0x80,
  // and the qualifier behind it throws.
  VyrCopyCdb(read, host, 10);
  EXPECT_EQ(read.GetSize(), 3u);
  EXPECT_EQ(read.GetTransferDataType(), 0x80u);
  EXPECT_THROW(read.GetDataTypeQualifier(), std::out_of_range);
  CVyrObjectPositionCDB position;
  VyrCopyCdb(position, nullptr, 10);
  EXPECT_EQ(position.GetSize(), 0u) << "not the block's default bytes";
}

}  // namespace
