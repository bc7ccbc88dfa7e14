// The stages of the moire-reducing conversion (see MoireStages.h).
// Cost per source sample: 2R + 1 products for each filter, and the
// coverage of about S / D + 1 source items for each resampler; the
// weights across the line are tabled once per conversion, those down the
// page are computed per line.
#include "runtime/vyrpix/MoireStages.h"

#include <algorithm>
#include <cstring>

namespace vyrpix::moire {

uint32_t RadiusOf(uint32_t source, uint32_t destination) {
  if (destination == 0 || destination >= source) return 0;
  const uint32_t ratio = static_cast<uint32_t>((uint64_t{source} + destination / 2) / destination);
  return ratio <= 1 ? 0 : std::min(ratio - 1, kMaxRadius);
}

std::vector<uint32_t> BinomialRow(uint32_t radius) {
  std::vector<uint32_t> row(1, 1);
  for (uint32_t n = 0; n < 2 * radius; ++n) {
    std::vector<uint32_t> next(row.size() + 1, 0);
    for (size_t t = 0; t < row.size(); ++t) {
      next[t] += row[t];
      next[t + 1] += row[t];
    }
    row.swap(next);
  }
  return row;
}

uint32_t CoverageWeight(uint64_t k, uint64_t i, uint64_t source, uint64_t destination) {
  const uint64_t start = k * source;
  const uint64_t low = std::max(start, i * destination);
  const uint64_t high = std::min(start + source, (i + 1) * destination);
  if (high <= low) return 0;
  const auto running = [&](uint64_t at) { return ((at - start) * kWeightOne + source / 2) / source; };
  return static_cast<uint32_t>(running(high) - running(low));
}

uint64_t FirstSourceOf(uint64_t k, uint64_t source, uint64_t destination) { return k * source / destination; }

uint64_t EndSourceOf(uint64_t k, uint64_t source, uint64_t destination) {
  return std::min(source, ((k + 1) * source + destination - 1) / destination);
}

namespace {

uint8_t Normalised(uint32_t sum, uint32_t shift) {
  return static_cast<uint8_t>(shift == 0 ? sum : (sum + (1u << (shift - 1))) >> shift);
}

}  // namespace

// ------------------------------------------------------------ across the line

void HorizontalFilter::Apply(const uint8_t* in, uint8_t* out, uint32_t width, uint32_t channels) const {
  if (radius == 0) {
    std::memcpy(out, in, size_t{width} * channels);
    return;
  }
  const uint32_t shift = 2 * radius;
  const int64_t last = static_cast<int64_t>(width) - 1;
  for (uint32_t x = 0; x < width; ++x) {
    const bool inside = x >= radius && uint64_t{x} + radius <= static_cast<uint64_t>(last);
    for (uint32_t c = 0; c < channels; ++c) {
      uint32_t sum = 0;
      for (uint32_t t = 0; t < row.size(); ++t) {
        int64_t at = static_cast<int64_t>(x) + t - radius;
        if (!inside) at = std::clamp<int64_t>(at, 0, last);
        sum += row[t] * in[static_cast<size_t>(at) * channels + c];
      }
      out[size_t{x} * channels + c] = Normalised(sum, shift);
    }
  }
}

void HorizontalResampler::Build(uint32_t source, uint32_t destination) {
  sourceWidth = source;
  destinationWidth = destination;
  first.assign(destination, 0);
  weightStart.assign(size_t{destination} + 1, 0);
  weights.clear();
  for (uint32_t j = 0; j < destination; ++j) {
    const uint64_t begin = FirstSourceOf(j, source, destination);
    const uint64_t end = EndSourceOf(j, source, destination);
    first[j] = static_cast<uint32_t>(begin);
    weightStart[j] = static_cast<uint32_t>(weights.size());
    for (uint64_t i = begin; i < end; ++i)
      weights.push_back(static_cast<uint16_t>(CoverageWeight(j, i, source, destination)));
  }
  weightStart[destination] = static_cast<uint32_t>(weights.size());
}

void HorizontalResampler::Apply(const uint8_t* in, uint8_t* out, uint32_t channels) const {
  for (uint32_t j = 0; j < destinationWidth; ++j) {
    const uint8_t* from = in + size_t{first[j]} * channels;
    const uint16_t* weight = weights.data() + weightStart[j];
    const uint32_t count = weightStart[j + 1] - weightStart[j];
    for (uint32_t c = 0; c < channels; ++c) {
      uint32_t sum = 0;
      for (uint32_t t = 0; t < count; ++t) sum += uint32_t{weight[t]} * from[size_t{t} * channels + c];
      out[size_t{j} * channels + c] = Normalised(sum, 8);
    }
  }
}

// ------------------------------------------------------------ down the page

void VerticalFilter::Start(size_t bytes) {
  running = true;
  lineBytes = bytes;
  received = 0;
  ring.assign((2 * size_t{radius} + 1) * bytes, 0);
  filtered.assign(bytes, 0);
  sums.assign(bytes, 0);
}

uint64_t VerticalFilter::FilteredAfter(uint64_t more, bool finish) const {
  const uint64_t lines = received + more;
  if (finish) return lines;
  return lines > radius ? lines - radius : 0;
}

const uint8_t* VerticalFilter::Stored(uint64_t index) const {
  return ring.data() + static_cast<size_t>(index % (2 * uint64_t{radius} + 1)) * lineBytes;
}

void VerticalFilter::Add(const uint8_t* line, const LineSink& sink) {
  std::memcpy(const_cast<uint8_t*>(Stored(received)), line, lineBytes);
  ++received;
  if (received > radius) Emit(received - 1 - radius, received - 1, sink);
}

void VerticalFilter::Finish(const LineSink& sink) {
  running = false;
  if (received == 0) return;
  for (uint64_t i = received > radius ? received - radius : 0; i < received; ++i) Emit(i, received - 1, sink);
}

void VerticalFilter::Emit(uint64_t index, uint64_t last, const LineSink& sink) {
  if (radius == 0) {
    sink(Stored(index));
    return;
  }
  std::fill(sums.begin(), sums.end(), 0u);
  for (uint32_t t = 0; t < row.size(); ++t) {
    const int64_t at = std::clamp<int64_t>(static_cast<int64_t>(index) + t - radius, 0, static_cast<int64_t>(last));
    const uint8_t* in = Stored(static_cast<uint64_t>(at));
    const uint32_t weight = row[t];
    for (size_t b = 0; b < lineBytes; ++b) sums[b] += weight * in[b];
  }
  for (size_t b = 0; b < lineBytes; ++b) filtered[b] = Normalised(sums[b], 2 * radius);
  sink(filtered.data());
}

void VerticalResampler::Start(size_t bytes) {
  lineBytes = bytes;
  added = 0;
  emitted = 0;
  opened = 0;
  for (auto& accumulator : open) spare.push_back(std::move(accumulator));
  open.clear();
  out.assign(bytes, 0);
}

uint64_t VerticalResampler::CompleteAfter(uint64_t lines) const { return lines * destinationLines / sourceLines; }

void VerticalResampler::Add(const uint8_t* line, const LineSink& sink) {
  const uint64_t i = added++;
  const uint64_t end = ((i + 1) * destinationLines + sourceLines - 1) / sourceLines;
  for (; opened < end; ++opened) {
    std::vector<uint32_t> accumulator;
    if (!spare.empty()) {
      accumulator = std::move(spare.back());
      spare.pop_back();
    }
    accumulator.assign(lineBytes, 0);
    open.push_back(std::move(accumulator));
  }
  for (size_t j = 0; j < open.size(); ++j) {
    const uint32_t weight = CoverageWeight(emitted + j, i, sourceLines, destinationLines);
    if (weight == 0) continue;
    uint32_t* sums = open[j].data();
    for (size_t b = 0; b < lineBytes; ++b) sums[b] += weight * line[b];
  }
  // A destination line whose coverage ends within this source line is whole.
  size_t done = 0;
  while (done < open.size() && (emitted + 1) * sourceLines <= (i + 1) * destinationLines) {
    const uint32_t* sums = open[done].data();
    for (size_t b = 0; b < lineBytes; ++b) out[b] = Normalised(sums[b], 8);
    sink(out.data());
    ++emitted;
    ++done;
  }
  for (size_t j = 0; j < done; ++j) spare.push_back(std::move(open[j]));
  open.erase(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace vyrpix::moire
