// Parameter files of any content read by the rows that name them: a
// manufacturing set of the current version, one of an older version (its
// file carried over from the older layout), an NC tuning row, an import
// tuning row and a laser tuning row. No crash, a set that read its file is
// of the current version, an import tuning set holds the file's lines, the
// laser set's folders name their rows in order, and a failed read leaves a
// reason.
//
// The first byte chooses the row: 0 current set, 1 older set, 2 NC tuning
// file, 3 import tuning, 4 laser tuning (the byte modulo 5); the rest is
// the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/nctuning.h"
#include "defaults/catalogue/tooldata.h"
#include "defaults/catalogue/tuningfiles.h"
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
  switch (data[0] % 5) {
    case 0:
    case 1: {
      CManDefaultsParamSetItem row(nullptr, "Set");
      row.SetNumber("Version", data[0] % 3 == 0 ? 600 : 520);
      // A set that read its file is of the current version.
      if (load(row, path) == 0 && row.GetInt("Version") != 600) std::abort();
      break;
    }
    case 2: {
      CNCImportTuningFileTable table(nullptr, "");
      auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Mill"));
      load(*row, path);
      break;
    }
    case 3: {
      CImportTuningFileTable table(nullptr, "");
      auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Import"));
      if (load(*row, path) == 0 && row->GetParameters()->IsLoaded()) {
        // Every line of the file, none made up.
        size_t lines = 0;
        for (size_t k = 1; k < size; ++k)
          if (data[k] == '\n') ++lines;
        const auto* held = row->GetParameters()->At<CDefaultContainer>(0);
        if (held == nullptr) std::abort();
        const size_t got = held->GetList("TuningData").size();
        if (got != lines && got != lines + 1) std::abort();
      }
      break;
    }
    default: {
      CLaserTuningFileTable table(nullptr, "");
      auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Laser"));
      load(*row, path);
      CDefaultContainer* set = row->GetParameters();
      for (size_t k = 1; k <= 3; ++k) {
        auto* folder = set->At<CToolDataFolder>(k);
        if (folder == nullptr) std::abort();
        for (size_t r = 0; r < folder->Count(); ++r)
          if (folder->Child(r)->GetKeyName() != folder->RowPrefix() + std::to_string(r)) std::abort();
      }
      break;
    }
  }
  return 0;
}
