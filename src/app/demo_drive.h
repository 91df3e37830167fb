// Where `sideralux --demo` finds the demo catalogues (a directory holding CATS/hip_main.dat and
// CATS/tyc_main.dat): beside the program in a build tree, under share/ of the prefix it was
// installed to, or in the data directory the build was configured for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace slx {

// The directories looked at, in order, for a program at `program_dir` (empty if unknown) built
// for the data directory `configured_demo_dir` (empty if none).
std::vector<std::string> DemoDirectoryCandidates(const std::string& program_dir,
                                                 const std::string& configured_demo_dir);
// The first candidate that has a CATS directory, or nullopt.
std::optional<std::string> FindDemoDirectory(const std::vector<std::string>& candidates);
// The same for the running program.
std::optional<std::string> FindDemoDirectory();

}  // namespace slx
