/*
 * Checks what the message types own and what their destruction sets off. Deleting a semaphore
 * message releases one slot, deleting an image-info-end message deletes the error inside it, and a
 * tag-pointer message deletes its payload unless that was detached first. Other tests change or
 * compare the source after handing it over, to tell copied data from shared data: sense bytes are
 * copied, while CopyImage makes a separate image that shares the results block. The shading and
 * background messages keep duplicates in indexed slots and refuse an index outside them.
 */
#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrSemaphoreMsg.h"

#include <gtest/gtest.h>

#include <atomic>

#include "MsgTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/results/VyrOwnedResults.h"

namespace {

TEST(VyrSemaphoreMsgTest, DeletingReleasesOneSlotAndClosesItsOwnReference) {
  CVyrSemaphore pageLimit;
  // Starting from 0 makes the count equal the number of deleted messages: 1, 2, 3 over the three
  // rounds.
  ASSERT_TRUE(pageLimit.create(0, 10));
  vyrtest::LogCapture log;
  for (int i = 1; i <= 3; ++i) {
    CVyrSemaphore dup;
    ASSERT_TRUE(pageLimit.Duplicate(dup));
    // The move hands the duplicate to the message, so its destructor both releases the slot and
    // closes that handle, and dup has nothing left to close.
    delete new CVyrSemaphoreMsg(std::move(dup));
    EXPECT_EQ(pageLimit.GetCount(), i);
  }
  EXPECT_TRUE(pageLimit.IsValid());  // the original is untouched by the closes
  EXPECT_TRUE(log.Contains("ScanPage close handle end(semaphore)"));
}

TEST(VyrSemaphoreMsgTest, WithoutHandleDeletingDoesNothing) {
  vyrtest::LogCapture log;
  // An empty semaphore gives the message no handle, so its destructor must skip both the release
  // and the close; the missing log line shows this.
  delete new CVyrSemaphoreMsg(CVyrSemaphore());
  EXPECT_FALSE(log.Contains("ScanPage close handle end(semaphore)"));
}

TEST(VyrSemaphoreMsgTest, MessageOutlivesTheOriginalHandle) {
  auto pageLimit = std::make_unique<CVyrSemaphore>();
  ASSERT_TRUE(pageLimit->create(0, 2));
  // A second duplicate keeps the semaphore readable after the original handle is closed; without
  // it nothing could show that the release took place.
  CVyrSemaphore observer;
  ASSERT_TRUE(pageLimit->Duplicate(observer));
  CVyrSemaphore dup;
  ASSERT_TRUE(pageLimit->Duplicate(dup));
  auto* msg = new CVyrSemaphoreMsg(std::move(dup));
  pageLimit.reset();  // the scanner thread closed its handle already
  delete msg;
  EXPECT_EQ(observer.GetCount(), 1);
}

TEST(VyrImageInfoEndMsgTest, DeletesItsErrorMessageOnly) {
  std::atomic<int> deleted{0};
  // The error message is optional, and destruction has to cope with having none.
  delete new CVyrImageInfoEndMsg();
  EXPECT_EQ(deleted.load(), 0);
  // The end message takes ownership of the error passed in, so the test deletes only the outer
  // message and expects a count of 1.
  auto* end = new CVyrImageInfoEndMsg(new vyrtest::CountedMsg(VYR_MSG_ERROR, &deleted));
  EXPECT_EQ(end->GetType(), VYR_MSG_IMAGEINFO_END);
  delete end;
  EXPECT_EQ(deleted.load(), 1);
}

// Counts its deletions in a plain int, which is enough because these tests use no second thread.
struct Payload {
  explicit Payload(int* deletions) : m_deletions(deletions) {}
  ~Payload() { ++*m_deletions; }
  int* m_deletions;
};

TEST(VyrTagPtrMsgTest, OwnsAndDeletesItsPayload) {
  int deleted = 0;
  delete new CVyrTagPtrMsg<Payload>(VYR_FILTER_OBJECT, new Payload(&deleted));
  EXPECT_EQ(deleted, 1);
}

TEST(VyrTagPtrMsgTest, NullPayloadOwnsNothingButKeepsTypeAndTag) {
  CVyrTagPtrMsg<Payload> msg(VYR_PAGEFILTER_OBJECT, nullptr);
  // Ownership follows the pointer, not the constructor call: a null payload leaves the flag off,
  // while type and tag are set as usual.
  EXPECT_FALSE(msg.IsOwner());
  EXPECT_EQ(msg.GetType(), VYR_MSG_TAG_POINTER);
  EXPECT_EQ(msg.GetTagID(), VYR_PAGEFILTER_OBJECT);
  EXPECT_EQ(msg.GetQualifier(), 0u);
}

TEST(VyrTagPtrMsgTest, DetachedPayloadSurvivesTheMessage) {
  int deleted = 0;
  auto* msg = new CVyrTagPtrMsg<Payload>(VYR_FILTER_OBJECT, new Payload(&deleted));
  // Detach gives up ownership and returns the payload, which from here on is the test's to delete.
  Payload* payload = msg->Detach();
  delete msg;
  EXPECT_EQ(deleted, 0);
  delete payload;
}

TEST(VyrTagPtrMsgTest, RecordPayloadsFixTheirTagWhateverIsPassed) {
  // The 5 is ignored: for these record types the message takes its tag from the payload type. Each
  // temporary message deletes its new record at the end of the statement.
  EXPECT_EQ(CVyrTagPtrMsg<tagIMPRINTERRESULT>(5, new tagIMPRINTERRESULT()).GetTagID(), VYR_IMPRINTED_STRING);
  EXPECT_EQ(CVyrTagPtrMsg<tagLAMPOFFIMAGERESULT>(5, new tagLAMPOFFIMAGERESULT()).GetTagID(), VYR_LAMP_OFF_IMAGE_RESULT);
  EXPECT_EQ(CVyrTagPtrMsg<tagMICRWAVEFORMRESULT>(5, new tagMICRWAVEFORMRESULT()).GetTagID(), VYR_MICR_WAVEFORM_RESULT);
  // The fixed tag holds even without an object, since it depends on the template argument and not
  // on the pointer.
  EXPECT_EQ(CVyrTagPtrMsg<CVyrWindowData>(5, nullptr).GetTagID(), VYR_RESCAN_SET_WINDOW);
  // Other payloads keep the tag they are given.
  EXPECT_EQ(CVyrTagPtrMsg<CVyrReadData>(VYR_MARGIN_RESULT, new CVyrReadData()).GetTagID(), VYR_MARGIN_RESULT);
}

TEST(VyrTagLongMsgTest, CarriesTagAndValue) {
  CVyrTagLongMsg msg(VYR_SCANSIDE, VYR_SIDE_BACK);
  EXPECT_EQ(msg.GetType(), VYR_MSG_TAG_LONG);
  EXPECT_EQ(msg.GetTagID(), VYR_SCANSIDE);
  EXPECT_EQ(msg.GetValue(), VYR_SIDE_BACK);
  EXPECT_EQ(msg.GetQualifier(), 0u);
}

TEST(VyrErrorMsgTest, SetSenseDataCopiesTheBytes) {
  CVyrRequestSenseData sense;
  ASSERT_TRUE(sense.SetErrorDoubleFeed());
  CVyrErrorMsg msg;
  EXPECT_EQ(msg.GetType(), VYR_MSG_ERROR);
  msg.SetSenseData(sense);
  // Overwriting the source after the copy makes the check meaningful: if the message only referred
  // to sense, the double-feed values expected below would be gone.
  ASSERT_TRUE(sense.SetNoSense());
  EXPECT_EQ(msg.GetSenseData().GetValue(CVyrRequestSenseData::SenseKey), 3u);
  EXPECT_EQ(msg.GetSenseData().GetValue(CVyrRequestSenseData::ASC), 0x81u);
  EXPECT_EQ(msg.GetSenseData().GetValue(CVyrRequestSenseData::ASCQ), 0x01u);
  EXPECT_EQ(msg.GetSenseData().GetSize(), CVyrRequestSenseData::kSenseLength);
}

TEST(VyrScanningResultMsgTest, CopiesSizeAndAnswer) {
  SCANNINGRESULT answer;
  answer.dwAnswer = SCANNINGRESULT::kContinueScanSaveContinue;
  // A value that must not travel: the message takes over dwAnswer but reports dwReserved as 0, so
  // the structure is not copied as a whole.
  answer.dwReserved = 77;
  CVyrScanningResultMsg given(&answer);
  EXPECT_EQ(given.GetType(), VYR_MSG_SCANNING_RESULT);
  EXPECT_EQ(given.GetScanningResult().cbSize, 16u);
  EXPECT_EQ(given.GetScanningResult().dwAnswer, SCANNINGRESULT::kContinueScanSaveContinue);
  EXPECT_EQ(given.GetScanningResult().dwReserved, 0u);
  // Without an answer the message still carries a filled-in size, and dwAnswer is 0.
  CVyrScanningResultMsg none;
  EXPECT_EQ(none.GetScanningResult().cbSize, 16u);
  EXPECT_EQ(none.GetScanningResult().dwAnswer, 0u);
}

// ---------------------------------------------------------------- image messages

CVyrImageRasterAndInformation* MakeImage(int32_t width, int32_t height, int32_t bpp) {
  // The caller owns the image; the tests pass it straight to reset, and the message then deletes
  // it. The check below is an EXPECT because GoogleTest's ASSERT macros cannot be used in a
  // function that returns a value.
  auto* image = new CVyrImageRasterAndInformation();
  EXPECT_TRUE(image->CreateImage(width, height, bpp));
  return image;
}

TEST(VyrImgMsgTest, CopyImageCreatesAnImageThatSharesTheResults) {
  CVyrImgMsg source(VYR_MSG_IMAGE);
  source.reset(MakeImage(16, 4, 8));
  // Marks the first pixel byte so that the copy can be shown to hold the pixels and not just the
  // dimensions.
  source.Get()->GetPtr()[0] = 0x5A;
  CVyrImgMsg target(VYR_MSG_IMAGE);
  // CopyImage reports success as 0, unlike the bool results elsewhere in these tests. The target
  // holds no image yet, so the call has to create one.
  ASSERT_EQ(target.CopyImage(source), 0);
  ASSERT_TRUE(target.IsValid());
  EXPECT_NE(target.Get(), source.Get());
  EXPECT_EQ(target.Get()->GetHeight(), 4u);
  EXPECT_EQ(target.Get()->GetPtr()[0], 0x5A);
  // This compares addresses: both images point to one results block, so a change made to the
  // results through one image is seen through the other.
  EXPECT_EQ(target.Get()->GetDetectedInformation(), source.Get()->GetDetectedInformation());
}

TEST(VyrImgMsgTest, CopyImageReusesTheImageAlreadyHeld) {
  CVyrImgMsg source(VYR_MSG_IMAGE);
  source.reset(MakeImage(8, 2, 8));
  CVyrImgMsg target(VYR_MSG_IMAGE_START);
  target.reset(MakeImage(4, 4, 8));
  // Remembering the address shows that the copy goes into the existing 4 by 4 image, which becomes
  // 8 wide, so pointers to the held image stay usable. The differing message types do not hinder
  // the copy.
  CVyrImageRasterAndInformation* held = target.Get();
  ASSERT_EQ(target.CopyImage(source), 0);
  EXPECT_EQ(target.Get(), held);
  EXPECT_EQ(held->GetWidth(), 8u);
}

TEST(VyrImgMsgTest, CopyImageFromAMessageWithoutImageFails) {
  CVyrImgMsg source(VYR_MSG_IMAGE);
  CVyrImgMsg target(VYR_MSG_IMAGE);
  // A source without an image gives a negative code instead of a crash, so callers have to compare
  // the result with 0.
  EXPECT_EQ(target.CopyImage(source), -4996);
}

TEST(VyrImgMsgTest, ShadingAndBackgroundSlotsHoldOwnCopies) {
  CVyrImageRasterAndInformation image;
  ASSERT_TRUE(image.CreateImage(8, 2, 8));
  CVyrShadingDataMsg shading;
  EXPECT_EQ(shading.GetType(), VYR_MSG_SHADING_DATA);
  ASSERT_TRUE(shading.SetFirstImage(1, image));
  ASSERT_TRUE(shading.SetSecondImage(0, image));
  // The valid slots are 0 and 1. A setter answers an index outside them with false, and a getter
  // answers with null.
  EXPECT_FALSE(shading.SetFirstImage(2, image));
  EXPECT_EQ(shading.GetFirstImage(-1), nullptr);
  EXPECT_EQ(shading.GetFirstImage(1)->GetWidth(), 8u);
  // Duplicate: the slot has a results block of its own.
  EXPECT_NE(shading.GetFirstImage(1)->GetDetectedInformation(), image.GetDetectedInformation());
  CVyrShadingDataMsg::Record record{0x1122334455667788ull, 0x99AA};
  ASSERT_TRUE(shading.SetRecord(1, record));
  // Packed fields are read by value, never bound to a reference.
  const uint64_t qwStored = shading.GetRecord(1)->qwValue;
  const uint16_t wStored = shading.GetRecord(1)->wValue;
  EXPECT_EQ(qwStored, 0x1122334455667788ull);
  EXPECT_EQ(wStored, 0x99AA);
  EXPECT_FALSE(shading.SetRecord(2, record));

  CVyrBackgroundImageDataMsg background;
  EXPECT_EQ(background.GetType(), VYR_MSG_BACKGROUND_IMAGE_DATA);
  ASSERT_TRUE(background.SetImage(0, image));
  EXPECT_EQ(background.GetImage(0)->GetHeight(), 2u);
  // The same rule as for the shading slots: an index out of range gives null, so callers must test
  // the pointer before using it.
  EXPECT_EQ(background.GetImage(5), nullptr);
}

}  // namespace
