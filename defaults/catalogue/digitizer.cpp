#include "defaults/catalogue/digitizer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qbdef;

namespace {

// Option files name their values in the "C" locale, shortest form.
std::string numbertext(const CCADDefault& v) {
  char buf[64];
  if (v.IsFloat()) {
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, v.GetFloat()).ptr;
    *end = '\0';
  } else {
    std::snprintf(buf, sizeof buf, "%d", v.GetInt());
  }
  return buf;
}

bool readnumber(CCADDefault* v, const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  if (v->IsFloat()) {
    float f = 0;
    const auto r = std::from_chars(first, last, f);
    if (r.ec != std::errc() || !std::isfinite(f)) return false;
    v->SetFloat(f);
  } else {
    int32_t n = 0;
    const auto r = std::from_chars(first, last, n);
    if (r.ec != std::errc()) return false;
    v->SetInt(n);
  }
  return true;
}

}  // namespace

CDigitizerFile::CDigitizerFile(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "DeviceName", "");
  addint(this, "IDSkipBefore", 2);
  addint(this, "IDSkipAfter", 0);
  addint(this, "IDSize", 1);
  addbool(this, "XFixed", 1);
  addint(this, "XSize", 5);
  addbool(this, "YFixed", 1);
  addint(this, "YSize", 5);
  addbool(this, "IDOnLeft", 1);
  addtext(this, "CharacterMap", "000102030405060708090A0B0C0D0E0F");
  addbool(this, "InchOrMM", 1);
  addfloat(this, "XScale", 1000);
  addfloat(this, "YScale", 1000);
  addstrings(this, "DigitizerCommandMapList");
  addbool(this, "UseMenu", 0);
  addint(this, "XMenuPosition", 0);
  addint(this, "YMenuPosition", 0);
  addfloat(this, "Rotation", 0);
  addfloat(this, "SnapTolerance", 1);
  addfloat(this, "DefaultRadius", 5);
  addbool(this, "UseWave", 1);
  addbool(this, "UseBeep", 1);
  addtext(this, "DataReceivedWave", "SystemAsterisk");
  addtext(this, "CommandOkWave", "SystemAsterisk");
  addtext(this, "SnapErrorWave", "SystemExclamation");
  addtext(this, "CommandErrorWave", "SystemExclamation");
  addtext(this, "GeomErrorWave", "SystemExclamation");
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{
           {"DataReceivedBeepFreq", 500}, {"CommandOkBeepFreq", 500}, {"SnapErrorBeepFreq", 1000},
           {"CommandErrorBeepFreq", 1000}, {"GeomErrorBeepFreq", 1000}, {"DataReceivedBeepDur", 25},
           {"CommandOkBeepDur", 100}, {"SnapErrorBeepDur", 100}, {"CommandErrorBeepDur", 200},
           {"GeomErrorBeepDur", 400}})
    addint(this, name, value);
}

CDigitizerFileData::CDigitizerFileData(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDigitizerFile(this, ""));
}

int CDigitizerFileData::Export(const std::string& path) {
  CDigitizerFile* settings = At<CDigitizerFile>(0);
  std::string out;
  for (CDefault* child : settings->Children()) {
    CCADDefault* v = dynamic_cast<CCADDefault*>(child);
    if (v == nullptr) continue;
    if (v->Kind() == defaultkind::strings) {
      // A list: one line per entry, each under the list's name.
      for (const std::string& entry : v->List()) out += v->GetName() + " " + entry + "\n";
    } else if (v->IsText()) {
      out += v->GetName() + " " + v->GetText() + "\n";
    } else {
      out += v->GetName() + " " + numbertext(*v) + "\n";
    }
  }
  // Written beside the file first, so a failed write leaves the old one.
  const std::string temp = path + ".tmp";
  std::FILE* f = path.empty() ? nullptr : std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    SetDefaultsErrorText(22838, path, errno);
    return kDefaultsWriteFailed;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    SetDefaultsErrorText(22838, path, errno);
    return kDefaultsWriteFailed;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    SetDefaultsErrorText(22838, path, 0);
    return kDefaultsWriteFailed;
  }
  return 0;
}

void CDigitizerFileData::ImportText(const std::string& text) {
  CDigitizerFile* settings = At<CDigitizerFile>(0);
  CCADDefault* commands = settings->Find("DigitizerCommandMapList");
  commands->SetList({});
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '!') continue;
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    CCADDefault* v = settings->Find(name);
    if (v == nullptr) continue;
    if (v->Kind() == defaultkind::strings) v->List().push_back(value);
    else if (v->IsText()) v->SetText(value);
    else readnumber(v, value);
  }
}

int CDigitizerFileData::Import(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetDefaultsErrorText(22810, path, errno);
    loaded_ = 0;
    return kDefaultsReadFailed;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    SetDefaultsErrorText(22810, path, 0);
    loaded_ = 0;
    return kDefaultsReadFailed;
  }
  ImportText(text.str());
  loaded_ = 1;
  return 0;
}

CDigitizerFileTableData::CDigitizerFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CDigitizerFileData(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CDigitizerFileTable::CDigitizerFileTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
