/*
 * Builds the tuning rows of the import and laser tables together with the parameter set that goes
 * with each row. A row constructor adds any values of its own, hands a new set to SetParameters
 * with the row as parent, and ends with the file value. The set constructors add their groups
 * straight away, so a new row has its full structure before anything is read into it.
 */
#include "defaults/catalogue/tuningfiles.h"

#include "defaults/catalogue/allgroups.h"

using namespace qbdef;

CImportTuningFile::CImportTuningFile(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "TuningData");
}

CImportTuningFileData::CImportTuningFileData(CDefaultContainer* parent, std::string keyname)
    : CTuningLinesSet(parent, std::move(keyname), "") {
  Add(new CImportTuningFile(this, ""));
}

CImportTuningFileTableData::CImportTuningFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  addint(this, "ImportType", 0);
  addtext(this, "ResourceName", "");
  addstrings(this, "DWBDesignFields");
  SetParameters(new CImportTuningFileData(this, ""));
  // Keep this value last: GetFileDefault looks at the last child alone, so another kind of value
  // added after it would leave GetFileName with an empty text.
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CImportTuningFileTable::CImportTuningFileTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CLaserTuningFile::CLaserTuningFile(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "LLineSelList");
  addstrings(this, "LLineSelDefList");
  addstrings(this, "LToolDefList");
}

CLaserTuningFileData::CLaserTuningFileData(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CLaserTuningFile(this, ""));
  Add(new CToolWidthDataFolder(this, ""));
  Add(new CToolSelDataFolder(this, ""));
  Add(new CToolOptDataFolder(this, ""));
}

CLaserTuningFileTableData::CLaserTuningFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CLaserTuningFileData(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CLaserTuningFileTable::CLaserTuningFileTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
