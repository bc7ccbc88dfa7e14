// A batch's settings and sheets, apart from the host's calls: what the
// feeder holds, what the scanner sends for it, and what the host should
// receive. Nothing here includes the public header, so the library's own
// classes can be used beside it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/scansim/DetectionSheets.h"
#include "tools/scansim/FedSheets.h"
#include "tools/scansim/SampleSheets.h"
#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/PageFiles.h"

namespace vyrhost {

// Which dot sheets lie in the feeder (BatchSpec::dotSheets).
enum class DotSheets { None, Dotted, WithoutDots };

struct BatchSpec {
  uint32_t sheets = 1;
  bool duplex = false;
  uint32_t bitsPerPixel = 24;               // 1 line art, 8 gray, 24 colour
  uint32_t compression = kCompressionNone;  // none; G4 for 1 bit; JPEG for 8 and 24
  uint32_t quality = 75;                    // of a JPEG page
  uint32_t resolution = 300;                // dpi, both directions
  // The sheet (and the host's window): A4 unless named, or, for the
  // user's own sheets, as large as the largest of their images.
  double widthMm = 210;
  double heightMm = 297;
  bool sizeNamed = false;
  uint32_t maxTransferLength = 1u << 20;  // of the driver record
  // A binary window whose text enhancement the scanner does (its own, in
  // the mode the product leaves to it when asked): the scanner then sends
  // the binary lines. Without it the product binarises the gray it reads.
  bool binarisedInScanner = false;
  // The window's brightness (its contrast stays at the middle, 128).
  uint8_t brightness = 128;
  // The host's filter settings asks the product to find the resolution
  // the page's text needs and deliver it at that resolution.
  bool autoResolution = false;
  // The host's filter settings asks the product to tell colour, gray and
  // black-and-white pages apart and deliver each in its own depth: on a
  // colour window colour pages stay colour, neutral ones turn gray and
  // text-only ones 1-bit; on a gray window the last two.
  bool autoColor = false;
  // A folio batch: the host asks the front window, the scanner reads both
  // sides, and the product delivers each sheet as one page, the front on
  // the left and the back on the right.
  bool folio = false;
  // Log lines of every level, as a developer turns them on (else errors
  // only).
  bool log = false;
  // The user's own page images, one side of a sheet each (front, then back
  // in a duplex batch), in place of the sample sheets; their count gives
  // the sheets.
  std::vector<std::string> sheetFiles;
  // The sheets are forms (scansim::MakeFormSheet in these inks) in place
  // of the sample sheets.
  bool forms = false;
  scansim::FormColours formColours;
  // The ink the host asks to drop from a gray or black-and-white window
  // (1 red, 2 green, 3 blue; 0 none), in the filter control page of both
  // sides: the product hands it to the scanner, whose gray is then that
  // channel of the sheet.
  uint8_t dropOut = 0;
  // Sheets lying at a slant in the feeder (scansim::MakeSlantedSheet):
  // paper of slantPaperWidthMm x slantPaperLengthMm about the window's
  // middle on the scanner's dark backing, turned by skewDegrees clockwise
  // as the front sensor sees it (every second sheet the other way; the
  // back sensor sees it mirrored). The
  // scanner reports the paper's extent as paper size, auto size and margins.
  bool slanted = false;
  double skewDegrees = 0;
  double slantPaperWidthMm = 150;
  double slantPaperLengthMm = 200;
  // The host asks the product to straighten each page (software deskew).
  bool deskew = false;
  // How the sheets go into the feeder: turned by 180 degrees, or bottom
  // edge first (the sensor reads their lines last first); the host tells
  // the product so (the feeding angle, feeding backward).
  scansim::SheetFeed feed = scansim::SheetFeed::Normal;
  // The simulator's sensor reads the three colours of a line on one line,
  // so the product's colour-gap correction (made for a sensor whose colour
  // lines lie apart) is turned off for the batch ("CancelColorGap" in the
  // product's filter settings); true leaves it on, for a sensor that reads
  // its colours apart.
  bool colourGapCorrection = false;
  // The simulator sends its pages at the paper's own levels, as if read
  // by a sensor already adjusted and shaded, while its adjustment scans
  // read a sensor model its page streams do not go through: the product's
  // sensor adjustment before each batch ("CancelAdjustImageSensor" in its
  // settings) is skipped, so no shading lines measured on that model shade
  // the pages; true adjusts as a real scanner's batch does.
  bool sensorAdjustment = false;
  // The host asks the product to keep the back page from showing through
  // (its filter settings): with a drop-out colour the product then reads
  // colour and drops the ink itself.
  bool preventBleedThrough = false;
  // A colour of the host's own to drop (0x00BBGGRR, its filter settings'
  // custom drop-out colour, within `customDropOutRange` degrees of hue);
  // 0 for none.
  uint32_t customDropOutColour = 0;
  int32_t customDropOutRange = 60;
  // The host asks the product whether each page is blank, at this
  // intensity of the blank-page detection (0: not asked); the answer is in
  // the page information.
  uint32_t blankPageIntensity = 0;
  // The host asks the product which way each page's text runs, and so to
  // turn a page whose text lies turned upright; the sample sheets lie in
  // the feeder turned clockwise by `quarterTurns` (a square window when
  // odd).
  bool textOrientation = false;
  uint32_t quarterTurns = 0;
  // The sample sheets' text is sentences in the system's bitmap font
  // (scansim::MakeFontTextSheet), whose letters tell which way it runs, in
  // place of the strokes; the blank sheets show paper fibres.
  bool fontText = false;
  bool fibres = false;
  // The blank sheets carry patch code `patchCode` (1 to 6, 0 none) along
  // their leading edge, and the host asks the patch-code detection.
  uint32_t patchCode = 0;
  // The blank sheets carry a Code 39 label (scansim::DrawCodeLabel), and
  // the host asks the barcode detection (Code 39 and EAN-13, every
  // orientation).
  bool barcode = false;
  // The colour sensor's lines read a little apart along the paper path, as
  // a real sensor's do (scansim::ReadThroughOffsetLines): the raw colour
  // stream then holds the fringes the product's colour-gap correction
  // takes out. Off, the simulator sends its colour lines aligned.
  bool colourLinesApart = false;
  // The host asks the colour of each page's saturated pixels inside its
  // corners: mode 1 all colours, 2 the fullest hue, 3 the hue of
  // `saturationColour` (0x00BBGGRR); 0 not asked. The answer is in the
  // page information.
  uint32_t colourSaturationMode = 0;
  uint32_t saturationColour = 0;
  // The host's feed settings ask the product to separate batches at blank
  // sheets: the front of a sheet whose pages are all blank carries the
  // separator mark (byte 16 of its patch-code result).
  bool blankPageSeparation = false;
  // The host asks a prescan of each page (its filter settings' prescan
  // bit): the product shows the page and waits for the user's answer,
  // given at the scanner's panel (ScannerSimulator::PressPanel).
  bool prescan = false;
  // The sheets are ShadowMarginLines shorter than the window (the backing
  // shows below them), the back's trailing edge casts a shadow band on the
  // backing (scansim::CastEdgeShadow), the scanner reports the paper's
  // extent, and the host asks the product to remove the shadow.
  bool edgeShadow = false;
  // A second window on each side at this resolution (dpi, both directions;
  // 0: one window a side): the same area of the sheet, asked after the
  // first. The scanner reads one image a side at the larger resolution;
  // the product cuts each window out of it and delivers the second at its
  // own resolution, after the first. Both windows of a side carry the
  // side's window identifier (0 front, 1 back): identifiers 2 and 3 name
  // the windows of a resampling pass.
  uint32_t secondWindowResolution = 0;
  // The second window's area, when it is not the whole sheet's: its upper
  // left corner on the sheet and its size (width 0: the sheet's area).
  double secondWindowLeftMm = 0;
  double secondWindowTopMm = 0;
  double secondWindowWidthMm = 0;
  double secondWindowHeightMm = 0;
  // The upper left corner of the window on the sheet (the second window's
  // own through WindowSpec; the first window's is the sheet's corner).
  double windowLeftMm = 0;
  double windowTopMm = 0;
  // The host asks every window to be read at 300 dpi with the moire
  // reduced on the way down (bit 7 of byte 9 of the option control page).
  bool reduceMoireAt300 = false;
  // With automatic colour: the sensitivity of the colour decision the
  // host's filter settings give (1 to 7, the product's threshold table of
  // that level; 0 leaves the product's default threshold).
  uint32_t colourOrGraySensitivity = 0;
  // Every sheet is a dot sheet (scansim::MakeDotSheet, seeded by sheet and
  // side: black blocks, and lone dots of the other colour on the paper and
  // in the blocks), or the same sheet without its dots (what a host asking
  // the noise filter should receive).
  DotSheets dotSheets = DotSheets::None;
  // The host asks the product's noise filter of 1-bit pages at this level
  // (1 to 3; 0 not asked): a pixel flips when at least 8 - level of its
  // eight neighbours are of the other colour.
  uint32_t emberyLevel = 0;
  // The blank sheets carry the codes a reader finds at any angle
  // (scansim::DrawAnyAngleCodes) in place of the label.
  bool anyAngleCodes = false;
  // The bar types the host's barcode request names (empty: Code 39 and
  // EAN-13, 1 and 5), and the barcode library it names ("": the product's
  // own).
  std::vector<uint32_t> barcodeTypes;
  std::string barcodeLibrary;
  // The codes read at any angle carry fine specks (scansim::AddSpecks over
  // each code's box and a tenth of an inch around it): read at 600 dpi
  // every line through a code meets some, while a copy at 300 averages
  // them away.
  bool speckledCodes = false;
  // The filter mode of the host's filter control page, both sides: 0 the
  // scanner's tone curve of the page's kind, 1 its line-art curve, 3 (or
  // any other above 2) no curve, the levels as read. 2 (error diffusion's
  // curve) is not modelled: such a batch is refused.
  uint8_t filterMode = 0;
  // The host asks the product to correct the warp of bound pages (its
  // filter settings): before the batch the product reads the empty paper
  // path of each side as its background image.
  bool correctWarp = false;
};

// The windows the host sets up on each side: 1, or 2 with a second window.
uint32_t WindowsPerSide(const BatchSpec& spec);
// The batch as window `window` (0 first) of a side asks it: the second
// window's resolution in place of the batch's.
BatchSpec WindowSpec(const BatchSpec& spec, uint32_t window);

// Why a batch cannot be scanned ("" when it can): a depth other than 1, 8
// or 24, G4 on a multi-level page, JPEG on a 1-bit page, no sheets, a
// quality above 100, a sheet larger than the scanner takes, a duplex batch
// of own sheets with a file short of its back, a folio batch that is also
// duplex or of own sheets, a drop-out colour other than 1-3 or on a colour
// window, forms beside own sheets, filter mode 2.
std::string CheckBatchSpec(const BatchSpec& spec);

// The words of a batch, the table the parser reads and the usage prints:
// a plain word ("duplex") or a word with a value ("sheets=", with the
// values it takes in `values`).
struct BatchWord {
  const char* word;
  const char* values;
  const char* meaning;
  // Sets the batch; false when the value does not parse.
  bool (*apply)(const std::string& value, BatchSpec& spec);
};
const std::vector<BatchWord>& BatchWords();
// One command-line word into the batch. False with `error` set for a word
// it does not know or a value it cannot read.
bool ParseBatchWord(const std::string& word, BatchSpec& spec, std::string& error);

// The host's side of the batch's setup, as HostBatch sends it: the SET
// WINDOW data of a side's window (identifier 0 front, 1 back; the unit is
// 1/1200 inch), a DEFINE SCAN MODE page by its code (32h read control with
// the sides to read and a batch of the whole feeder, 36h filter control, 30h option control), the MODE
// SELECT data with the unit, and the SCAN data (the window identifiers).
constexpr uint32_t kHostUnitsPerInch = 1200;
std::vector<uint8_t> HostWindowData(const BatchSpec& spec, uint8_t windowId);
std::vector<uint8_t> HostScanModePage(const BatchSpec& spec, uint8_t code);
std::vector<uint8_t> HostModeSelectData();
std::vector<uint8_t> HostScanWindows(const BatchSpec& spec);

// Pixels of a window side of `mm` at `resolution` dpi: the units the host
// sends (1/1200 inch, rounded) turned into whole pixels.
uint32_t WindowPixels(double mm, uint32_t resolution);

// What lies in the feeder for sheet `sheet` (1 on), side `side`: the
// sample sheets in turn (text, photo, blank), each side with a seed of its
// own, or the user's own image of that side on the scanner's backing; in
// colour or gray as asked (by default: gray unless the batch is in
// colour), as large as the window. Empty (no pixels) when an own image can
// no longer be read.
scansim::SheetImage SourceSheet(const BatchSpec& spec, uint32_t sheet, uint32_t side);
scansim::SheetImage SourceSheet(const BatchSpec& spec, uint32_t sheet, uint32_t side, bool colour);
// The slanted sheet of a batch of slanted sheets (BatchSpec::slanted) for
// sheet `sheet`, side `side`, upright (as fed normally), with its true
// corners in the side's own pixels.
scansim::SlantedSheet SlantedSource(const BatchSpec& spec, uint32_t sheet, uint32_t side, bool colour);
// The page the host should receive for it, uncompressed: the source in the
// batch's depth, gray and colour through the scanner's tone curve of the
// window's brightness (ScannerToneCurve.h), 1 bit binarised (black as 1)
// at the scanner's threshold or, after the line-art curve, at the
// product's; lines without padding.
DeliveredPage ExpectedPage(const BatchSpec& spec, uint32_t sheet, uint32_t side);
// The same page as the scanner sends it: the levels read, without the
// product's tone curve, colour before the sensor's sRGB matrix
// (ExpectedPage maps it through it, SensorColours.h) and, from a sensor
// whose colour lines lie apart, with their fringes (ExpectedPage realigns
// them when the batch leaves the colour-gap correction on,
// ColourAsRealigned); 1 bit binarised as ExpectedPage does, without the
// curve.
DeliveredPage ScannerReadPage(const BatchSpec& spec, uint32_t sheet, uint32_t side);
// A colour sheet of a batch whose sensor reads its colour lines apart
// (BatchSpec::colourLinesApart), as the product delivers it: realigned
// (scansim::RealignOffsetLines) with the colour-gap correction on, with
// the raw stream's fringes when it is cancelled.
scansim::SheetImage ColourAsRealigned(const BatchSpec& spec, const scansim::SheetImage& sheet);

// The backing below the paper in a batch of BatchSpec::edgeShadow (a
// tenth of an inch), and a sheet on it: its last lines the backing, and,
// with `shadow` on the back, the band the trailing edge casts there.
uint32_t ShadowMarginLines(const BatchSpec& spec);
// The margin the product asks around a sheet whose backing it needs (shadow
// removal, deskew): the scanner then reads this much ahead of the sheet.
constexpr double kProductAddedMarginMm = 10;
scansim::SheetImage SheetOnShadowedBacking(const BatchSpec& spec, const scansim::SheetImage& sheet, uint32_t side,
                                           bool shadow);

// The bytes the scanner sends for sheet `sheet` when it was given these SET
// WINDOW blocks (by window identifier) and this filter control page (the
// drop-out colour of each side, which a gray read takes as its gray;
// empty for none): the sensor's raw lines of the
// sheet's sides (both in one line for a duplex batch, each colour plane a
// line of its own), cut or filled with white to the window's line. The
// sheet is made in the form of that window, whatever the host asked of the
// product: colour planes for a colour window, gray for a gray one, bits
// binarised at 128 for a binary one. Empty for a window the simulator
// cannot serve (another resolution than the batch's, a depth other than 1
// or 8 bits, data compressed in the scanner).
std::vector<uint8_t> ScannerSheet(const BatchSpec& spec, uint32_t sheet,
                                  const std::vector<std::vector<uint8_t>>& windows,
                                  const std::vector<uint8_t>& filterControl = {});

// The same sheet as the sensor reads it (BatchSpec::sensorAdjustment): each
// 8-bit line through the sensor model under the registers `sensor` holds,
// the paper's level its reflectance, so that only the product's shading
// makes it the paper's again. A simplex window of 12 bits is served too:
// the sensor's levels packed as the scanner sends them.
std::vector<uint8_t> ScannerSheetThroughSensor(const BatchSpec& spec, uint32_t sheet,
                                               const std::vector<std::vector<uint8_t>>& windows,
                                               const std::vector<uint8_t>& filterControl,
                                               const scansim::PageSensor& sensor);

// Sheets made once, for runs that scan the same batch again and again (a
// benchmark) and should not count the making each time. Keyed by sheet and
// the windows (and filter control page) they were made for.
class SheetCache {
 public:
  std::vector<uint8_t> Sheet(const BatchSpec& spec, uint32_t sheet, const std::vector<std::vector<uint8_t>>& windows,
                             const std::vector<uint8_t>& filterControl = {});

 private:
  std::mutex m_mutex;
  std::map<std::pair<uint32_t, std::vector<std::vector<uint8_t>>>, std::vector<uint8_t>> m_sheets;
};

// Reads every own sheet of the batch once, before anything is scanned: ""
// when all are served (the sheet count and, unless one was named, the
// size then come from them), else the first file's reason. Nothing to do
// for a batch of sample sheets.
std::string ReadOwnSheets(BatchSpec& spec);

// Lays the batch's sheets in the simulator's feeder, each made in the
// scanner's form (ScannerSheet) when the scanner takes it, or taken from
// `cache` when one is given; "" on success, else why the batch cannot be
// fed.
std::string FeedSheets(const BatchSpec& spec, scansim::ScannerSimulator& scanner, SheetCache* cache = nullptr);

}  // namespace vyrhost
