#include "core/fold/output3d.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "korvid/channels.h"
#include "platform/base/registry.h"

namespace {

constexpr size_t kValueSize = 256;

}  // namespace

// A value under the application's key of the system settings; the text
// must fit the buffer of 256 bytes with its end.
int readappregvalue(const char* subkey, const char* name, char* buffer) {
  if (subkey == nullptr || name == nullptr || buffer == nullptr) return 0;
  const std::string key = std::string("Software\\Plenor\\PlenorCad\\") + subkey;
  qb::RegValue v;
  if (!qb::regGetValue(qb::RegRoot::LocalMachine, key, name, v)) return 0;
  if (v.type != qb::RegType::Sz || v.text.size() + 1 > kValueSize) return 0;
  std::memcpy(buffer, v.text.c_str(), v.text.size() + 1);
  return 1;
}

int fileinfolderexists(const char* folder, const char* file) {
  char path[kValueSize];
  const int n = std::snprintf(path, sizeof path, "%s\\%s", folder, file);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return 0;
  return testfileexists(path) ? 1 : 0;
}

// The converter is a set of scripts in a "Spatial" folder of the driver
// folder its installation names; only their presence is asked, nothing is
// run here.
int iisSpatialInstalled_impl(const char* subkey, int mesh) {
  char value[kValueSize];
  if (subkey == nullptr || subkey[0] == '\0' || !readappregvalue(subkey, "DRIVERPATH", value)) return 0;
  char folder[kValueSize];
  const int n = std::snprintf(folder, sizeof folder, "%s\\Spatial", value);
  if (n < 0 || static_cast<size_t>(n) >= sizeof folder) return 0;
  return fileinfolderexists(folder, mesh != 0 ? "runSpatialMeshGUI.bat" : "runSpatialExport.bat");
}

int vrmloutputmode = 0;
