/*
 * Searches one page area for bar codes in two stages: lines are read and decoded into reads, then
 * the reads are grouped into codes with rectangles. The searcher collects the angles its rules
 * need, takes the lines at each angle in batches, and decodes both directions of a line under one
 * line number. The reads pile up in a shared list, so grouping has to wait until the last angle is
 * done. Grouping drops what a single line saw, merges overlapping groups, and lets row or column
 * codes grow by re-reading neighbouring lines. The same rule check decides whether a read counts
 * in both stages.
 */
#include "runtime/vyrcodes/BarcodeSearch.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "runtime/vyrcodes/VyrCodesApi.h"

namespace vyrcodes {

namespace {

constexpr int kAngleStep = 15;

// Several types share one decoder, so rules are compared by symbology before anything finer.
// Whatever is not listed falls to EAN/UPC, which makes this meaningful for known types alone.
Symbology SymbologyOf(uint32_t type) {
  switch (type) {
    case kVyrBarCode39:
    case kVyrBarCode39FullAscii:
    case kVyrBarCode39AnyAngle:
      return Symbology::Code39;
    case kVyrBarInterleaved2of5:
      return Symbology::Interleaved2of5;
    case kVyrBarCode128:
    case kVyrBarCode128AnyAngle:
      return Symbology::Code128;
    default:
      return Symbology::EanUpc;
  }
}

// Whether a rule of an EAN/UPC type takes the variant read.
bool TakesVariant(uint32_t type, const RawRead& read) {
  // UPC-A has no variant of its own: it arrives as an EAN-13 read whose first digit is 0, and
  // ApplyRule later takes that digit off. The any-angle EAN/UPC type falls to the default and
  // takes every variant.
  switch (type) {
    case kVyrBarEan13:
      return read.variant == EanVariant::Ean13;
    case kVyrBarUpcA:
      return read.variant == EanVariant::Ean13 && read.text[0] == '0';
    case kVyrBarEan8:
      return read.variant == EanVariant::Ean8;
    case kVyrBarUpcE:
      return read.variant == EanVariant::UpcE;
    default:
      return true;
  }
}

// With no check asked, the text passes whatever `valid` says. Any other mode demands a valid
// check, and just the strip mode shortens the text. Callers set `valid` for texts of two
// characters or more, so the strip leaves at least one.
bool VerifyAndStrip(uint32_t mode, bool valid, std::string& text) {
  if (mode == kVyrBarCheckNone) return true;
  if (!valid) return false;
  if (mode == kVyrBarCheckVerifyAndStrip) text.pop_back();
  return true;
}

// One decoded code on one line. `first` is the end nearer the line's origin, whichever way the
// line was decoded, so reads from both directions compare directly.
struct Read {
  size_t rule = 0;
  std::string text;
  uint32_t lineId = 0;
  int angle = 0;
  Point first;
  Point last;
  double Length() const { return std::hypot(last.x - first.x, last.y - first.y); }
  Point Middle() const { return Point{(first.x + last.x) / 2, (first.y + last.y) / 2}; }
};

// Reads taken to be one printed code. The bounds start inverted, so the first Add sets them
// without a special case.
struct Cluster {
  size_t rule = 0;
  std::string text;
  // A set, not a count: a line that yields the text in both directions still counts as one witness
  // towards the two that Gather demands.
  std::set<uint32_t> lines;
  std::set<int> angles;
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  double length = 0;
  // Slack around the bounds for Near; Gather recomputes it after each Add, because it depends on
  // the length.
  double margin = 0;

  void Add(const Read& read) {
    lines.insert(read.lineId);
    angles.insert(read.angle);
    for (const Point& p : {read.first, read.last}) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    length = std::max(length, read.Length());
  }
  bool Near(const Point& p) const {
    return p.x >= minX - margin && p.x <= maxX + margin && p.y >= minY - margin && p.y <= maxY + margin;
  }
  // Uses the bare bounds without the margin, so merging two clusters is stricter than adding a
  // read to one.
  bool Overlaps(const Cluster& other) const {
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
  }
};

// The runs of `runs` the other way round, with their starts in the
// reversed line's samples.
void Reverse(const LineRuns& runs, uint32_t length, LineRuns& reversed) {
  // Runs alternate from white at index 0, so bars sit at odd indexes, and the reversed list must
  // keep that. Widths 0,3,2,1 over 6 samples become 0,1,2,3 with starts 0,0,1,3.
  reversed.widths.clear();
  reversed.starts.clear();
  const size_t n = runs.widths.size();
  if (n % 2 == 0) {  // the line ends black: a white run of none leads
    reversed.widths.push_back(0);
    reversed.starts.push_back(0);
  }
  for (size_t i = n; i-- > 0;) {
    // An empty leading white run would become an empty trailing one, so it is dropped.
    if (i == 0 && runs.widths[0] == 0) break;
    reversed.widths.push_back(runs.widths[i]);
    reversed.starts.push_back(length - runs.starts[i] - runs.widths[i]);
  }
}

class Searcher {
 public:
  Searcher(const PageBits& page, const SearchRequest& request) : m_page(page), m_request(request) {}

  std::vector<FoundCode> Run() {
    // A set, so that angles 0 and 90, wanted by both kinds of type, are read once.
    std::set<int> angles;
    bool anyAngle = false;
    for (const TypeRule& rule : m_request.rules) {
      if (AnyAngleType(rule.type)) anyAngle = true;
    }
    if (HasFixed()) {
      if (m_request.orientation & kVyrBarBarsUpright) angles.insert(0);
      if (m_request.orientation & kVyrBarBarsLying) angles.insert(90);
    }
    if (anyAngle) {
      for (int a = 0; a < 180; a += kAngleStep) angles.insert(a);
    }
    for (int angle : angles) ReadLines(angle);
    return Codes();
  }

 private:
  bool HasFixed() const {
    for (const TypeRule& rule : m_request.rules) {
      if (!AnyAngleType(rule.type)) return true;
    }
    return false;
  }
  bool FixedAt(int angle) const {
    return (angle == 0 && (m_request.orientation & kVyrBarBarsUpright)) ||
           (angle == 90 && (m_request.orientation & kVyrBarBarsLying));
  }

  // The symbologies some rule reads at the angle.
  std::vector<Symbology> SymbologiesAt(int angle) const {
    // Each symbology is listed once, in rule order. That order matters: Decode stops at the first
    // decoder that succeeds at a bar.
    std::vector<Symbology> out;
    for (const TypeRule& rule : m_request.rules) {
      if (AnyAngleType(rule.type) || FixedAt(angle)) {
        const Symbology s = SymbologyOf(rule.type);
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
      }
    }
    return out;
  }

  // The rule that reads `read` on a line at `angle` and its text: a type
  // of one orientation first where the angle is its own, full ASCII before
  // plain Code 39 when the text spells pairs, UPC-A before EAN-13.
  bool Choose(int angle, const RawRead& read, size_t& chosen, std::string& text) const {
    // One-orientation types score 2 and any-angle types 0, with 1 more for UPC-A or a full-ASCII
    // text. A read with a leading 0 thus gives UPC-A 3 against EAN-13's 2. The comparison is
    // strict, so the earlier rule wins a tie.
    int bestRank = -1;
    for (size_t i = 0; i < m_request.rules.size(); ++i) {
      const TypeRule& rule = m_request.rules[i];
      const bool any = AnyAngleType(rule.type);
      if (SymbologyOf(rule.type) != read.symbology || (!any && !FixedAt(angle))) continue;
      if (!TakesVariant(rule.type, read)) continue;
      int rank = any ? 0 : 2;
      if (rule.type == kVyrBarUpcA) rank += 1;
      if (rule.type == kVyrBarCode39FullAscii && read.text.find_first_of("$%/+") != std::string::npos) rank += 1;
      if (rank > bestRank) {
        bestRank = rank;
        chosen = i;
      }
    }
    // The check and length are applied to the winner alone; if it refuses, the read is dropped and
    // no lower-ranked rule is tried. The rank test comes first because `chosen` is unset when
    // nothing matched.
    return bestRank >= 0 && ApplyRule(m_request.rules[chosen], read, text);
  }

  void ReadLines(int angle) {
    const std::vector<Symbology> symbologies = SymbologiesAt(angle);
    if (symbologies.empty()) return;
    const uint32_t spacing = angle == 0 ? m_request.rowSpacing : m_request.columnSpacing;
    const std::vector<Line> lines = LinesAcross(m_request.area, angle, spacing);
    for (size_t first = 0; first < lines.size(); first += kLinesSideBySide) {
      const size_t batch = std::min(lines.size() - first, kLinesSideBySide);
      ReadLines(lines.data() + first, batch, angle);
      for (size_t k = 0; k < batch; ++k) {
        const Line& line = lines[first + k];
        // Numbers run on across angles, so lines at two different angles count as two witnesses
        // for a code.
        const uint32_t id = m_nextLine++;
        Reverse(m_batch[k], line.length, m_reversed);
        Decode(m_reversed, line, angle, id, symbologies, true);
        Decode(m_batch[k], line, angle, id, symbologies, false);
      }
    }
  }

  // The runs of `count` lines (at most kLinesSideBySide) into m_batch.
  void ReadLines(const Line* lines, size_t count, int angle) {
    // Rows have their own reader, which takes a whole pixel row of the area; lines at other angles
    // are sampled together.
    if (angle != 0) {
      ReadAlongEach(m_page, lines, count, m_batch);
      return;
    }
    for (size_t k = 0; k < count; ++k) {
      ReadRow(m_page, m_request.area, static_cast<uint32_t>(std::lround(lines[k].origin.y)), m_batch[k]);
    }
  }

  void Decode(const LineRuns& runs, const Line& line, int angle, uint32_t id,
              const std::vector<Symbology>& symbologies, bool reversed) {
    const Runs view{runs.widths.data(), runs.widths.size()};
    for (size_t bar = 1; bar < view.count; bar += 2) {
      // A 3-pixel bar after a 5-pixel gap is skipped, as 5 is below 6. The first bar is exempt,
      // since the white before it may be cut off by the line's start.
      if (bar > 1 && view.widths[bar - 1] < 2 * view.widths[bar]) continue;  // no quiet zone could be this narrow
      for (Symbology s : symbologies) {
        RawRead raw;
        if (!TryDecode(s, view, bar, raw)) continue;
        size_t rule = 0;
        std::string text;
        if (Choose(angle, raw, rule, text)) {
          Read read;
          read.rule = rule;
          read.text = std::move(text);
          read.lineId = id;
          read.angle = angle;
          // Both are sample positions in the direction decoded, `last` being the final sample of
          // the last bar. In a reversed line of 100 samples, 10 and 59 map to 89 and 40, and the
          // min and max below put them back in line order.
          const uint32_t first = runs.starts[raw.firstBar];
          const uint32_t last = runs.starts[raw.endRun - 1] + runs.widths[raw.endRun - 1] - 1;
          const double a = reversed ? line.length - 1.0 - first : first;
          const double b = reversed ? line.length - 1.0 - last : last;
          read.first = line.At(std::min(a, b));
          read.last = line.At(std::max(a, b));
          m_reads.push_back(std::move(read));
        }
        // `endRun` is one past the last bar, so this is that bar's odd index and the loop's step
        // of 2 lands on the next bar. With `endRun` 30, the search resumes at 31. It skips ahead
        // even when no rule took the read, so the inside of a code is not searched again.
        bar = raw.endRun - 1;  // the next bar after the code
        break;
      }
    }
  }

  static bool TryDecode(Symbology s, const Runs& runs, size_t bar, RawRead& raw) {
    switch (s) {
      case Symbology::Code39:
        return DecodeCode39(runs, bar, raw);
      case Symbology::Interleaved2of5:
        return DecodeInterleaved2of5(runs, bar, raw);
      case Symbology::Code128:
        return DecodeCode128(runs, bar, raw);
      case Symbology::EanUpc:
        return DecodeEanUpc(runs, bar, raw);
    }
    return false;
  }

  std::vector<Cluster> Gather() const {
    std::vector<Cluster> clusters;
    for (const Read& read : m_reads) {
      // Points into the vector, so it must not outlive the next emplace_back; it is looked up
      // afresh for each read.
      Cluster* home = nullptr;
      for (Cluster& c : clusters) {
        if (c.rule == read.rule && c.text == read.text && c.Near(read.Middle())) {
          home = &c;
          break;
        }
      }
      if (home == nullptr) {
        clusters.emplace_back();
        home = &clusters.back();
        home->rule = read.rule;
        home->text = read.text;
      }
      home->Add(read);
      // With spacings of 4 and a code 300 long, the margin is max(16, 150) = 150. The length part
      // lets slanted reads of one code join although their middles drift apart.
      home->margin = std::max(4.0 * std::max(m_request.rowSpacing, m_request.columnSpacing), home->length / 2);
    }
    // One code read by lines of two types (one orientation and any angle)
    // is the one of one orientation.
    std::vector<Cluster> merged;
    for (Cluster& c : clusters) {
      // Applied before merging, so two clusters of one line each do not add up to a code.
      if (c.lines.size() < 2) continue;
      bool taken = false;
      for (Cluster& m : merged) {
        if (m.text == c.text && SymbologyOf(Type(m)) == SymbologyOf(Type(c)) && m.Overlaps(c)) {
          if (AnyAngleType(Type(m)) && !AnyAngleType(Type(c))) m.rule = c.rule;
          m.lines.insert(c.lines.begin(), c.lines.end());
          // Joining the angles also affects Grow, which leaves a code read at more than one angle
          // as it is.
          m.angles.insert(c.angles.begin(), c.angles.end());
          m.minX = std::min(m.minX, c.minX);
          m.minY = std::min(m.minY, c.minY);
          m.maxX = std::max(m.maxX, c.maxX);
          m.maxY = std::max(m.maxY, c.maxY);
          taken = true;
          break;
        }
      }
      if (!taken) merged.push_back(c);
    }
    return merged;
  }

  uint32_t Type(const Cluster& c) const { return m_request.rules[c.rule].type; }

  // Whether the single row or column at `at` still reads the cluster's text
  // between `from` and `to` along it.
  bool ReadsAt(const Cluster& c, int angle, uint32_t at, double from, double to) {
    Line line;
    const double margin = std::max(8.0, c.length / 4);
    const double start = std::max(0.0, from - margin);
    const double limit = angle == 0 ? m_request.area.right - 1.0 : m_request.area.bottom - 1.0;
    const double lowest = angle == 0 ? m_request.area.left : m_request.area.top;
    const double begin = std::max(start, lowest);
    const double end = std::min(to + margin, limit);
    if (end <= begin) return false;
    line.origin = angle == 0 ? Point{begin, static_cast<double>(at)} : Point{static_cast<double>(at), begin};
    line.direction = angle == 0 ? Point{1, 0} : Point{0, 1};
    // Both ends are included: from 10 to 59 makes 50 samples.
    line.length = static_cast<uint32_t>(end - begin) + 1;
    ReadAlong(m_page, line, m_runs);
    Reverse(m_runs, line.length, m_reversed);
    for (const LineRuns* runs : {&m_runs, &m_reversed}) {
      const Runs view{runs->widths.data(), runs->widths.size()};
      for (size_t bar = 1; bar < view.count; bar += 2) {
        RawRead raw;
        std::string text;
        if (TryDecode(SymbologyOf(Type(c)), view, bar, raw) &&
            ApplyRule(m_request.rules[c.rule], raw, text) && text == c.text) {
          return true;
        }
      }
    }
    return false;
  }

  // Grows a code read along rows (or columns) alone across its bars.
  void Grow(Cluster& c) {
    if (c.angles.size() != 1) return;
    const int angle = *c.angles.begin();
    if (angle != 0 && angle != 90) return;
    const uint32_t spacing = angle == 0 ? m_request.rowSpacing : m_request.columnSpacing;
    // References into the cluster, so each accepted step widens its rectangle at once.
    double& low = angle == 0 ? c.minY : c.minX;
    double& high = angle == 0 ? c.maxY : c.maxX;
    const double from = angle == 0 ? c.minX : c.minY;
    const double to = angle == 0 ? c.maxX : c.maxY;
    const double floor = angle == 0 ? m_request.area.top : m_request.area.left;
    const double ceiling = (angle == 0 ? m_request.area.bottom : m_request.area.right) - 1.0;
    // At most spacing - 1 steps, since the next line of the search lies a full spacing away: 3
    // rows at a spacing of 4. The floor test also keeps the cast to unsigned from seeing a
    // negative number.
    for (uint32_t step = 1; step < spacing && low - 1 >= floor; ++step) {
      if (!ReadsAt(c, angle, static_cast<uint32_t>(low - 1), from, to)) break;
      low -= 1;
    }
    for (uint32_t step = 1; step < spacing && high + 1 <= ceiling; ++step) {
      if (!ReadsAt(c, angle, static_cast<uint32_t>(high + 1), from, to)) break;
      high += 1;
    }
  }

  std::vector<FoundCode> Codes() {
    std::vector<Cluster> clusters = Gather();
    std::vector<FoundCode> codes;
    for (Cluster& c : clusters) {
      Grow(c);
      FoundCode code;
      code.type = Type(c);
      code.text = c.text;
      code.left = static_cast<int32_t>(std::lround(c.minX));
      code.top = static_cast<int32_t>(std::lround(c.minY));
      // The bounds hold the last pixel read, while the result's right and bottom are exclusive: 40
      // to 89 becomes 40 to 90.
      code.right = static_cast<int32_t>(std::lround(c.maxX)) + 1;
      code.bottom = static_cast<int32_t>(std::lround(c.maxY)) + 1;
      codes.push_back(std::move(code));
    }
    std::sort(codes.begin(), codes.end(), [](const FoundCode& a, const FoundCode& b) {
      return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    // Cut after sorting, so the codes kept are the topmost, then leftmost, rather than the first
    // found.
    if (codes.size() > m_request.count) codes.resize(m_request.count);
    return codes;
  }

  // Both references are borrowed; the page and the request must outlive the searcher.
  const PageBits& m_page;
  const SearchRequest& m_request;
  std::vector<Read> m_reads;
  uint32_t m_nextLine = 0;
  LineRuns m_runs;
  LineRuns m_reversed;
  LineRuns m_batch[kLinesSideBySide];  // the runs of the lines read side by side
};

}  // namespace

bool KnownType(uint32_t type) {
  // Relies on the one-orientation types being numbered without foreign values between Code 39 and
  // UPC-E.
  return (type >= kVyrBarCode39 && type <= kVyrBarUpcE) || AnyAngleType(type);
}

bool AnyAngleType(uint32_t type) {
  return type == kVyrBarCode128AnyAngle || type == kVyrBarCode39AnyAngle || type == kVyrBarEanUpcAnyAngle;
}

// `text` is overwritten before the checks run, so its content means nothing when the answer is
// false.
bool ApplyRule(const TypeRule& rule, const RawRead& read, std::string& text) {
  if (SymbologyOf(rule.type) != read.symbology || !TakesVariant(rule.type, read)) return false;
  text = read.text;
  switch (read.symbology) {
    case Symbology::Code39: {
      bool valid = false;
      if (text.size() >= 2) {
        int sum = 0;
        // The sum covers all but the last character, which must be the sum's remainder by 43. For
        // "ABL", 10 + 11 = 21, which is L.
        for (size_t i = 0; i + 1 < text.size(); ++i) sum += Code39Value(text[i]);
        valid = Code39Character(sum % 43) == text.back();
      }
      // The check belongs to the raw characters, so it is verified and stripped before pairs are
      // spelled out; afterwards the last character could be half of a pair's result.
      if (!VerifyAndStrip(rule.checkDigit, valid, text)) return false;
      if (rule.type == kVyrBarCode39FullAscii) {
        std::string spelled;
        if (!ExpandFullAscii(text, spelled)) return false;
        text = std::move(spelled);
      }
      break;
    }
    case Symbology::Interleaved2of5: {
      // The size test comes first and keeps size() - 1 from wrapping on an empty text.
      const bool valid = text.size() >= 2 && Modulo10Check(text.substr(0, text.size() - 1)) == text.back() - '0';
      if (!VerifyAndStrip(rule.checkDigit, valid, text)) return false;
      break;
    }
    case Symbology::Code128:
      break;  // the check symbol is verified by the decoder and never part of the text
    case Symbology::EanUpc:
      if (rule.type == kVyrBarUpcA) text.erase(0, 1);
      // No check is computed here; the mode just decides whether the last digit stays. A 13-digit
      // UPC-A read is 12 digits after the line above and 11 once stripped.
      if (rule.checkDigit == kVyrBarCheckVerifyAndStrip) text.pop_back();
      break;
  }
  // The least length is measured on the final text, after stripping and spelling out, and an empty
  // text is refused even when the minimum is 0.
  return !text.empty() && text.size() >= rule.minimumLength;
}

std::vector<FoundCode> SearchCodes(const PageBits& page, const SearchRequest& request) {
  if (request.area.Empty() || request.count == 0 || request.rules.empty()) return {};
  Searcher searcher(page, request);
  return searcher.Run();
}

}  // namespace vyrcodes
