// The command blocks of the scanner command set, one class per command.
//
// Each constructor sizes the block to its command's length and writes the
// command's default bytes; the field tables name the bytes that callers
// change. The same classes serve both directions: a host CDB is taken over
// with Copy(cdb, GetCDBLen()) into the class of its operation code, and a
// CDB for the scanner is built from the defaults and a few SetValue calls.
// A constructor whose resize fails leaves an empty block, on which every
// field write is refused.
#pragma once

#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"

// Command name of an operation code as the diagnostic log prints it
// ("Read", "SetWindow", ...); "UnknownCommand" for every code without one.
const char* GetCdbCommandName(uint8_t opcode);

enum EVyrScanSide : uint32_t { kVyrSideFront = 0, kVyrSideBack = 1 };

class CVyrInquiryCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { AllocationLength = 0 };
  CVyrInquiryCDB();
  CVyrInquiryCDB* CreateNew() const override { return new CVyrInquiryCDB(); }
  using CVyrCdbData::operator=;

  bool SetAllocationLength(uint32_t length) { return SetValue(AllocationLength, length); }
  // Whether the vital-product-data bit is set (false on an empty block).
  virtual bool IsCDBEx() const;
  // Turns the block into the extended inquiry (page F0h); the caller then
  // sets the allocation length.
  bool MakeCDBEx();

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrModeSelectCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { ParameterListLength = 0 };
  CVyrModeSelectCDB();
  CVyrModeSelectCDB* CreateNew() const override { return new CVyrModeSelectCDB(); }
  using CVyrCdbData::operator=;
  uint32_t GetParameterListLength() const { return GetValue(ParameterListLength); }

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrSetWindowCDB : public CVyrCdbData {
 public:
  CVyrSetWindowCDB();
  CVyrSetWindowCDB* CreateNew() const override { return new CVyrSetWindowCDB(); }
  using CVyrCdbData::operator=;
};

class CVyrDefineScanModeCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { ParameterListLength = 0 };
  CVyrDefineScanModeCDB();
  CVyrDefineScanModeCDB* CreateNew() const override { return new CVyrDefineScanModeCDB(); }
  using CVyrCdbData::operator=;

 protected:
  FieldTable GetFieldTable() const override;
};

// Constructed empty; MakeCDB writes the command bytes, then the caller sets
// the page code and the allocation length.
class CVyrGetScanModeCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { PageCode = 0, AllocationLength = 1 };
  enum EPage : uint32_t {
    kPageOptionControl = 0x30,
    kPageReadControl = 0x32,
    kPageFilterControl = 0x36,
    kPage3A = 0x3A,
  };
  CVyrGetScanModeCDB() = default;
  CVyrGetScanModeCDB* CreateNew() const override { return new CVyrGetScanModeCDB(); }
  using CVyrCdbData::operator=;

  bool MakeCDB();
  bool SetPageCode(uint32_t page) { return SetValue(PageCode, page); }
  bool SetAllocationLength(uint32_t length) { return SetValue(AllocationLength, length); }

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrObjectPositionCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { PositionType = 0 };
  // The default bytes, then the position type (only its low five bits fit).
  explicit CVyrObjectPositionCDB(uint32_t positionType = 0);
  // Takes over a given CDB; stays empty when bytes or length is missing.
  CVyrObjectPositionCDB(const uint8_t* bytes, uint32_t length);
  CVyrObjectPositionCDB* CreateNew() const override { return new CVyrObjectPositionCDB(); }
  using CVyrCdbData::operator=;

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrStopBatchCDB : public CVyrCdbData {
 public:
  CVyrStopBatchCDB();
  CVyrStopBatchCDB* CreateNew() const override { return new CVyrStopBatchCDB(); }
  using CVyrCdbData::operator=;
};

class CVyrGetScannerStatusCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { AllocationLength = 0 };
  CVyrGetScannerStatusCDB();
  CVyrGetScannerStatusCDB* CreateNew() const override { return new CVyrGetScannerStatusCDB(); }
  using CVyrCdbData::operator=;

 protected:
  FieldTable GetFieldTable() const override;
};

// Fields shared by READ and SEND: the data type and its qualifier.
struct CVyrTransferFields {
  enum EField : uint32_t {
    TransferDataType = 0,
    QualifierBit7 = 1,
    QualifierBit6 = 2,
    QualifierLowBits = 3,  // bits 0-5 of the qualifier's low byte
    TransferLength = 4,
    DataTypeQualifier = 5,
  };
  static CVyrCdbData::FieldTable Table();
};

class CVyrSendCDB : public CVyrCdbData, public CVyrTransferFields {
 public:
  using CVyrTransferFields::EField;
  // Data type of a gamma table download, which the library handles itself.
  static constexpr uint32_t kDataTypeGamma = 3;
  // Qualifier code of the full-colour table (see PrepareGammaHeader).
  static constexpr uint32_t kQualifierFullColor = 28;

  CVyrSendCDB();
  CVyrSendCDB* CreateNew() const override { return new CVyrSendCDB(); }
  using CVyrCdbData::operator=;

  uint32_t GetTransferDataType() const { return GetValue(TransferDataType); }
  uint32_t GetDataTypeQualifier() const { return GetValue(DataTypeQualifier); }
  uint32_t GetTransferLength() const { return GetValue(TransferLength); }
  bool SetTransferLength(uint32_t length) { return SetValue(TransferLength, length); }
  bool IsGammaDownload() const { return GetSize() > 2 && GetValue(TransferDataType) == kDataTypeGamma; }

  // Header of a gamma download of `length` bytes for one side. A qualifier
  // code of 0 is refused. With `markFullColor` false, bit 7 of the qualifier
  // is left alone for the full-colour table (code 28). Stops with false at
  // the first refused field.
  bool PrepareGammaHeader(uint32_t side, uint32_t qualifierCode, uint32_t length, bool markFullColor = true);

 protected:
  FieldTable GetFieldTable() const override { return Table(); }
};

class CVyrScanCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { TransferLength = 0 };
  CVyrScanCDB();
  CVyrScanCDB* CreateNew() const override { return new CVyrScanCDB(); }
  using CVyrCdbData::operator=;
  uint32_t GetTransferLength() const { return GetValue(TransferLength); }
  bool SetTransferLength(uint32_t length) { return SetValue(TransferLength, length); }

 protected:
  FieldTable GetFieldTable() const override;
};

// Built as a SCAN first and then rewritten to its own bytes. Besides the
// SCAN field access it has a second pair over its own table.
class CVyrCheckScanSizeCDB : public CVyrScanCDB {
 public:
  CVyrCheckScanSizeCDB();
  CVyrCheckScanSizeCDB* CreateNew() const override { return new CVyrCheckScanSizeCDB(); }
  using CVyrCdbData::operator=;
  virtual uint32_t GetOwnValue(uint32_t id) const;
  virtual bool SetOwnValue(uint32_t id, uint32_t value);
};

class CVyrRescanCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { TransferLength = 0 };
  CVyrRescanCDB();
  CVyrRescanCDB* CreateNew() const override { return new CVyrRescanCDB(); }
  using CVyrCdbData::operator=;

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrDiscardCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { TransferLength = 0 };
  CVyrDiscardCDB();
  CVyrDiscardCDB* CreateNew() const override { return new CVyrDiscardCDB(); }
  using CVyrCdbData::operator=;

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrSetAdjustDataCDB : public CVyrCdbData {
 public:
  CVyrSetAdjustDataCDB();
  CVyrSetAdjustDataCDB* CreateNew() const override { return new CVyrSetAdjustDataCDB(); }
  using CVyrCdbData::operator=;
};

class CVyrGetMemoryCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { TransferLength = 0, Address = 1 };
  CVyrGetMemoryCDB();
  CVyrGetMemoryCDB* CreateNew() const override { return new CVyrGetMemoryCDB(); }
  using CVyrCdbData::operator=;
  bool SetAddress(uint32_t address) { return SetValue(Address, address); }
  bool SetTransferLength(uint32_t length) { return SetValue(TransferLength, length); }

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrErrorClearCDB : public CVyrCdbData {
 public:
  CVyrErrorClearCDB();
  CVyrErrorClearCDB* CreateNew() const override { return new CVyrErrorClearCDB(); }
  using CVyrCdbData::operator=;
};

class CVyrReadCDB : public CVyrCdbData, public CVyrTransferFields {
 public:
  using CVyrTransferFields::EField;
  // READ data types the system uses.
  enum EDataType : uint32_t {
    kDetectionResult = 0x80,
    kPanelData = 0x84,
    kType85 = 0x85,
    kDetectDocument = 0x8B,
    kServiceData = 0x8C,
    kType8E = 0x8E,
    kColorOrGray = 0x9A,
    kType9B = 0x9B,
    kPaperInFeeder = 0xA1,
  };

  explicit CVyrReadCDB(uint32_t dataType = 0, uint32_t qualifier = 0);
  CVyrReadCDB* CreateNew() const override { return new CVyrReadCDB(); }
  using CVyrCdbData::operator=;

  // Rewrites the whole CDB for a data type: the default bytes, the type's
  // transfer length when it has one, then the type and the qualifier.
  // False at the first refused step (what was written stays).
  bool SetDataType(uint32_t dataType, uint32_t qualifier);
  // The data type with a qualifier of 0; the transfer length is kept.
  bool SetTransferDataType(uint32_t dataType);
  uint32_t GetTransferDataType() const { return GetValue(TransferDataType); }
  uint32_t GetDataTypeQualifier() const { return GetValue(DataTypeQualifier); }
  uint32_t GetTransferLength() const { return GetValue(TransferLength); }
  bool SetTransferLength(uint32_t length) { return SetValue(TransferLength, length); }

  // Transfer length that SetDataType writes for a type and qualifier; 0 for
  // types without a fixed length.
  static uint32_t DefaultTransferLength(uint32_t dataType, uint32_t qualifier);

 protected:
  FieldTable GetFieldTable() const override { return Table(); }
};

// Always taken over from the host; its fields are only read.
class CVyrImprinterCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { PageCode = 0, DataTypeQualifier = 1 };
  enum EPage : uint32_t {
    kPageHead = 0x33,
    kPageTextLayer = 0x34,
    kPageBitmapLayer = 0x36,
    kPageBitmapLayerInfo = 0x37,
  };
  CVyrImprinterCDB() = default;
  CVyrImprinterCDB* CreateNew() const override { return new CVyrImprinterCDB(); }
  using CVyrCdbData::operator=;
  uint32_t GetPageCode() const { return GetValue(PageCode); }
  uint32_t GetDataTypeQualifier() const { return GetValue(DataTypeQualifier); }

 protected:
  FieldTable GetFieldTable() const override;
};
