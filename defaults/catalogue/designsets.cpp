/*
 * Builds the design-side default groups and moves their current values to and from the one
 * qbdesignapp object that DesignAppSettings returns. A constructor fixes the names, order and
 * factory values of a group's items; ReadAppSettings then copies the application's settings into
 * the items and WriteAppSettings copies them back. Larger groups travel as lists of strings
 * matched by position alone, so the order of the add calls is also the layout of the stored
 * record. An empty record changes nothing, which is how factory values survive until the
 * application holds some. Constructors that call ReadAppSettings do so last, once the items it
 * addresses exist.
 */
#include "defaults/catalogue/designsets.h"

#include <cstring>

#include "defaults/catalogue/designgroups.h"

using namespace qbdef;

namespace {
// One hundredth of an inch in millimetres, as the program keeps it.
constexpr float kHundredthInch = 0.254f;
// n hundredths of an inch, multiplied in double precision.
float hundredths(int n) { return static_cast<float>(static_cast<double>(kHundredthInch) * n); }
// The order has to match qbdesignapp::nudgesteps, since one index k serves both: k = 3 pairs
// FixedNudgeShiftIN with the factory step 0.03125.
const char* const kNudgeSteps[8] = {"FixedNudgeMM",      "FixedNudgeIN",      "FixedNudgeShiftMM",
                                    "FixedNudgeShiftIN", "FixedNudgeCtrlMM",  "FixedNudgeCtrlIN",
                                    "FixedNudgeShiftCtrlMM", "FixedNudgeShiftCtrlIN"};

// The values of a group's own items, each as a number word or a text.
std::vector<std::string> snapshot(const CDefaultContainer& g) { return GroupValues(g); }
// Items beyond the end of the record keep what they hold, so restoring an empty record is a no-op.
void restore(CDefaultContainer& g, const std::vector<std::string>& record) { SetGroupValues(g, record); }

// A text as the application's field of the given size holds it: cut
// between characters, room kept for the terminator.
std::string cuttofield(const std::string& text, size_t size) {
  // A field of size bytes yields at most size - 1 bytes of text: with kWorkspaceField, 20, a
  // longer workspace name comes back as 19 bytes or, where a double-byte character would be split,
  // fewer.
  std::vector<char> field(size);
  CopyToField(text, field.data(), size);
  return std::string(field.data(), strnlen(field.data(), size));
}

// The font name of the text defaults beside a group in the property set,
// empty when the group stands alone.
std::string propertyfont(const CDefaultContainer& g) {
  // Only the direct parent is looked at, and its class name must be exactly CPropertyDefaults; a
  // group nested deeper in the set gets an empty font.
  CDefaultContainer* set = g.GetParent();
  if (set == nullptr || std::strcmp(set->ClassName(), "CPropertyDefaults") != 0) return {};
  for (CDefault* child : set->Children())
    if (child->IsGroup() && std::strcmp(child->ClassName(), "CTextDefaults") == 0) {
      // Relies on the font name being item 0 of the text defaults. The first such group with an
      // item there decides, even if its text is empty.
      auto* text = static_cast<CDefaultContainer*>(child);
      if (const CCADDefault* font = text->At<CCADDefault>(0)) return font->GetText();
    }
  return {};
}

// Field sizes of the application's records.
constexpr size_t kFontField = 51, kWorkspaceField = 20, kMateNameField = 100, kLayerNameField = 132;
}  // namespace

// Produces one string per own item, in child order. Subgroups are skipped and take no position, so
// a caller that wants their values has to append them itself, as CHatchDefaults::WriteAppSettings
// does for the layer placement.
std::vector<std::string> GroupValues(const CDefaultContainer& g) {
  std::vector<std::string> out;
  // Children() is reached through a const_cast because the group comes in as const; the loop only
  // reads the items.
  for (CDefault* item : const_cast<CDefaultContainer&>(g).Children()) {
    if (item->IsGroup()) continue;
    const CCADDefault& v = *static_cast<CCADDefault*>(item);
    // A number is written as the decimal form of its CurrentWord, not as a formatted value, and
    // SetGroupValues hands the same word back through SetCurrentWord. Integers, switches and
    // lengths thus share one path.
    out.push_back(v.IsNumber() ? std::to_string(v.CurrentWord()) : v.GetText());
  }
  return out;
}

// Inverse of GroupValues. The record must come from a group with the same item order: nothing in
// it names the items, so inserting or moving an add call shifts every later value onto another
// item.
void SetGroupValues(CDefaultContainer& g, const std::vector<std::string>& record) {
  size_t k = 0;
  for (CDefault* item : g.Children()) {
    if (item->IsGroup()) continue;
    // A short record ends the copy here and leaves the remaining items as they are; surplus
    // entries of a long one are ignored. CHatchDefaults::ReadAppSettings depends on the latter,
    // passing a record that also carries placement values.
    if (k >= record.size()) return;
    CCADDefault& v = *static_cast<CCADDefault*>(item);
    // std::stoul throws on text that does not start with a number, so the entry of a number item
    // has to be one that GroupValues wrote for a number item.
    if (v.IsNumber()) v.SetCurrentWord(static_cast<uint32_t>(std::stoul(record[k])));
    else v.SetText(record[k]);
    // Advances only for own items, which keeps k in step with the positions GroupValues produced
    // when subgroups lie between them.
    ++k;
  }
}

qbdesignapp& DesignAppSettings() {
  // Created on the first call and kept for the rest of the process. Callers get a reference to
  // this one object, so what one group writes is what the next group of its kind reads.
  static qbdesignapp settings;
  return settings;
}

// A stored -3 or 0 gives 4, a stored 9 stays 9; no upper limit is applied here.
int RecentFileListLength(int32_t storedsize) { return storedsize <= 0 ? 4 : storedsize; }

CLayerPlacementOptions::CLayerPlacementOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseOptions", 0);
  // CHatchDefaults::WriteAppSettings cuts the layer name by its position, 1, so this has to stay
  // the second item.
  addtext(this, "LayerName", "");
  addint(this, "Class", 5);
  addbool(this, "Background", 0);
}

CLayersDlgOrder::CLayersDlgOrder(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addradio<CLayerDlgOrderRadioGroup>(this, "LayerDlgOrder", 1, "", 18327);
}

CJPEGSaveDefaults::CJPEGSaveDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "JPEGQuality", 50);
  // Replaces the 50 just set with the application's quality. Inside a constructor the virtual call
  // resolves to this class's own version, and it needs item 0 to exist already.
  ReadAppSettings();
}

void CJPEGSaveDefaults::ReadAppSettings() { At<CCADDefault>(0)->SetInt(DesignAppSettings().jpegquality); }
void CJPEGSaveDefaults::WriteAppSettings() { DesignAppSettings().jpegquality = At<CCADDefault>(0)->GetInt(); }

CLibFnctsTableItem::CLibFnctsTableItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  addtext(this, "CmdFile", "");
  addbool(this, "TrueLibFnction", 1);
}

CLibFnctsTable::CLibFnctsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CMRUProjectList::CMRUProjectList(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The same length that RecentFileListLength falls back to for a stored size of 0 or less.
  addint(this, "MRUProjectListSize", 4);
}

CMfgViewOptions::CMfgViewOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ItemLabelType", 0);
  // 150 hundredths of an inch, 38.1 mm; the text size below is 28 of them, 7.112 mm.
  addlength(this, "MaxSize", 150 * kHundredthInch);
  addbool(this, "LabelItalic", 1);
  addbool(this, "RubberFill", 1);
  addint(this, "ColorBy", 0);
  addbool(this, "ShowElementNumber", 0);
  addlength(this, "TextSize", 28 * kHundredthInch);
  addbool(this, "TextItalic", 0);
}

CNudgeOpt::CNudgeOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // These four switches occupy positions 0 to 3, and the read and write methods find the steps at
  // 4 + k. A further item placed before the steps would shift them all.
  addbool(this, "ShowNudgeOpts", 1);
  addbool(this, "UseNudgeWithStretch", 0);
  addbool(this, "UseNudgeWithFixed", 0);
  addbool(this, "UseNudgeAlongLine", 0);
  // A fresh record supplies the factory steps, so they do not depend on what the running
  // application has put into DesignAppSettings.
  const qbdesignapp factory;
  for (int k = 0; k < 8; ++k) addfloat(this, kNudgeSteps[k], factory.nudgesteps[k]);
}

void CNudgeOpt::ReadAppSettings() {
  const qbdesignapp& app = DesignAppSettings();
  SetNumber("ShowNudgeOpts", app.shownudge);
  SetNumber("UseNudgeWithStretch", app.nudgestretch);
  SetNumber("UseNudgeWithFixed", app.nudgefixed);
  SetNumber("UseNudgeAlongLine", app.nudgeline);
  // k = 0 reaches item 4, FixedNudgeMM, and k = 7 reaches item 11, FixedNudgeShiftCtrlIN.
  for (int k = 0; k < 8; ++k) At<CCADDefault>(4 + k)->SetFloat(app.nudgesteps[k]);
}

// Mirrors ReadAppSettings item by item; a switch added to one has to be added to the other, or its
// value is lost on the way back.
void CNudgeOpt::WriteAppSettings() {
  qbdesignapp& app = DesignAppSettings();
  app.shownudge = GetInt("ShowNudgeOpts");
  app.nudgestretch = GetInt("UseNudgeWithStretch");
  app.nudgefixed = GetInt("UseNudgeWithFixed");
  app.nudgeline = GetInt("UseNudgeAlongLine");
  for (int k = 0; k < 8; ++k) app.nudgesteps[k] = At<CCADDefault>(4 + k)->GetFloat();
}

COffsetPlacementOptions::COffsetPlacementOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseOptions", 0);
  addfloat(this, "FromCut", 0.79375f);
  addfloat(this, "FromCrease", 0.79375f);
}

CGeometryDefaults::CGeometryDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Type", 1);
  addfloat(this, "Pointage", 2.0f);
  // Has to follow both add calls, because ReadAppSettings addresses the type as item 0 and the
  // pointage as item 1.
  ReadAppSettings();
}

void CGeometryDefaults::ReadAppSettings() {
  At<CCADDefault>(0)->SetInt(DesignAppSettings().geometrytype);
  At<CCADDefault>(1)->SetFloat(DesignAppSettings().geometrypointage);
}

void CGeometryDefaults::WriteAppSettings() {
  DesignAppSettings().geometrytype = At<CCADDefault>(0)->GetInt();
  DesignAppSettings().geometrypointage = At<CCADDefault>(1)->GetFloat();
}

CGraphicsDefaults::CGraphicsDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The record kept in qbdesignapp::graphics has 13 entries in this order: the width, the ten
  // numbers of the list below, then the two colour names.
  addfloat(this, "StrokeWidth", 2.54f);
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{
           {"StrokeJoin", 0}, {"StrokeCap", 0}, {"StrokeCyan", 0}, {"StrokeMagenta", 47}, {"StrokeYellow", 100},
           {"StrokeBlack", 0}, {"FillCyan", 0}, {"FillMagenta", 47}, {"FillYellow", 100}, {"FillBlack", 0}})
    addint(this, name, value);
  addtext(this, "FillColorName", "");
  addtext(this, "StrokeColorName", "");
  // While the application holds no graphics record the list is empty and the factory values above
  // stand.
  ReadAppSettings();
}

void CGraphicsDefaults::ReadAppSettings() { restore(*this, DesignAppSettings().graphics); }
void CGraphicsDefaults::WriteAppSettings() { DesignAppSettings().graphics = snapshot(*this); }

CHatchDefaults::CHatchDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // 28 own items, positions 0 to 27, come before the two placement groups. The constructor does
  // not read the application's record, so a new hatch starts with these factory values even when
  // one is stored.
  addfloat(this, "Width", 3.175f);
  addfloat(this, "AngleCross", 120.0f);
  addfloat(this, "AngleLine", 30.0f);
  addbool(this, "CrossHatch", 0);
  addbool(this, "ShowOutline", 1);
  addint(this, "HatchType", 0);
  addtext(this, "LineType", "");
  addint(this, "Pointage", 0);
  addint(this, "SubType", 0);
  addint(this, "StrokeColor0", 50);
  addint(this, "StrokeColor1", 0);
  addint(this, "StrokeColor2", 100);
  addint(this, "StrokeColor3", 0);
  addint(this, "StrokeJoin", 0);
  addint(this, "StrokeCap", 0);
  addfloat(this, "StrokeWidth", 0.35277778f);
  addtext(this, "Name", "");
  addtext(this, "PatternFile", "");
  addint(this, "PatternOption", 0);
  addbool(this, "NoHatch", 0);
  addint(this, "BkOption", 0);
  addint(this, "FillColor0", 0);
  addint(this, "FillColor1", 50);
  addint(this, "FillColor2", 100);
  addint(this, "FillColor3", 0);
  addbool(this, "Custom", 0);
  addint(this, "PreviewOption", 0);
  addfloat(this, "Scale", 1.0f);
  // The layer placement must be the first child after the own items: the read and write methods
  // look for it at the index equal to the number of own items, here 28. The offset placement
  // follows at 29.
  Add(new CLayerPlacementOptions(this, ""));
  Add(new COffsetPlacementOptions(this, ""));
}

// The hatch description travels with its layer placement behind it; the
// offset placement keeps its own values.
void CHatchDefaults::ReadAppSettings() {
  const std::vector<std::string>& record = DesignAppSettings().hatch;
  // Fills the 28 own items and stops there, although a full record has 32 entries; the last four
  // belong to the layer placement.
  restore(*this, record);
  // The snapshot is taken only for its length, which is both the start of the placement values in
  // the record and the child index of the placement group.
  const size_t own = snapshot(*this).size();
  // A record with nothing behind the own items leaves the layer placement unchanged.
  if (record.size() > own)
    if (auto* layer = At<CLayerPlacementOptions>(own))
      restore(*layer, std::vector<std::string>(record.begin() + static_cast<std::ptrdiff_t>(own), record.end()));
}
void CHatchDefaults::WriteAppSettings() {
  std::vector<std::string> record = snapshot(*this);
  const size_t own = record.size();
  if (auto* layer = At<CLayerPlacementOptions>(own)) {
    std::vector<std::string> placement = snapshot(*layer);
    // Entry 1 is LayerName; cut to its field it keeps at most 131 bytes. Only the copy going to
    // the application is cut, the group keeps its full text.
    if (placement.size() > 1) placement[1] = cuttofield(placement[1], kLayerNameField);
    record.insert(record.end(), placement.begin(), placement.end());
  }
  // Stored in one piece after the placement has been appended, so the record keeps the layout
  // ReadAppSettings splits: 28 own values, then UseOptions, LayerName, Class and Background.
  DesignAppSettings().hatch = std::move(record);
}

// Leaves isselection at 0 and the selection text empty; pen 1 and pen width 4 come from the member
// defaults.
CLineTypeEntry::CLineTypeEntry(int32_t type, std::string typename_) : linetype(type), name(std::move(typename_)) {}

// A selection has no line type number, so linetype stays 0 and the name is the fixed text TMP.
// Code that handles entries has to test isselection before it relies on either.
CLineTypeEntry::CLineTypeEntry(std::string text) : name("TMP"), isselection(1), selection(std::move(text)) {}

CLineTypeLabelDefaults::CLineTypeLabelDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Font name and workspace must stay items 0 and 1, because WriteAppSettings cuts record entries
  // 0 and 1 to the font and workspace fields.
  addtext(this, "FontName", "");
  addtext(this, "FontWorkspace", "");
  addlength(this, "Size", 32 * kHundredthInch);
  addlength(this, "Kerning", 0.0f);
  addint(this, "Rotate", 0);
  addfloat(this, "Scale", 1.0f);
  for (const char* name : {"Color0", "Color1", "Color2", "Color3"}) addint(this, name, 0);
  addbool(this, "DefaultColor", 1);
  addint(this, "ArrowHeadType", 0);
  addint(this, "ArrowHeadSize", 5);
  addlength(this, "ArrowThickness", 0.0f);
  addbool(this, "WithExtensionFlag", 0);
  addlength(this, "ExtensionLength", 6.35f);
  addbool(this, "UseBorder", 0);
  addbool(this, "UseFillColor", 0);
  for (const char* name : {"FillColor1", "FillColor2", "FillColor3", "FillColor4"}) addint(this, name, 0);
}

// The record holds the font name and workspace in fields of their own
// sizes; a label without a font takes the font of the text defaults.
void CLineTypeLabelDefaults::ReadAppSettings() {
  // The application's record goes in first, so that a font it names wins and the text defaults are
  // asked only if FontName is still empty afterwards. A label outside a property set then stays
  // without a font.
  restore(*this, DesignAppSettings().linetypelabel);
  if (GetText("FontName").empty()) SetText("FontName", cuttofield(propertyfont(*this), kFontField));
}
void CLineTypeLabelDefaults::WriteAppSettings() {
  std::vector<std::string> record = snapshot(*this);
  // Guards the two fixed positions used below; with fewer entries the application's record is left
  // as it was.
  if (record.size() < 2) return;
  // The substitute font goes only into the outgoing record: the label's own FontName stays empty
  // and so keeps following the text defaults. At most 50 bytes reach the application.
  record[0] = cuttofield(record[0].empty() ? propertyfont(*this) : record[0], kFontField);
  record[1] = cuttofield(record[1], kWorkspaceField);
  DesignAppSettings().linetypelabel = std::move(record);
}

CLineTypeLabelOpt::CLineTypeLabelOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "TextOpt", 0);
}

CImport3DOptions::CImport3DOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "IGESImportOpt", 1);
  addbool(this, "IGESImportPromptOpt", 1);
  addint(this, "ProEImportOpt", 0);
  addbool(this, "ProEImportPromptOpt", 1);
  addfloat(this, "SpatialPolygonTol", 0.2f);
  addfloat(this, "SpatialMaxNumPolygons", 300000.0f);
  addfloat(this, "SWDeviationQualityFactor", 40.0f);
  addbool(this, "RenderBothSides", 1);
  addbool(this, "SolidKeepOrigin", 1);
  addint(this, "GUIPreviewOpt", 1);
}

CLightDefaults3D::CLightDefaults3D(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  struct light {
    int32_t colour;
    float angle, elevation;
  };
  // Row n - 1 holds light n. Eight rows are given while NumberLights starts at 6, so lights 7 and
  // 8 have values ready but lie beyond the initial count.
  static const light lights[8] = {{7631988, 45, 0},  {7631988, 135, 0}, {7631988, 225, 0}, {7631988, 315, 0},
                                  {9211020, 0, 90},  {7631988, 0, -90}, {3355443, 30, 50}, {3355443, 40, 50}};
  addint(this, "NumberLights", 6);
  addint(this, "AmbientLight", 13158600);
  // Each light adds colour, angle and elevation in turn behind the two leading items, so light n
  // starts at position 2 + 3 * (n - 1): LightColor2 is item 5 and LightElev2 is item 7.
  for (int n = 1; n <= 8; ++n) {
    const std::string k = std::to_string(n);
    addint(this, ("LightColor" + k).c_str(), lights[n - 1].colour);
    addfloat(this, ("LightAngle" + k).c_str(), lights[n - 1].angle);
    addfloat(this, ("LightElev" + k).c_str(), lights[n - 1].elevation);
  }
}

CMateDefaults::CMateDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // FontName and MateName have to remain items 0 and 1, the entries WriteAppSettings cuts to their
  // field sizes.
  addtext(this, "FontName", "");
  addtext(this, "MateName", "");
  addlength(this, "Size", 20 * kHundredthInch);
  addint(this, "MateType", 0);
  addint(this, "MateSide", 1);
  addbool(this, "ShowName", 1);
  addbool(this, "ShowSide", 0);
  addlength(this, "BeadWidth", 3.175f);
  addint(this, "Transparency", 65);
  addint(this, "ColorRed", 255);
  addint(this, "ColorGreen", 255);
  addint(this, "ColorBlue", 0);
}

// Unlike the line type label, no font is filled in on reading; an empty FontName remains empty in
// the group.
void CMateDefaults::ReadAppSettings() { restore(*this, DesignAppSettings().mate); }
// A mate without a font of its own goes to the application with the font
// of the text defaults.
void CMateDefaults::WriteAppSettings() {
  std::vector<std::string> record = snapshot(*this);
  if (record.size() < 2) return;
  // The font of the text defaults replaces an empty one in the copy only, so a later change of
  // that font still reaches this mate on the next write.
  record[0] = cuttofield(record[0].empty() ? propertyfont(*this) : record[0], kFontField);
  record[1] = cuttofield(record[1], kMateNameField);
  DesignAppSettings().mate = std::move(record);
}

CMovieOptionsDef::CMovieOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Type", 0);
  addint(this, "QTQuality", 512);
  addint(this, "QTCodec", 1785750887);
  addint(this, "AVIQuality", 7500);
  // Evaluated whenever a movie group is built, so construction may search the system's compressors
  // until one has been found. The code is kept as a signed number: DIVX, first character lowest,
  // is 0x58564944 or 1482049860.
  addint(this, "AVICodec", static_cast<int32_t>(GetDefaultAviCodec()));
  addint(this, "Fps", 15);
  addint(this, "DimensionType", -1);
  addint(this, "Width", 640);
  addint(this, "Height", 480);
  addint(this, "DoFit", 0);
  addint(this, "PreviewType", 0);
  addint(this, "PreviewDuration", 1);
}

CRebuildOptions::CRebuildOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The loop adds the six switches in list order and the second loop the six label options behind
  // them; reordering either list changes the item positions.
  for (const auto& [name, on] : std::initializer_list<std::pair<const char*, int>>{
           {"AutoReInit", 0}, {"StartAtBoardMenu", 0}, {"ShowFullScreen", 0}, {"ShowGeomFullScreen", 0},
           {"ShowReportsFullScreen", 0}, {"ShowConflictIcons", 1}})
    addbool(this, name, on);
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{
           {"StdVarLabelOption", 0}, {"StdStyleLabelOption", 1}, {"GeomVarLabelOption", 2},
           {"GeomStyleLabelOption", 1}, {"ReportsVarLabelOption", 1}, {"ReportsStyleLabelOption", 1}})
    addint(this, name, value);
}

CRevDiskFileFmt::CRevDiskFileFmt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ForceRevisionExtension", 0);
  addbool(this, "UpdateAllProjectsSaveAsRev", 1);
}

CRuleLengthDlgSetting::CRuleLengthDlgSetting(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "DlgVisible", 1);
  addint(this, "DlgPosX", 0);
  // HasSavedPosition reads this item by the same spelling, so the key can only be changed in both
  // places together. With both coordinates 0 a new group counts as having no saved place.
  addint(this, "DlgPoxY", 0);
}

CSaveOptions::CSaveOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "CheckDesigns", 0, "", 24652);
}

CPromptedTextItem::CPromptedTextItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  // collectprompted fetches both items by these names, the variable name first in the resulting
  // pair and its current text second.
  addtext(this, "VarName", "");
  addtext(this, "CurValue", "");
}

CPromptedTextTable::CPromptedTextTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

namespace {
// Walks the tree depth first and appends a row before what lies below it. If row A holds a table
// with row B, and row C follows A, the result is A, B, C. Pairs with equal variable names are all
// kept.
void collectprompted(const CDefaultContainer& g, std::vector<std::pair<std::string, std::string>>& out) {
  for (CDefault* child : const_cast<CDefaultContainer&>(g).Children()) {
    if (!child->IsGroup()) continue;
    const CDefaultContainer& row = *static_cast<CDefaultContainer*>(child);
    // Only prompted text rows give a pair, but the walk goes down into other groups as well; that
    // is how rows of nested tables are found.
    if (dynamic_cast<const CPromptedTextItem*>(&row) != nullptr)
      out.emplace_back(row.GetText("VarName"), row.GetText("CurValue"));
    collectprompted(row, out);
  }
}
}  // namespace

std::vector<std::pair<std::string, std::string>> CPromptedTextTable::GetPromptedTexts() const {
  std::vector<std::pair<std::string, std::string>> out;
  // Starts below the table itself, so a table without child groups gives an empty list.
  collectprompted(*this, out);
  return out;
}

CPrintAreaOptions::CPrintAreaOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Front", "Front panel"}, {"Back", "Back panel"}, {"Left", "Left panel"}, {"Right", "Right panel"},
           {"Top", "Top panel"}, {"Bottom", "Bottom panel"}, {"Other", "Art orientation"}, {"InkFree", "Ink free"},
           {"CopyFree", "Copy free"}, {"PDP", "Principal Display Panel"}, {"T1FontName", "Arial"},
           {"T1FontWorkspace", "TTF R"}})
    addtext(this, name, text);
  // 44 hundredths of an inch, 11.176 mm; the second text below gets 36, 9.144 mm, and the arrow
  // 14, 3.556 mm.
  addlength(this, "T1Size", hundredths(44));
  addbool(this, "T1SideLabel", 0);
  addtext(this, "T1Text", "");
  addbool(this, "T2Use", 1);
  addtext(this, "T2FontName", "Arial");
  addtext(this, "T2FontWorkspace", "TTF R");
  addlength(this, "T2Size", hundredths(36));
  addbool(this, "T2SideLabel", 1);
  addtext(this, "T2Text", "Orientation");
  addbool(this, "UseDefaultColor", 1);
  for (const char* name : {"Color0", "Color1", "Color2", "Color3"}) addint(this, name, 0);
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{
           {"PAVIS", 1}, {"PAPVIS", 0}, {"IFINV", 0}, {"IFPVIS", 1}, {"IFBOT", 0}})
    addint(this, name, value);
  addlength(this, "Bleed", 3.175f);
  addbool(this, "UseOffsetFromCrease", 1);
  addlength(this, "Bleed2", 3.175f);
  addbool(this, "UseUpwardsArrow", 1);
  addlength(this, "ArrowSize", hundredths(14));
  addlength(this, "ArrowThickness", 0.35277778f);
  addint(this, "ArrowHeadType", 1);
  addbool(this, "ScaleOnRebuild", 1);
  addlength(this, "SizeForLength", 1016);
}

CStartupOurunOptions::CStartupOurunOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // 3.175 equals 1/8 times 25.4, in step with the factory expression 1/8 below; a change to one
  // factory value calls for the other.
  addfloat(this, "ValueInch", 3.175f);
  addfloat(this, "ValueMM", 3.0f);
  addbool(this, "Enabled", 0);
  addint(this, "Type", 3);
  addtext(this, "Expression", "1/8");
  // Runs after all five items exist, since restore fills them by position.
  ReadAppSettings();
}

void CStartupOurunOptions::ReadAppSettings() {
  // Before the application runs the factory values stand, even if a record is already stored. Once
  // it runs, an empty record still changes nothing.
  if (DesignAppSettings().running) restore(*this, DesignAppSettings().overrun);
}
// Stores the record whether or not the application is running; only reading depends on that flag.
void CStartupOurunOptions::WriteAppSettings() { DesignAppSettings().overrun = snapshot(*this); }

CSpellingDefaults::CSpellingDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "EnableSpellCheck", 1);
}

CStretchByLassoOpt::CStretchByLassoOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The value is the 1-based position among the three labels of CStretchByLassoRadio, so 1
  // preselects the first, label 21540.
  addradio<CStretchByLassoRadio>(this, "Preserve", 1, "", 18372);
}
