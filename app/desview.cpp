/*
 * Carries out the commands of a design view: it makes drawing tools by id, logs drawn items to the
 * core as commands, switches display and snap options and opens the dialogs. The message map leads
 * command ids to handlers, with separate entries that set check marks and texts in the menus.
 * Display options and the item filter live in the core's view record and are read, changed and
 * written back whole. Snap and overrun switches pass through a temporary defaults group that is
 * brought in line with the application's record before and after the change. Drawing goes through
 * the geometry manager, which may have to define a special rule in the design before it can log
 * the item.
 */
#include "app/desview.h"
#include "app/stagebar.h"

#include <cmath>
#include <cstdio>

#include "app/desdoc.h"
#include "app/designsettings.h"
#include "app/designwindow.h"
#include "app/companions.h"
#include "app/viewtools.h"
#include "tools/toolfactory.h"
#include "tools/grouptools.h"
#include "tools/applydefaults.h"
#include "tools/dimformatdlg.h"
#include "app/kmapp.h"
#include "app/corecalls.h"
#include "app/options.h"
#include "app/plothint.h"
#include "app/print/plotselect.h"
#include "core/mfg/loops.h"
#include "ui/common/autodimwindow.h"
#include "ui/common/designsize.h"
#include "ui/common/areadlg.h"
#include "ui/common/materialdlg.h"
#include "ui/dialogs/optiondialogs.h"
#include "ui/props/plotstyledlg.h"
#include "ui/dialogs/smalldialogs.h"
#include "ui/param/editlogfiledlg.h"
#include "ui/props/movetolayerdlg.h"
#include "ui/props/layerclasses.h"
#include "ui/props/specialrules.h"
#include "ui/common/util/fronthelpers.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/ruletypelist.h"
#include "app/msgboxes.h"
#include "platform/qt/menus.h"
#include "iface/plotstyles.h"
#include "iface/ruletypes.h"
#include "core/style/ruledefs.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/specialrules.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layersdlg.h"
#include "iface/overlays.h"
#include "platform/base/winstyles.h"
#include <functional>
#include <memory>
#include "ui/props/guipropsheet.h"
#include "ui/props/propdfsheet.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "iface/annotations.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "platform/base/resources.h"
#include "iface/mfgtooling.h"
#include "iface/records.h"
#include "iface/selectionrecords.h"
#include "core/model/selfilter.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/startup.h"
#include "iface/overlays.h"
#include "iface/references.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "iface/appsettings.h"
#include "defaults/catalogue/designgroups.h"
#include "korvid/context.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/qt/messages.h"

namespace {

// Searched from front to back by IsDesignToolId, so the ascending order is not needed for it to
// work.
constexpr int kToolTable[] = {25502, 25504, 25511, 25512, 25513, 25514, 25517, 25520, 25521, 25525, 25526, 25527,
                              25528, 25534, 25535, 25536, 25537, 25541, 25544, 25545, 25546, 25547, 25559, 25560,
                              25561, 25569, 25584, 25594, 25595, 25597, 25601, 25602, 25603, 25612, 25618, 25627,
                              25670, 25696, 25725, 25733, 25787, 25811, 25862, 25865, 25866, 25870};

// Both ends belong to the range.
bool inrange(int id, int lo, int hi) { return id >= lo && id <= hi; }

}  // namespace

bool IsDesignToolId(int id) {
  for (int t : kToolTable)
    if (t == id) return true;
  return false;
}

// CreateTool uses the same five ids to decide which drag tools first ask for their start point, so
// an id added here gains that behaviour too.
bool RestartsOnEscape(int id) { return id == 25528 || id == 25534 || id == 25535 || id == 25536 || id == 25696; }

bool IsLayerBoundTool(int id) {
  static const int kSingles[] = {25541, 25612, 25615, 25616, 25625, 25656, 25657, 25712, 25713, 25723, 25754,
                                 25755, 25794, 25795, 25798, 25826, 25827, 25843, 25844, 25875, 25920};
  for (int s : kSingles)
    if (s == id) return true;
  // Pairs of first and last id, both included: 25545 is not among the single ids but lies in 25544
  // to 25548, so it is layer bound; 25549 is in neither list and is not.
  static const int kRanges[][2] = {{17501, 17998}, {24899, 24998}, {25544, 25548}, {25559, 25561}, {25646, 25648},
                                   {25651, 25654}, {25707, 25710}, {25758, 25770}, {25780, 25785}, {25804, 25806},
                                   {25809, 25811}, {25848, 25855}, {25860, 25862}};
  for (const auto& r : kRanges)
    if (inrange(id, r[0], r[1])) return true;
  return false;
}

// The makers are asked in a fixed order and the first that knows the id wins. An id nobody makes
// ends as the null answer of CreateDrawingTool, which the cast below lets through unharmed.
std::unique_ptr<CTool> CDesToolMgr::CreateTool(int id) {
  if (id == kToolNull) return std::make_unique<CNullTool>();
  if (id == kToolRestartCurrent) return std::make_unique<CRestartCurTool>();
  // Asked before CreateDrawingTool, so an id known to both gives the tool made here.
  if (std::unique_ptr<CTool> tool = CreateViewTool(id)) return tool;
  if (id == CAutoDimWindow::kToolId) return std::make_unique<CAutoDimWindow>();
  std::unique_ptr<CTool> tool = CreateDrawingTool(id);
  // The typed-input drawing tools first ask for the point they start at.
  if (auto* drag = dynamic_cast<CDragTool*>(tool.get()); drag != nullptr && RestartsOnEscape(id))
    drag->SetAskStartPoint(true);
  return tool;
}

bool CDesToolMgr::LayerAllows(int id) {
  CCadView* view = View();
  // Without a view the check still runs, with a null view, and decides by itself.
  return CheckLayerForToolCommand(view != nullptr ? view->GetView() : nullptr, id);
}

// ---------------------------------------------------------------- logging

std::string ItemLogCommand(const std::string& text, const std::string& reference, int type,
                           const std::string& pointage, const std::string& subtype) {
  // The subtype text brings its own leading blank, so an empty one adds nothing. Text T, reference
  // R, type 41, pointage 2 and " subtype 3" give: T ITEMREF R type 41 poi 2 subtype 3.
  const std::string inner =
      text + " ITEMREF " + reference + " type " + std::to_string(type) + " poi " + pointage + subtype;
  // The whole inner command is one quoted argument. An apostrophe inside it is doubled, so that it
  // does not end the argument early: a'b becomes 'a''b'.
  std::string quoted = "'";
  for (char c : inner) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return "loggeom " + quoted + "'";
}

// The test on haspointage comes first, so a type answering 2 gives "0" even when the pointage is
// 255. Otherwise 255 is written as "1.5" and other values as their number, 3 as "3".
std::string PointageText(int haspointage, int pointage) {
  if (haspointage == 2) return "0";
  if (pointage == 255) return "1.5";
  return std::to_string(pointage);
}

// Both ends count: 41 and 79 are special rule codes, 40 and 80 are not.
bool IsSpecialRuleCode(int type) { return type >= 41 && type <= 79; }

// Finds the code the rule would get and, when definition is given, writes the command that defines
// it. Nothing is defined here: the caller has to log that command before the code may be used. The
// selection may be null.
int NewSpecialRuleCode(zdoc_tag* doc, const zselitemref* selection, const std::string& name,
                       const SpecialRuleMatch& rule, std::string* definition) {
  zruletexts def;
  // The core gets the texts in its own code page, while the command below is built from the UTF-8
  // originals.
  def.name = qb::fromutf8(name);
  def.kind = rule.kind;
  def.texta = rule.first;
  def.textb = rule.second;
  def.common = rule.manufacturing;
  def.label = qb::fromutf8(rule.label);
  def.wname = qb::fromutf8(rule.wsname);
  const int code = igettcodetobe(doc, selection, false, 0, def);
  if (definition != nullptr)
    *definition = BuildNewLineTypeCommand(name, " ", GetRuleTypeKeyword(rule.kind), rule.first, rule.second,
                                          rule.manufacturing, rule.label, rule.wsname, code);
  return code;
}

// Answers true only when a rule was newly defined and linetype changed. With false, poi and
// subtype may still have been filled from the catalogue, and the caller uses them. A failed
// definition is told apart through failed, which is set on that path alone and so must be false on
// entry.
bool CDesGeometryMgr::ApplySpecialRule(CKMPlotHint* hint, int32_t* linetype, std::string* poi, std::string* subtype,
                                       bool* failed) {
  auto* view = dynamic_cast<CDesView*>(Owner());
  auto* design = view != nullptr ? dynamic_cast<CDesDoc*>(view->GetDocument()) : nullptr;
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (design == nullptr || doc == nullptr) return false;
  // A rule chosen but not yet used goes before the current type. With neither a pending name nor a
  // code from 41 to 79 there is nothing special to do, and the catalogue is not loaded.
  const std::string pending = design->GetPendingSpecialRule();
  if (pending.empty() && !IsSpecialRuleCode(*linetype)) return false;
  CSpecialRuleTable table(nullptr, "");
  // A catalogue that cannot be loaded is reported, and the search goes on with what the table
  // holds.
  if (table.Load(kDefaultsSystemThenUser, 1) != 0)
    CMfcMessageHandler().ShowMessage(DefaultsErrorText(), kMessageError, qb::kNoWindow);
  // Without a pending name the rule is looked up under the name the design has for the type code.
  const std::string name = !pending.empty() ? pending : GetRuleTypeName(doc, view->GetZView(), *linetype);
  SpecialRuleMatch rule;
  const bool found = !name.empty() && FindSpecialRule(&table, name, view, &rule);
  clearmsg();
  if (!found) return false;
  *poi = PointageValueText(rule.pointage);
  *subtype = " subtype " + std::to_string(rule.subtype);
  const std::string corename = qb::fromutf8(name);
  int code = 0;
  const bool known = ifindtcode(doc, corename.c_str(), &code) != 0;
  clearmsg();
  // A rule the design already knows needs no definition: the type stays as passed in, and the
  // pointage and subtype set above still reach the caller.
  if (known) return false;
  // Not in the design yet: defined under the code it gets, which then is
  // the type new items are drawn with.
  std::string definition;
  // Passes no selection. The definition text comes back with the code in it, ready to be logged.
  code = NewSpecialRuleCode(doc, nullptr, name, rule, &definition);
  clearmsg();
  if (LogCommand(hint, definition)) {
    // Reported; the code was never given to the rule, so nothing may be
    // drawn with it.
    *failed = true;
    return false;
  }
  *linetype = code;
  if (CCadApp* app = GetCadApp()) {
    int32_t type = 1, pointage = 0;
    // The last argument gives the direction: 1 reads the application's values, 0 writes them.
    // Reading first keeps the user's pointage while the type alone is replaced.
    app->TransferLineTypeAndPointage(&type, &pointage, 1);
    type = code;
    app->TransferLineTypeAndPointage(&type, &pointage, 0);
  }
  // Cleared only after the definition was logged and the type taken over; a failed definition
  // leaves the name pending.
  design->SetPendingSpecialRule(std::string());
  return true;
}

// Logs one drawn item and answers its reference. An empty answer means that no item was made: the
// rule could not be defined, no reference was to be had, or the command failed.
std::string CDesGeometryMgr::ApplyItemGeometry(CKMPlotHint* hint, const std::string& text, int item) {
  // The variables are checked in the text as it was given, before the units are converted.
  CheckVariableTypes(text);
  const std::string converted = ConvertUnits(text);
  // Type 1 and pointage 0 hold when there is no application to ask.
  int32_t linetype = 1, pointage = 0;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&linetype, &pointage, 1);
  // A special rule chosen (pending, or a code of the special range) logs
  // with its catalogue pointage and subtype, defined first when new here.
  std::string poi, subtype;
  bool failed = false;
  const bool defined = ApplySpecialRule(hint, &linetype, &poi, &subtype, &failed);
  if (failed) return std::string();
  // Still empty when no catalogue rule was found; then the application's pointage counts. A
  // catalogue pointage is never replaced here.
  if (poi.empty()) poi = PointageText(ihaspointage(linetype), pointage);
  // Fetched after the rule was defined, since that logs a command of its own ahead of the item's.
  const std::string reference = NextItemReference(item);
  std::string made;
  if (!reference.empty()) {
    int bad = 0;
    RunHintedCommand(hint, ItemLogCommand(converted, reference, linetype, poi, subtype), &bad);
    if (bad == 0) made = reference;
  }
  // Depends on the definition and not on the item: the new type is in the design even when logging
  // the item failed.
  if (defined)
    if (CMainFrame* frame = CMainFrame::Get()) frame->AttachTypesToView(dynamic_cast<CDesView*>(Owner()));
  return made;
}

// ---------------------------------------------------------------- the view

std::string DimensionOrientText(float rotate) {
  // 999 is not an angle here but the mark for a parallel dimension. It is compared with a
  // tolerance because it comes as a float.
  if (std::fabs(rotate - 999.0f) < 0.005f) return " PARALLEL ";
  return " ORIENT " + qb::formatfloat(rotate, 2);
}

// Both managers are given this view as their owner; the geometry manager later casts that owner
// back to a CDesView to reach the design and its pending rule.
CDesView::CDesView() {
  SetToolMgr(std::make_unique<CDesToolMgr>(this));
  SetGeometryMgr(std::make_unique<CDesGeometryMgr>(this));
}

const qb::desk::MessageMap* CDesView::classmap() {
  // Items a design view carries out elsewhere or not at all stay enabled
  // and inert while it is active.
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CDesView::OnShowBridges>(27705),
      qb::desk::oncmd<&CDesView::OnShowCreaseGaps>(27752),
      qb::desk::oncmd<&CDesView::OnShowDirection>(27706),
      qb::desk::oncmd<&CDesView::OnShowNickGaps>(27751),
      qb::desk::oncmd<&CDesView::OnShowWasteAreas>(27767),
      qb::desk::oncmd<&CDesView::OnShowConstructionLines>(27704),
      qb::desk::oncmd<&CDesView::OnDynamicDrawing>(28354),
      qb::desk::oncmd<&CDesView::OnSnapMidpoint>(27769),
      qb::desk::oncmd<&CDesView::OnOverrunUnderrun>(27770),
      qb::desk::onupdateui<&CDesView::OnUpdateShowConstructionLines>(27704),
      qb::desk::onupdateui<&CDesView::OnUpdateDynamicDrawing>(28354),
      qb::desk::onupdateui<&CDesView::OnUpdateSnapMidpoint>(27769),
      qb::desk::onupdateui<&CDesView::OnUpdateOverrunUnderrun>(27770),
      qb::desk::oncmd<&CDesView::OnViewMode>(27793),
      qb::desk::oncmd<&CDesView::On3DPreview>(26113),
      qb::desk::oncmd<&CDesView::OnAreaReport>(26117),
      qb::desk::oncmd<&CDesView::OnBlankSize>(26116),
      qb::desk::oncmd<&CDesView::OnPlottingStyle>(28425),
      qb::desk::oncmd<&CDesView::OnEditLogFile>(26109),
      qb::desk::oncmd<&CDesView::OnEditNextRedo>(26150),
      qb::desk::oncmd<&CDesView::OnMoveToLayer>(26521),
      qb::desk::oncmd<&CDesView::OnLayersCommand>(1007),
      qb::desk::oncmd<&CDesView::OnLayerProperties>(26100),
      qb::desk::oncmd<&CDesView::OnMaterialWindow>(26115),
      qb::desk::oncmd<&CDesView::OnProperties>(26065),
      qb::desk::oncmd<&CDesView::OnPropertyDefaults>(26108),
      qb::desk::oncmd<&CDesView::OnDimensionFormat>(27077),
      qb::desk::oncmd<&CDesView::OnApplyDimensionDefaults>(27918),
      qb::desk::oncmd<&CDesView::OnApplyDimensionAndTextDefaults>(27922),
      qb::desk::oncmd<&CDesView::OnApplyTextDefaults>(27923),
      qb::desk::onupdateui<&CDesView::OnUpdateViewOption>(27705),
      qb::desk::onupdateui<&CDesView::OnUpdateViewOption>(27752),
      qb::desk::onupdateui<&CDesView::OnUpdateViewOption>(27706),
      qb::desk::onupdateui<&CDesView::OnUpdateViewOption>(27751),
      qb::desk::onupdateui<&CDesView::OnUpdateViewOption>(27767),
      qb::desk::oncmd<&CDesView::OnGrainInfo>(26110),
      qb::desk::oncmd<&CDesView::OnSideInfo>(26009),
      qb::desk::onupdateui<&CDesView::OnUpdateGrainInfo>(26110),
      qb::desk::onupdateui<&CDesView::OnUpdateSideInfo>(26009),
      qb::desk::oncmd<&CDesView::OnInert>(27796),
      qb::desk::oncmd<&CDesView::OnInert>(27795),
      qb::desk::oncmd<&CDesView::OnInert>(26951),
      qb::desk::oncmd<&CDesView::OnInert>(26106),
      qb::desk::oncmd<&CDesView::OnInert>(26171),
      qb::desk::oncmd<&CDesView::OnInert>(26542),
      qb::desk::oncmd<&CDesView::OnInert>(26554),
      qb::desk::oncmd<&CDesView::OnInert>(24616),
      qb::desk::oncmd<&CDesView::OnInert>(27709),
      qb::desk::oncmd<&CDesView::OnInert>(26211),
      qb::desk::oncmd<&CDesView::OnInert>(28108),
      qb::desk::oncmd<&CDesView::OnInert>(26553),
      qb::desk::oncmd<&CDesView::OnInert>(23368),
      qb::desk::oncmd<&CDesView::OnInert>(26802),
      qb::desk::oncmd<&CDesView::OnInert>(26805),
      qb::desk::oncmd<&CDesView::OnInert>(26004),
      qb::desk::oncmd<&CDesView::OnInert>(26192),
      qb::desk::oncmd<&CDesView::OnInert>(27064),
      qb::desk::oncmd<&CDesView::OnInert>(27095),
      qb::desk::oncmd<&CDesView::OnInert>(27846),
      qb::desk::oncmd<&CDesView::OnInert>(27804),
      qb::desk::oncmd<&CDesView::OnInert>(28047),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(26220, 26520),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(27100, 27400),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(26952, 27052),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(27402, 27701),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(24898, 24999),
      qb::desk::oncmdrange<&CDesView::OnInertRange>(17500, 17999),
      qb::desk::onupdateui<&CDesView::OnUpdateUnchanged>(27795),
      qb::desk::onupdateui<&CDesView::OnUpdateUnchanged>(26106),
      qb::desk::onupdateui<&CDesView::OnUpdateUnchanged>(26171),
      qb::desk::onupdateui<&CDesView::OnUpdateUnchanged>(26802),
      qb::desk::onupdateui<&CDesView::OnUpdateUnchanged>(26805),
      qb::desk::onupdateuirange<&CDesView::OnUpdateUnchanged>(24898, 24999),
      qb::desk::onupdateuirange<&CDesView::OnUpdateUnchanged>(17500, 17999),
      qb::desk::oncmd<&CDesView::OnUnitsAndFormat>(26049),
      qb::desk::oncmd<&CDesView::OnStructureOrientation>(26789),
  };
  // Built once and shared by all design views. The map of CKMView is handed in as the one to chain
  // to, so the base view's commands need no entry here.
  static const qb::desk::MessageMap map{CKMView::classmap(), entries};
  return &map;
}

void CDesView::OnEditNextRedo() { EditNextRedo(this); }

CDesDoc* CDesView::GetDesDocument() const { return dynamic_cast<CDesDoc*>(GetDocument()); }

// The factors are millimetres per unit: 25.4 for inches, 1 for millimetres. The design is
// converted only when the change crosses between inches and the rest; a document must be there and
// the new factor positive.
void CDesView::ApplyUnitChange(float oldfactor, float newfactor) {
  CKMDoc* doc = GetDocument();
  if (doc == nullptr || newfactor <= 0) return;
  // From 25.4 to 1, wasinch is true and isinch false, so the conversion runs; from 25.4 to 25.4
  // both are true and it is skipped.
  const bool wasinch = std::fabs(oldfactor - 25.4f) <= 0.005f;
  const bool isinch = std::fabs(newfactor - 25.4f) <= 0.005f;
  if (wasinch != isinch) {
    zdoc_tag* z = doc->GetZDoc();
    z->unitscale = newfactor;
    // The tolerance stays 0.005 mm expressed in the new unit: 0.005 for millimetres, about
    // 0.000197 for inches. It has to change together with unitscale.
    z->pointtol = 0.005f / newfactor;
    isetitextvar(z, "UNI$", newfactor <= 1.005f ? "M" : "I");
    if (CMainFrame* frame = GetMainFrame())
      if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->exists()) bar->UpdateUnitButton();
    // 0.03937008 is 1 / 25.4, so the factors for leaving and for entering inches undo each other.
    iconvvqvars(z, wasinch ? 0.03937008f : 25.4f);
    // The dimensions show their values in the new unit.
    CKMPlotHint hint(this);
    // Views are redrawn only when a dimension value was updated. The hint is sent by hand with a
    // full redraw and cleared before it goes out of scope.
    if (UpdateDimValue(z, GetZView(), &hint.GetHintRecord()->extents)) {
      hint.GetHintRecord()->redrawall = 1;
      doc->updateallviews(nullptr, 0, &hint);
      hint.ClearHints();
    }
  }
  // Outside the test above, so this tool is selected anew after any accepted unit dialog, even
  // when the unit stayed the same.
  if (GetCurrentToolId() == 25774) GetToolMgr()->SelectTool(25774);
}

// ---------------------------------------------------------------- view options

bool CDesView::GetViewOption(int option) {
  // The core fills 14 option bytes for this view. Without a document, when they cannot be read, or
  // for an option outside 0 to 13, the answer is false.
  uint8_t options[14] = {};
  if (GetZDoc() == nullptr || !igetplotopts(GetZDoc(), GetZView(), options)) return false;
  return option >= 0 && option < 14 && options[option] != 0;
}

// The option bytes are read, changed and written back as a whole, so options not named here keep
// their state.
void CDesView::ToggleViewOption(int option) {
  uint8_t options[14] = {};
  if (GetZDoc() == nullptr || option < 0 || option >= 14 || !igetplotopts(GetZDoc(), GetZView(), options)) return;
  const bool on = options[option] == 0;
  options[option] = on ? 1 : 0;
  // Other options follow only when one is switched on; switching one off touches nothing else.
  if (on) {
    // Bridges exclude both kinds of gaps. Turning bridges on clears nick and crease gaps; turning
    // nick gaps on clears bridges but leaves crease gaps as they were.
    if (option == kOptBridges) options[kOptNickGaps] = options[kOptCreaseGaps] = 0;
    if (option == kOptNickGaps || option == kOptCreaseGaps) options[kOptBridges] = 0;
    // Showing directions brings the point marks along, and they stay on when directions are
    // switched off again.
    if (option == kOptDirection) options[kOptPointMarks] = 1;
  }
  isetplotopts(GetZDoc(), GetZView(), options);
  invalidate(true);
  updatewindow();
}

void CDesView::OnUpdateViewOption(qb::desk::CommandUI& ui) {
  // Waste areas, id 27767, has no case of its own and takes this start value. Another id mapped to
  // this handler without a case would show the check of waste areas.
  int option = kOptWasteAreas;
  switch (ui.id()) {
    case 27705: option = kOptBridges; break;
    case 27752: option = kOptCreaseGaps; break;
    case 27706: option = kOptDirection; break;
    case 27751: option = kOptNickGaps; break;
    default: break;
  }
  ui.enable(true);
  ui.setcheck(GetViewOption(option) ? 1 : 0);
}

// ---------------------------------------------------------------- snap options

namespace {

// The snap or overrun group as the application holds it now; what the
// change leaves goes back to the application's record and the groups' copy.
template <typename Group, typename Record, typename ToGroup, typename ToRecord>
void changeappgroup(Record* record, ToGroup togroup, ToRecord torecord, const std::function<void(Group&)>& change) {
  // Passes a change through a temporary group. The order matters: the groups' copy is read first,
  // then the record is laid over it, so the record wins where both hold a value and items it
  // lacks, such as DraftAssist, come from the copy. Without a record only the groups' copy
  // changes.
  Group group(nullptr, "");
  group.ReadAppSettings();
  if (record != nullptr) togroup(*record, group);
  change(group);
  if (record != nullptr) torecord(group, *record);
  group.WriteAppSettings();
}

// Reads the flag in the same order as changeappgroup, so the check in the menu shows the very
// value that the next command will flip.
bool appsnapflag(const char* item) {
  CStartupSnapOptions group(nullptr, "");
  group.ReadAppSettings();
  if (CKMApp* app = GetKMApp()) SnapRecordToGroup(*app->GetSnapSettings(), group);
  return group.GetBool(item);
}

void changesnap(const std::function<void(CStartupSnapOptions&)>& change) {
  CKMApp* app = GetKMApp();
  changeappgroup<CStartupSnapOptions>(app != nullptr ? app->GetSnapSettings() : nullptr, SnapRecordToGroup,
                                      SnapGroupToRecord, change);
}

}  // namespace

void CDesView::OnDynamicDrawing() {
  // The band goes while the setting it was drawn under still holds.
  if (CTool* tool = GetToolMgr()->GetCurrentTool()) tool->EraseRubberBand();
  changesnap([](CStartupSnapOptions& g) {
    // Through SnapGroupToRecord this one item sets both automatic horizontal/vertical words of the
    // record.
    g.SetNumber("AutoHorizVert", g.GetBool("AutoHorizVert") ? 0 : 1);
    // Set to 1 whichever way the switch goes.
    g.SetNumber("DraftAssist", 1);
  });
}

void CDesView::OnUpdateDynamicDrawing(qb::desk::CommandUI& ui) { ui.setcheck(appsnapflag("AutoHorizVert") ? 1 : 0); }

void CDesView::OnSnapMidpoint() {
  // The tool's marks go with its band.
  if (CTool* tool = GetToolMgr()->GetCurrentTool()) tool->EraseRubberBand();
  changesnap([](CStartupSnapOptions& g) {
    // The new state, worked out before the group changes. The word below uses it in place of the
    // group's item, which is stored only at the end.
    const bool middle = !g.GetBool("SnapMiddlePoint");
    uint32_t word = 0;
    if (g.GetBool("SnapFreeCoord")) word |= kDrawSnapFreeCoord;
    if (g.GetBool("SnapIntersect")) word |= kDrawSnapIntersect;
    if (g.GetBool("SnapEndPoint")) word |= kDrawSnapEndPoint;
    if (middle) word |= kDrawSnapMiddlePoint;
    if (g.GetBool("AutoExtend")) word |= kDrawAutoExtend;
    if (CKMApp* app = GetKMApp()) {
      // Only the bits of these switches change; snapping on and the
      // annotation positions keep theirs.
      const uint32_t mine =
          kDrawSnapFreeCoord | kDrawSnapIntersect | kDrawSnapEndPoint | kDrawSnapMiddlePoint | kDrawAutoExtend;
      // The five bits are cleared before the new ones are added; adding alone could never switch
      // one off.
      app->SetDrawingFlags((app->GetDrawingFlags() & ~mine) | word);
    }
    g.SetNumber("SnapMiddlePoint", middle ? 1 : 0);
  });
}

void CDesView::OnUpdateSnapMidpoint(qb::desk::CommandUI& ui) {
  ui.enable(true);
  ui.setcheck(appsnapflag("SnapMiddlePoint") ? 1 : 0);
}

void CDesView::OnOverrunUnderrun() {
  CKMApp* app = GetKMApp();
  changeappgroup<CStartupOurunOptions>(app != nullptr ? app->GetOverUnderSettings() : nullptr, OverrunRecordToGroup,
                                       OverrunGroupToRecord, [](CStartupOurunOptions& g) {
                                         // Only the switch flips; the amounts, type and expression
                                         // go back to the record as they came from it.
                                         g.SetNumber("Enabled", g.GetBool("Enabled") ? 0 : 1);
                                       });
}

void CDesView::OnUpdateOverrunUnderrun(qb::desk::CommandUI& ui) {
  CStartupOurunOptions group(nullptr, "");
  group.ReadAppSettings();
  if (CKMApp* app = GetKMApp()) OverrunRecordToGroup(*app->GetOverUnderSettings(), group);
  ui.enable(true);
  ui.setcheck(group.GetBool("Enabled") ? 1 : 0);
}

// ---------------------------------------------------------------- construction lines

namespace {
// The item kinds the view shows, over the layers it uses.
bool shownkinds(CDesView* view, uint8_t* kinds) {
  // Two steps: the core first tells which layers the view uses, then which item kinds are shown
  // over them. False means there is no document, and kinds is left untouched. kinds must have room
  // for kSelKinds entries.
  zdoc_tag* doc = view->GetZDoc();
  if (doc == nullptr) return false;
  auto used = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view->GetZView(), used.get());
  auto attrs = std::make_unique<zattrsrecord>();
  igetattrsused(doc, view->GetZView(), used.get(), 0xE000, attrs.get(), kinds);
  clearmsg();
  return true;
}

// The view's filter takes these kinds; its own text keeps its layers and
// values.
void filterkinds(CDesView* view, const zselkeywords& keywords) {
  // The filter is first written out as text and then handed back with the new kinds; setting the
  // kinds alone would lose its layers and values. The document must exist, which callers settle by
  // calling shownkinds first.
  char text[kFilterTextSize] = {};
  itextseldata(view->GetZDoc(), view->GetZView(), nullptr, text);
  isetseldata(view->GetZDoc(), view->GetZView(), &keywords, nullptr, text, &view->GetZView()->viewfilter, 1);
  clearmsg();
}
}  // namespace

bool CDesView::AreConstructionLinesShown() {
  uint8_t kinds[kSelKinds] = {};
  return shownkinds(this, kinds) && kinds[SELF_CONSTRUCT] != 0;
}

void CDesView::OnShowConstructionLines() {
  zselkeywords keywords{};
  // Starts from the kinds shown now and flips a single entry, so the new filter keeps the others
  // as they are.
  if (!shownkinds(this, keywords.kindflags)) return;
  keywords.kindflags[SELF_CONSTRUCT] = keywords.kindflags[SELF_CONSTRUCT] != 0 ? 0 : 1;
  filterkinds(this, keywords);
  invalidate(true);
  updatewindow();
}

void CDesView::PrepareContextMenu(std::vector<qb::menuitem>& items) {
  // In a 3D view the items are left as they came. Otherwise the checks are set here directly, and
  // items missing from the menu are passed over.
  if (Is3DView()) return;
  const struct {
    uint32_t id;
    int option;
  } options[] = {{27705, kOptBridges}, {27751, kOptNickGaps}, {27752, kOptCreaseGaps}};
  if (qb::menuitem* m = qb::desk::findmenuitem(items, 27704)) m->checked = AreConstructionLinesShown();
  for (const auto& o : options)
    if (qb::menuitem* m = qb::desk::findmenuitem(items, o.id)) m->checked = GetViewOption(o.option);
}

void CDesView::OnUpdateShowConstructionLines(qb::desk::CommandUI& ui) {
  ui.enable(true);
  ui.setcheck(AreConstructionLinesShown() ? 1 : 0);
}

namespace {
// The first line of a string.
std::string firstline(uint32_t id) {
  // A resource string may hold several lines, of which a menu has use for one: "a\nb" gives "a",
  // and a text without a line break comes back whole.
  std::string t(qb::res::string(id));
  const size_t nl = t.find('\n');
  return nl == std::string::npos ? t : t.substr(0, nl);
}
}  // namespace

namespace {
// The stage bar turns the design of the view it shows.
CStageBar* stagebarfor(CDesView* view) {
  CMainFrame* frame = CMainFrame::Get();
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  // The switches act on the view the bar is attached to, so a bar still on another view must be
  // moved first or it would turn the wrong design. Null when there is no main frame or no bar.
  if (bar != nullptr && bar->View() != view) bar->AttachView(view);
  return bar;
}
}  // namespace

void CDesView::OnGrainInfo() {
  if (CStageBar* bar = stagebarfor(this)) bar->OnGrainSwitch();
}

void CDesView::OnSideInfo() {
  if (CStageBar* bar = stagebarfor(this)) bar->OnSideSwitch();
}

void CDesView::OnUpdateGrainInfo(qb::desk::CommandUI& ui) {
  // Grain 1 takes string 227; other values, and a view without a document, take 224.
  ui.settext(firstline(GetZDoc() != nullptr && iGetDesGrain(GetZDoc()) == 1 ? 227 : 224));
  ui.setcheck(1);
}

void CDesView::OnUpdateSideInfo(qb::desk::CommandUI& ui) {
  // Side 1 takes string 280; other values, and a view without a document, take 279.
  ui.settext(firstline(GetZDoc() != nullptr && iGetDesSide(GetZDoc()) == 1 ? 280 : 279));
  ui.setcheck(1);
}

// ---------------------------------------------------------------- start-up style

int CDesView::ApplyStartupPlottingStyle() {
  // Sets the view up from the stored start-up defaults, in steps that build on each other: layers,
  // plotting style, dimension format, display options, nick style and last the filter. Answers 0
  // without a document or when the layers cannot be set up, and 1 otherwise.
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return 0;
  CStartupDefaultPlottingStyle style;
  // An unreadable group is reported but does not stop the set-up, which goes on with the values
  // the group holds.
  if (style.Load(kOptionSystemThenUser, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  int layers = 0;
  ParseWholeNumber(style.GetText("LayersDisplayed"), layers);
  // Old messages are cleared first, so that msgok below speaks of the set-up alone.
  clearmsg();
  // A warning the set-up leaves does not refuse the style; an error does.
  if (!isetupcurrplotsd(doc, GetZView(), layers) && !msgok()) {
    ShowErrorBox(std::string(), true);
    return 0;
  }
  if (layers == 1) {
    // The current layer is kept twice, in the document and in the core's variable CUROL, and both
    // must be set to the first layer.
    if (CKMDoc* d = GetDocument()) d->SetCurrentLayer(0);
    isetirealvar(doc, "CUROL", 0.0f);
  } else {
    // The current layer is always among the layers shown.
    auto used = std::make_unique<zoverlayuse>();
    igetoverlaysused(doc, GetZView(), used.get());
    const int current = GetDocument() != nullptr ? GetDocument()->GetCurrentLayer() : 0;
    // The layer number indexes the slots, so it is checked against their range; the core is
    // written to only when the layer was hidden.
    if (current >= 0 && current < kOverlaySlots && used->shown[current] == 0) {
      used->shown[current] = 1;
      isetoverlaysused(doc, GetZView(), used.get());
    }
  }
  // A fresh installation names no style: the table's current one (the
  // default style) draws from the first paint, each rule type in its pen.
  std::string name = style.GetText("Name");
  if (name.empty()) name = GetPlottingStyleTable()->GetCurrentStyleName();
  // The last resort, when the table has no current style either.
  if (name.empty()) name = CPlottingStyleTable::GetDefaultStyleName();
  isetplotstylebyname(doc, GetZView(), qb::fromutf8(name).c_str());
  CDimensionFormatDefaults dims(nullptr, "");
  if (dims.Load(kOptionSystemThenUser, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  zdimformat format{};
  format.unittype = static_cast<int16_t>(dims.GetInt("UnitType"));
  const std::string inch = dims.GetText("InchFormatType");
  // The first letter of the stored word is the format: "Fraction" would give F, and an empty text
  // gives D.
  format.format = inch.empty() ? 'D' : inch[0];
  format.mmdec = dims.GetInt("MMNumDP");
  format.inchdec = dims.GetInt("InchNumDP");
  format.trailzeros = static_cast<uint8_t>(dims.GetBool("ShowTrailZeros") ? 1 : 0);
  format.rounding = dims.GetInt("RoundDimVal");
  // The format is handed over even when the override is off; the flag beside it says whether it
  // applies.
  isetplotdimformat(GetZView(), dims.GetBool("OverrideDimFormat") ? 1 : 0, reinterpret_cast<const uint8_t*>(&format));
  isetroundovdims(doc, dims.GetBool("ConsistentDim") ? 1 : 0);
  auto b = [&](const char* item) { return static_cast<uint8_t>(style.GetBool(item) ? 1 : 0); };
  // A palette display has too few colours for the shaded drawing.
  const int colours = qb::desk::displaycolours();
  // 1 to 256 colours switch the option off whatever the style says. A count outside that range,
  // such as 16777216 or 0, leaves the style's choice.
  const uint8_t high = colours >= 1 && colours <= 256 ? 0 : b("HighGraphics");
  // The positions are the option numbers that GetViewOption and ToggleViewOption index by, so the
  // order must not change. Positions 9 and 10 do not come from the style and are fixed at 0 and 1.
  const uint8_t options[14] = {b("FillStrokes"), b("Direction"), b("Bridges"),    b("CounterChannel"), b("EndPoints"),
                               b("RuleLabels"),  b("NickStyle"), b("NickGap"),    b("CreaseGap"),      0,
                               1,                high,           b("CenterPoints"), b("Axes")};
  isetplotopts(doc, GetZView(), options);
  clearmsg();
  ApplyStartupNickStyle(style, GetZView());
  // The filter shows what the style's layers and options now display.
  zselkeywords keywords{};
  // Has to come last: it reads back what the steps before have made visible.
  if (shownkinds(this, keywords.kindflags)) filterkinds(this, keywords);
  return 1;
}

void CDesView::OnViewMode() {
  if (GetZDoc() == nullptr) return;
  CPlotSelectDlg dialog(this);
  dialog.domodal(nullptr);
}

void CDesView::OnEditLogFile() {
  if (GetZDoc() == nullptr) return;
  // The current tool and the selection are dropped before the dialog opens. Command 25598 is sent
  // and not posted, so it has been carried out by the time the dialog is made.
  SelectNullTool();
  GetViewSelection()->Clear(true);
  sendmessage(qb::kMsgCommand, 25598, 0);
  CEditLogFileDlg dialog(this);
  dialog.domodal(nullptr);
}

void CDesView::OnBlankSize() {
  if (GetZDoc() == nullptr) return;
  CBlankSizeDlg dialog(this);
  dialog.DoModal();
}

void CDesView::OnPlottingStyle() { RunPlottingStyleDialog(nullptr); }

void CDesView::OnAreaReport() {
  CAreaDlg dialog(this, this);
  dialog.domodal(this);
}

CDesView::~CDesView() {
  // The windows are taken down here, while the view they belong to still exists. material_ is set
  // only when the view had to keep a window of its own.
  if (material_ != nullptr) material_->destroywindow();
  if (preview3d_ != nullptr) preview3d_->destroywindow();
}

void CDesView::On3DPreview() {
  // Nothing happens when no preview maker was installed.
  if (const auto& preview = GetFoldedWindowMakers().preview) preview(this);
}

void CDesView::onupdate(qb::desk::View* sender, intptr_t hint, void* hintobject) {
  CKMView::onupdate(sender, hint, hintobject);
  // After the base class has updated the view, an open preview is told by message, so that it
  // follows each change of the design.
  if (preview3d_ != nullptr && preview3d_->exists()) preview3d_->sendmessage(1232, 0, 0);
}

void CDesView::OnMoveToLayer() {
  if (GetViewSelection()->IsEmpty()) return;
  Usage::Recorder& recorder = Usage::Recorder::Instance();
  // A usage record still under way is filed before its item is reused for this command; otherwise
  // its feature id would be overwritten.
  if (!recorder.CurrentItem().GetFeatureId().empty()) recorder.AddRecord();
  recorder.CurrentItem().SetFeatureId(GetToolFeatureName(12088));
  CMoveToLayerSDDlg dialog(this, this);
  // A cancelled dialog leaves the selection as it was.
  if (dialog.domodal(this) != qb::kAnswerOk) return;
  UpdateAllViews(nullptr);
  CViewSelection* selection = GetViewSelection();
  selection->Clear(true);
  if (dialog.ShowTargetLayer() == 0) return;
  // The moved items stay selected where the view shows their new layer;
  // what the core made last is not selected twice.
  selection->SelectLastItemRef(true);
  std::string last;
  selection->GetText(&last);
  const std::string moved = dialog.ResultText();
  if (moved.empty()) return;
  // If the last item is L5 and the moved text is "L4 L5", the selection is emptied before the
  // moved items are selected, so L5 is not taken twice. If the moved text is "L4" alone, nothing
  // is cleared here.
  if (!last.empty() && moved.find(last) != std::string::npos) selection->Clear(true);
  selection->SelectByText(moved, true);
  clearmsg();
  Invalidate(true);
}

void CDesView::OnLayersCommand() { RunLayerButton(this); }

void CDesView::OnLayerProperties() {
  // 7268 is the one answer of the properties dialog that leads on to the layers command.
  if (LayerProperties() == 7268) RunLayerButton(this);
}

void CDesView::OnMaterialWindow() {
  // The child frame keeps the window; a view outside a frame keeps its own.
  CMaterialDlg* window = nullptr;
  if (auto* frame = dynamic_cast<CChildFrame*>(parentframe())) window = frame->GetMaterialWindow(this);
  if (window == nullptr) {
    if (material_ == nullptr) {
      material_ = std::make_unique<CMaterialDlg>(this, this);
      if (!material_->createmodeless(this)) {
        // A window that could not be made is dropped, so that the next command tries again.
        material_.reset();
        return;
      }
    }
    window = material_.get();
  }
  // Filled before its visibility is tested, since the frame may hand out a window last filled for
  // another view.
  window->FillMaterialInfo(this);
  if (window->isvisible()) {
    // The command works as a switch: a visible window is hidden, and its place is noted first.
    window->RememberPlace();
    window->showwindow(qb::kShowHide);
    return;
  }
  // Placed once shown: only then has the window its frame.
  window->showwindow(qb::kShowNormal);
  window->PlaceOnOpen();
}

// ---------------------------------------------------------------- the selection sheet

void CDesView::OnDimensionFormat() { RunDimensionFormatDialog(this); }

void CDesView::OnApplyDimensionDefaults() { ApplyDefaultsToWorkspace(this, kApplyDimensions); }
void CDesView::OnApplyDimensionAndTextDefaults() { ApplyDefaultsToWorkspace(this, kApplyDimensionsAndTexts); }
void CDesView::OnApplyTextDefaults() { ApplyDefaultsToWorkspace(this, kApplyTexts); }

void CDesView::OnProperties() {
  // Sets the frame's text from the resources before the selection is asked for or shown.
  SetFrameText(std::string(qb::res::string(21661)), 0);
  SelectionCommand();
}

void CDesView::OnButtonReleased() {
  // A click in the view ends both sheets, but differently: the selection sheet is closed, while a
  // visible defaults sheet first applies its values and is then hidden.
  if (CGuiPropSheet* sheet = FindSelectionSheet()) sheet->CloseIfVisible();
  if (CPropDfSheet* defaults = FindDefaultsSheet())
    if (defaults->isvisible()) defaults->ApplyAndHideOnViewClick();
}

// ---------------------------------------------------------------- the defaults sheet

void CDesView::OnPropertyDefaults() {
  CKMApp* app = GetKMApp();
  // The application's sheet is preferred; without an application GetDefaultsSheet supplies it.
  CPropDfSheet* sheet = app != nullptr ? app->GetDefaultsSheet() : GetDefaultsSheet();
  // Called before the test for a sheet, so the flag is taken even when the command ends here.
  TakeContextMenuFlag();
  if (sheet == nullptr) return;
  // Hidden while it is set up for this view, so the change of contents is not seen, and shown
  // again afterwards.
  sheet->showwindow(qb::kShowHide);
  sheet->OpenForView(this);
  sheet->showwindow(qb::kShowNormal);
}

// ---------------------------------------------------------------- option dialogs

void CDesView::OnUnitsAndFormat() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  // Noted before the dialog runs, because ApplyUnitChange needs the factor from before to see
  // whether the unit kind changed.
  const float old = z->unitscale;
  COptUnitFormDlg dialog(this);
  if (dialog.DoModal() != qb::kAnswerOk) return;
  ApplyUnitChange(old, dialog.unitfactor);
  // Nick marks are drawn at a size given in the unit.
  if (GetViewOption(kOptNickStyle)) {
    invalidate(true);
    updatewindow();
  }
}

void CDesView::OnStructureOrientation() {
  if (GetZDoc() == nullptr) return;
  CStructOrientDlg dialog(this, this);
  if (dialog.domodal(this) != qb::kAnswerOk) return;
  // The side and grain buttons are brought up to date only after OK; a cancelled dialog returns
  // before this.
  if (CMainFrame* frame = GetMainFrame()) frame->UpdateSideGrainButtons();
}
