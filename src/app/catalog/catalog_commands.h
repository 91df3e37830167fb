// The catalogue commands: choosing and opening a catalogue, closing it, reading stars from it
// (field-of-view dialog and scan), and clearing the stars held in memory.
#pragma once

#include "app/app_context.h"

namespace slx {

void OpenCatalog(AppContext& context);   // cmOpenCatalog
void CloseCatalog(AppContext& context);  // cmCloseCatalog; also run by the exit command
void ReadCatalog(AppContext& context);   // cmReadCatalog
// cmClearData; also run by the exit command. Asks first; only No keeps the data.
void ClearData(AppContext& context);

}  // namespace slx
