// A CAM tuning file: one entry a line, its kind first ("TLWID", "TLSEL",
// "TLOPT", or the older "LTWID", "LTSEL", "LTDEF"), then its fields in the
// order of the row's values, separated by blanks or commas; empty lines and
// lines beginning "!" are notes. A new import replaces the rows and lists
// the entry held.
#include <cerrno>
#include <fstream>
#include <string>

#include "defaults/catalogue/tooldata.h"
#include "defaults/catalogue/tuningfiles.h"

namespace {

// The kind of a line and the rest after it.
std::string kindof(const std::string& line, std::string* rest) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t j = i;
  while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '\r') ++j;
  std::string kind = line.substr(i, j - i);
  for (char& c : kind) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (j < line.size() && line[j] == ',') ++j;
  *rest = line.substr(j);
  return kind;
}

void addrow(CToolDataFolder* folder, const std::string& fields) {
  if (folder == nullptr) return;
  CTableData* row = folder->AddNumberedRow();
  if (row != nullptr) FillRowFromFields(row, fields);
}

}  // namespace

int CLaserTuningFileData::ImportFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetDefaultsErrorText(22810, path, errno);
    return 1;
  }
  CDefaultContainer* lists = At<CDefaultContainer>(0);
  auto* widths = At<CToolWidthDataFolder>(1);
  auto* selections = At<CToolSelDataFolder>(2);
  auto* options = At<CToolOptDataFolder>(3);
  for (CToolDataFolder* f : {static_cast<CToolDataFolder*>(widths), static_cast<CToolDataFolder*>(selections),
                             static_cast<CToolDataFolder*>(options)})
    if (f != nullptr) f->RemoveTrailingRows();
  std::vector<std::string> sel, def, wid;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '!') continue;
    std::string rest;
    const std::string kind = kindof(line, &rest);
    if (kind == "TLWID") addrow(widths, rest);
    else if (kind == "TLSEL") addrow(selections, rest);
    else if (kind == "TLOPT") addrow(options, rest);
    else if (kind == "LTSEL") sel.push_back(rest);
    else if (kind == "LTDEF") def.push_back(rest);
    else if (kind == "LTWID") wid.push_back(rest);
  }
  // The older kinds become rows too, once the newer ones are in.
  for (const std::string& fields : wid) addrow(widths, fields);
  for (const std::string& fields : sel) addrow(selections, fields);
  if (lists != nullptr) {
    lists->SetList("LLineSelList", sel);
    lists->SetList("LLineSelDefList", def);
    lists->SetList("LToolDefList", wid);
  }
  SetModified(true);
  return 0;
}
