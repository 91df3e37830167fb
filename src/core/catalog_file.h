// An opened catalogue file (plain or gzip-compressed). Placeholder until the reader lands.
#pragma once

namespace slx {
class TCatalogFile {
 public:
  virtual ~TCatalogFile() = default;
};
}  // namespace slx
