// Float48: every encoding with E != 0 decodes and encodes back to the same six bytes; any double
// encodes to something that decodes and re-encodes stably.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/float48.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 6) {
    slx::Float48Bytes bytes;
    std::memcpy(bytes.data(), data, 6);
    const double v = slx::DecodeFloat48(bytes);
    const slx::Float48Bytes again = slx::EncodeFloat48(v);
    if (bytes[0] != 0 && again != bytes) std::abort();
    if (bytes[0] == 0 && v != 0) std::abort();
  }
  if (size >= 8) {
    double x;
    std::memcpy(&x, data, sizeof x);
    const slx::Float48Bytes once = slx::EncodeFloat48(x);
    const slx::Float48Bytes twice = slx::EncodeFloat48(slx::DecodeFloat48(once));
    if (once != twice) std::abort();
  }
  return 0;
}
