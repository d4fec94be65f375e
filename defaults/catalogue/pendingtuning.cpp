// Reading a laser tuning file fills the CAM tool folders, whose rows have
// not landed yet: the import answers "NOTIMP" and keeps the set as it was.
// The folders' owning work deletes this stub and writes the body beside
// them.
#include "core/lang/message.h"
#include "defaults/catalogue/tuningfiles.h"

int CLaserTuningFileData::ImportFile(const std::string& /*path*/) {
  setmsg("NOTIMP");
  SetDefaultsErrorTextRaw("NOTIMP");
  return 1;
}
