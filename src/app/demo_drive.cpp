/*
 * Looks for the demo data by building an ordered list of directories from the program's own
 * location and the configured one, then taking the first that contains CATS. The list and the
 * search are separate functions, so both work on given paths without asking the running process.
 */
#include "app/demo_drive.h"

#include <filesystem>
#include <system_error>

namespace slx {

std::vector<std::string> DemoDirectoryCandidates(const std::string& program_dir,
                                                 const std::string& configured_demo_dir) {
  std::vector<std::string> out;
  // With an empty program_dir the first entry would become "/demo" at the root, so both are left
  // out.
  if (!program_dir.empty()) {
    out.push_back(program_dir + "/demo");                     // build/sideralux, build/demo
    out.push_back(program_dir + "/../share/sideralux/demo");  // PREFIX/bin, PREFIX/share
  }
  if (!configured_demo_dir.empty()) out.push_back(configured_demo_dir);
  return out;
}

std::optional<std::string> FindDemoDirectory(const std::vector<std::string>& candidates) {
  for (const std::string& dir : candidates) {
    std::error_code ec;
    // An error counts as "not there", and the search goes on.
    if (!std::filesystem::is_directory(dir + "/CATS", ec)) continue;
    // A tidy path for the messages that name a catalogue file.
    const std::filesystem::path tidy = std::filesystem::weakly_canonical(dir, ec);
    // For example /usr/bin/../share/sideralux/demo becomes /usr/share/sideralux/demo; if that
    // fails, the untidied path still serves.
    return ec ? dir : tidy.string();
  }
  return std::nullopt;
}

std::optional<std::string> FindDemoDirectory() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string program_dir = ec ? std::string() : self.parent_path().string();
#ifdef SIDERALUX_DEMO_DIR
  const std::string configured = SIDERALUX_DEMO_DIR;
#else
  const std::string configured;
#endif
  return FindDemoDirectory(DemoDirectoryCandidates(program_dir, configured));
}

}  // namespace slx
