/*
 * Runs the layout view of the manufacturing side: it routes menu commands, decides which tools are
 * available, adds and removes one-ups, and handles selecting, deleting and painting manufacturing
 * elements. Command handlers, the tool maker, the change listener and the view parts are plugged
 * in from outside through setters, so each use first tests whether something was registered.
 * Availability goes from ToolState, which takes a snapshot, to MfgToolEnabled, which judges it
 * without touching the view. Adding one-ups goes from the file prompt through opening and
 * embedding to listing and comparing, and the list in the LAY variables must stay in step with
 * what is on the sheet.
 */
#include "app/mfgview.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <sstream>

#include "app/mfgdoc.h"
#include "app/desdoc.h"
#include "app/filelocks.h"
#include "app/docimport.h"
#include "app/options.h"
#include "defaults/catalogue/appgroups.h"
#include "iface/mfgtooling.h"
#include "app/corecalls.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/stage.h"
#include "app/stagebar.h"
#include "iface/frame.h"
#include "iface/rulepaths.h"
#include "iface/stripboards.h"
#include "iface/viewpaint.h"
#include "app/print/plotselect.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "iface/undo.h"
#include "iface/documents.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "app/msgboxes.h"
#include "app/toolmgr.h"
#include "app/kmapp.h"
#include "core/model/work.h"
#include "core/mfg/sheetestimating.h"
#include "core/func/docvars.h"
#include "iface/records.h"
#include "iface/counters.h"
#include "iface/mfglayers.h"
#include "iface/references.h"
#include "iface/rubberelements.h"
#include "iface/selectionqueries.h"
#include "iface/viewsettings.h"
#include "app/viewselection.h"
#include "core/model/view.h"
#include "core/mfg/counterparams.h"
#include "ui/dialogs/counterconflictdlg.h"
#include "ui/common/util/formatting.h"
#include "res/commandids.h"

// Shifts overlay numbers above 9 up by three in lists older than 11500, and leaves other entries
// as they are. For example "3,10,x" becomes "3,13,x". The shift is not repeatable: a second pass
// would turn the 13 into 16, so the version test is what keeps a current list intact.
std::string UpgradeOverlayList(const std::string& list, int version) {
  if (version >= 11500 || list.empty()) return list;
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    const long value = std::strtol(entry.c_str(), &end, 10);
    // An entry counts as a number only when strtol consumed at least one character and stopped at
    // the end of the entry. An empty entry or one like "12a" therefore passes through as text.
    const bool number = end != entry.c_str() && *end == '\0';
    // The test on start keeps the comma after an empty first entry: ",12" gives ",15", where
    // testing out alone would lose the leading comma because out is still empty.
    if (!out.empty() || start > 0) out += ',';
    out += number && value > 9 ? std::to_string(value + 3) : entry;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Binds command ids to handlers and falls back to the map of CDesView for ids not listed here.
// Several ids appear twice, once for the command and once for its update handler, and both entries
// have to agree on the id. Both tables are static because the returned pointer outlives the call.
const qb::desk::MessageMap* CMfgView::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(26175, 26175),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27753, 27753),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27755, 27755),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27757, 27757),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(26175),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27753),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27755),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27757),
      qb::desk::onupdateui<&CMfgView::OnUpdateUndoSteps>(57643),
      qb::desk::oncmd<&CMfgView::OnUndoStep>(57643),
      qb::desk::oncmd<&CMfgView::OnRedoStep>(57644),
      qb::desk::onupdateuirange<&CMfgView::OnUpdateMfgTool>(25500, 25929),
      qb::desk::oncmd<&CMfgView::OnRulePathEnds>(27707),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27707),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26177),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26544),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26814),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27708),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27855),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27851),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27852),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27747),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(27748),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26810),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26812),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26545),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26549),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26551),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(26187),
      qb::desk::oncmd<&CMfgView::OnAddOneUps>(26543),
      qb::desk::onupdateui<&CMfgView::OnUpdateRedoSteps>(57644),
      qb::desk::oncmdrange<&CMfgView::OnMfgSettingsCommand>(26196, 26196),
      qb::desk::oncmdrange<&CMfgView::OnMfgSettingsCommand>(26199, 26199),
      qb::desk::oncmdrange<&CMfgView::OnMfgSettingsCommand>(qb::cmd::kLayoutSheetSize, qb::cmd::kLayoutSheetSize),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(26176, 26176),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(26179, 26179),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(26195, 26195),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(26918, 26918),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(27060, 27060),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(27793, 27793),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(qb::cmd::kRulePathMake, qb::cmd::kRulePathMake),
      qb::desk::onupdateui<&CMfgView::OnUpdateLayoutCommand>(qb::cmd::kRulePathMake),
      qb::desk::oncmd<&CMfgView::DeleteSelectedElements>(27097),
      qb::desk::oncmd<&CMfgView::OnDeleteRulePaths>(27708),
      qb::desk::oncmd<&CMfgView::SelectionCommand>(26065),
      qb::desk::oncmd<&CMfgView::OnDeleteOneUps>(26544),
      qb::desk::oncmd<&CMfgView::OnDeleteKey>(27053),
      qb::desk::oncmd<&CMfgView::OnDeleteLayer>(26177),
      qb::desk::oncmd<&CMfgView::OnOneUpOverlays>(26180),
      qb::desk::oncmd<&CMfgView::OnLayoutLayers>(26181),
      qb::desk::oncmd<&CMfgView::OnLayoutOrientation>(26182),
      qb::desk::oncmd<&CMfgView::OnDesignerBars>(26185),
      qb::desk::onupdateui<&CMfgView::OnUpdateDesignerBars>(26185),
      qb::desk::oncmd<&CMfgView::OnToggleDesignOverlay>(27968),
      qb::desk::oncmd<&CMfgView::OnRereadDefaults>(26193),
      qb::desk::oncmd<&CMfgView::OnDeleteNests>(26814),
      qb::desk::oncmdrange<&CMfgView::OnNestParameters>(26810, 26810),
      qb::desk::oncmdrange<&CMfgView::OnNestParameters>(26812, 26812),
      qb::desk::oncmdrange<&CMfgView::OnRepackOneUp>(qb::cmd::kLayoutSpecifyNest, qb::cmd::kLayoutRepackOneUps),
      qb::desk::oncmd<&CMfgView::OnEstimateLayout>(qb::cmd::kLayoutEstimate),
      qb::desk::oncmd<&CMfgView::OnDeletePrintItems>(27057),
      qb::desk::oncmd<&CMfgView::OnRepeatGridBars>(27956),
      qb::desk::oncmd<&CMfgView::OnRubberGroup>(27857),
      qb::desk::oncmd<&CMfgView::OnNoCommand>(26549),
      qb::desk::oncmd<&CMfgView::OnNoCommand>(19389),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27953, 27953),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26183, 26183),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26201, 26201),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26788, 26788),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26202, 26202),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26200, 26200),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26187, 26187),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26545, 26545),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26551, 26551),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26790, 26790),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26791, 26791),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26792, 26792),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(26153, 26153),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27061, 27061),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27747, 27747),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27748, 27748),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27852, 27852),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27855, 27855),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27851, 27851),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27853, 27853),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(27954, 27954),
      qb::desk::oncmdrange<&CMfgView::OnNotImplementedCommand>(25926, 25926),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(qb::cmd::kBlkRebuildFrame, qb::cmd::kBlkAdjustPusherEdge),
      qb::desk::onupdateuirange<&CMfgView::OnUpdateBlankingCommand>(qb::cmd::kBlkRebuildFrame,
                                                                     qb::cmd::kBlkAdjustPusherEdge),
      // The rubber commands and tools, as the blanking ones.
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(qb::cmd::kRubAuto, qb::cmd::kRubSubtract),
      qb::desk::onupdateuirange<&CMfgView::OnUpdateBlankingCommand>(qb::cmd::kRubAuto, qb::cmd::kRubSubtract),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(qb::cmd::kOutMake, qb::cmd::kOutQueries),
      qb::desk::onupdateuirange<&CMfgView::OnUpdateBlankingCommand>(qb::cmd::kOutMake, qb::cmd::kOutQueries),
      qb::desk::oncmdrange<&CMfgView::OnMfgDialogCommand>(qb::cmd::kStripOneupOrder, qb::cmd::kStripSelectRepeats),
      qb::desk::onupdateuirange<&CMfgView::OnUpdateBlankingCommand>(qb::cmd::kStripOneupOrder,
                                                                     qb::cmd::kStripSelectRepeats),
  };
  // The parent map is named here, so an id without an entry above is still looked up among the
  // design view's commands.
  static const qb::desk::MessageMap map{CDesView::classmap(), entries};
  return &map;
}

namespace {

// Holds the commands registered by id. Being a local static, it is built at first use, so code
// that registers during start-up does not depend on the initialisation order of other source
// files.
std::map<uint32_t, MfgViewCommand>& viewcommands() {
  static std::map<uint32_t, MfgViewCommand> commands;
  return commands;
}

}  // namespace

namespace {

// Holds the one tool maker, empty until SetMfgToolMaker is called; a later call replaces the
// earlier maker.
MfgToolMaker& toolmaker() {
  static MfgToolMaker maker;
  return maker;
}

MfgChangeListener& changelistener() {
  static MfgChangeListener listener;
  return listener;
}

}  // namespace

// Passing an empty maker switches the hook off again, and CreateTool then goes straight to the
// design tools.
void SetMfgToolMaker(MfgToolMaker maker) { toolmaker() = std::move(maker); }

// Asks the registered maker first and turns to the design tool manager when there is no maker or
// it answers null. A maker must therefore return null for ids it does not know, and by returning a
// tool it can replace a design tool of the same id.
std::unique_ptr<CTool> CMfgToolMgr::CreateTool(int id) {
  if (toolmaker())
    if (std::unique_ptr<CTool> tool = toolmaker()(id)) return tool;
  return CDesToolMgr::CreateTool(id);
}

void SetMfgChangeListener(MfgChangeListener listener) { changelistener() = std::move(listener); }

// Does nothing while no listener is set, so callers need no test of their own.
void TellMfgChangeListener(CMfgDoc* doc) {
  if (changelistener()) changelistener()(doc);
}

// Serves both plain commands and tools in the blanking, rubber, outside and stripping ranges: each
// is enabled while a core document exists, and the check mark appears only when the command id is
// also the id of the current tool.
void CMfgView::OnUpdateBlankingCommand(qb::desk::CommandUI& ui) {
  ui.enable(GetZDoc() != nullptr);
  ui.setcheck(GetCurrentToolId() == static_cast<int>(ui.id()) ? 1 : 0);
}

// Registers or replaces the handler of an id; an empty handler removes the entry, so that lookups
// do not find a function that cannot be called.
void SetMfgViewCommand(uint32_t id, MfgViewCommand command) {
  if (command)
    viewcommands()[id] = std::move(command);
  else
    viewcommands().erase(id);
}

// Runs the registered handler and then restarts the current tool, so that the tool works with the
// changed settings. With no handler registered nothing has changed, and the tool is left
// undisturbed.
void CMfgView::OnMfgSettingsCommand(uint32_t id) {
  auto it = viewcommands().find(id);
  if (it == viewcommands().end()) return;
  it->second(this);
  RestartCurrentTool();
}

// The view owns the conflict list kept in conflicts_, and a list that was found but not yet shown
// is released here.
CMfgView::~CMfgView() { freecntconflicts(&conflicts_); }

// Puts the manufacturing managers in place from the start, so tool creation goes through
// CMfgToolMgr::CreateTool and its registered maker.
CMfgView::CMfgView() {
  SetToolMgr(std::make_unique<CMfgToolMgr>(this));
  SetGeometryMgr(std::make_unique<CMfgGeometryMgr>(this));
}

// A registered handler takes precedence for every id. Only 27793 has a fallback, the plot
// selection dialog, and that needs a core document. Other ids without a handler do nothing.
void CMfgView::OnMfgDialogCommand(uint32_t id) {
  auto it = viewcommands().find(id);
  if (it != viewcommands().end())
    it->second(this);
  else if (id == 27793 && GetZDoc() != nullptr) {
    CPlotSelectDlg dialog(this);
    dialog.domodal(nullptr);
  }
  // The tool may draw over what the view mode just hid or showed.
  if (id == 27793 && GetToolMgr() != nullptr)
    if (CTool* tool = GetToolMgr()->GetCurrentTool()) tool->AfterViewMode();
}

namespace {

// Holds the factory for the view parts, through which this view reaches element selection, labels
// and rubber elements without creating them itself.
MfgViewPartsMaker& partsmaker() {
  static MfgViewPartsMaker maker;
  return maker;
}

}  // namespace

void SetMfgViewPartsMaker(MfgViewPartsMaker maker) { partsmaker() = std::move(maker); }

// Creates the parts at the first request and keeps them for the view's life. While no maker is
// set, or the maker gave null, the answer is null and the next call tries again, so callers have
// to test the pointer.
CMfgViewParts* CMfgView::GetParts() {
  if (parts_ == nullptr && partsmaker()) parts_ = partsmaker()(this);
  return parts_.get();
}

// Gives null when the view's document is of another kind or absent, which is why the callers test
// it.
CMfgDoc* CMfgView::GetMfgDocument() const { return dynamic_cast<CMfgDoc*>(GetDocument()); }

// Brings the stored overlay list of an older document up to the current numbering, writing it back
// in place. It must run once per document with the version the document was read at, since
// UpgradeOverlayList would shift the numbers again on a second run.
void CMfgView::UpgradeOverlayNumbers(int version) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || version >= 11500) return;
  std::string text(4097, '\0');
  const bool found = icheckvarexists(doc, "STATE.OVSON$") != 0 && igetitextvar(doc, "STATE.OVSON$", text.data()) != 0;
  clearmsg();
  // A missing, unreadable or empty list is left alone, so the variable is not created by the
  // upgrade.
  if (!found || text[0] == '\0') return;
  // Passing c_str rather than the string itself cuts the 4097 character buffer at the terminator;
  // otherwise the padding zeros would become part of the last entry.
  isetitextvar(doc, "STATE.OVSON$", UpgradeOverlayList(text.c_str(), version).c_str());
  clearmsg();
}

// Gets its number by way of a macro: TACKVAR runs with the two arguments and the name of a scratch
// variable, which is then evaluated and removed. The fraction is cut toward zero, so 2.9 gives 2
// and -2.9 gives -2. No document or a reported failure gives 0.
int CMfgView::GetTackValue(int a, int b) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return 0;
  // The variable is set before the macro runs, so there is a defined value to read even if the
  // macro does not assign one.
  isetirealvar(doc, "&tmpt", 0.0f);
  clearmsg();
  char text[128];
  std::snprintf(text, sizeof text, "exe TACKVAR with %d %d &tmpt FILE MFG", a, b);
  int failed = 0;
  RunPlain(text, &failed);
  clearmsg();
  const float value = EvaluateReal("&tmpt", &failed);
  clearmsg();
  // The scratch variable goes with the answer: it would outlive the view.
  ideleteivar(doc, "&tmpt");
  clearmsg();
  return failed != 0 ? 0 : static_cast<int>(std::trunc(value));
}

// Choosing the mode already in force, or passing a negative mode, toggles repeating; choosing
// another mode stores it and turns repeating on. With mode 1 active, choosing 1 turns it off and
// keeps the 1, while choosing 2 stores 2 and leaves it on.
void CMfgView::SetCongruentRepeat(int mode) {
  CKMDoc* doc = GetDocument();
  if (doc == nullptr) return;
  ToolMemory& memory = doc->GetToolMemory();
  if (mode < 0 || mode == memory.repeatcount) {
    memory.autorepeat = memory.autorepeat != 0 ? 0 : 1;
  } else {
    memory.repeatcount = static_cast<int16_t>(mode);
    memory.autorepeat = 1;
  }
  // The core is told the count the document derives after both memory fields are updated; calling
  // this earlier would pass on the old state.
  isetRubberCongruent(doc->GetAutoRepeatCount());
  clearmsg();
}

// The shared answer for commands that cannot be carried out. Pending core messages are cleared
// first, and a null view is allowed: the box then has no owner window.
void MfgCommandUnavailable(CMfgView* view) {
  clearmsg();
  ShowAppMessageBoxById(32610, qb::kBoxOk | qb::kBoxIconInformation, view != nullptr ? view->GetHwnd() : qb::kNoWindow);
}

namespace {

bool among(int id, std::initializer_list<int> ids) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}
bool within(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

// Returns 1 for enabled, 0 for disabled and -1 when the tool has no rule here and the caller
// should apply the design view's. The order of the tests matters: the rubber element tools come
// first, then the die saw, then layers 11 and 8, each of which answers for all remaining ids. Tool
// 25759, for example, depends on ruleitems on layer 11, but is off when the die saw is current and
// off on ordinary layers through the list near the end.
int MfgToolEnabled(int t, const MfgToolState& s, bool* checked) {
  // The flag tells the caller whether to set the check mark as well; a null pointer means the
  // caller does not care.
  if (checked != nullptr) *checked = true;
  // These three act on selected rubber elements, so they need a selection made up wholly of kind
  // 200, whatever the layer. Their check mark is left untouched.
  if (among(t, {25844, 25856, 25857})) {
    if (checked != nullptr) *checked = false;
    return s.elements > 0 && s.allrubber ? 1 : 0;
  }
  // With the die saw current, anything not named here is off. Tools 25750 to 25753 also need
  // something in the die saw section.
  if (s.diesaw) {
    if (among(t, {25521, 25584, 25597, 25598, 25603, 25643, 25670, 25749, 25758, 25770, 25772, 25795, 25865, 25866}))
      return 1;
    if (within(t, 25750, 25753)) return s.diesawitems ? 1 : 0;
    return 0;
  }
  // Layer 11 allows the same fixed tools as the die saw plus 25520, and adds groups that depend on
  // rule items or on the selection.
  if (s.layer == 11) {
    if (among(t, {25520, 25521, 25584, 25597, 25598, 25603, 25643, 25670, 25749, 25758, 25770, 25772, 25795, 25865,
                  25866}))
      return 1;
    if (t == 25526) return s.viewselection && (s.viewkind == 1 || s.viewkind == 5) ? 1 : 0;
    if (within(t, 25759, 25761) || among(t, {25763, 25764}) || within(t, 25766, 25768) || among(t, {25804, 25805, 25809}))
      return s.ruleitems ? 1 : 0;
    if (t == 25762) return s.elements > 0 ? 1 : 0;
    // These two accept at most one selected element: none or one passes, two or more disable them.
    if (t == 25765 || t == 25769) return s.ruleitems && s.elements < 2 ? 1 : 0;
    return 0;
  }
  // On layer 8 the range around the rubber tools skips 25844, 25856 and 25857, because the first
  // test above has already answered for them.
  if (s.layer == 8) {
    if (among(t, {25521, 25584, 25603, 25643, 25670, 25772, 25843, 25865, 25866, 25875}) || within(t, 25845, 25855) ||
        within(t, 25858, 25861))
      return 1;
    if (t == 25636) return s.elements > 0 ? 1 : 0;
    return 0;
  }
  // From here on the layer is neither 8 nor 11 and the die saw is not current. Kind 20 is the same
  // view selection kind that OnUpdateLayoutCommand asks for before it allows command 26544.
  const bool oneups = s.viewselection && s.viewkind == 20;
  if (t == 25625) return s.sequence ? 1 : 0;
  if (t == 25636 || t == 25637) return s.elements > 0 ? 1 : 0;
  if (t == 25638 || t == 25639) return s.layer <= 2 || s.layer == 16 || s.layer == 17 ? 1 : 0;
  if (t == 25640) return s.layer <= 2 || s.layer == 4 || s.layer == 16 || s.layer == 17 ? 1 : 0;
  if (t == 25644 || t == 25645 || within(t, 25742, 25745)) return s.dieboard ? 1 : 0;
  if (within(t, 25672, 25682) || among(t, {25686, 25687, 25737, 25807, 25808, 25871})) return oneups ? 1 : 0;
  if (within(t, 25754, 25757)) return s.dieboard && s.layer == 0 ? 1 : 0;
  if (t == 25806) return s.layer == 0 ? 1 : 0;
  // One element of kind 39 anywhere in the selection is enough; otherwise exactly one element is
  // needed, of kind 32 or 18. Two elements of kind 32 alone leave these tools off.
  if (t == 25780 || t == 25826) {
    if (!s.elementselection) return 0;
    return s.any39 || (s.elements == 1 && (s.all32 || s.all18)) ? 1 : 0;
  }
  if (within(t, 25781, 25785)) return s.elementselection && s.elements == 1 && s.all32 ? 1 : 0;
  // These belong to the die saw or to layer 11, which were answered above, so on the remaining
  // layers they are off. Without this line they would fall through to -1 and take the design
  // view's rule.
  if (t == 25928 || within(t, 25750, 25753) || within(t, 25759, 25769) || among(t, {25804, 25805, 25809})) return 0;
  return -1;
}

// Collects in one pass what MfgToolEnabled needs, so that the rules can work on plain values.
// Whatever cannot be found out, for lack of a document, section or parts, keeps the default of the
// MfgToolState.
MfgToolState CMfgView::ToolState() {
  MfgToolState s;
  CMfgDoc* doc = GetMfgDocument();
  if (doc != nullptr) {
    s.layer = doc->GetCurrentMfgLayer();
    s.diesaw = doc->GetElementCode(doc->GetCurrentElement(), s.layer) == kMfgDieSaw;
    const std::string section = doc->GetCurrentLayerSection();
    zdoc_tag* core = GetZDoc();
    // The section queries append a suffix to the section name, so an empty name is skipped; it
    // would ask about ":DIESAW" and ":RULE" with no layer in front.
    if (core != nullptr && !section.empty()) {
      s.diesawitems = iemptysec(core, (section + ":DIESAW").c_str()) == 0;
      s.ruleitems = iemptysec(core, (section + ":RULE").c_str()) == 0;
      clearmsg();
    }
    s.dieboard = doc->HasDieSize();
  }
  CViewSelection* sel = GetViewSelection();
  s.viewselection = sel != nullptr && !sel->IsEmpty();
  s.viewkind = sel != nullptr ? sel->Kind() : 0;
  if (CMfgViewParts* parts = GetParts()) {
    s.elementselection = true;
    s.elements = parts->ElementCount();
    // The count is tested along with the kind, so an empty selection does not count as being all
    // of one kind.
    s.allrubber = s.elements > 0 && parts->AllElementsOfKind(200);
    s.any39 = parts->AnyElementOfKind(39);
    s.all32 = s.elements > 0 && parts->AllElementsOfKind(32);
    s.all18 = s.elements > 0 && parts->AllElementsOfKind(18);
    s.sequence = parts->SequenceToolAvailable(s.layer);
  }
  return s;
}

// Applies the layout rule first and hands the whole update, check mark included, to the inherited
// handler when the rule answers -1. It is called for the range 25500 to 25929, so a snapshot is
// taken for every tool in it that gets updated.
void CMfgView::OnUpdateMfgTool(qb::desk::CommandUI& ui) {
  const int t = static_cast<int>(ui.id());
  bool checked = true;
  const int enabled = MfgToolEnabled(t, ToolState(), &checked);
  if (enabled < 0) {
    OnUpdateToolCommand(ui);
    return;
  }
  ui.enable(enabled != 0);
  if (checked) ui.setcheck(GetCurrentToolId() == t ? 1 : 0);
}

// Ids without a case of their own stay enabled. The switch sets only the enabled state, apart from
// 27707, which stays enabled and shows its state by the check mark.
void CMfgView::OnUpdateLayoutCommand(qb::desk::CommandUI& ui) {
  CMfgDoc* doc = GetMfgDocument();
  CViewSelection* sel = GetViewSelection();
  const bool selected = sel != nullptr && !sel->IsEmpty();
  CMfgViewParts* parts = GetParts();
  const int elements = parts != nullptr ? parts->ElementCount() : 0;
  bool enabled = true;
  switch (ui.id()) {
    case 26177:
      // Only layers beyond the fixed ones can be deleted, so with as many layers as fixed layers
      // the command is off.
      enabled = doc != nullptr && doc->GetLayerCount() > doc->GetFixedLayerCount();
      break;
    case 26544:
      enabled = selected && sel->Kind() == 20;
      break;
    case 26814:
      enabled = GetZDoc() != nullptr && iILgetnmannests(GetZDoc()) > 0;
      clearmsg();
      break;
    case 27708:
      // Either kind of selection will do, matching OnDeleteRulePaths, which deletes the view
      // selection if there is one and otherwise collects rule paths.
      enabled = selected || elements > 0;
      break;
    case 27855:
    case 27851:
    case 27852: {
      const MfgToolState s = ToolState();
      enabled = s.layer != 11 && !s.diesaw;
      break;
    }
    case 27707:
      ui.setcheck(igetplotrulepathends(GetZView()) != 0 ? 1 : 0);
      break;
    case 27747:
    case 27748:
      // Their rules are not settled: the commands stay off.
      enabled = false;
      break;
    default:
      break;
  }
  ui.enable(enabled);
}

// Flips the setting on this view and then has the document refresh its views so the change is
// seen.
void CMfgView::OnRulePathEnds() {
  zview_tag* view = GetZView();
  isetplotrulepathends(view, igetplotrulepathends(view) != 0 ? 0 : 1);
  clearmsg();
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
}

// Three tools pass false as the second argument of Undo, the others true. OnRedoStep makes the
// exception only for 25520, so the two lists have to be kept apart.
void CMfgView::OnUndoStep() {
  const int tool = GetCurrentToolId();
  // The layout's tooling has no step of its own after an undo: the undo
  // is all there is.
  Undo(false, tool != 25680 && tool != 25679 && tool != 25520);
}

void CMfgView::OnRedoStep() {
  Redo(false, GetCurrentToolId() != 25520);
}

// Brings the display and the tool into line with the new current layer. On layers other than 11 it
// returns the layer number. On layer 11 it returns 0 if the tool may stay and 1 if it was dropped
// for the null tool; without a layout document it returns 0.
int CMfgView::OnCurrentLayerChanged() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr) return 0;
  if (doc->EnsureCurrentLayerShown(GetZView(), 1)) invalidate(true);
  const int layer = doc->GetCurrentMfgLayer();
  std::string section = doc->GetCurrentLayerSection();
  // The section name is compared in upper case, so its spelling in the document does not matter.
  // The conversion through unsigned char is required because toupper is undefined for negative
  // values.
  for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (section == ":COUNTER") {
    turnonlayerclass(GetZView(), 9, 1);
    clearmsg();
  }
  if (layer != 11) return layer;
  const int tool = GetCurrentToolId();
  // Only the rule path tools survive the change to layer 11. Tool 25760 is kept, for example,
  // while 25640 is replaced by the null tool.
  const bool rulepathtool = within(tool, 25758, 25770) || among(tool, {25795, 25804, 25805, 25809});
  if (tool == 0 || rulepathtool) return 0;
  SelectTool(kToolNull);
  return 1;
}

// Three commands stand for the modes 0, 1 and 2. The remaining one, 26175, arrives as -1, which
// SetCongruentRepeat takes as a plain toggle of the mode last used.
void CMfgView::OnRepeatCommand(uint32_t id) {
  switch (id) {
    case 27753: SetCongruentRepeat(0); break;
    case 27755: SetCongruentRepeat(1); break;
    case 27757: SetCongruentRepeat(2); break;
    default: SetCongruentRepeat(-1); break;
  }
}

// The check mark follows the on/off flag alone, not the mode, so it is the same for each of the
// four commands routed here.
void CMfgView::OnUpdateRepeat(qb::desk::CommandUI& ui) {
  ui.enable(true);
  CKMDoc* doc = GetDocument();
  ui.setcheck(doc != nullptr && doc->GetToolMemory().autorepeat != 0 ? 1 : 0);
}

// Asks the core for its number of undo steps by evaluating #nundo. With no document the count
// stays 0 and the command is off; a failed evaluation also turns it off.
void CMfgView::OnUpdateUndoSteps(qb::desk::CommandUI& ui) {
  int failed = 0;
  const float n = GetZDoc() != nullptr ? EvaluateReal("#nundo", &failed) : 0.0f;
  clearmsg();
  ui.enable(failed == 0 && n > 0.0f);
}

void CMfgView::OnUpdateRedoSteps(qb::desk::CommandUI& ui) {
  int failed = 0;
  const float n = GetZDoc() != nullptr ? EvaluateReal("#nredo", &failed) : 0.0f;
  clearmsg();
  ui.enable(failed == 0 && n > 0.0f);
}

// ---------------------------------------------------------------- one-ups

namespace {
// The limit for one layout, counting those present and those being added. It is checked for the
// whole file choice before anything is opened, and again for each single addition.
constexpr int kMostOneUps = 99;
constexpr int kToolSelectOneUpsId = 25671;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Returns the text that explains why the choice is too large, or an empty string if it fits. 60
// chosen with 39 present make 99 and pass; 60 with 50 give the message with all three counts; more
// than 99 chosen are refused whatever is present.
std::string OneUpSelectionRefusal(int chosen, int present) {
  if (chosen > kMostOneUps) return "选区含有大于99个设计.\n每个生产文件限制99个设计.";
  if (chosen + present <= kMostOneUps) return std::string();
  char text[512];
  std::snprintf(text, sizeof text, "%s %d %s\n%s %d %s\n%s %d %s\n%s", "选区含有: ", chosen, "设计", "生产文件含有: ",
                present, "设计", "总计: ", chosen + present, "设计", "每个生产文件限制99个设计.");
  return text;
}

// Keeps names ending in .QRD or .MFG in any letter case and gives others the ending .QRD in place
// of their own, so "carton.abc" becomes "carton.QRD". Names of four characters or fewer are
// returned as they are. AddOneUp compares the result with the name it was given and stops when
// they differ.
std::string NormaliseOneUpName(const std::string& name) {
  const std::string u = upper(name);
  if (name.size() <= 4) return name;
  if (u.size() >= 4 && (u.compare(u.size() - 4, 4, ".QRD") == 0 || u.compare(u.size() - 4, 4, ".MFG") == 0))
    return name;
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  std::string base = name;
  // A dot counts as the start of an ending only if it lies beyond the first character of the file
  // name. In "C:\v1.2\carton" the dot belongs to the folder, so nothing is cut and ".QRD" is
  // appended; a name that begins with its only dot is also kept whole.
  if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1)) base = name.substr(0, dot);
  return base + ".QRD";
}

namespace {
// Both sheet variables must exist, be readable and exceed 0.005; a sheet with a zero or near zero
// side counts as having no size yet.
bool SheetHasSize(zdoc_tag* doc) {
  float width = 0.0f, height = 0.0f;
  const bool read = icheckvarexists(doc, "LAY.SHT1.SIZEX") != 0 && igetirealvar(doc, "LAY.SHT1.SIZEX", &width) != 0 &&
                    icheckvarexists(doc, "LAY.SHT1.SIZEY") != 0 && igetirealvar(doc, "LAY.SHT1.SIZEY", &height) != 0;
  clearmsg();
  return read && width > 0.005f && height > 0.005f;
}
}  // namespace

// Reads how many one-ups the layout lists. A missing document or variable counts as none, so a new
// layout starts from 0.
int CMfgView::OneUpCount() {
  zdoc_tag* doc = GetZDoc();
  float n = 0.0f;
  if (doc == nullptr || icheckvarexists(doc, "LAY.N1UPS") == 0 || igetirealvar(doc, "LAY.N1UPS", &n) == 0) n = 0.0f;
  clearmsg();
  return static_cast<int>(n);
}

// Places a design on the sheet and lists it, returning the number the core gave the placement, or
// 0 if nothing was added. The checks come first, then the embedding, and the listing only after
// that succeeded, so a refusal leaves the list unchanged. The first one-up gives the layout its
// board; later ones are compared with it.
int CMfgView::AddOneUp(const std::string& path, const std::string& name, CKMDoc* design, bool selecttool) {
  zdoc_tag* doc = GetZDoc();
  CKMDoc* layout = GetDocument();
  if (doc == nullptr || layout == nullptr) return 0;
  const std::string fullpath = NormaliseOneUpName(path), oneup = NormaliseOneUpName(name);
  if (oneup != name) {
    // A renamed one-up would need a title of its own, which is not built:
    // the addition ends here. The layout's title is not asked for it: an
    // unsaved layout would take the one-up's name as its own.
    MfgCommandUnavailable(this);
    return 0;
  }
  const int present = OneUpCount();
  if (present >= kMostOneUps) {
    ShowAppMessageBox("不能添加单模, 每个拼版限制99个单模.", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return 0;
  }
  // The records are numbered from 1. Each recorded path is converted to UTF-8 before the
  // comparison with the full path, and the comparison is exact, including letter case.
  for (int k = 1; k <= present; ++k) {
    const std::string var = "LAY.FIL" + std::to_string(k) + ".ONAME$";
    std::string recorded(4097, '\0');
    const bool found = icheckvarexists(doc, var.c_str()) != 0 && igetitextvar(doc, var.c_str(), recorded.data()) != 0;
    clearmsg();
    if (found && qb::toutf8(recorded.c_str()) == fullpath) {
      ShowAppMessageBox("本设计已包括在拼版中.", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
      return 0;
    }
  }
  if (selecttool) SelectTool(kToolSelectOneUpsId);
  // Remembers the head of the undo list so that it can be seen afterwards whether the embedding
  // opened a step. Saving the variables without one would have no step of this placing to go into.
  const zundostep* const older = doc->undo.undolist;
  const int c = EmbedOneUp(oneup, fullpath, design, design != nullptr, selecttool);
  if (c <= 0) return 0;
  // The new record follows the last one: with two one-ups present the values go under "LAY.FIL3."
  // and the count becomes 3.
  const int n = present + 1;
  const std::string record = "LAY.FIL" + std::to_string(n) + ".";
  // The listing belongs to the placing: an undo that took the one-up off
  // the sheet but left it listed would refuse to add the design again.
  if (doc->undo.undolist != older) {
    // Both saves have to come before the assignments below, since an undo restores what was saved
    // here.
    isaveundovar(doc, "LAY.N1UPS");
    isaveundovar(doc, record.c_str());
  }
  isetirealvar(doc, "LAY.N1UPS", static_cast<float>(n));
  idefinevariable(doc, record.c_str());
  isetirealvar(doc, (record + "NG1").c_str(), static_cast<float>(c));
  isetirealvar(doc, (record + "NS1").c_str(), static_cast<float>(c));
  iLAYSetEmbNameInfo(doc, n, qb::fromutf8(oneup).c_str(), qb::fromutf8(fullpath).c_str());
  clearmsg();
  // With nothing else on the layout there is nothing to conflict with or compare to, so the board
  // is taken over and the checks below are skipped.
  if (n == 1) {
    AdoptOneUpBoard(fullpath);
    return c;
  }
  if (CounterSubtypeConflict(oneup)) {
    // A control layout keeps no one-up whose counter does not fit: it is
    // gone before the user reads why.
    int result = c;
    if (IsControlView()) {
      RemoveOneUp(oneup, n, design);
      result = 0;
    }
    ShowCounterConflicts();
    return result;
  }
  CompareOneUpWithLayout(oneup);
  return c;
}

// Copies the design into the layout and returns the positive number of the placement, or 0 on
// refusal or failure. The source is the opened design if there is one, otherwise a design the
// layout already holds under that name.
int CMfgView::EmbedOneUp(const std::string& name, const std::string& path, CKMDoc* design, bool hasdesign,
                         bool selecttool) {
  (void)hasdesign, (void)selecttool;
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return 0;
  const std::string corename = qb::fromutf8(name);
  if (IsControlView()) {
    // A counter is made from the die outline: a design without one has an
    // empty extent. The file itself is measured: by its bare name the core
    // would look beside the layout, find nothing there and let it pass.
    zsize_tag box{};
    igetoneupsize(doc, qb::fromutf8(path.empty() ? name : path).c_str(), &box, 1);
    clearmsg();
    // An outline that was never extended leaves its minimum at a huge start value, so either
    // minimum at 1e10 or more means that nothing was measured.
    if (box.xmin >= 1e10f || box.ymin >= 1e10f) {
      char text[1024];
      std::snprintf(text, sizeof text, "设计 %s 没有底模.  请在设计中制作底模并再试一次.", name.c_str());
      ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
      return 0;
    }
  }
  zdoc_tag* source = design != nullptr ? design->GetZDoc() : nullptr;
  if (design == nullptr) {
    // A design read earlier into the layout is placed again from there.
    source = igetdocdata1(doc, corename.c_str());
    clearmsg();
    // The lookup can answer with the layout itself; that is dropped so the layout is not included
    // in itself.
    if (source == doc) source = nullptr;
  }
  if (source == nullptr) return 0;
  // The design's own copy goes into the layout, placed beside what is on the
  // sheet with the gap a typed include leaves.
  constexpr float kIncludeGap = 10.0f;
  const int placed = ilincludedoc(doc, source, 0, 0, 0, kIncludeGap, kIncludeGap, 0, 0.0f, 0);
  // The result is read before clearmsg, which would otherwise wipe out the error being asked
  // about.
  const bool failed = !msgok();
  clearmsg();
  if (failed || placed <= 0) return 0;
  // A change like any other: the views redraw and the design check looks
  // at the sheet again.
  DocumentChanged(nullptr);
  return placed;
}

// Takes the one-up off the sheet and closes the gap in the numbered records. If n is outside the
// listed range, the geometry is still deleted but the list stays as it is.
void CMfgView::RemoveOneUp(const std::string& name, int n, CKMDoc* design) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  ideletel1oneup(doc, qb::fromutf8(name).c_str(), nullptr);
  (void)design;
  clearmsg();
  const bool listed = icheckvarexists(doc, "LAY.N1UPS") != 0;
  clearmsg();
  if (!listed) return;
  const int count = OneUpCount();
  if (n < 1 || n > count) return;
  // Going upward copies each record before it is overwritten. Removing 2 of 4 copies 3 to 2 and 4
  // to 3, then deletes record 4 and sets the count to 3.
  for (int k = n; k < count; ++k) {
    const std::string from = "LAY.FIL" + std::to_string(k + 1) + ".", to = "LAY.FIL" + std::to_string(k) + ".";
    icopyirecvar(doc, from.c_str(), to.c_str());
  }
  ideleteivar_impl(doc, ("LAY.FIL" + std::to_string(count) + ".").c_str());
  isetirealvar(doc, "LAY.N1UPS", static_cast<float>(count - 1));
  clearmsg();
}

// A control view checks the named one-up, other views the layout as a whole. When a conflict is
// found its list is kept in conflicts_ for ShowCounterConflicts, and true is returned.
bool CMfgView::CounterSubtypeConflict(const std::string& name) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  zcntconflict* list = nullptr;
  const int n = IsControlView() ? iCounterSubtypeConflict(doc, qb::fromutf8(name).c_str(), &list)
                                : iCounterSubtypeConflictMfg(doc, &list);
  clearmsg();
  if (n <= 0 || list == nullptr) {
    freecntconflicts(&list);
    return false;
  }
  // The list kept from an earlier check is released before the new one takes its place, as
  // conflicts_ owns only one list at a time.
  freecntconflicts(&conflicts_);
  conflicts_ = list;
  return true;
}

// Shows the stored conflicts once and releases them, so a second call without a new check does
// nothing.
void CMfgView::ShowCounterConflicts() {
  if (conflicts_ == nullptr) return;
  ShowCounterSubtypeConflicts(this, conflicts_, !IsControlView(), GetUnitScale());
  freecntconflicts(&conflicts_);
}

// Gives the layout the board of its first one-up. In a control view the two channel widths are
// taken over as well, and a width the design does not have leaves the layout's own value in place.
void CMfgView::AdoptOneUpBoard(const std::string& path) {
  auto* layout = dynamic_cast<CMfgDoc*>(GetDocument());
  if (layout == nullptr || GetZDoc() == nullptr) return;
  layout->CopyEmbeddedBoard(path);
  if (!IsControlView()) return;
  zdoc_tag* doc = GetZDoc();
  // The embedded design is addressed by its bare file name, so the folder part is cut off before
  // its variables are read.
  const size_t cut = path.find_last_of("\\/:");
  const std::string name = qb::fromutf8(cut == std::string::npos ? path : path.substr(cut + 1));
  for (const char* var : {"CHWWG", "CHWXG"}) {
    float value = 0.0f;
    if (igetembedrealvar(doc, name.c_str(), var, &value) != nullptr) isetirealvar(doc, var, value);
    clearmsg();
  }
}

// Lets the user choose design files, checks the number against the limit, then opens and adds them
// one after another. A file that fails or is skipped does not stop the rest.
void CMfgView::OnAddOneUps() {
  CKMApp* app = GetKMApp();
  if (app == nullptr || GetZDoc() == nullptr) return;
  // A locked design layer takes no one-ups: the status bar says why.
  if (CMfgDoc* layout = GetMfgDocument(); layout != nullptr && layout->ShowLayerLockedMessage(0)) return;
  PromptFileCall call;
  call.open = true;
  call.title = "添加单模";
  call.codes = {15, 3, 16, 20};
  call.flags = qb::kFileExplorer | qb::kFileMustExist | qb::kFilePathMustExist | qb::kFileHideReadOnly |
               qb::kFileOverwritePrompt;
  call.multiple = true;
  call.controlview = IsControlView();
  // Always from the first type, all the design formats; the choice made
  // here is not the open dialog's to remember.
  call.filterindex = 1;
  std::string first;
  int type = 0;
  std::vector<std::string> paths;
  if (!app->PromptFileName(&first, &type, call, &paths)) return;
  // If the prompt filled in only the single name, it is treated as a choice of one.
  if (paths.empty()) paths.push_back(first);
  const std::string refusal = OneUpSelectionRefusal(static_cast<int>(paths.size()), OneUpCount());
  if (!refusal.empty()) {
    ShowAppMessageBox(refusal, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  int total = 0;
  for (const std::string& path : paths) {
    const size_t cut = path.find_last_of("\\/:");
    // The opened design lives only for this pass of the loop, so AddOneUp has to be finished with
    // it before the next file. A null design has two meanings, and skippedoneup_ tells them apart:
    // either leave the file out, or go on and look for the design by name.
    std::unique_ptr<CKMDoc> design = OpenOneUpDesign(path);
    if (design == nullptr && skippedoneup_) continue;
    // Without a document of its own the core reads the design by name.
    total += AddOneUp(path, cut == std::string::npos ? path : path.substr(cut + 1), design.get(), true);
  }
  // total adds up the numbers returned by AddOneUp, and the selection is cleared when the sum is
  // above one.
  if (total > 1) ClearSelection(true);
  // A layout without a sheet yet gave the window nothing to be fitted to:
  // it is fitted to what is on it now, so that the one-ups are seen.
  if (total > 0 && !SheetHasSize(GetZDoc())) ZoomToFit(true);
}

// Tries the file as an exchange file first, then as a design. The caller owns the result. With a
// null result skippedoneup_ says whether to leave the file out; it is reset on entry so the answer
// for the previous file does not carry over.
std::unique_ptr<CKMDoc> CMfgView::OpenOneUpDesign(const std::string& path) {
  skippedoneup_ = false;
  // An exchange file becomes a design of its own; only a design can be a
  // one-up.
  int type = 0, result = 0;
  std::unique_ptr<CKMDoc> imported = ImportExchangeFile(path, &type, &result, true, nullptr, false);
  if (imported != nullptr && dynamic_cast<CMfgDoc*>(imported.get()) == nullptr) return imported;
  if (imported != nullptr || result != 0) {
    // A drawing that came in as a layout, or whose import was cancelled,
    // is no design the core could read by its name either.
    skippedoneup_ = true;
    return nullptr;
  }
  qb::lockrecord holder;
  bool locked = false;
  std::string error;
  // Only a lock held by somebody else brings up the question, and cancelling it skips the file.
  // Any other answer goes on to open the design in spite of the lock.
  if (TestFileLock(path, &holder, &locked, &error) && locked && !IsOwnLock(holder)) {
    CFileInUseDlg dialog(kLockAddingToLayout, path, holder);
    if (dialog.domodal(this) == qb::kAnswerCancel) {
      skippedoneup_ = true;
      return nullptr;
    }
  }
  auto design = std::make_unique<CDesDoc>();
  // A design that cannot be opened gives null with skippedoneup_ still false, so AddOneUp is still
  // called and looks for a copy already in the layout.
  if (!design->OnOpenDocument(path)) return nullptr;
  return design;
}

std::string ChannelWidthWarning(const float layout[3], const float oneup[3], float tolerance, bool withdepth) {
  const bool along = std::fabs(layout[0] - oneup[0]) > tolerance, across = std::fabs(layout[1] - oneup[1]) > tolerance;
  if (!along && !across) return std::string();
  // The pattern is used as a printf format, so it must contain exactly two %s, first for the
  // layout and then for the one-up.
  auto pair = [](const char* pattern, float a, float b) {
    const std::string x = FormatNumber(a, 'D', 5, 100.0f), y = FormatNumber(b, 'D', 5, 100.0f);
    char text[512];
    std::snprintf(text, sizeof text, pattern, x.c_str(), y.c_str());
    return std::string(text);
  };
  std::string text = "这个大板有不同的槽宽.";
  if (along) text += "\n" + pair("纵楞/纤维的拼版折线槽宽: %s\n纵楞/纤维的单模折线槽宽: %s", layout[0], oneup[0]);
  if (across) text += "\n" + pair("横楞/纤维的拼版折线槽宽 : %s\n横楞/纤维的单模折线槽宽 : %s", layout[1], oneup[1]);
  if (withdepth && std::fabs(layout[2] - oneup[2]) > tolerance)
    text += "\n" + pair("拼版折线槽深度：%s\n单模折线槽深度：%s", layout[2], oneup[2]);
  return text + "\n底模工具宽度属性页面面将只显示首个底模的通道.";
}

// The codes are compared exactly; equal codes, including two empty ones, give an empty text, which
// means no warning.
std::string BoardCodeWarning(const std::string& layout, const std::string& oneup) {
  if (layout == oneup) return std::string();
  return "添加的单模有不同的纸板代码.\n拼版纸板: " + layout + "\n单模纸板: " + oneup;
}

// Warns about differences between a newly added one-up and the layout but changes nothing. Values
// that cannot be read on either side count as 0, so a width present on one side only shows up as a
// difference. The board codes are not compared in a control view.
void CMfgView::CompareOneUpWithLayout(const std::string& name) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  const std::string embed = qb::fromutf8(name);
  const char* const kChannels[] = {"CHWWG", "CHWXG", "CDEP"};
  float layout[3] = {}, oneup[3] = {};
  for (int k = 0; k < 3; ++k) {
    if (icheckvarexists(doc, kChannels[k]) == 0 || igetirealvar(doc, kChannels[k], &layout[k]) == 0) layout[k] = 0.0f;
    if (igetembedrealvar(doc, embed.c_str(), kChannels[k], &oneup[k]) == nullptr) oneup[k] = 0.0f;
    clearmsg();
  }
  // The tolerance is divided by the unit scale to bring it into the units of the stored values: a
  // scale of 25.4 makes it about 0.0002. A scale that is not positive is replaced by 1, which
  // avoids dividing by zero.
  const float scale = GetUnitScale() > 0.0f ? GetUnitScale() : 1.0f;
  const std::string channels = ChannelWidthWarning(layout, oneup, 0.005f / scale, !IsControlView());
  if (!channels.empty())
    ShowMessageBox(channels, "警告", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
  if (IsControlView()) return;
  char theirs[4097] = {}, ours[4097] = {};
  // A one-up without a board code has nothing to compare, so the check ends here; a layout without
  // one is compared as an empty code.
  if (igetembedtextvar(doc, embed.c_str(), "BDD$", theirs) == 0) {
    clearmsg();
    return;
  }
  if (icheckvarexists(doc, "BDD$") == 0 || igetitextvar(doc, "BDD$", ours) == 0) ours[0] = '\0';
  clearmsg();
  const std::string board = BoardCodeWarning(qb::toutf8(ours), qb::toutf8(theirs));
  if (!board.empty()) ShowAppMessageBox(board, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
}

// ---------------------------------------------------------------- tool lists

namespace {

// A span of tool ids with both ends included, so a single tool has the same number twice.
struct toolrange {
  int first, last;
};
// The layout's own tools.
constexpr toolrange kMfgTools[] = {
    {25634, 25634}, {25636, 25642}, {25644, 25654}, {25656, 25657}, {25659, 25661}, {25663, 25663},
    {25671, 25682}, {25686, 25687}, {25689, 25689}, {25705, 25706}, {25723, 25723}, {25737, 25737},
    {25742, 25746}, {25749, 25770}, {25780, 25785}, {25794, 25795}, {25798, 25798}, {25804, 25809},
    {25821, 25822}, {25825, 25827}, {25843, 25861}, {25871, 25871}, {25875, 25875}, {25882, 25894},
    {25898, 25898}, {25928, 25928}};
// Those of them that need the structure fixed before they start.
constexpr toolrange kStructureTools[] = {
    {25634, 25634}, {25637, 25642}, {25644, 25654}, {25656, 25657}, {25659, 25661}, {25663, 25663},
    {25705, 25706}, {25723, 25723}, {25742, 25745}, {25749, 25753}, {25758, 25770}, {25794, 25795},
    {25798, 25798}, {25804, 25805}, {25809, 25809}, {25821, 25822}, {25825, 25825}, {25827, 25827},
    {25843, 25855}, {25859, 25861}, {25875, 25875}, {25882, 25894}, {25898, 25898}, {25928, 25928}};

// Takes the array by reference so that its length is deduced, and a range added to a table is
// searched without a count to keep up to date.
template <size_t N>
bool inranges(const toolrange (&ranges)[N], int id) {
  for (const toolrange& r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

constexpr int kToolPilotHoles = 25749;

}  // namespace

// List 1 means the layout's own tools; any other number means those that need the structure fixed.
bool IsMfgToolOfList(int list, int id) { return list == 1 ? inranges(kMfgTools, id) : inranges(kStructureTools, id); }

// Requires membership in both tables, so an id added only to the structure table has no effect.
// Tool 25637 is in both, while 25636 is only in the first and starts without fixing the structure.
bool IsMfgStructureTool(int id) { return inranges(kMfgTools, id) && inranges(kStructureTools, id); }

// ---------------------------------------------------------------- die saw, sheet, tools

void CMfgView::DieSawSelectionOn() {
  CMfgDoc* doc = GetMfgDocument();
  zdoc_tag* z = GetZDoc();
  if (doc == nullptr || z == nullptr) return;
  // The display is reduced to the current layer first, and this remains so even if the layer turns
  // out to have no section or no die saw part.
  ShowCurrentLayerOverlayOnly();
  const std::string section = doc->GetCurrentLayerSection();
  if (section.empty()) return;
  const std::string path = section + ":DIESAW";
  const int found = isetdiesawselection(z, GetZView(), &GetZView()->viewfilter, path.c_str());
  clearmsg();
  if (found != 0) return;
  // The name goes in as it is: a section name is no format.
  std::string text = "截面 %s 不存在.";
  text.replace(text.find("%s"), 2, path);
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
}

void CMfgView::DieSawSelectionOff(int show) {
  CMfgDoc* doc = GetMfgDocument();
  zdoc_tag* z = GetZDoc();
  if (doc == nullptr || z == nullptr) return;
  const std::string section = doc->GetCurrentLayerSection();
  ioffdiesawselection(z, GetZView(), &GetZView()->viewfilter, section.c_str(), show);
  clearmsg();
  invalidate(true);
}

// Stores the sheet through the document and returns the code that gave, or an empty string without
// a layout document. The view is fitted after the size is set, so it is scaled to the new sheet,
// and the stage bar buttons follow last.
std::string CMfgView::SetSheetSize(float sizex, float sizey, float left, float right, float top, float bottom) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr) return std::string();
  const std::string code = doc->SetSheet(sizex, sizey, left, right, top, bottom);
  if (GetZDoc() != nullptr) {
    iscaletofit(GetZDoc(), GetZView(), GetWndData(), 0.0f);
    clearmsg();
  }
  invalidate(true);
  if (CMainFrame* frame = GetMainFrame())
    if (CStageBar* bar = frame->GetStageBar()) {
      bar->UpdateSideGrainButtons();
      bar->UpdateUnitButton();
    }
  return code;
}

// Acts only when one of the tools 25646 to 25649 is current: it is replaced by the stage's default
// tool. With another tool, or none, nothing changes.
void CMfgView::ReselectToolFromControls() {
  CToolMgr* tools = GetToolMgr();
  if (tools == nullptr || tools->GetCurrentTool() == nullptr) return;
  const int id = tools->GetCurrentToolId();
  if (id < 25646 || id > 25649) return;
  CStage* stage = GetStage();
  if (stage == nullptr) return;
  tools->SetView(this);
  tools->SelectTool(stage->GetDefaultTool());
}

// Both arguments are ignored. The document's fix word is reset to 0 before the core fixes the
// lower board, and the result is 1 even without a document. FixUpperBoard works the same way but
// leaves the fix word alone.
int CMfgView::FixLowerBoard(int fixword, bool flag) {
  (void)fixword, (void)flag;
  CMfgDoc* doc = GetMfgDocument();
  if (doc != nullptr) doc->SetFixWord(0);
  if (GetZDoc() == nullptr) return 1;
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  ifixLowerBoard(GetZDoc());
  clearmsg();
  if (app != nullptr) app->EndWaitCursor();
  return 1;
}

int CMfgView::FixUpperBoard(int fixword) {
  (void)fixword;
  if (GetZDoc() == nullptr) return 1;
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  ifixUpperBoard(GetZDoc());
  clearmsg();
  if (app != nullptr) app->EndWaitCursor();
  return 1;
}

// ---------------------------------------------------------------- element selection

intptr_t CMfgView::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message != qb::kMsgPaint) return CDesView::windowproc(message, wparam, lparam);
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  const intptr_t result = CDesView::windowproc(message, wparam, lparam);
  if (app != nullptr) app->EndWaitCursor();
  return result;
}

bool CMfgView::PrepareElementChange() {
  // No properties sheet or stage bar list follows the element selection
  // here, so nothing has to let go of its elements first.
  return true;
}

// Deletes with the flag set only if the whole selection is of kind 200; a mixed selection goes the
// ordinary way.
void CMfgView::DeleteSelectedElements() {
  CMfgViewParts* parts = GetParts();
  if (parts == nullptr) return;
  if (parts->ElementCount() > 0 && parts->AllElementsOfKind(200)) {
    // The rubber has no step of its own after its elements went.
    parts->DeleteElements(true);
    return;
  }
  parts->DeleteElements(false);
}

// A view selection takes precedence and is deleted as in ordinary editing. Without one, the rule
// paths are collected and deleted one by one inside a single undo step, so that one undo brings
// them all back.
void CMfgView::OnDeleteRulePaths() {
  if (!GetViewSelection()->IsEmpty()) {
    OnEditDelete();
    return;
  }
  CMfgDoc* doc = GetMfgDocument();
  CMfgViewParts* parts = GetParts();
  if (doc == nullptr || parts == nullptr || GetZDoc() == nullptr) return;
  const int repeat = doc->GetAutoRepeatCount();
  CKMPlotHint hint(this);
  CGeometryMgr* g = GetGeometryMgr();
  g->BeginUndo(&hint);
  // The path numbers are copied out before the selection is cleared, since clearing empties the
  // element selection.
  const std::vector<int> paths = parts->CollectRulePaths(&hint);
  // Clearing the selection first is what the paths' deletion waits for;
  // without it the step opened is closed again with nothing deleted.
  if (ClearSelectionChecked(false)) {
    for (int path : paths) ideleteRulepath(GetZDoc(), static_cast<int16_t>(path), repeat);
    clearmsg();
  }
  g->EndUndo(&hint);
  hint.ClearHints();
}

// Returns how many elements were picked; 0 also covers a refused change or missing parts. The
// views are updated with the hint the parts have filled in. SelectElementsInBox passes a hint in
// the same way but makes no update call of its own.
int CMfgView::PickElements(const CCoord& at, float tolerance, int mode, int maskfirst, int masklast) {
  if (!PrepareElementChange()) return 0;
  CMfgViewParts* parts = GetParts();
  if (parts == nullptr) return 0;
  CKMPlotHint hint(this);
  const int picked = parts->PickElements(at, tolerance, mode, maskfirst, masklast, &hint);
  UpdateAllViews(&hint);
  SyncStageBar();
  return picked;
}

int CMfgView::SelectElementsInBox(const CCoord& a, const CCoord& b, float tolerance, int mode, int maskfirst,
                                  int masklast) {
  if (!PrepareElementChange()) return 0;
  CMfgViewParts* parts = GetParts();
  if (parts == nullptr) return 0;
  CKMPlotHint hint(this);
  return parts->SelectElementsInBox(a, b, tolerance, mode, maskfirst, masklast, &hint);
}

void CMfgView::ClearSelection(bool redraw) { ClearSelectionChecked(redraw); }

// Clears the elements and then the view's own selection, and returns false if the change was
// refused, in which case both are left as they were. Callers that must not go on with a selection
// still in place use this form rather than ClearSelection.
bool CMfgView::ClearSelectionChecked(bool redraw) {
  if (!PrepareElementChange()) return false;
  if (CMfgViewParts* parts = GetParts()) parts->ClearElements(redraw);
  CKMView::ClearSelection(redraw);
  return true;
}

// The view selection is painted first and the elements after it, so the element marks end up on
// top.
void CMfgView::PaintSelection(CGWnd* window, qb::DeviceContext* dc) {
  if (window == nullptr || dc == nullptr) return;
  GetViewSelection()->Paint(window, dc);
  if (CMfgViewParts* parts = GetParts()) parts->PaintElements(window, dc);
}

// The labels are painted whether or not anything is selected, while the selection marks depend on
// the view's selection flag.
void CMfgView::PaintExtras(CGWnd* window, qb::DeviceContext* dc) {
  CDesView::PaintExtras(window, dc);
  if (CMfgViewParts* parts = GetParts(); parts != nullptr && window != nullptr && dc != nullptr)
    parts->PaintLabels(window, dc);
  if (GetSelectionFlag() != 0) PaintSelection(window, dc);
}

void CMfgView::SelectionCommand() {
  // Manufacturing elements have no properties sheet.
  MfgCommandUnavailable(this);
}

void CMfgView::SyncStageBar() {
  // The layout's stage bar shows the current layer and element, which the
  // document keeps up to date (RefreshMfgStageBar); a selection changes
  // neither.
}

void CMfgView::RefreshElementSelection() {
  if (CMfgViewParts* parts = GetParts()) parts->RefreshElements();
}

// Prepares the document before the tool starts: a tool on the structure list gets the workspace
// structure fixed first. False means the tool was refused and the current one stays.
bool CMfgView::SelectTool(int id, bool layercheck) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc != nullptr && IsMfgStructureTool(id)) doc->FixWorkspaceStructure();
  // The current tool is put away first for this id, so the new one starts from the null tool.
  if (id == kToolPilotHoles) CDesView::SelectTool(kToolNull);
  // The same condition as in MfgToolEnabled is applied again, because a tool can be selected
  // without going through its menu item.
  if (id == 25844 || id == 25856 || id == 25857) {
    CMfgViewParts* parts = GetParts();
    if (parts == nullptr || parts->ElementCount() == 0 || !parts->AllElementsOfKind(200)) return false;
  }
  return CDesView::SelectTool(id, layercheck);
}

// With activate set, asking for the tool also updates the fly-out image, if flag bit 8 is set, and
// fixes the structure for tools that need it. Without it the call has no side effects.
CTool* CMfgView::GetCurrentTool(bool activate) {
  CToolMgr* tools = GetToolMgr();
  if (tools == nullptr) return nullptr;
  CTool* tool = tools->GetCurrentTool();
  if (activate && tool != nullptr) {
    if ((tools->GetFlag() & 8) != 0)
      if (CMainFrame* frame = GetMainFrame()) frame->SetFlyOutGroupImage(static_cast<uint32_t>(tool->GetId()));
    if (IsMfgStructureTool(tool->GetId()))
      if (CMfgDoc* doc = GetMfgDocument()) doc->FixWorkspaceStructure();
  }
  return tools->GetCurrentTool();
}

// Elements already selected are used as they are, and nothing is picked. Otherwise layer 11 tries
// elements in the mask 100 to 100, while other layers try rubber, then any element; both turn to
// the design view's picking when nothing is hit. An element hit gives true on layer 11 and false
// on the other layers, so callers cannot read the result simply as a hit.
bool CMfgView::PickAndDelete(CCadView* window, int x, int y) {
  CGWnd* w = window != nullptr ? static_cast<CGWnd*>(window) : this;
  CMfgDoc* doc = GetMfgDocument();
  // The pick radius is a setting in device units and is converted with the window clicked in, so
  // it covers the same distance on screen at any zoom. A null window stands for this view.
  const float tolerance = w->DeviceToWorldLength(GetValue(22039));
  const CCoord at = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  CMfgViewParts* parts = GetParts();
  bool result = true;
  if ((parts != nullptr && parts->ElementCount() > 0) || doc == nullptr) {
    result = parts != nullptr && parts->ElementCount() > 0;
  } else if (doc->GetCurrentMfgLayer() == 11) {
    if (PickElements(at, tolerance, 1, 100, 100) > 0) {
      if (!GetViewSelection()->IsEmpty()) ClearSelection(true);
    } else {
      result = CDesView::PickAndDelete(window, x, y);
    }
  } else {
    constexpr int kRubberLayer = 7;
    // A locked rubber layer shows its message and is passed over; picking then goes on with the
    // other elements.
    if (!doc->ShowLayerLockedMessage(DisplayIndexOfLayer(kRubberLayer)) && parts != nullptr &&
        parts->PickRubberElement(at, tolerance)) {
      // The rubber element is shown picked; it does not join the view's
      // selection.
      RefreshElementSelection();
      SetLastPoint(at);
      return true;
    }
    if (PickElements(at, tolerance, 1) > 0) {
      if (!GetViewSelection()->IsEmpty()) ClearSelection(true);
      result = false;
    } else {
      result = CDesView::PickAndDelete(window, x, y);
    }
  }
  SetLastPoint(at);
  return result;
}

// Sets up the core's plot for this view. On failure the error box comes before clearmsg, so the
// message is still there to be shown, and false tells both start-up styles to stop.
bool CMfgView::SetUpLayoutPlot() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  if (!isetupcurrplotmfg(doc, GetZView())) {
    ShowErrorBox(std::string(), true);
    clearmsg();
    return false;
  }
  clearmsg();
  return true;
}

int CMfgView::ApplyStartupPlottingStyle() {
  if (!SetUpLayoutPlot()) return 0;
  // Runs the macro six times, with 0 to 5; the fourth command, for instance, reads "exe
  // MFGMKSECSTRUCT with 3 FILE MFG".
  for (int k = 0; k <= 5; ++k) {
    // Each part of the structure is built whatever became of the one
    // before; a failure is shown with its command.
    const std::string text = "exe MFGMKSECSTRUCT with " + std::to_string(k) + " FILE MFG";
    int failed = 0;
    RunPlain(text, &failed);
    if (failed != 0) ShowErrorBox(std::string(qb::res::string(21660)) + text, true);
    clearmsg();
  }
  // The section structure is the whole of the layout's own plot set-up;
  // the common one is not run over it.
  return 0;
}

// ---------------------------------------------------------------- the control view

const qb::desk::MessageMap* CCtlView::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CCtlView::OnToolBarsDialogIgnored>(26122),
  };
  static const qb::desk::MessageMap map{CMfgView::classmap(), entries};
  return &map;
}

// Builds on the same plot set-up as the layout but then applies the stored default style. The
// order counts: the named style is set before the single options, so the options have the last
// word. Returns 1 when done and 0 if the set-up failed.
int CCtlView::ApplyStartupPlottingStyle() {
  if (!SetUpLayoutPlot()) return 0;
  zdoc_tag* doc = GetZDoc();
  // Of the one-up overlays a control sheet shows only the ninth.
  int32_t oneups[10] = {};
  oneups[8] = 1;
  isetoneupoverlays(doc, GetZView(), &GetZView()->viewfilter, oneups, 10);
  // What the select tool's controls asked of the graphics is not the
  // control sheet's.
  GetZView()->viewfilter.graphicsmode = 0;
  CStartupDefaultPlottingStyle style;
  // A failed load is reported but does not end the set-up, which goes on with what the style
  // object holds.
  if (style.Load(kOptionSystemThenUser, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  isetplotstylebyname(doc, GetZView(), qb::fromutf8(style.GetText("Name")).c_str());
  auto b = [&](const char* item) { return static_cast<uint8_t>(style.GetBool(item) ? 1 : 0); };
  // The counter channel is plotted only if the style asks for it and the document's counter type
  // is 0.
  const uint8_t counter = b("CounterChannel") != 0 && igetcountertype(doc) == 0 ? 1 : 0;
  // The core reads the options by position, so the order of these fourteen entries must not
  // change; each is reduced to 0 or 1.
  const uint8_t options[14] = {b("FillStrokes"),    b("Direction"),    b("Bridges"),      counter,
                               b("EndPoints"),      b("RuleLabels"),   b("NickStyle"),    b("NickGap"),
                               b("CreaseGap"),      b("StrippingArea"), b("AreaOfEffect"), b("HighGraphics"),
                               b("CenterPoints"),   b("Axes")};
  isetplotopts(doc, GetZView(), options);
  clearmsg();
  ApplyStartupNickStyle(style, GetZView());
  return 1;
}
