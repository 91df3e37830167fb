// Stub until the save command lands: behaves as if the file-name dialog were cancelled.
#include "app/datafile/datafile_commands.h"

namespace slx {

SaveOutcome SaveData(AppContext&) { return SaveOutcome::Cancelled; }

}  // namespace slx
