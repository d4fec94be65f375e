#include "defaults/catalogue/plotstyles.h"

#include <cstdio>

#include "iface/appsettings.h"
#include "platform/base/resources.h"

using namespace qbdef;

namespace {

const qbruletypes* gappruletypes = nullptr;

// Pen, style by rule type; a type not listed draws with pen 4, style 2.
struct typedefaults {
  int32_t type, pen, style;
};
constexpr typedefaults kTypeDefaults[] = {{1, 1, 0},  {2, 2, 2},  {3, 3, 10}, {4, 2, 30},
                                          {5, 2, 10}, {7, 3, 50}, {8, 2, 20}, {9, 2, 40}};

}  // namespace

void SetTypeDefaults(CLineTypeEntry& entry) {
  entry.pen = 4;
  entry.style = 2;
  for (const typedefaults& d : kTypeDefaults)
    if (d.type == entry.linetype) {
      entry.pen = d.pen;
      entry.style = d.style;
    }
  switch (entry.linetype) {
    case 146: case 147: case 154: case 155: entry.penwidth = 8; break;
    case 148: case 149: entry.penwidth = 12; break;
    default: entry.penwidth = 4;
  }
  entry.tool = 0;
}

void CPDFStartupOptions::WriteAppSettings() { iSetPDFOptions(GetInt("HonorAcrobatRotate") != 0 ? 1 : 0); }

CPlotOptionsDef::CPlotOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "PlotType", 2);
  addint(this, "OutputAs", 0);
  addtext(this, "PrinterName", "");
  addint(this, "Orientation", 0);
  addbool(this, "OutToFile", 0);
  addint(this, "NumCopies", 1);
  for (const char* name : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"}) addlength(this, name, 12.7f);
  addlength(this, "JustOffsetX", 0);
  addlength(this, "JustOffsetY", 0);
  addlength(this, "DeviceSizeX", 215.9f);
  addlength(this, "DeviceSizeY", 279.4f);
  addint(this, "JustPosition", 4);
  addint(this, "ScaleOption", 0);
  addfloat(this, "Scale", 1);
  addtext(this, "DXFTuningFile", "");
}

COutputScaleTable::COutputScaleTable(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "OutputScales");
}

CPDFStartupOptions::CPDFStartupOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "HonorAcrobatRotate", 0, "", 18573);
}

// A row inside a style is built with the style as its table, so that its
// key name and label follow the name given.
CPlottingStyleLineType::CPlottingStyleLineType(CDefaultContainer* style, std::string name)
    : CTableData(static_cast<CTableDefaults*>(nullptr), name) {
  SetParent(style);
  for (const char* item : {"LineTypeID", "PenNum", "PenWidth", "StyleNum", "ToolNum"}) addint(this, item, 0);
  addtext(this, "LineSel", "");
  addtext(this, "LineAttr", "");
}

void CPlottingStyleLineType::WriteLineAttr() {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d %d %d %d", GetInt("PenNum"), GetInt("PenWidth"), GetInt("StyleNum"),
                GetInt("ToolNum"));
  SetText("LineAttr", buf);
}

bool CPlottingStyleLineType::ReadLineAttr() {
  const std::string attr = GetText("LineAttr");
  if (attr.empty()) return false;
  int pen, width, style, tool;
  if (std::sscanf(attr.c_str(), "%d %d %d %d", &pen, &width, &style, &tool) != 4) return false;
  SetNumber("PenNum", pen);
  SetNumber("PenWidth", width);
  SetNumber("StyleNum", style);
  SetNumber("ToolNum", tool);
  return true;
}

const qbruletypes& StringTableRuleTypes() {
  static const qbruletypes types = [] {
    qbruletypes t;
    for (uint32_t id = 32000; id <= 32299; ++id) {
      const std::string_view text = qb::res::string(id);
      if (text.empty()) continue;
      t.names.emplace_back(text);
      t.numbers.push_back(static_cast<int32_t>(id - 32000));
    }
    return t;
  }();
  return types;
}

void SetAppRuleTypes(const qbruletypes* types) { gappruletypes = types; }

CPlottingStyleTableItem::CPlottingStyleTableItem(CDefaultContainer* table, std::string name)
    : CTableData(static_cast<CTableDefaults*>(nullptr), name) {
  SetParent(table);
  addbool(this, "IsOutputOnly", 0);
  addbool(this, "IsAdvanced", 0);
  addint(this, "NumAdvanced", 0);
}

CPlottingStyleLineType* CPlottingStyleTableItem::AddLineType(const std::string& name, const CLineTypeEntry& entry) {
  auto* row = new CPlottingStyleLineType(this, name);
  row->SetNumber("LineTypeID", entry.linetype);
  row->SetNumber("PenNum", entry.pen);
  row->SetNumber("PenWidth", entry.penwidth);
  row->SetNumber("StyleNum", entry.style);
  row->SetNumber("ToolNum", entry.tool);
  row->SetText("LineSel", entry.selection);
  row->SetModified();
  return Add(row);
}

void CPlottingStyleTableItem::RemoveLineTypes() {
  CDefaultList& list = Children();
  while (list.size() > 0 && dynamic_cast<CPlottingStyleLineType*>(list[list.size() - 1]) != nullptr)
    list.erase(list.size() - 1);
}

void CPlottingStyleTableItem::FillLineTypes(const std::vector<std::string>& names,
                                            const std::vector<int32_t>& numbers) {
  RemoveLineTypes();
  for (size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
    CLineTypeEntry entry(numbers[i], names[i]);
    SetTypeDefaults(entry);
    AddLineType("LineType" + std::to_string(numbers[i]), entry);
  }
}

void CPlottingStyleTableItem::AddRemainderLineTypes(int32_t count) {
  RemoveLineTypes();
  for (int32_t i = 0; i < count; ++i) AddLineType("LineType" + std::to_string(i), CLineTypeEntry("(Remainder)"));
}


CTableData* CPlottingStyleTable::CreateRow(const std::string& name) {
  auto* row = new CPlottingStyleTableItem(this, name);
  const qbruletypes& types = gappruletypes != nullptr ? *gappruletypes : StringTableRuleTypes();
  row->FillLineTypes(types.names, types.numbers);
  return row;
}

CStartupDefaultBoard::CStartupDefaultBoard(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "Name", "");
  addtext(this, "Code", "");
}
