#include "core/fold/output3d.h"

#include <sys/stat.h>

#include <string>

#include "korvid/punchdrivers.h"

// The converter is a set of scripts in a "Spatial" folder of a driver
// folder; only its presence is asked, nothing is run here.
int iisSpatialInstalled_impl(const char*, int mesh) {
  const char* script = mesh != 0 ? "runSpatialMeshGUI.bat" : "runSpatialExport.bat";
  for (const std::string& folder : usabledriverfolders()) {
    const std::string path = folder + "/Spatial/" + script;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return 1;
  }
  return 0;
}

int vrmloutputmode = 0;
