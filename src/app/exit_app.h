// ExitApp: the exit command with its offer to save the data held in memory.
#pragma once

#include <functional>

#include "app/app_context.h"
#include "app/catalog/catalog_commands.h"
#include "app/datafile/datafile_commands.h"

namespace slx {

// The operations the exit command calls; tests put doubles in their place.
struct ExitOperations {
  std::function<void(AppContext&)> CloseCatalog = slx::CloseCatalog;
  std::function<SaveOutcome(AppContext&)> SaveData = slx::SaveData;
  std::function<void(AppContext&)> ClearData = slx::ClearData;
};

// Closes an open catalogue; with data loaded asks "Chcete uložit data z paměti?" (Yes: save,
// then clear; No: clear; Cancel/Esc: stay). A save that fails calls the exit off, so the data
// stay loaded. Otherwise hands cmQuit to the application's own HandleEvent.
void ExitApp(AppContext& context);
void ExitApp(AppContext& context, const ExitOperations& operations);

}  // namespace slx
