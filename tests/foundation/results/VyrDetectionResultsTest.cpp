// Result records: size-respecting assignment, deep copies that own their
// memory, and the masking of the MICR line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/results/VyrDetectionResults.h"
#include "foundation/results/VyrOwnedResults.h"

namespace {

// ------------------------------------------------------------ plain records

TEST(VyrDetectionResultsAssign, ShortSourceCopiesOnlyWhatItsSizeCovers) {
  // The sizes walk along the field borders of a 16-byte record: 8 covers just the size field, 12
  // also reaches nTextAngle, 16 adds dwReserved, 4096 states more than the record has, and 0 does
  // not even cover the size itself.
  struct Case {
    uint64_t sourceSize;
    int32_t expectedAngle;
  };
  const Case cases[] = {{8, 0}, {12, 90}, {16, 90}, {4096, 90}, {0, 0}};
  for (const Case& c : cases) {
    TEXTORIENTATIONRESULT source;
    source.nTextAngle = 90;
    source.dwReserved = 7;
    // Both fields stay filled in memory whatever size is stated, so a copy that reads past the
    // stated size shows up as 90 or 7 in the target.
    source.cbSize = c.sourceSize;
    TEXTORIENTATIONRESULT target;
    target.nTextAngle = 270;  // a former value must not survive a short source
    target.Assign(&source);
    // The target ends with its own full size of 16, not the source's figure. With a source size of
    // 12 the angle arrives as 90, dwReserved becomes 0, and the target still counts as a complete
    // record.
    EXPECT_EQ(target.cbSize, 16u) << c.sourceSize;
    EXPECT_EQ(target.nTextAngle, c.expectedAngle) << c.sourceSize;
    EXPECT_EQ(target.dwReserved, c.sourceSize >= 16 ? 7u : 0u) << c.sourceSize;
  }
}

TEST(VyrDetectionResultsAssign, NullAndSelfChangeNothing) {
  MARGINRESULT margin;
  margin.LeftMargin = 5;
  margin.cbSize = 12;  // even a record that states a short size stays as it is
  margin.Assign(nullptr);
  // An assignment that reset the target before reading the source would lose the 5 here, because
  // source and target are the same record.
  margin.Assign(&margin);
  EXPECT_EQ(margin.LeftMargin, 5);
  EXPECT_EQ(margin.cbSize, 12u);
}

TEST(VyrDetectionResultsAssign, MicrRecordUsesItsThirtyTwoBitSize) {
  DETECTMICRRESULT source;
  source.nFont = 13;
  source.nValue = 3;
  std::strcpy(source.szText, "1234567");
  // The size field of this record takes four bytes, so 8 covers the size and nFont and ends just
  // before nValue.
  source.cbSize = 8;  // nFont only
  DETECTMICRRESULT target;
  target.Assign(&source);
  EXPECT_EQ(target.cbSize, 4632u);
  EXPECT_EQ(target.nFont, 13);
  EXPECT_EQ(target.nValue, 0);
  // The source's text is filled but lies beyond the stated 8 bytes, so the target must hold an
  // empty string rather than "1234567" or leftover bytes.
  EXPECT_EQ(target.szText[0], '\0');
}

TEST(VyrDetectionResultsBlankPage, DetectionDetailsNeedTheFullRecord) {
  BLANKPAGERESULT full;
  full.BlankPageDetectType = 1;
  full.BlankPageDetectXResolution = 200;
  full.BlankPageDetectYResolution = 300;
  // With the constructor's own size the getters pass the stored values through; this is the
  // baseline for the short-size half below.
  EXPECT_EQ(full.GetDetectType(), 1);
  EXPECT_EQ(full.GetDetectXResolution(), 200);
  EXPECT_EQ(full.GetDetectYResolution(), 300);
  full.cbSize = 28;  // an older writer: the three fields are absent
  // The members still hold 1, 200 and 300, so the zeros can come only from the getters checking
  // cbSize before they read. Code that reads the members directly skips that check.
  EXPECT_EQ(full.GetDetectType(), 0);
  EXPECT_EQ(full.GetDetectXResolution(), 0);
  EXPECT_EQ(full.GetDetectYResolution(), 0);
}

TEST(VyrDetectionResultsClear, ResetsEveryFieldAndTheSize) {
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {1, 2};
  slant.SlantVector = {3, 4};
  // A wrong size is planted along with the coordinates, so Clear must restore the size as well as
  // the fields.
  slant.cbSize = 9;
  slant.Clear();
  const DETECTSLANTRESULT fresh;
  // Comparing the whole record by bytes also covers fields added later without naming them here.
  // It compares padding too, so a layout with gaps would need a different check.
  EXPECT_EQ(std::memcmp(&slant, &fresh, sizeof(slant)), 0);

  SCANNINGRESULT answer;
  answer.cbSize = 12;
  // Two answers are combined in one word, so each query must test its own bit. An equality test
  // against a single constant would fail for both flags that are set.
  answer.dwAnswer = SCANNINGRESULT::kContinueScanCancel | SCANNINGRESULT::kContinueScanDiscardContinue;
  EXPECT_TRUE(answer.IsCancel());
  EXPECT_FALSE(answer.IsSaveContinue());
  EXPECT_TRUE(answer.IsDiscardContinue());
  answer.Clear();
  EXPECT_EQ(answer.cbSize, 12u);  // the continue-scan answer keeps its size
  EXPECT_EQ(answer.dwAnswer, 0u);
}

// ------------------------------------------------------------ MICR masking

TEST(VyrDetectionResultsMicr, DumpShowsOnlyTheLastFourCharacters) {
  // outSize is the full size of the output buffer, with the place for the terminating NUL
  // included.
  struct Case {
    const char* text;
    size_t outSize;
    const char* expected;
  };
  // The mask is worked out on the whole text and then cut. "C123456789A0012" has 15 characters, so
  // 11 are starred; a 6-byte buffer takes the first five of them, all stars. Masking the cut piece
  // "C1234" instead would give "*1234" and show account digits.
  const Case cases[] = {
      {"C123456789A0012", 64, "***********0012"},
      {"12345", 64, "*2345"},
      {"1234", 64, "****"},  // four characters or fewer: the whole text is bank data
      {"12", 64, "**"},
      {"", 64, ""},
      {"C123456789A0012", 6, "*****"},  // a cut output never reveals more
      {"C123456789A0012", 1, ""},
  };
  for (const Case& c : cases) {
    DETECTMICRRESULT record;
    std::strcpy(record.szText, c.text);
    // The buffer is exactly outSize bytes and filled with 'x', so the terminator has to be written
    // by MaskMicrText itself, inside the stated size, even when that size is 1.
    std::vector<char> out(c.outSize, 'x');
    const size_t written = MaskMicrText(record, out.data(), out.size());
    EXPECT_STREQ(out.data(), c.expected) << c.text;
    // The returned count leaves out the NUL and reports what was written, not the length of the
    // source text: 5 for the 15-character text in a 6-byte buffer.
    EXPECT_EQ(written, std::strlen(c.expected)) << c.text;
  }
}

TEST(VyrDetectionResultsMicr, TextWithoutNulStaysInsideTheRecord) {
  auto record = std::make_unique<DETECTMICRRESULT>();
  // The whole array is filled without a NUL, so an unbounded strlen would run out of the record.
  // TextLength has to stop at kTextCapacity.
  std::memset(record->szText, '7', sizeof(record->szText));
  EXPECT_EQ(record->TextLength(), DETECTMICRRESULT::kTextCapacity);
  // The text starts at offset 12, so a stated size of 22 leaves ten characters of it, although the
  // array behind it is still full of sevens.
  record->cbSize = 12 + 10;  // a record that states a short size has a short text
  EXPECT_EQ(record->TextLength(), 10u);
  char out[32];
  MaskMicrText(*record, out, sizeof(out));
  // The mask follows the shortened length: ten characters give six stars and the last four in
  // clear.
  EXPECT_STREQ(out, "******7777");
  // This size ends before the text begins. A plain unsigned 4 - 12 would wrap to a huge length, so
  // the case has to be answered with 0 before any subtraction.
  record->cbSize = 4;
  EXPECT_EQ(record->TextLength(), 0u);
}

// ------------------------------------------------------------ barcodes

void FillBarcodes(BARCODERESULT& result, const std::vector<std::string>& texts) {
  // A failed ASSERT returns from this helper only, and the calling test goes on; it also forces
  // the helper to return void.
  ASSERT_TRUE(result.AllocateEntries(static_cast<int32_t>(texts.size())));
  result.nUnitX = 300;
  result.nUnitY = 200;
  for (size_t i = 0; i < texts.size(); ++i) {
    BARCODEDATA& entry = result.lpBarcodeData[i];
    // Type and bottom edge depend on the index, so swapped or repeated entries are noticed: entry
    // 1 has type 11 and bottom 1.
    entry.nBarcodeType = 10 + static_cast<int32_t>(i);
    entry.rcBarcode = {1, 2, 3, static_cast<int32_t>(i)};
    entry.nOrientation = 90;
    // SetText has to give the entry a text of its own, because callers pass a braced list whose
    // strings are gone at the end of the calling statement.
    ASSERT_TRUE(entry.SetText(texts[i].c_str()));
  }
}

TEST(VyrDetectionResultsBarcode, CopyOwnsItsEntriesAndTexts) {
  // The source lives on the heap so that it can be destroyed halfway, while the copy is still in
  // use.
  auto source = std::make_unique<BARCODERESULT>();
  FillBarcodes(*source, {"ABC-123", "9780306406157"});
  BARCODERESULT copy;
  ASSERT_TRUE(copy.Copy(*source));
  ASSERT_NE(copy.lpBarcodeData, source->lpBarcodeData);
  // Both levels are compared. Copying the entry array byte by byte would pass the check on the
  // array and still share the texts with the source.
  ASSERT_NE(copy.lpBarcodeData[0].lpszText, source->lpBarcodeData[0].lpszText);
  source.reset();  // freeing the source must leave the copy intact (ASan)
  ASSERT_EQ(copy.nBarcodeCount, 2);
  EXPECT_EQ(copy.bOwner, 1);
  EXPECT_EQ(copy.nUnitX, 300);
  EXPECT_EQ(copy.nUnitY, 200);
  EXPECT_STREQ(copy.lpBarcodeData[0].lpszText, "ABC-123");
  EXPECT_STREQ(copy.lpBarcodeData[1].lpszText, "9780306406157");
  EXPECT_EQ(copy.lpBarcodeData[1].nBarcodeType, 11);
  EXPECT_EQ(copy.lpBarcodeData[1].rcBarcode.bottom, 1);
  EXPECT_EQ(copy.lpBarcodeData[1].nOrientation, 90);
  EXPECT_EQ(copy.lpBarcodeData[1].bOwner, 1);
}

TEST(VyrDetectionResultsBarcode, NeverKeepsACountWithoutItsArray) {
  struct Case {
    int32_t count;
    bool withArray;
  };
  // Count and array must agree before anything is copied: a count without an array, an array with
  // a count of 0, and a negative count with or without an array all end as an empty record.
  const Case cases[] = {{3, false}, {0, true}, {-2, true}, {-2, false}};
  BARCODEDATA entries[3];
  for (const Case& c : cases) {
    BARCODERESULT source;
    source.nBarcodeCount = c.count;
    source.nUnitX = 400;
    source.lpBarcodeData = c.withArray ? entries : nullptr;
    BARCODERESULT target;
    FillBarcodes(target, {"old"});  // whatever it held is freed
    // An empty outcome counts as success, so callers cannot read the return value as "has
    // barcodes".
    EXPECT_TRUE(target.Copy(source));
    EXPECT_EQ(target.nBarcodeCount, 0) << c.count;
    EXPECT_EQ(target.lpBarcodeData, nullptr);
    EXPECT_EQ(target.bOwner, 0);
    // The units are copied even when there are no entries. FillBarcodes had set 300, so 400 can
    // have come only from the source.
    EXPECT_EQ(target.nUnitX, 400);
    // The array is on the stack, so the pointer is withdrawn before the source's destructor runs.
    source.lpBarcodeData = nullptr;
  }
}

TEST(VyrDetectionResultsBarcode, ResetFreesOnlyWhatTheRecordOwns) {
  // Entries and a text that live on the stack: freeing them would be caught.
  char text[] = "borrowed";
  // Ownership is kept on two levels: the record's bOwner speaks for the entry array, each entry's
  // bOwner for its text. Either can be borrowed independently of the other.
  BARCODEDATA entries[2];
  entries[0].lpszText = text;
  entries[0].bOwner = 0;
  BARCODERESULT borrowed;
  borrowed.lpBarcodeData = entries;
  borrowed.nBarcodeCount = 2;
  borrowed.bOwner = 0;
  borrowed.Clear();
  // A borrowed array is let go by dropping the pointer and the count, so the record looks as empty
  // afterwards as one that freed its own entries.
  EXPECT_EQ(borrowed.lpBarcodeData, nullptr);
  EXPECT_EQ(borrowed.nBarcodeCount, 0);
  entries[0].Clear();
  EXPECT_STREQ(text, "borrowed");
  EXPECT_EQ(entries[0].lpszText, nullptr);
}

TEST(VyrDetectionResultsBarcode, SetTextReplacesAndAcceptsItsOwnText) {
  BARCODEDATA entry;
  ASSERT_TRUE(entry.SetText("first"));
  ASSERT_TRUE(entry.SetText(entry.lpszText));  // its own text: nothing freed first
  EXPECT_STREQ(entry.lpszText, "first");
  ASSERT_TRUE(entry.SetText("second"));
  EXPECT_STREQ(entry.lpszText, "second");
  // A null text is a valid request that removes the held text. The owner mark goes with it, so it
  // does not outlive the memory it speaks for.
  ASSERT_TRUE(entry.SetText(nullptr));
  EXPECT_EQ(entry.lpszText, nullptr);
  EXPECT_EQ(entry.bOwner, 0);
}

// Taking an entry moves its text, owned or borrowed, without a copy: the
// taker frees only what it was given to own, the source is left empty,
// and an entry's own text survives being taken by itself.
TEST(VyrDetectionResultsBarcode, TakeMovesTheTextWithItsOwnership) {
  BARCODEDATA owned;
  ASSERT_TRUE(owned.SetText("moved"));
  owned.nBarcodeType = 7;
  owned.rcBarcode = VYRRECT{1, 2, 3, 4};
  owned.nOrientation = 3;
  // The address is kept because equal characters would not tell a move from a copy; the taker must
  // end up with this very pointer.
  const char* text = owned.lpszText;
  BARCODEDATA taker;
  // The taker starts with a text of its own, which Take has to free before it stores the new
  // pointer.
  ASSERT_TRUE(taker.SetText("replaced"));
  taker.Take(owned);
  EXPECT_EQ(taker.lpszText, text);
  EXPECT_EQ(taker.bOwner, 1);
  EXPECT_EQ(taker.nBarcodeType, 7);
  EXPECT_EQ(taker.rcBarcode.bottom, 4);
  EXPECT_EQ(taker.nOrientation, 3);
  EXPECT_EQ(owned.lpszText, nullptr);
  EXPECT_EQ(owned.bOwner, 0);
  // The plain fields of the source are reset as well, so no barcode type is left behind without
  // its text.
  EXPECT_EQ(owned.nBarcodeType, 0);
  // Clearing either side first would destroy the text here, since source and taker are one entry.
  taker.Take(taker);
  EXPECT_STREQ(taker.lpszText, "moved");

  char stack[] = "borrowed";
  BARCODEDATA borrowed;
  // bOwner is left as the constructor set it. The holder is later expected to have 0, so an entry
  // starts as a non-owner until SetText or Take says otherwise.
  borrowed.lpszText = stack;
  BARCODEDATA holder;
  holder.Take(borrowed);
  EXPECT_EQ(holder.lpszText, stack);
  EXPECT_EQ(holder.bOwner, 0);
  holder.Clear();  // freeing the stack text would be caught
  EXPECT_STREQ(stack, "borrowed");
}

// ------------------------------------------------------------ imprinter

TEST(VyrDetectionResultsImprinter, AllocateRefusesCountsBelowOne) {
  struct Case {
    int32_t heads;
    int32_t layers;
  };
  const Case cases[] = {{0, 3}, {3, 0}, {-1, 2}, {2, -5}};
  for (const Case& c : cases) {
    tagIMPRINTERRESULT result;
    // A table already exists, so a refusal that first freed or reset it can be told from one that
    // checks its arguments up front.
    ASSERT_TRUE(result.AllocateAndClearBuffer(2, 2));
    IMPRINTEDDATA** before = result.lppImprintedData;
    EXPECT_FALSE(result.AllocateAndClearBuffer(c.heads, c.layers));
    EXPECT_EQ(result.lppImprintedData, before);  // left as it was
    EXPECT_EQ(result.countHeadID, 2);
    EXPECT_EQ(result.countLayer, 2);
  }
}

TEST(VyrDetectionResultsImprinter, CopyGivesOwnEntriesByHeadAndLayer) {
  auto source = std::make_unique<tagIMPRINTERRESULT>();
  ASSERT_TRUE(source->AllocateAndClearBuffer(2, 3));
  // Indexes start at zero, head first and layer second. In a 2 by 3 table (1, 2) is the last entry
  // and (0, 0) the first, so exchanged indexes or a short loop lose one of them.
  ASSERT_TRUE(source->GetEntry(1, 2)->SetImprintedData(5, "ENDORSED", 8));
  ASSERT_TRUE(source->GetEntry(0, 0)->SetImprintedData(1, "A", 1));
  tagIMPRINTERRESULT copy;
  ASSERT_TRUE(copy.Copy(*source));
  source.reset();
  ASSERT_EQ(copy.countHeadID, 2);
  ASSERT_EQ(copy.countLayer, 3);
  const IMPRINTEDDATA* entry = copy.GetEntry(1, 2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->nValue, 5);
  ASSERT_EQ(entry->nLength, 8);
  // nLength is 8 and leaves out the terminator, while nine bytes are compared: the stored data
  // must be closed with a NUL beyond its stated length.
  EXPECT_EQ(std::memcmp(entry->lpData, "ENDORSED", 9), 0);  // with its NUL
  // An entry that was not filled still exists in the copy, with null data. Null from GetEntry
  // itself means the index is outside the table.
  EXPECT_EQ(copy.GetEntry(0, 1)->lpData, nullptr);
  EXPECT_EQ(copy.GetEntry(2, 0), nullptr);
  EXPECT_EQ(copy.GetEntry(0, 3), nullptr);
}

TEST(VyrDetectionResultsImprinter, CopyOfAnEmptyResultSucceedsAndIsEmpty) {
  struct Case {
    int32_t heads;
    int32_t layers;
  };
  const Case cases[] = {{0, 0}, {0, 4}, {2, 0}};
  for (const Case& c : cases) {
    tagIMPRINTERRESULT empty;
    // The counts are set by hand without allocating, which gives records where one count is 0 and
    // the other is not.
    empty.countHeadID = c.heads;
    empty.countLayer = c.layers;
    tagIMPRINTERRESULT target;
    ASSERT_TRUE(target.AllocateAndClearBuffer(1, 1));
    // AllocateAndClearBuffer refuses counts below one, so Copy has to treat an empty source on its
    // own instead of passing that refusal on. Both counts end at 0, even for 0 by 4.
    EXPECT_TRUE(target.Copy(empty)) << c.heads << "x" << c.layers;
    EXPECT_EQ(target.countHeadID, 0);
    EXPECT_EQ(target.countLayer, 0);
    EXPECT_EQ(target.lppImprintedData, nullptr);
  }
}

TEST(VyrDetectionResultsImprinter, CountsWithoutArraysCopyToEmptyEntries) {
  tagIMPRINTERRESULT source;
  source.countHeadID = 2;
  source.countLayer = 2;  // counts, but no arrays to read
  tagIMPRINTERRESULT target;
  // Unlike a barcode record, the counts survive here: the target gets a full 2 by 2 table of blank
  // entries, and the source's null table must not be read.
  ASSERT_TRUE(target.Copy(source));
  ASSERT_NE(target.GetEntry(1, 1), nullptr);
  EXPECT_EQ(target.GetEntry(1, 1)->lpData, nullptr);
}

TEST(VyrDetectionResultsImprinter, EntryDataCases) {
  struct Case {
    const char* data;
    int32_t length;
    int32_t expectedLength;
    uint8_t expectedOwner;
  };
  const Case cases[] = {{"abc", 3, 3, 1}, {"abc", 0, 0, 0}, {"abc", -4, 0, 0}, {nullptr, 5, 0, 0}};
  for (const Case& c : cases) {
    IMPRINTEDDATA entry;
    // The entry holds data already, so each case also shows that the old bytes do not survive a
    // call that brings none.
    ASSERT_TRUE(entry.SetImprintedData(9, "old", 3));
    // A call without usable data still returns true and leaves the entry cleared. nValue becomes 0
    // rather than 7, because a value is kept only together with data.
    EXPECT_TRUE(entry.SetImprintedData(7, c.data, c.length));
    EXPECT_EQ(entry.nLength, c.expectedLength);
    EXPECT_EQ(entry.bOwner, c.expectedOwner);
    EXPECT_EQ(entry.lpData != nullptr, c.expectedOwner != 0);
    EXPECT_EQ(entry.nValue, c.expectedOwner ? 7 : 0);
  }
}

// ------------------------------------------------------------ MICR waveform

TEST(VyrDetectionResultsWaveform, AppendKeepsTheBytesInOrder) {
  tagMICRWAVEFORMRESULT waveform;
  // The two runs use separate ranges, 0 to 9 and 100 to 104, so a byte in the wrong place is
  // recognisable.
  std::vector<uint8_t> first(10), second(5);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(100 + i);
  ASSERT_TRUE(waveform.AppendData(first.data(), 10));
  ASSERT_TRUE(waveform.AppendData(second.data(), 5));
  ASSERT_EQ(waveform.dwDataLength, 15u);
  EXPECT_EQ(std::memcmp(waveform.lpData, first.data(), 10), 0);
  EXPECT_EQ(std::memcmp(waveform.lpData + 10, second.data(), 5), 0);
  // Null data and a length of 0 are refused instead of being taken as an empty append, and the 15
  // bytes held stay as they are.
  EXPECT_FALSE(waveform.AppendData(nullptr, 4));
  EXPECT_FALSE(waveform.AppendData(first.data(), 0));
  EXPECT_EQ(waveform.dwDataLength, 15u);
}

TEST(VyrDetectionResultsWaveform, AppendRefusesALengthTheFieldCannotHold) {
  tagMICRWAVEFORMRESULT waveform;
  uint8_t bytes[4] = {1, 2, 3, 4};
  ASSERT_TRUE(waveform.AppendData(bytes, 4));
  uint8_t* held = waveform.lpData;
  waveform.dwDataLength = UINT32_MAX - 2;  // as if nearly 4 GiB were held
  // In 32 bits the new length would wrap: UINT32_MAX - 2 plus 4 is 1. The check has to come before
  // any allocation or copying, since the buffer really holds four bytes.
  EXPECT_FALSE(waveform.AppendData(bytes, 4));
  EXPECT_EQ(waveform.lpData, held);  // the bytes held are kept
  // The true length is put back so that the record is consistent again when it is destroyed.
  waveform.dwDataLength = 4;
}

TEST(VyrDetectionResultsWaveform, CopyDuplicatesBytesAndDescription) {
  auto source = std::make_unique<tagMICRWAVEFORMRESULT>();
  const uint8_t bytes[] = {9, 8, 7};
  ASSERT_TRUE(source->AppendData(bytes, 3));
  source->WaveformInfo.abData[0] = 0x5A;
  // Marks at both 0 and 295 make a description copied only in part visible.
  source->WaveformInfo.abData[295] = 0xA5;
  tagMICRWAVEFORMRESULT copy;
  ASSERT_TRUE(copy.AppendData(bytes, 2));  // replaced, not appended to
  ASSERT_TRUE(copy.Copy(*source));
  source.reset();
  // Two bytes were held before, so an append would give 5 instead of 3.
  ASSERT_EQ(copy.dwDataLength, 3u);
  EXPECT_EQ(std::memcmp(copy.lpData, bytes, 3), 0);
  EXPECT_EQ(copy.WaveformInfo.cbSize, 304u);
  EXPECT_EQ(copy.WaveformInfo.abData[0], 0x5A);
  EXPECT_EQ(copy.WaveformInfo.abData[295], 0xA5);
}

// ------------------------------------------------------------ OCR

void FillOcr(OCRRESULT& ocr, const char* first, const char* second) {
  // The arrays hold one element per character and no terminator, which is why the tests compare
  // them with memcmp and a count.
  const size_t n = std::strlen(first);
  ocr.nCharCount = static_cast<uint16_t>(n);
  ocr.nCandidateCount = second != nullptr ? 2 : 1;
  // The arrays are made with array new and handed to the record; nothing here deletes them.
  ocr.lpFirstCandidate = new uint8_t[n];
  ocr.lpFirstCandidateSub = new uint8_t[n];
  std::memcpy(ocr.lpFirstCandidate, first, n);
  std::memset(ocr.lpFirstCandidateSub, 0, n);
  if (second != nullptr) {
    ocr.lpSecondCandidate = new uint8_t[n];
    ocr.lpSecondCandidateSub = new uint8_t[n];
    std::memcpy(ocr.lpSecondCandidate, second, n);
    // The second sub array is filled with 1 and the first with 0, so mixing the two up in a copy
    // is noticed.
    std::memset(ocr.lpSecondCandidateSub, 1, n);
  }
  ocr.lpCharRect = new VYRRECT[n];
  for (size_t i = 0; i < n; ++i) {
    // The rectangles step by ten: character 2 spans 20 to 28, the numbers checked after copying.
    ocr.lpCharRect[i] = {static_cast<int32_t>(10 * i), 0, static_cast<int32_t>(10 * i + 8), 12};
  }
}

TEST(VyrDetectionResultsOcr, CopyTakesOnlyTheArraysThatExist) {
  struct Case {
    const char* first;
    const char* second;
  };
  // The first case has one candidate and no second arrays. Their absence must come across as null
  // pointers, not as allocated empty arrays.
  const Case cases[] = {{"AB1", nullptr}, {"AB1", "A81"}};
  for (const Case& c : cases) {
    auto source = std::make_unique<OCRRESULT>();
    FillOcr(*source, c.first, c.second);
    OCRRESULT copy;
    ASSERT_TRUE(copy.Copy(*source));
    source.reset();
    ASSERT_EQ(copy.nCharCount, 3);
    EXPECT_EQ(copy.nCandidateCount, c.second ? 2 : 1);
    EXPECT_EQ(std::memcmp(copy.lpFirstCandidate, c.first, 3), 0);
    ASSERT_NE(copy.lpFirstCandidateSub, nullptr);
    EXPECT_EQ(copy.lpSecondCandidate == nullptr, c.second == nullptr);
    EXPECT_EQ(copy.lpSecondCandidateSub == nullptr, c.second == nullptr);
    if (c.second != nullptr) {
      EXPECT_EQ(std::memcmp(copy.lpSecondCandidate, c.second, 3), 0);
      EXPECT_EQ(copy.lpSecondCandidateSub[2], 1);
    }
    ASSERT_NE(copy.lpCharRect, nullptr);
    EXPECT_EQ(copy.lpCharRect[2].left, 20);
    EXPECT_EQ(copy.lpCharRect[2].right, 28);
  }
}

TEST(VyrDetectionResultsOcr, CopyOfNoCharactersHasNoArrays) {
  OCRRESULT source;
  // A candidate count is set although there are no characters. It is copied as it stands, and the
  // arrays depend on the character count.
  source.nCandidateCount = 1;
  OCRRESULT copy;
  // The target starts with all five arrays filled, so the copy has to release them and null the
  // pointers even though the source brings nothing to replace them.
  FillOcr(copy, "xyz", "xyz");
  ASSERT_TRUE(copy.Copy(source));
  EXPECT_EQ(copy.nCharCount, 0);
  EXPECT_EQ(copy.nCandidateCount, 1);
  EXPECT_EQ(copy.lpFirstCandidate, nullptr);
  EXPECT_EQ(copy.lpCharRect, nullptr);
}

TEST(VyrDetectionResultsOcr, MoveLeavesTheSourceOwningNothing) {
  OCRRESULT source;
  FillOcr(source, "12", nullptr);
  uint8_t* chars = source.lpFirstCandidate;
  OCRRESULT target;
  target.MoveFrom(source);
  // The same pointer proves that the array was handed over. The source has to lose it at the same
  // time, since both records are destroyed at the end.
  EXPECT_EQ(target.lpFirstCandidate, chars);
  EXPECT_EQ(target.nCharCount, 2);
  EXPECT_EQ(source.lpFirstCandidate, nullptr);
  EXPECT_EQ(source.lpCharRect, nullptr);
  // The count goes to 0 with the arrays, so the source does not state characters it no longer has.
  EXPECT_EQ(source.nCharCount, 0);
}

// ------------------------------------------------------------ lamp-off image

TEST(VyrDetectionResultsLampOff, CopyHasItsOwnPixelData) {
  auto source = std::make_unique<tagLAMPOFFIMAGERESULT>();
  const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  // The fields agree with the six bytes: three pixels of eight bits per line, a line length of 3,
  // and two lines.
  source->lWidth = 3;
  source->lHeight = 2;
  source->lSync = 3;
  source->lBps = 8;
  source->lSpp = 1;
  ASSERT_TRUE(source->SetImageData(pixels, sizeof(pixels)));
  tagLAMPOFFIMAGERESULT copy;
  ASSERT_TRUE(copy.Copy(*source));
  ASSERT_NE(copy.lpData, source->lpData);
  source.reset();
  EXPECT_EQ(copy.ullDataSize, 6u);
  EXPECT_EQ(copy.lWidth, 3);
  EXPECT_EQ(copy.lSync, 3);
  EXPECT_EQ(std::memcmp(copy.lpData, pixels, 6), 0);
}

TEST(VyrDetectionResultsLampOff, CopySharingTheDataChangesNothing) {
  tagLAMPOFFIMAGERESULT record;
  const uint8_t pixels[2] = {7, 7};
  ASSERT_TRUE(record.SetImageData(pixels, 2));
  record.lWidth = 2;
  // Freeing the old pixels before reading the source would destroy them here, since both sides use
  // the same buffer.
  EXPECT_TRUE(record.Copy(record));
  EXPECT_EQ(record.lpData[1], 7);
  EXPECT_EQ(record.lWidth, 2);
}

TEST(VyrDetectionResultsLampOff, SizeWithoutDataCopiesAsNoData) {
  tagLAMPOFFIMAGERESULT source;
  // The size is not to be believed without a pointer: reading 100 bytes through null would crash,
  // so the copy drops its own byte and states size 0.
  source.ullDataSize = 100;  // a size, but no bytes to copy
  source.lpData = nullptr;
  tagLAMPOFFIMAGERESULT copy;
  const uint8_t pixels[1] = {1};
  ASSERT_TRUE(copy.SetImageData(pixels, 1));
  ASSERT_TRUE(copy.Copy(source));
  EXPECT_EQ(copy.lpData, nullptr);
  EXPECT_EQ(copy.ullDataSize, 0u);
}

}  // namespace
