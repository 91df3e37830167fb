// The state the subsystems share for a whole run: one object, made by the main routine (or a
// test), reachable from every command operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/catalog_file.h"
#include "core/memory_budget.h"
#include "core/star_list.h"

namespace slx {

struct FieldOfView {
  double RAMin = 0;  // degrees
  double RAMax = 0;
  double DecMin = 0;
  double DecMax = 0;
  double LimitMag = 0;  // stars must be strictly brighter (smaller)
};

struct SkyState {
  explicit SkyState(MemoryBudget budget) : Budget(budget) {}

  TStarList StarList;
  // The open catalogue; null iff CatalogOpen is false.
  std::unique_ptr<OpenedCatalog> CatalogFile;
  std::int64_t StarCount = 0;  // records appended by the latest scan
  FieldOfView View;
  bool CatalogOpen = false;
  bool DataLoaded = false;
  std::string CatalogName;  // the DOS path as built from the dialog, e.g. "D:\CATS\hip_main.dat"
  MemoryBudget Budget;

  // True while two more records' worth (568 bytes) fit in the budget with what the list holds.
  bool RoomForStar() const { return Budget.FreeWith(StarList.RecordsHeld()) >= kRoomNeeded; }
};

}  // namespace slx
