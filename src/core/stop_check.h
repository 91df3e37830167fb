// Asking a long operation (a scan, a load, a save) to end early: the program was told to end.
// The core knows no signals and no terminal; the caller hands over its own question.
#pragma once

#include <exception>
#include <functional>

namespace slx {

// Asked between pieces of work and around every call that may block: true once the operation
// should end. Called from the thread that started the operation only; an empty one never stops.
// gfx/presenter.h declares the same alias for a view's wait for a key.
using StopCheck = std::function<bool()>;

// Thrown out of a byte source's Read when the stop check said yes while it waited; the
// operations catch it and report their own "stopped" outcome.
struct OperationStopped : std::exception {
  const char* what() const noexcept override { return "stopped on request"; }
};

}  // namespace slx
