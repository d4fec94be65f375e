/*
 * Builds the customisation groups and carries tool bars stored in the older layout over into the
 * present one. Constructors add their values in a fixed order and the rest of the code fetches
 * them by index, so that order is part of the contract between them. The dialog definition tables
 * hold fixed rows, which AddRow puts back when they are gone, and each row's data set moves the
 * XML text between memory and a file. On loading, the design tool bar table and the bar colours
 * first try their own storage; if that leaves them empty, they load a temporary
 * CCustomizedToolbars and convert what it holds.
 */
#include "defaults/catalogue/customise.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/base/resources.h"

using namespace qbdef;

namespace {

// Compares without regard to case. The length test comes first so that indexing b by a's length
// stays in range, and the casts keep bytes above 127 from reaching tolower as negative values,
// which it does not accept.
bool sameword(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

// A definition row with its file named, marked as read.
CCustomDBDlgFileTableData* definitionrow(CTableDefaults* table, const std::string& name, const std::string& file) {
  // The new row is only returned here; each caller has to put it into its table's list.
  CCustomDBDlgFileTableData* row = new CCustomDBDlgFileTableData(table, name);
  row->GetFileDefault()->SetText(file);
  row->SetSetFlag(1);
  row->SetLoaded(true);
  return row;
}

// A table named by its fixed name when none is given, already counting as
// changed.
void fixedtable(CDefaultContainer* table, const std::string& given, const char* fixed, uint32_t label) {
  // A given name leaves the label and key name as the base constructor made them; the three flags
  // below are set in both cases.
  if (given.empty()) {
    table->SetLabelText(std::string(qb::res::string(label)));
    table->SetKeyName(fixed);
  }
  table->SetSetFlag(1);
  table->SetModified(true);
  table->SetLoaded(true);
}

}  // namespace

CCustomDBDlgFileData::CCustomDBDlgFileData(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  addtext(this, "CustomXMLData", "");
}

int CCustomDBDlgFileData::Export(const std::string& filename) {
  if (filename.empty()) return kDefaultsWriteFailed;
  CCADDefault* text = At<CCADDefault>(0);
  // The old file is removed before the new one is created. A file that does not exist yet is no
  // failure, so ENOENT passes; refused permission gets its own error text, 22930, and other causes
  // share 22838.
  if (std::remove(filename.c_str()) != 0 && errno != ENOENT) {
    SetDefaultsErrorText(errno == EACCES || errno == EPERM ? 22930 : 22838, filename, 0);
    return kDefaultsWriteFailed;
  }
  FILE* f = std::fopen(filename.c_str(), "w");
  if (f == nullptr) {
    SetDefaultsErrorText(errno == EACCES || errno == EPERM ? 22930 : 22838, filename, 0);
    return kDefaultsWriteFailed;
  }
  const std::string& body = text->GetText();
  const bool written = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  // The close stands first in the condition so that the file is closed even after a short write.
  // Its result counts too, because buffered bytes may reach the disk only then.
  if (std::fclose(f) != 0 || !written) {
    SetDefaultsErrorText(22838, filename, 0);
    return kDefaultsWriteFailed;
  }
  return 0;
}

// The text is emptied before the file is opened, so a failed import leaves no earlier definition
// behind. Lines are joined with nothing between them: a file holding "<a>" and "<b>" on two lines
// gives "<a><b>".
int CCustomDBDlgFileData::Import(const std::string& filename) {
  CCADDefault* text = At<CCADDefault>(0);
  text->SetText("");
  std::ifstream in(filename, std::ios::binary);
  std::string joined;
  bool ok = in.is_open();
  if (ok) {
    for (std::string line; std::getline(in, line);) {
      // The stream is binary, so a line ending in CR LF still carries its CR here.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      joined += line;
    }
    // Reaching the end of the file also sets the stream's fail state, so only bad(), a real read
    // error, counts as failure. An empty file therefore imports as an empty text.
    ok = !in.bad();
  }
  if (!ok) {
    SetDefaultsErrorText(22810, filename, 0);
    SetLoaded(false);
    return kDefaultsReadFailed;
  }
  text->SetText(std::move(joined));
  SetLoaded(true);
  return 0;
}

CCustomDBDlgFileTableData::CCustomDBDlgFileTableData(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  // The data set is handed over through SetParameters and not added as a child. The file name
  // given below is only a starting value, which definitionrow replaces.
  SetParameters(new CCustomDBDlgFileData(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CCustomDBDlgTable::CCustomDBDlgTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {
  // The design row must come first and the manufacturing row second, because AddRow answers by
  // these places.
  Add(definitionrow(this, "DBDlgDesignDef", "DBDlgDesignDef.xml"));
  Add(definitionrow(this, "DBDlgMFGDef", "DBDlgMFGDef.xml"));
  SetSetFlag(1);
  SetLoaded(true);
}

CTableData* CCustomDBDlgTable::AddRow(const std::string& name) {
  if (Count() == 0) {
    Add(definitionrow(this, "DBDlgDesignDef", "DBDlgDesignDef.xml"));
    Add(definitionrow(this, "DBDlgMFGDef", "DBDlgMFGDef.xml"));
    SetSetFlag(1);
    SetLoaded(true);
  } else if (Count() == 1) {
    // With one row left, its file name tells which one is missing. If only DBDlgMFGDef.xml
    // remains, the design row goes in before it and moves it to place 1; if the design row
    // remains, the manufacturing row is appended.
    CParameterSetTableData* only = At<CParameterSetTableData>(0);
    if (only == nullptr || only->GetFileName() != "DBDlgDesignDef.xml")
      children_.insert(0, definitionrow(this, "DBDlgDesignDef", "DBDlgDesignDef.xml"));
    else
      Add(definitionrow(this, "DBDlgMFGDef", "DBDlgMFGDef.xml"));
  }
  if (sameword(name, "DBDlgDesignDef")) return At<CTableData>(0);
  if (sameword(name, "DBDlgMFGDef")) return At<CTableData>(1);
  return nullptr;
}

// The key name is copied to the base and not moved, since the row and its file are named from it
// afterwards.
CCustomDlgTableData::CCustomDlgTableData(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, keyname, "") {
  Add(definitionrow(this, keyname, keyname + ".xml"));
  SetSetFlag(1);
  SetLoaded(true);
}

// The name matters only while the table is empty; otherwise the existing first row is returned
// whatever name was asked for.
CTableData* CCustomDlgTableData::AddRow(const std::string& name) {
  if (Count() == 0) {
    Add(definitionrow(this, name, name + ".xml"));
    SetSetFlag(1);
    SetLoaded(true);
  }
  return At<CTableData>(0);
}

CCustomToolSet::CCustomToolSet(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Its own absolute path: the die group's "die." plays no part.
  SetCorePath("dprs.def.die.");
  // Two runs of five values in the same order, so a P value stands five places after its G value:
  // GToolType is at 2 and PToolType at 7.
  addbool(this, "UseGTool", 0, ".gtool", 23971);
  addfile(this, "GToolName", "", ".gtnam$", 23973);
  addint(this, "GToolType", 0, ".gtyp", 23982);
  addtext(this, "GToolRec", "", ".grec$", 23983);
  addbool(this, "GAutoRepeat", 0);
  addbool(this, "UsePTool", 0, ".ptool", 23972);
  addfile(this, "PToolName", "", ".ptnam$", 23974);
  addint(this, "PToolType", 0, ".ptyp", 23984);
  addtext(this, "PToolRec", "", ".prec$", 23985);
  addbool(this, "PAutoRepeat", 0);
}

// ConvertOldToolbars fills the first three values by place: the two lists at 0 and 1, the colour
// at 2.
CCustomizedToolbar::CCustomizedToolbar(CTableDefaults* table, std::string name) : CTableData(table, name) {
  addstrings(this, "CustomTB");
  addstrings(this, "CustomGM");
  addtext(this, "Color", "");
  addtext(this, "IconName", "");
  SetKeyName(name);
  SetLabelText(name);
}

CCustomizedToolbarsData::CCustomizedToolbarsData(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // The two tables must stay at places 0 and 1, where marktablesset looks for them.
  Add(new CDesCustomToolbarsTable(this, ""));
  Add(new CMfgCustomToolbarsTable(this, ""));
  Add(new CQVELToolbarsColors(this, ""));
  Add(new CQVELToolbarsHoverColor(this, ""));
}

void CCustomizedToolbarsData::marktablesset() {
  bool any = false;
  // All four children are asked, so a colour that was set is enough to mark both tables.
  for (CDefault* child : children_) any = any || child->GetSetFlag() != 0;
  if (any) {
    Child(0)->SetSetFlag(1);
    Child(1)->SetSetFlag(1);
  }
}

// Marking has to follow the base call, which is what reads the children; the base's result is
// passed on unchanged.
int CCustomizedToolbarsData::Load(int source, int flag) {
  const int result = CDefaultSet::Load(source, flag);
  marktablesset();
  return result;
}

bool CCustomizedToolbarsData::ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) {
  const bool ok = CDefaultSet::ParseSection(lines);
  marktablesset();
  return ok;
}

CCustomizedToolbars::CCustomizedToolbars(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Readers of the older layout take the design group from place 0 and the manufacturing group
  // from place 1.
  Add(new CDesCustomToolBar(this, ""));
  Add(new CMfgCustomToolBar(this, ""));
}

namespace {
// Gives 21 values: CustomTB1 to CustomTB10 at places 0 to 9, CustomGM1 to CustomGM10 at 10 to 19,
// and the colour list at 20. The conversions below count on these places.
void oldtoolbarlists(CDefaultContainer* g, const char* colours) {
  for (const char* stem : {"CustomTB", "CustomGM"})
    for (int n = 1; n <= 10; ++n) addstrings(g, (stem + std::to_string(n)).c_str());
  addstrings(g, colours);
}
}  // namespace

CDesCustomToolBar::CDesCustomToolBar(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  oldtoolbarlists(this, "DesToolBarColor");
}

CMfgCustomToolBar::CMfgCustomToolBar(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  oldtoolbarlists(this, "MfgToolBarColor");
}

CDesCustomToolbarsTable::CDesCustomToolbarsTable(CDefaultContainer* parent, std::string keyname)
    : CCustomizedToolbarsTable(parent, keyname, "") {
  fixedtable(this, keyname, "Design toolbars table", 26871);
}

int CDesCustomToolbarsTable::Load(int source, int flag) {
  const int result = CCustomizedToolbarsTable::Load(source, flag);
  // Tool bars stored in the older layout come over while the table holds
  // none of its own.
  if (Count() == 0) {
    // The temporary set has no parent and lives only for this block, so the conversion copies what
    // it needs. The result returned is still that of the table's own load, even when older bars
    // were found.
    CCustomizedToolbars older(nullptr, "");
    if (older.Load(source, flag) == 0) ConvertOldToolbars(older.At<CDefaultContainer>(0));
  }
  loaded_ = 1;
  return result;
}

bool CDesCustomToolbarsTable::ConvertOldToolbars(CDefaultContainer* older) {
  if (older == nullptr) return false;
  bool made = false;
  const CCADDefault* colours = older->At<CCADDefault>(20);
  for (int n = 1; n <= 10; ++n) {
    const CCADDefault* tb = older->At<CCADDefault>(static_cast<size_t>(n - 1));
    // Bar n has its lists at n - 1 and n + 9, so bar 1 uses places 0 and 10, and bar 10 uses 9 and
    // 19.
    const CCADDefault* gm = older->At<CCADDefault>(static_cast<size_t>(n + 9));
    // A bar with an empty first list makes no row, and the others keep their numbers: if only bars
    // 1 and 3 are filled, the rows are "Custom Toolbar 1" and "Custom Toolbar 3".
    if (tb == nullptr || tb->List().empty()) continue;
    CTableData* row = AddRow("Custom Toolbar " + std::to_string(n));
    if (row == nullptr) continue;
    row->At<CCADDefault>(0)->SetList(tb->List());
    if (gm != nullptr) row->At<CCADDefault>(1)->SetList(gm->List());
    // The colour of bar n is entry n + 20 of the list, so bar 1 takes entry 21. A shorter list or
    // an empty entry leaves the row's colour empty.
    const size_t entry = static_cast<size_t>(n + 20);
    if (colours != nullptr && entry < colours->List().size() && !colours->List()[entry].empty())
      row->At<CCADDefault>(2)->SetText(colours->List()[entry]);
    row->SetSetFlag(1);
    row->SetLoaded(true);
    made = true;
  }
  return made;
}

CMfgCustomToolbarsTable::CMfgCustomToolbarsTable(CDefaultContainer* parent, std::string keyname)
    : CCustomizedToolbarsTable(parent, keyname, "") {
  fixedtable(this, keyname, "Mfg toolbars table", 26872);
}

CQVELToolbarsColors::CQVELToolbarsColors(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "ToolbarsColors");
}

namespace {

// The older layout kept the bars' colours in two lists, the design side's
// and the manufacturing side's, as decimal numbers: a bar takes the design
// side's colour, or the manufacturing side's where the design side has
// none; a bar with neither keeps an empty entry.
std::vector<std::string> oldbarcolours(const CCADDefault* design, const CCADDefault* mfg) {
  // Static, so that the references below have an empty list to stand on when a side is absent.
  static const std::vector<std::string> none;
  const std::vector<std::string>& des = design != nullptr ? design->List() : none;
  const std::vector<std::string>& man = mfg != nullptr ? mfg->List() : none;
  std::vector<std::string> out(std::max(des.size(), man.size()));
  for (size_t k = 0; k < out.size(); ++k) {
    int32_t colour = 0;
    // The manufacturing side is asked only when the design side has no number at this place.
    // Design "255" with manufacturing "10", "20" gives "255", "20", as long as the longer list.
    if ((k < des.size() && ParseWholeNumber(des[k], colour)) || (k < man.size() && ParseWholeNumber(man[k], colour)))
      out[k] = std::to_string(colour);
  }
  return out;
}

}  // namespace

int CQVELToolbarsColors::Load(int source, int flag) {
  const int result = CDefaultData::Load(source, flag);
  CCADDefault* colours = At<CCADDefault>(0);
  if (colours->List().empty()) {
    CCustomizedToolbars older(nullptr, "");
    if (older.Load(source, flag) == 0) {
      const CDefaultContainer* des = older.At<CDefaultContainer>(0);
      const CDefaultContainer* mfg = older.At<CDefaultContainer>(1);
      colours->SetList(oldbarcolours(des != nullptr ? des->At<CCADDefault>(20) : nullptr,
                                     mfg != nullptr ? mfg->At<CCADDefault>(20) : nullptr));
    }
  }
  // Having colours counts as success, whether they were its own or carried over; the first load's
  // result is reported only when there are still none.
  return colours->List().empty() ? result : 0;
}

CQVELToolbarsHoverColor::CQVELToolbarsHoverColor(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "HoverColor", 39935);
  addbool(this, "DoGradientHover", 0);
}
