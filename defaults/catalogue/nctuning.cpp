/*
 * Keeps NC tuning data as a list of text lines and moves it to and from plain files. A table row
 * holds a set, the set holds one group, and the group holds the TuningData list. Import and export
 * live in the shared base and reach the list through tuninglist, so export and import tunings
 * behave alike.
 */
#include "defaults/catalogue/nctuning.h"

#include <cerrno>
#include <fstream>

using namespace qbdef;

namespace {

// The held list, the first value of the set's one group.
CCADDefault* tuninglist(CDefaultContainer* set) {
  // Taken by position, so the group must stay the first child each set's constructor adds.
  CDefaultContainer* file = set->At<CDefaultContainer>(0);
  return file != nullptr ? file->Find("TuningData") : nullptr;
}

}  // namespace

int CTuningLinesSet::ImportFile(const std::string& path) {
  CCADDefault* list = tuninglist(this);
  std::ifstream in(path, std::ios::binary);
  if (list == nullptr || !in) {
    SetDefaultsErrorText(22810, path, errno);
    return 1;
  }
  // The lines are collected first and then replace the list in one step. Carriage returns are
  // dropped, so "a\r\nb" gives "a" and "b", and an empty file gives an empty list.
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  list->SetList(std::move(lines));
  SetModified(true);
  return 0;
}

int CTuningLinesSet::ExportFile(const std::string& path, bool /*parameters*/) {
  const CCADDefault* list = tuninglist(this);
  std::string out;
  if (list != nullptr)
    for (const std::string& line : list->List()) out += line + "\n";
  // Writing goes to a side file that is renamed at the end, so a failed write does not leave path
  // half written.
  const std::string temp = path + ".tmp";
  std::ofstream f(temp, std::ios::binary | std::ios::trunc);
  f << out;
  // Closing flushes the stream, so a late write error shows in the test below.
  f.close();
  if (!f || std::rename(temp.c_str(), path.c_str()) != 0) {
    // Saved first, because std::remove may change errno.
    const int e = errno;
    std::remove(temp.c_str());
    SetDefaultsErrorText(22838, path, e);
    return 1;
  }
  return 0;
}

CNCExportTuningFile::CNCExportTuningFile(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "TuningData");
}

CNCImportTuningFile::CNCImportTuningFile(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "TuningData");
}

CNCExportTuningFileData::CNCExportTuningFileData(CDefaultContainer* parent, std::string keyname)
    : CTuningLinesSet(parent, std::move(keyname), "") {
  Add(new CNCExportTuningFile(this, ""));
}

CNCImportTuningFileData::CNCImportTuningFileData(CDefaultContainer* parent, std::string keyname)
    : CTuningLinesSet(parent, std::move(keyname), "") {
  Add(new CNCImportTuningFile(this, ""));
}

CNCExportTuningFileTableData::CNCExportTuningFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CNCExportTuningFileData(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CNCImportTuningFileTableData::CNCImportTuningFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CNCImportTuningFileData(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CNCExportTuningFileTable::CNCExportTuningFileTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CNCImportTuningFileTable::CNCImportTuningFileTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
