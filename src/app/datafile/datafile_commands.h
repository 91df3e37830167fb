// The star data file commands: saving the field of view and the stars, loading them back.
#pragma once

#include "app/app_context.h"
#include "core/star_file_load.h"
#include "core/star_file_save.h"

namespace slx {

enum class SaveOutcome {
  Written,    // the file was written completely
  Cancelled,  // the file-name dialog was cancelled: nothing written
  Failed,     // writing failed (the user was told) or a termination signal stopped it; an
              // existing file is left as it was
};

SaveOutcome SaveData(AppContext& context);  // cmSaveData; also run by the exit command's Yes
// The same through the given system calls (tests imitate a full or forbidding disk with them).
SaveOutcome SaveDataWith(AppContext& context, const FileWriteOps& ops);
void LoadData(AppContext& context);  // cmLoadData

}  // namespace slx
