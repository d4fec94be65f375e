// CAM tuning files and option exchange rows of any content: a tuning file
// reads into the tool folders (rows filled from the fields that parse, the
// rest factory values) and rows of "name"=value pairs read into a group of
// every value kind, never a crash.
//
// The first byte chooses: 'R' the rest is exchange rows, one a line, the
// name and value split at the first '='; anything else, the rest is a
// tuning file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/group.h"
#include "defaults/catalogue/tooldata.h"
#include "defaults/catalogue/tuningfiles.h"
#include "defaults/defaults.h"

namespace {

std::string scratch() {
  static std::string path = [] {
    char templ[] = "/tmp/tuningfile_fuzzXXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    setenv("QUORBYX_REGISTRY_DIR", made, 1);
    return std::string(made) + "/input.ltune";
  }();
  return path;
}

class EveryKind : public CDefaultData {
 public:
  EveryKind() : CDefaultData(nullptr, "Fuzz", "") {
    qbdef::addint(this, "I", 7);
    qbdef::addfloat(this, "F", 1.5f);
    qbdef::addlength(this, "L", 2.54f);
    qbdef::addbool(this, "B", 1);
    qbdef::addtext(this, "T", "text");
    qbdef::addstrings(this, "S");
    qbdef::addpassword(this, "P");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'R') {
    std::vector<std::pair<std::string, std::string>> rows;
    size_t start = 0;
    while (start <= body.size()) {
      size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      const std::string line = body.substr(start, end - start);
      const size_t eq = line.find('=');
      rows.emplace_back(line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
      start = end + 1;
    }
    EveryKind group;
    group.ParseSection(rows);
    CUnitsFormatDefaults units(nullptr, "");
    units.ParseSection(rows);
    CToolWidthData row(nullptr, "TLWID0");
    row.ParseSection(rows);
    return 0;
  }
  const std::string path = scratch();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  CLaserTuningFileData tuning(nullptr, "");
  tuning.ImportFile(path);
  for (size_t k = 1; k <= 3; ++k) {
    auto* folder = tuning.At<CToolDataFolder>(k);
    if (folder == nullptr) std::abort();
    for (size_t r = 0; r < folder->Count(); ++r)
      if (folder->Child(r)->GetKeyName() != folder->RowPrefix() + std::to_string(r)) std::abort();
  }
  return 0;
}
