#include "defaults/catalogue/tooldata.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace qbdef;

CToolWidthData::CToolWidthData(CDefaultContainer* folder, std::string name) : CTableData(folder, name) {
  addint(this, "LineNum", 0);
  addtext(this, "Name", "");
  addint(this, "ToolType", 0);
  addfloat(this, "Width", 0);
  addint(this, "PartialDepthFlag", 0);
  addfloat(this, "PartialDepth", 0);
  addint(this, "LeadHoleLineNum", 0);
  addfloat(this, "StepHeight", 0);
  addfloat(this, "Overlap", 0);
  addfloat(this, "MaxSawAngle", 30);
  addtext(this, "WidthExp", "");
  SetKeyName(name);
}

CToolSelData::CToolSelData(CDefaultContainer* folder, std::string name) : CTableData(folder, name) {
  addbool(this, "SepBridgeTool", 0);
  addtext(this, "Selection", "");
  addtext(this, "SelName", "");
  addint(this, "LineNum", 0);
  addfloat(this, "WidthAdj", 0);
  addint(this, "GroupNum", 1);
  addint(this, "NumTools", 1);
  addint(this, "ToolNum", 1);
  SetKeyName(name);
}

CToolOptData::CToolOptData(CDefaultContainer* folder, std::string name) : CTableData(folder, name) {
  addint(this, "GroupNum", 0);
  addbool(this, "Optimize", 1);
  addbool(this, "SepSub", 1);
  SetKeyName(name);
}

#define QB_FOLDER_CTOR(cls)                                                \
  cls::cls(CDefaultContainer* parent, std::string keyname)                 \
      : CToolDataFolder(parent, std::move(keyname), "") {}
QB_FOLDER_CTOR(CToolWidthDataFolder)
QB_FOLDER_CTOR(CToolSelDataFolder)
QB_FOLDER_CTOR(CToolOptDataFolder)
#undef QB_FOLDER_CTOR

void CToolDataFolder::RemoveTrailingRows() {
  while (children_.size() > 0 && IsRow(children_[children_.size() - 1])) children_.erase(children_.size() - 1);
}

CTableData* CToolDataFolder::AddNumberedRow() {
  char name[32];
  std::snprintf(name, sizeof name, "%s%zu", RowPrefix(), Count());
  return AddRow(name);
}

int CToolDataFolder::Assign(const CToolDataFolder& source) {
  if (&source == this) return 6;
  RemoveTrailingRows();
  for (size_t k = 0; k < source.Count(); ++k) {
    const CDefaultContainer* from = dynamic_cast<const CDefaultContainer*>(source.Child(k));
    if (from == nullptr || !source.IsRow(from)) continue;
    CTableData* row = AddNumberedRow();
    if (row == nullptr) continue;
    for (size_t v = 0; v < row->Count() && v < from->Count(); ++v) {
      CCADDefault* to = row->At<CCADDefault>(v);
      const CCADDefault* value = from->At<CCADDefault>(v);
      if (to == nullptr || value == nullptr) continue;
      to->SetCurrentWord(value->CurrentWord());
      to->SetText(value->GetText());
      to->SetList(value->List());
    }
  }
  SetModified(source.IsModified());
  SetLoaded(source.IsLoaded());
  for (CDefaultContainer* up = this; up != nullptr; up = up->GetParent()) up->SetModified(true);
  return 6;
}

namespace {

std::vector<std::string> splitfields(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    if (i >= n) break;
    std::string field;
    if (text[i] == '"') {
      ++i;
      while (i < n && text[i] != '"') field += text[i++];
      if (i < n) ++i;
    } else {
      while (i < n && text[i] != ',' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') field += text[i++];
    }
    out.push_back(field);
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    if (i < n && text[i] == ',') ++i;
  }
  return out;
}

bool parsenumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

int FillRowFromFields(CDefaultContainer* row, const std::string& fields) {
  const std::vector<std::string> parts = splitfields(fields);
  int taken = 0;
  for (size_t k = 0; k < parts.size() && k < row->Count(); ++k) {
    CCADDefault* v = row->At<CCADDefault>(k);
    if (v == nullptr) continue;
    if (v->IsText()) {
      v->SetText(parts[k]);
      ++taken;
      continue;
    }
    double d = 0;
    if (!parsenumber(parts[k], &d)) continue;
    if (v->IsFloat()) {
      v->SetFloat(static_cast<float>(d));
    } else if (v->Kind() == defaultkind::boolean) {
      v->SetInt(d != 0 ? 1 : 0);
    } else {
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) continue;
      v->SetInt(static_cast<int32_t>(d));
    }
    ++taken;
  }
  return taken;
}
