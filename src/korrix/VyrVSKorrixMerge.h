// Merging the front and back scanner settings of a duplex scan.
//
// The scanner reads both sides of a sheet with one scan area and one image
// format, and takes each scan-mode page once for both sides. Each merge
// takes two blocks of one kind (front, back) and writes the result's bytes
// into `out`, which may be the front block itself. When one of the two is
// empty the result is a copy of the other; otherwise it is the front block
// with the fields below merged. Each answers false only when the result
// cannot be made (memory, or a merged geometry a 32-bit field cannot hold);
// `out` is then as it was.
#pragma once

#include "foundation/blocks/VyrWindowData.h"

// X and Y resolution the larger; ULX and ULY the smaller (signed); Width
// and Length to the farther edge; composition 5 when either is RGB, else 2
// when either is gray, else the front's when both agree, else 2; tone the
// front's where both agree (Brightness and Contrast also in composition),
// else 0; Bps 1 when both read 1, else 8; compression type the front's when
// both agree, else 0, and the larger argument; AEMode the front's when both
// agree, else 0; HighSpeed only when both have it. Every other field is the
// front's.
bool MergeWindowDataForDuplex(const CVyrWindowData& front, const CVyrWindowData& back, CVyrWindowData& out);
// ScanSide the back's; AutoSize and BizCard when either page has them.
bool MergeReadControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                   CVyrDefineScanModeData& out);
// Where the pages differ: edge emphasis and byte 9 become 0; on a 36h page
// the drop-out, emphasis and filter-mode bytes 0, the two gamma-mode bits 1.
bool MergeFilterControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                     CVyrDefineScanModeData& out);
// The front page.
bool MergeOptionControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                     CVyrDefineScanModeData& out);
// The read-control page of the background read: the front page.
bool SelectReadControlDataForBackgroundImage(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                             CVyrDefineScanModeData& out);
