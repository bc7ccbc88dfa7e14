// The separators of the preprocess stage: each writes the raw data of one
// page into a first and a second output; the stage decides which of them is
// the front and which the back.
//
// A separator serves one page at a time: Start, Separate once per raw block
// in order, End. The outputs are the stage's page buffers; a separator never
// writes past the capacity Start was given, but refuses the write with
// kSeparatorOutputFull, so the stage can report the page instead of handing
// on a page cut short.
#pragma once

#include <cstdint>

// Separate's results.
constexpr int32_t kSeparatorOk = 0;
// A null block, or an output that was not set.
constexpr int32_t kSeparatorBadInput = -1;
// An output cannot take what the block holds for it.
constexpr int32_t kSeparatorOutputFull = -2;
// A block holds fewer bytes than its lines need.
constexpr int32_t kSeparatorShortBlock = -3;

class CSeparator {
 public:
  CSeparator() = default;
  virtual ~CSeparator() = default;
  CSeparator(const CSeparator&) = delete;
  CSeparator& operator=(const CSeparator&) = delete;

  // Both outputs, written from their start; the first output is current.
  virtual void Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity);
  virtual int32_t Separate(const uint8_t* data, uint64_t length) = 0;
  virtual void End() {}

  uint64_t GetFirstLength() const { return m_First.Written(); }
  uint64_t GetSecondLength() const { return m_Second.Written(); }

  // The stage enlarges a page buffer between two blocks, which may move
  // it: the output goes on in the new memory after the bytes already
  // written there. False, nothing changed, for a null start or a capacity
  // below what was written.
  bool MoveFirstOutput(uint8_t* start, uint64_t capacity) { return m_First.MoveTo(start, capacity); }
  bool MoveSecondOutput(uint8_t* start, uint64_t capacity) { return m_Second.MoveTo(start, capacity); }
  bool IsFinished() const { return m_bFinished; }

 protected:
  // One output: its start, the write position and the capacity.
  struct Output {
    uint8_t* start = nullptr;
    uint8_t* write = nullptr;
    uint64_t capacity = 0;
    uint64_t Written() const { return static_cast<uint64_t>(write - start); }
    uint64_t Room() const { return capacity - Written(); }
    bool IsSet() const { return start != nullptr; }
    // Appends `count` bytes; false (nothing written) when they do not fit.
    bool Put(const uint8_t* bytes, uint64_t count);
    bool Put(uint8_t byte) { return Put(&byte, 1); }
    bool MoveTo(uint8_t* newStart, uint64_t newCapacity);
  };

  Output& Current() { return m_bFirstCurrent ? m_First : m_Second; }

  Output m_First;
  Output m_Second;
  bool m_bFirstCurrent = true;
  bool m_bFinished = false;
};

// The uncompressed separators' base, and the plain line split: each raw
// line of `pitch` bytes holds the first side's `first` bytes followed by the
// second side's `second` bytes. Start clears the pitch, so until a layout is
// set nothing is split. The scanner family's separators decode sensor lines
// instead and do not use the layout.
class CSeparatorUncomp : public CSeparator {
 public:
  void Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) override;
  int32_t Separate(const uint8_t* data, uint64_t length) override;

  // False (layout unchanged) when the two parts do not fit the pitch.
  bool SetLineLayout(uint32_t firstLength, uint32_t secondLength, uint32_t pitch);

 protected:
  uint32_t m_nFirstLineLength = 0;
  uint32_t m_nSecondLineLength = 0;
  uint32_t m_nLinePitch = 0;
};
