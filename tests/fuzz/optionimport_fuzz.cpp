// Option input of any content: a dialog definition file imports as its
// lines joined, and a settings file whose group key holds values of any
// type and text loads into a group of every value kind without a crash,
// each value either read as its kind or left as it was.
//
// The first byte chooses: 'R', 'D' and 'P', the rest is an options file
// of the settings-export, full-path or key-name form (its first line given)
// imported into a group of every value kind with a table and a sub-group;
// otherwise even, the rest is a definition file; odd, the rest is the body
// of the group's key in the user's settings file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/group.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

std::string folder() {
  static std::string dir = [] {
    char templ[] = "/tmp/optionimport_fuzzXXXXXX";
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

class EveryKind : public CDefaultData {
 public:
  EveryKind() : CDefaultData(nullptr, "Fuzz", "") {
    qbdef::addint(this, "I", 7);
    qbdef::addbool(this, "B", 1);
    qbdef::addfloat(this, "F", 2.5f);
    qbdef::addlength(this, "L", 25.4f);
    qbdef::addarea(this, "A", 645.16f);
    qbdef::addtext(this, "T", "t");
    qbdef::addfile(this, "P", "a.xml");
    qbdef::addregkey(this, "K", "k");
    qbdef::addtranstext(this, "X", "x");
    qbdef::addstrings(this, "S");
    Add(new CRadioButtonDefault(this, "R", 1, "", kGenericLabel));
  }
  const char* ClassName() const override { return "EveryKind"; }

};

// A group below the kinds, and a table whose rows sections may add.
class FuzzRow : public CTableData {
 public:
  FuzzRow(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
    qbdef::addint(this, "N", 1);
    qbdef::addstrings(this, "S");
  }
  const char* ClassName() const override { return "FuzzRow"; }
};

class FuzzTable : public CTableDefaults {
 public:
  FuzzTable(CDefaultContainer* parent) : CTableDefaults(parent, "Rows", "") {}
  const char* ClassName() const override { return "FuzzTable"; }
  CTableData* CreateRow(const std::string& name) override { return new FuzzRow(this, name); }
};

void checkkinds(const CDefaultContainer& g) {
  for (CDefault* child : const_cast<CDefaultContainer&>(g).Children()) {
    if (child->IsGroup()) {
      checkkinds(*static_cast<CDefaultContainer*>(child));
      continue;
    }
    const CCADDefault& v = *static_cast<CCADDefault*>(child);
    if (v.Kind() == defaultkind::boolean && v.GetInt() != 0 && v.GetInt() != 1) std::abort();
    if (v.IsFloat() && !(v.GetFloat() == v.GetFloat())) std::abort();
    if (v.IsText() && v.GetText().size() > 32767) std::abort();
  }
}

void importoptions(char form, const std::string& body) {
  const char* first = form == 'R' ? "REGEDIT4\n" : form == 'D' ? "DEFAULTS\n" : "PARAMETERS\n";
  const std::string path = folder() + "/options.txt";
  writefile(path, first + body);
  EveryKind group;
  group.Add(new FuzzTable(&group));
  const int status = group.ImportFile(path);
  if (status != 0 && DefaultsErrorText().empty()) std::abort();
  checkkinds(group);
  // What was read writes out and reads back the same.
  const std::string again = folder() + "/again.txt";
  if (group.ExportFile(again, form == 'P') != 0) std::abort();
  EveryKind copy;
  copy.Add(new FuzzTable(&copy));
  if (copy.ImportFile(again) != 0) std::abort();
  const std::string twice = folder() + "/twice.txt";
  if (copy.ExportFile(twice, form == 'P') != 0) std::abort();
  std::ifstream a(again, std::ios::binary), b(twice, std::ios::binary);
  const std::string ta((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string tb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  if (ta != tb) std::abort();
}

void importdefinition(const std::string& text) {
  const std::string path = folder() + "/definition.xml";
  writefile(path, text);
  CCustomDBDlgFileData data(nullptr, "");
  if (data.Import(path) != 0) std::abort();
  std::string expected;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    expected += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (data.At<CCADDefault>(0)->GetText() != expected) std::abort();
}

void loadvalues(const std::string& body) {
  writefile(folder() + "/user.reg",
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx\\Fuzz]\n" + body + "\n");
  qb::regReload();
  EveryKind group;
  group.Load(kDefaultsUser);
  for (CDefault* child : group.Children()) {
    const CCADDefault& v = *static_cast<CCADDefault*>(child);
    if (v.Kind() == defaultkind::boolean && v.GetInt() != 0 && v.GetInt() != 1) std::abort();
    if (v.IsFloat() && !(v.GetFloat() == v.GetFloat())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'R' || data[0] == 'D' || data[0] == 'P') importoptions(static_cast<char>(data[0]), rest);
  else if ((data[0] & 1) == 0) importdefinition(rest);
  else loadvalues(rest);
  return 0;
}
