// Whole small files of the system (/proc, /sys) read with plain system calls: no stream, so the
// first read does not set up the C++ locale machinery at start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace slx {

// The file's bytes, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

}  // namespace slx
