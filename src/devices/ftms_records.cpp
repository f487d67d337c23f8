#include "devices/ftms_records.h"

#include "devices/ble_bytes.h"

#include <array>

namespace {
// One field of a record: the flag bit that announces it, whether a set bit
// means present (true) or absent (false), and its size in bytes.
struct TField {
  int bit;
  bool presentWhenSet;
  int size;
};

std::optional<int> walk(const TField* fields, int count, int flags, int wanted) {
  int pos = 2;  // after the 16-bit flags
  for (int i = 0; i < count; ++i) {
    const bool set = (flags >> fields[i].bit) & 1;
    const bool present = set == fields[i].presentWhenSet;
    if (i == wanted) return present ? std::optional<int>(pos) : std::nullopt;
    if (present) pos += fields[i].size;
  }
  return std::nullopt;
}

// FTMS Indoor Bike Data: bit 0 ("more data") set means no instantaneous speed.
constexpr std::array<TField, 10> kBike = {{{0, false, 2}, {1, true, 2}, {2, true, 2}, {3, true, 2},
                                           {4, true, 3}, {5, true, 2}, {6, true, 2}, {7, true, 2},
                                           {8, true, 5}, {9, true, 1}}};
// FTMS Rower Data: bit 0 set means no stroke rate and stroke count.
constexpr std::array<TField, 11> kRower = {{{0, false, 1}, {0, false, 2}, {1, true, 1}, {2, true, 3},
                                            {3, true, 2}, {4, true, 2}, {5, true, 2}, {6, true, 2},
                                            {7, true, 2}, {8, true, 5}, {9, true, 1}}};
// Cycling Power Measurement after the instantaneous power (bytes 2 and 3).
constexpr std::array<TField, 5> kPower = {{{0, true, 1}, {2, true, 2}, {4, true, 6}, {5, true, 2}, {5, true, 2}}};
}  // namespace

std::optional<int> TFtmsRecords::indoorBikePos(int flags, TBikeField field) {
  return walk(kBike.data(), int(kBike.size()), flags, int(field));
}

std::optional<int> TFtmsRecords::rowerPos(int flags, TRowerField field) {
  return walk(kRower.data(), int(kRower.size()), flags, int(field));
}

std::optional<int> TFtmsRecords::cyclingPowerPos(int flags, TPowerField field) {
  const auto pos = walk(kPower.data(), int(kPower.size()), flags, int(field));
  return pos ? std::optional<int>(*pos + 2) : std::nullopt;
}

std::optional<int> TFtmsRecords::cscCrankPos(int flags) {
  if (!(flags & 0x02)) return std::nullopt;
  return (flags & 0x01) ? 7 : 1;
}
