// CVyrEditImageProcess: the band stage, between the preprocess stage and
// the page stage, on the band thread (which a prescan does not start).
//
// Each sheet side arrives as one set of messages: pre-image information,
// image start, scan side, one VYR_MSG_IMAGE with the whole side, image done,
// image-info start, image-info end. The stage hands the image to the band
// filter's common part and keeps every other message of the side in a store
// of its own. At the side's image-info end it runs the filter's individual
// part once per window of the side and pushes one full set per window, the
// processed image as a new VYR_MSG_IMAGE just before the image done: fresh
// copies for every window but the last, which takes the stored messages
// themselves.
//
// Steps that need both sides at once (folio, four-point detection, punch
// holes) make the front wait for the back; four variants decide which
// sides come out (EditAndPushImage_*). Until the band filter has arrived
// (VYR_FILTER_OBJECT), images pass through unchanged.
//
// The stores are the stage's own queues, filled and emptied by this thread
// alone, so the stage never waits on them: a side that brings more
// messages than a store holds fails its page.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "filterbase/stage/VyrBandStageFilter.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/system/RegistryKey.h"
#include "settings/VyrImageSetting.h"

class CVyrImageRasterAndInformation;

class CVyrEditImageProcess : public CVyrProcess {
 public:
  static constexpr uint32_t kSideCount = 2;
  // Messages a side may bring between its pre-image information and its
  // image-info end.
  static constexpr uint32_t kStoreSlots = 100;
  // The image status of every filter call once a filter is held.
  static constexpr uint32_t kCompleteImage = 3;

  CVyrEditImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue);
  ~CVyrEditImageProcess() override;

  void SetSetting(CVyrSetting* setting) override;

  bool OnPreImageInformation(CVyrMsg* msg) override;
  bool OnImageStart(CVyrMsg* msg) override;
  bool OnImageData(CVyrMsg* msg) override;
  bool OnImageDone(CVyrMsg* msg) override;
  bool OnTagLong(CVyrMsg* msg) override;
  bool OnPointer(CVyrMsg* msg) override;
  bool OnImageInfoStart(CVyrMsg* msg) override;
  bool OnImageInfoEnd(CVyrMsg* msg) override;
  bool OnShadingData(CVyrMsg* msg) override;
  bool OnBackgroundImageData(CVyrMsg* msg) override;

  // At every side's image-info end, after the message is stored.
  virtual bool EditAndPushImage();
  virtual bool OnScanSide(CVyrMsg* msg);

  bool HasFilter() const { return m_FilterObject.IsValid(); }
  uint32_t GetStoredCount(uint32_t side) const;

 protected:
  bool PushPieceImage(CVyrMsg* msg);
  // The ways the sides of a sheet come out: front and back joined into a
  // folio, into one image, each on its own, or one side alone.
  bool EditAndPushImage_TwoInFolioOut();
  bool EditAndPushImage_TwoInOneOut();
  bool EditAndPushImage_TwoInTwoOut();
  bool EditAndPushImage_OneInOneOut();
  // One step of such a way: a side's windows processed and pushed
  // (EditAndPushImageEx), or a side's input image discarded; a step whose
  // `run` is false is passed over. `failure` is the error line's text, %s
  // standing for the side's name.
  struct SetStep {
    bool push;
    uint32_t side;
    bool takeOver;
    bool run;
    const char* failure;
  };
  static SetStep PushStep(uint32_t side, bool takeOver, const char* failure) {
    return {true, side, takeOver, true, failure};
  }
  static SetStep DiscardStep(uint32_t side, const char* failure, bool run = true) {
    return {false, side, false, run, failure};
  }
  // Runs the steps in order between the way's start and end lines; false
  // at the first that fails.
  bool RunSetSteps(const char* way, std::initializer_list<SetStep> steps);
  // One set per window of the side; `takeOver` lets the last window's
  // individual part take the side's input image.
  bool EditAndPushImageEx(uint32_t side, bool takeOver);
  // Pushes copies of the side's stored messages, `image` as the window's
  // VYR_MSG_IMAGE before the copy of the image done; the store is left as
  // it was. Takes `image` in every case.
  bool CreateCopyAndPushMessage(CVyrImageRasterAndInformation* image, uint32_t side, uint32_t window);
  // A fresh pre-image information for window `window`: the stored image's
  // record with the window's compression, and additional information
  // naming the side and the window; null when it cannot be made.
  CVyrMsg* CopyPreImageInformation(CVyrMsg* stored, uint32_t window);

  // ---- what the settings say of the current side ----
  bool IsFolio() const;
  bool IsOneHostWindow() const;
  bool IsTwoInOneOut() const;
  bool IsTwoInTwoOut() const;
  // The back's messages are deleted: the back reaches the filter only as
  // the front's partner.
  bool IsBackDropped() const;

  // Deletes the message when the back is dropped, else stores it.
  bool StoreOrDrop(CVyrMsg* msg);
  // Into the current side's store, never waiting; a full store deletes the
  // message and fails the page.
  bool Store(CVyrMsg* msg);
  // The stored messages of a side go on as they are (an image-info end
  // without a band filter).
  void ForwardStored(uint32_t side);

  CVyrAutoPtr<CVyrBandStageFilter> m_FilterObject;
  CRegistryKey m_hGeneralKey;
  CVyrImageSetting m_ScanSetting{nullptr};
  CVyrMsgQueue m_StoreQueue[kSideCount];
  // A sheet's front is in the filter, waiting for its back (the pair is
  // measured together).
  bool m_bFrontWaiting = false;
};
