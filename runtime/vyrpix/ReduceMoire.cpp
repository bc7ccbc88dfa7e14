// Resolution conversion that suppresses moire, and the release entries of
// its four states.
//
// Method: each source line is low-passed and resampled across the line,
// then streamed through the vertical low-pass and resampler (the stages of
// MoireStages.h). A band's call is checked whole before a line is read:
// the records must agree with the images, and the destination must hold
// every line the call will give, so a refused call changes nothing, not
// even the stream. Cost: see MoireStages.cpp; two line buffers a call.
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/vyrpix/MoireStages.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

using moire::HorizontalFilter;
using moire::HorizontalResampler;
using moire::VerticalFilter;
using moire::VerticalResampler;

// Converts a page's resolution band by band, with four heap states kept between calls in the
// record's 64-bit fields. Start builds the states and hands them to the record, Convert binds them
// and streams lines through them, and ReleaseField frees them. StateOf accepts a field only if the
// state's mark fits its type and its owner is this very record, so a record must stay at one
// address from init to release; a copy of it is refused. Bands must come in page order, as the
// vertical stages carry lines from one call to the next.
template <class State>
State* StateOf(uint64_t field, const VYRPIXREDUCEMOIRE& record) {
  auto* state = reinterpret_cast<State*>(static_cast<uintptr_t>(field));
  if (state == nullptr || state->head.mark != State::kMark || state->head.owner != &record) return nullptr;
  return state;
}

// A field of 0 counts as released, so releasing twice answers VYRPIX_OK. A refused field keeps its
// value and nothing is deleted.
template <class State>
uint32_t ReleaseField(uint64_t& field, const VYRPIXREDUCEMOIRE& record) {
  if (field == 0) return VYRPIX_OK;
  State* state = StateOf<State>(field, record);
  if (state == nullptr) return VYRPIX_E_HANDLE;
  state->head.mark = 0;
  delete state;
  field = 0;
  return VYRPIX_OK;
}

// Every state the record holds; the first refusal is the answer, the
// others are freed all the same.
uint32_t ReleaseAll(VYRPIXREDUCEMOIRE& record) {
  // The braced list runs all four releases, in order, before any code is looked at; returning
  // early would leak the states after a refused one.
  const uint32_t codes[] = {ReleaseField<HorizontalFilter>(record.ullMaskFilterH, record),
                            ReleaseField<VerticalFilter>(record.ullMaskFilterV, record),
                            ReleaseField<HorizontalResampler>(record.ullResolutionConvertH, record),
                            ReleaseField<VerticalResampler>(record.ullResolutionConvertV, record)};
  record.dwSavedLine2 = 0;
  for (uint32_t code : codes) {
    if (code != VYRPIX_OK) return code;
  }
  return VYRPIX_OK;
}

bool InRange(uint32_t value) { return value >= 1 && value <= moire::kMaxDimension; }

// Ownership passes from the unique_ptr to the record's field, and from then on only ReleaseField
// deletes the state. The owner must be set here, or StateOf would refuse the state.
template <class State>
uint64_t Hand(std::unique_ptr<State>& state, const VYRPIXREDUCEMOIRE& record) {
  state->head.owner = &record;
  return reinterpret_cast<uintptr_t>(state.release());
}

uint32_t Start(VYRPIXREDUCEMOIRE& record) {
  // Tested before the release below, so an init with a bad value leaves the earlier states usable.
  // The resolutions are only checked for range; the scale comes from the widths and heights.
  for (uint32_t value : {record.dwDstXResolution, record.dwDstYResolution, record.dwDstWidth, record.dwDstHeight,
                         record.dwSrcXResolution, record.dwSrcYResolution, record.dwSrcWidth, record.dwSrcHeight}) {
    if (!InRange(value)) return VYRPIX_E_PARAMETER;
  }
  // A second init starts afresh: the states of the first are freed.
  if (const uint32_t code = ReleaseAll(record); code != VYRPIX_OK) return code;
  // ReleaseAll needs each field to be 0 or a state of this record, so a fresh record must be
  // zeroed before its first init. All four states are then built before any is handed over: if an
  // allocation throws, the unique_ptrs free what exists and the fields stay 0.
  auto horizontalFilter = std::make_unique<HorizontalFilter>();
  horizontalFilter->radius = moire::RadiusOf(record.dwSrcWidth, record.dwDstWidth);
  horizontalFilter->row = moire::BinomialRow(horizontalFilter->radius);
  auto horizontalResampler = std::make_unique<HorizontalResampler>();
  horizontalResampler->Build(record.dwSrcWidth, record.dwDstWidth);
  auto verticalFilter = std::make_unique<VerticalFilter>();
  verticalFilter->radius = moire::RadiusOf(record.dwSrcHeight, record.dwDstHeight);
  verticalFilter->row = moire::BinomialRow(verticalFilter->radius);
  auto verticalResampler = std::make_unique<VerticalResampler>();
  verticalResampler->sourceLines = record.dwSrcHeight;
  verticalResampler->destinationLines = record.dwDstHeight;
  record.ullMaskFilterH = Hand(horizontalFilter, record);
  record.ullResolutionConvertH = Hand(horizontalResampler, record);
  record.ullMaskFilterV = Hand(verticalFilter, record);
  record.ullResolutionConvertV = Hand(verticalResampler, record);
  record.dwSavedLine2 = 0;
  return VYRPIX_OK;
}

// Borrowed pointers for the length of one call; the record keeps the ownership.
struct Stages {
  HorizontalFilter* horizontalFilter = nullptr;
  HorizontalResampler* horizontalResampler = nullptr;
  VerticalFilter* verticalFilter = nullptr;
  VerticalResampler* verticalResampler = nullptr;
};

// One missing state fails the whole binding, which is how a conversion after a single-state
// release ends in VYRPIX_E_HANDLE.
bool Bind(const VYRPIXREDUCEMOIRE& record, Stages& stages) {
  stages.horizontalFilter = StateOf<HorizontalFilter>(record.ullMaskFilterH, record);
  stages.horizontalResampler = StateOf<HorizontalResampler>(record.ullResolutionConvertH, record);
  stages.verticalFilter = StateOf<VerticalFilter>(record.ullMaskFilterV, record);
  stages.verticalResampler = StateOf<VerticalResampler>(record.ullResolutionConvertV, record);
  return stages.horizontalFilter != nullptr && stages.horizontalResampler != nullptr &&
         stages.verticalFilter != nullptr && stages.verticalResampler != nullptr;
}

// Compares half-open byte ranges, stride padding included. Buffers that merely touch do not
// overlap: with a at 0 to 300 and b at 300 to 600, b.data < aEnd is 300 < 300, false.
bool Overlap(const vyrrt::RasterView& a, const vyrrt::RasterView& b) {
  const uint8_t* aEnd = a.data + a.stride * a.height;
  const uint8_t* bEnd = b.data + b.stride * b.height;
  return a.data < bEnd && b.data < aEnd;
}

uint32_t Convert(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXREDUCEMOIRE& record) {
  Stages stages;
  if (!Bind(record, stages)) return VYRPIX_E_HANDLE;
  vyrrt::RasterView from;
  vyrrt::RasterView to;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(source, vyrrt::RasterFormats{}, from)); code != VYRPIX_OK)
    return code;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, vyrrt::RasterFormats{}, to)); code != VYRPIX_OK)
    return code;
  // Heights are not compared with the record, since an image here may be just a band of the page.
  if (from.width != record.dwSrcWidth || to.width != record.dwDstWidth || to.channels != from.channels ||
      Overlap(from, to)) {
    return VYRPIX_E_GEOMETRY;
  }

  VerticalFilter& verticalFilter = *stages.verticalFilter;
  VerticalResampler& verticalResampler = *stages.verticalResampler;
  const size_t lineBytes = size_t{to.width} * to.channels;
  const uint32_t mode = record.dwMode;
  // A middle or last band also starts a stream when the vertical filter is not running, as when no
  // first band came before it.
  const bool restart = mode == kVyrPixMoireFirstBand || mode == kVyrPixMoirePage || !verticalFilter.running;
  if (!restart && verticalFilter.lineBytes != lineBytes) return VYRPIX_E_GEOMETRY;  // another page's samples
  const bool finish = mode == kVyrPixMoireLastBand || mode == kVyrPixMoirePage;
  uint64_t lines = from.height;
  if (mode == kVyrPixMoireLastBand) {
    // The last band's source ends with the room of the lines held back.
    if (lines < record.dwSavedLine2) return VYRPIX_E_PARAMETER;
    // With a height of 64 and 3 lines held back, only the first 61 lines are read as source. The
    // page mode does not subtract, whatever the field holds.
    lines -= record.dwSavedLine2;
  }
  // On a restart the counters still belong to the previous stream, because Start runs only after
  // the checks; they are taken as 0 here and for emitted below.
  const uint64_t received = restart ? 0 : verticalFilter.received;
  // Counts the lines that will have left the vertical filter after this call. It holds back its
  // radius until the end: with radius 3, a first band of 64 lines gives 61, a second one brings
  // the total to 125, and finishing gives all 128. The comparison keeps the unsigned subtraction
  // from wrapping when fewer lines than the radius have come.
  const uint64_t filtered = finish ? received + lines
                            : received + lines > verticalFilter.radius ? received + lines - verticalFilter.radius
                                                                       : 0;
  // CompleteAfter counts from the top of the page, so the lines given by earlier bands are taken
  // off to get this call's share.
  const uint64_t produced = verticalResampler.CompleteAfter(filtered) - (restart ? 0 : verticalResampler.emitted);
  if (produced > to.height) return VYRPIX_E_GEOMETRY;

  // The first change to the stream; every refusal must stay above this point.
  if (restart) {
    verticalFilter.Start(lineBytes);
    verticalResampler.Start(lineBytes);
  }
  // The first buffer has the source width, the second the destination width. Narrowing before the
  // vertical stages means these work on lines of lineBytes.
  std::vector<uint8_t> filteredLine(size_t{from.width} * from.channels);
  std::vector<uint8_t> narrowLine(lineBytes);
  uint32_t written = 0;
  // The check of produced already bounds the count; this test keeps the copy inside the
  // destination should the stages give more than predicted.
  const moire::LineSink toDestination = [&](const uint8_t* line) {
    if (written < to.height) std::memcpy(to.Line(written++), line, lineBytes);
  };
  const moire::LineSink toResampler = [&](const uint8_t* line) { verticalResampler.Add(line, toDestination); };
  for (uint64_t y = 0; y < lines; ++y) {
    stages.horizontalFilter->Apply(from.Line(static_cast<uint32_t>(y)), filteredLine.data(), from.width,
                                   from.channels);
    stages.horizontalResampler->Apply(filteredLine.data(), narrowLine.data(), from.channels);
    verticalFilter.Add(narrowLine.data(), toResampler);
  }
  // Must follow the loop: it pushes the held lines through the same sinks, so they land in this
  // call's destination.
  if (finish) verticalFilter.Finish(toResampler);
  // Convert subtracts this count from the height of a last band, so the caller must leave the
  // field alone between bands.
  record.dwSavedLine2 = finish ? 0 : static_cast<uint32_t>(verticalFilter.Held());
  // Replaces the height the caller gave, so the record no longer tells the buffer's room. It can
  // be 0 when a short band completes no line.
  destination->lHeight = static_cast<int32_t>(written);
  return VYRPIX_OK;
}

}  // namespace

uint32_t ReduceMoireOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXREDUCEMOIRE* record) {
  // The record is checked first because the mode is read from it. Images are checked only inside
  // Convert, so init and release accept null ones.
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  switch (record->dwMode) {
    case kVyrPixMoireInit:
      return Start(*record);
    case kVyrPixMoireFirstBand:
    case kVyrPixMoireMiddleBand:
    case kVyrPixMoireLastBand:
    case kVyrPixMoirePage:
      return Convert(destination, source, *record);
    case kVyrPixMoireRelease:
      return ReleaseAll(*record);
    default:
      return VYRPIX_E_MODE;
  }
}

uint32_t ReleaseMoireStateOperation(MoireState which, VYRPIXREDUCEMOIRE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  // Asked for even though the entry itself names the state, so a record still set to a band mode
  // loses nothing. dwSavedLine2 is left as it is, unlike in ReleaseAll.
  if (record->dwMode != kVyrPixMoireRelease) return VYRPIX_E_MODE;
  switch (which) {
    case MoireState::MaskFilterH:
      return ReleaseField<HorizontalFilter>(record->ullMaskFilterH, *record);
    case MoireState::MaskFilterV:
      return ReleaseField<VerticalFilter>(record->ullMaskFilterV, *record);
    case MoireState::ResolutionConvertH:
      return ReleaseField<HorizontalResampler>(record->ullResolutionConvertH, *record);
    case MoireState::ResolutionConvertV:
      return ReleaseField<VerticalResampler>(record->ullResolutionConvertV, *record);
  }
  return VYRPIX_E_PARAMETER;
}

}  // namespace vyrpix
