#include "core/mapped_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <mutex>

namespace slx {
namespace {

struct GuardFrame {
  sigjmp_buf env;
  const char* begin;
  const char* end;
};

thread_local GuardFrame* t_frame = nullptr;

// The handler is there while a mapping lives; the one it replaced is put back after the last.
std::mutex g_install_mutex;
int g_mappings = 0;
struct sigaction g_previous {};

void OnBusError(int sig, siginfo_t* info, void* ucontext) {
  const GuardFrame* const frame = t_frame;
  const char* const at = static_cast<const char*>(info->si_addr);
  if (frame != nullptr && info->si_code > 0 && at >= frame->begin && at < frame->end)
    siglongjmp(const_cast<GuardFrame*>(frame)->env, 1);
  if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
    g_previous.sa_sigaction(sig, info, ucontext);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
    return;
  }
  // Not ours and nobody else's: the default action, by the fault happening again on return
  // (or, for a SIGBUS that was sent, by sending it again).
  signal(SIGBUS, SIG_DFL);
  if (info->si_code <= 0) raise(sig);
}

void InstallHandler() {
  std::lock_guard lock(g_install_mutex);
  if (g_mappings++ > 0) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

void RemoveHandler() {
  std::lock_guard lock(g_install_mutex);
  if (--g_mappings > 0) return;
  sigaction(SIGBUS, &g_previous, nullptr);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd, std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  void* const data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  InstallHandler();
  return std::unique_ptr<MappedFile>(
      new MappedFile(static_cast<const char*>(data), static_cast<std::size_t>(size)));
}

MappedFile::~MappedFile() {
  ::munmap(const_cast<char*>(data_), size_);
  RemoveHandler();
}

bool MappedFile::ReadGuarded(void (*fn)(void*), void* context) const {
  GuardFrame frame;
  frame.begin = data_;
  frame.end = data_ + size_;
  GuardFrame* const outer = t_frame;
  if (sigsetjmp(frame.env, 1) != 0) {
    t_frame = outer;
    return false;
  }
  t_frame = &frame;
  try {
    fn(context);
  } catch (...) {
    t_frame = outer;
    throw;
  }
  t_frame = outer;
  return true;
}

}  // namespace slx
