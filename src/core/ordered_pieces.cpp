#include "core/ordered_pieces.h"

#include <algorithm>

namespace slx {
namespace {

// The formatting of a table's rows gains little beyond this many threads.
constexpr unsigned kMaxWorkers = 16;

}  // namespace

void MakeInOrder(std::size_t count, const std::function<void(std::size_t, PieceBuffer&)>& make,
                 const std::function<void(const PieceBuffer&)>& use) {
  const unsigned workers =
      count < 2 ? 0 : std::min({UsableCpuCount(), kMaxWorkers, static_cast<unsigned>(count)});
  // Two more than the workers: one being used, one ready, the rest being made.
  OrderedPieces<PieceBuffer> pieces(std::size_t{workers} + 2,
                                    [&](std::uint64_t i, PieceBuffer& out, NoPieceLocal&) {
                                      make(static_cast<std::size_t>(i), out);
                                    });
  pieces.Publish(count);
  pieces.Finish();
  pieces.StartWorkers(workers);
  for (std::size_t i = 0; i < count; ++i) {
    use(*pieces.Next());
    pieces.Done();
  }
}

}  // namespace slx
