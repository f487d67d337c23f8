/*
 * A ring of samples that begins at start_ and holds size_ of them, both changed only under lock_.
 * Counts are samples, not frames, so callers pass even numbers to keep left and right in place.
 */
#include "platform/audio/mic_backend.h"

#include <algorithm>
#include <cmath>

// 44100 / 5 = 8820 frames of two samples make 17640.
TMicLoop::TMicLoop() : ring_(size_t(IMicBackend::kRate / 5) * IMicBackend::kChannels) {}

void TMicLoop::push(const int16_t* samples, size_t count) {
  const std::lock_guard guard(lock_);
  const size_t capacity = ring_.size();
  // A block larger than the ring would overwrite itself, so only its newest samples are taken.
  if (count > capacity) {
    samples += count - capacity;
    count = capacity;
  }
  for (size_t i = 0; i < count; ++i) {
    // When full, the oldest sample makes room for the new one.
    if (size_ == capacity) {
      start_ = (start_ + 1) % capacity;
      --size_;
    }
    ring_[(start_ + size_) % capacity] = samples[i];
    ++size_;
  }
}

size_t TMicLoop::pull(int16_t* out, size_t count) {
  const double gain = gain_.load();
  const std::lock_guard guard(lock_);
  const size_t taken = std::min(count, size_);
  for (size_t i = 0; i < taken; ++i) {
    // A gain above 1 can leave the 16-bit range: 30000 at 1.5 gives 45000 and is clamped to 32767.
    const double value = std::round(ring_[(start_ + i) % ring_.size()] * gain);
    out[i] = int16_t(std::clamp(value, -32768.0, 32767.0));
  }
  std::fill(out + taken, out + count, int16_t(0));
  start_ = (start_ + taken) % ring_.size();
  size_ -= taken;
  return taken;
}

void TMicLoop::clear() {
  const std::lock_guard guard(lock_);
  start_ = size_ = 0;
}

size_t TMicLoop::held() const {
  const std::lock_guard guard(lock_);
  return size_;
}
