// Parameter files of any content read by the rows that name them: a
// manufacturing set of the current version, one of an older version (its
// file carried over from the older layout) and an NC tuning row. No crash,
// a set that read its file is of the current version, and a failed read
// leaves a reason.
//
// The first byte chooses the row: 0 current set, 1 older set, 2 tuning
// file (the byte modulo 3); the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/nctuning.h"
#include "defaults/defaults.h"

namespace {

std::string folder() {
  static std::string dir = [] {
    char templ[] = "/tmp/paramfile_fuzzXXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    setenv("QUORBYX_REGISTRY_DIR", made, 1);
    return std::string(made);
  }();
  return dir;
}

void writefile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

int load(CParameterSetTableData& row, const std::string& path) {
  row.SetText("PathName", path);
  row.SetLoaded(true);
  const int status = row.Load(kDefaultsParameterFile);
  if (status != 0 && DefaultsErrorText().empty()) std::abort();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = folder() + "/param.txt";
  writefile(path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  switch (data[0] % 3) {
    case 0:
    case 1: {
      CManDefaultsParamSetItem row(nullptr, "Set");
      row.SetNumber("Version", data[0] % 3 == 0 ? 600 : 520);
      // A set that read its file is of the current version.
      if (load(row, path) == 0 && row.GetInt("Version") != 600) std::abort();
      break;
    }
    default: {
      CNCImportTuningFileTable table(nullptr, "");
      auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Mill"));
      load(*row, path);
      break;
    }
  }
  return 0;
}
