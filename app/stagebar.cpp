/*
 * Runs the bar that shows and changes the state of the attached view: layer, rule type, pointage,
 * grain, side and unit. AttachView stores the view in view_ and then fills the lists and buttons
 * from its document, so the handlers below work on whatever view_ holds and return early without
 * one. A choice in the type or pointage list becomes a text command run on the selected lines, or
 * the default for lines drawn next when no lines are selected. currenttype_, currentsubtype_ and
 * currentpointage_ hold what SyncWithView last read from a single selected item, and ApplyRuleType
 * compares the new type with them. Button widths, the lists laid over the bar and the stretched
 * separator depend on one another, so a changed text is followed by FitButtonToText and
 * LayoutButtons.
 */
#include "app/stagebar.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/companions.h"
#include "app/desdoc.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/plothint.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/formats.h"
#include "iface/records.h"
#include "iface/selectionrecords.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "iface/designvars.h"
#include "ui/props/guipropsheet.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/plotstyles.h"
#include "iface/printgraphics.h"
#include "iface/ruletypes.h"
#include "iface/viewsettings.h"
#include "core/func/docvars.h"
#include "core/style/ruledefs.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/qtdc.h"
#include "ui/controls/cadviewcontext.h"
#include "ui/common/util/ltlabels.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/common/util/ruletypes.h"
#include "ui/controls/linetypecombo.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layersdlg.h"
#include "ui/props/layerwarningdlg.h"
#include "ui/props/specialrules.h"
#include "ui/dialogs/setlinetypedlg.h"
#include "ui/common/util/texthelpers.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>

// Grain 1 is button 227 and any other value 224; ToggleGrain relies on the same pairing when it
// sends 1 for 227 and 2 for 224.
int GrainButtonFor(int grain) { return grain == 1 ? 227 : 224; }
// Side 1 gives 280 and any other value 279, so the -1 that OnSideSwitch sets comes back as 279.
int SideButtonFor(int side) { return side == 1 ? 280 : 279; }
// The factor is 1.0 for millimetres and 25.4 for inches; the margin of 0.005 absorbs float
// rounding. 25.4 leaves 24.4 and gives 2412, 1.0 leaves 0 and gives 2411.
int UnitButtonFor(float unitfactor) { return unitfactor - 1.0f > 0.005f ? 2412 : 2411; }

std::string PointageSuffix(int pointage) {
  return pointage == 255 ? std::string(" pointage 1.5") : " pointage " + std::to_string(pointage);
}

std::string PointageCommand(int pointage) {
  return "lev 0 lines bezier to poi " + (pointage == 255 ? std::string("1.5") : std::to_string(pointage));
}

// Builds the change command from its parts in a fixed order. From type 45 to type 1 with an empty
// suffix, default pointage 2 and newisrule 0 the result is "lev 0 lines bezier to type 1 pointage
// 2 bridge 0 nickwidth 0". A previous type of -1 (not known) lies outside the special range, so
// the suffix is then taken as given, even when empty.
std::string RuleTypeCommand(int previous, int type, const std::string& suffix, int defaultpointage, int newisrule,
                            bool defaultbridges) {
  std::string command = "lev 0 lines bezier to type " + std::to_string(type);
  // Leaving a special rule for a plain type: the plain type's pointage.
  if (previous > 40 && previous < 80 && (type < 40 || type > 80) && suffix.empty())
    command += PointageSuffix(defaultpointage);
  else
    command += suffix;
  if (defaultbridges) command += " BNUMDEF";
  // newisrule is the answer of iisrule for the new type: 0 clears both bridges and nicks, 1 keeps
  // both, and other values such as 2 clear the nicks alone.
  if (newisrule == 0) command += " bridge 0";
  if (newisrule != 1) command += " nickwidth 0";
  return command;
}

// Turns the CUROL variable, a float, into a slot of the table: 2.0 reads slot 2, and zero or a
// negative value reads slot 0. An index equal to count is still accepted, since slot 0 comes
// before the counted ones; beyond that, the text of resource 22128 stands in.
std::string LayerNameOf(const zoverlayuse& table, float curol) {
  const int index = curol > 0.0f ? static_cast<int>(std::lround(curol)) : 0;
  if (index > table.count || index >= kOverlaySlots) return std::string(qb::res::string(22128));
  // The length is bounded by the array, as a name that fills its slot completely has no
  // terminating zero.
  const std::string name(table.names[index], strnlen(table.names[index], sizeof table.names[index]));
  if (name == "S") return std::string(qb::res::string(22128));
  return qb::toutf8(name);
}

std::string DrawingTipText(const std::string& text) {
  std::string tip(qb::res::string(26748));
  if (!text.empty()) tip += " (" + text + ")";
  return tip;
}

// Decides which tool to select after the layers dialog; 0 means that the running tool is left
// alone. A changed layer under a layer-bound tool comes first and gives the noted tool, while a
// mere change of the lock state selects the current tool again.
int ToolAfterLayers(bool layerchanged, bool layerbound, bool lockchanged, int notedtool, int currenttool) {
  if (layerchanged && layerbound) return notedtool;
  if (lockchanged) return currenttool;
  return 0;
}

// Pointage "1.5" and subtype 3 give " pointage 1.5 subtype 3". The leading blank is part of the
// suffix because RuleTypeCommand appends it directly to the type number.
std::string NamedRuleSuffix(const std::string& pointage, int subtype) {
  // Without a known pointage the rule keeps its own.
  std::string suffix = pointage.empty() ? std::string() : " pointage " + pointage;
  return suffix + " subtype " + std::to_string(subtype);
}

namespace {

// A variable that is missing, unreadable or negative counts as layer 0, so callers get an index
// that is not below zero.
int currentlayerof(zdoc_tag* doc) {
  float curol = 0.0f;
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &curol) == 0 || curol < 0.0f) curol = 0.0f;
  clearmsg();
  return static_cast<int>(std::lround(curol));
}

// The array has one place more than kOverlaySlots because layers are looked up from 0 up to and
// including n. It starts zeroed, so places the core does not fill read as unlocked.
bool layerlocked(zdoc_tag* doc, int layer) {
  uint8_t bytes[kOverlaySlots + 1] = {};
  const int n = igetlockedlayers(doc, bytes);
  clearmsg();
  return layer >= 0 && layer <= n && layer <= kOverlaySlots && bytes[layer] != 0;
}

}  // namespace

// Shows the layers dialog and repeats while the answer is 7268. The answer 26100 opens the layer
// properties instead, and their own answer replaces it, so that dialog can lead back to the
// layers. The tool and the button are brought up to date after each round, before the properties
// open.
void RunLayerButton(CKMView* view) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  constexpr int kPropertiesAnswer = 26100;
  constexpr int kLayersAgain = 7268;
  int answer = 0;
  do {
    // This platform has no controls window to hold a tool of its own: the
    // noted tool is the null tool.
    const int noted = kNullToolId;
    // Layer and lock are noted anew in each round, before the dialog can change them; comparing
    // with them afterwards is how a change is noticed.
    const int layer = currentlayerof(doc);
    const bool locked = layerlocked(doc, layer);
    {
      // The inner block destroys the dialog before the new state is read and a tool selected.
      CLayersDialog dialog(view);
      answer = dialog.domodal(nullptr);
    }
    const int now = currentlayerof(doc);
    const int current = view->GetCurrentToolId();
    // The lock compared is that of the layer current now against that of the layer current before,
    // so moving from an unlocked layer to a locked one also counts as a lock change.
    const int tool = ToolAfterLayers(now != layer, IsLayerBoundTool(current), layerlocked(doc, now) != locked,
                                     noted, current);
    if (tool != 0) view->SelectTool(tool);
    // The view passed in need not be the one the bar is attached to; the button is refreshed when
    // both are the same.
    if (CMainFrame* frame = CMainFrame::Get())
      if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == view) bar->UpdateLayerButton();
    if (answer == kPropertiesAnswer) answer = view->LayerProperties();
  } while (answer == kLayersAgain);
}

void CStageBar::OnLayerButton() { RunLayerButton(view_); }

void CStageBar::OnPrintItems() {
  if (view_ != nullptr) view_->OnPrintItems();
}

void CStageBar::SetDrawingTipText(const std::string& text) { drawingtip_ = DrawingTipText(text); }

// The stored tip is used when this bar really carries the drawing button; other commands, and bars
// without it, get the base class's text.
std::string CStageBar::ToolTipText(uint32_t command) const {
  constexpr uint32_t kDynamicDrawing = 28354;
  if (command == kDynamicDrawing && GroupOfCommand(command) >= 0) return drawingtip_;
  return CFlyOutToolBar::ToolTipText(command);
}

void CStageBar::SetFeedbackButtonState(bool open) { SetButtonState(28423, open ? kButtonChecked : 0); }

// Reads the name of the document's current print item for button 2410. Without a document or a
// current item the text stays empty, which FitButtonToText turns into a span of 0.
void CStageBar::UpdatePrintItemButton() {
  printitemtext_.clear();
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc != nullptr) {
    zprintitem* items = nullptr;
    igetprintitems(doc, &items);
    if (items != nullptr)
      if (zprintitem* current = ifindprintitemid(items, igetcurrentprintitemid(doc)))
        printitemtext_ = qb::toutf8(std::string(current->name, strnlen(current->name, sizeof current->name)));
    // The current item is part of this list, so its name has to be copied before the list is
    // freed.
    idelpritem(&items);
    clearmsg();
  }
  FitButtonToText(2410, printitemtext_);
  invalidate(true);
  LayoutButtons();
}

// Applies a rule known by its name. A name in the special-rule catalogue brings its own pointage
// and subtype; for others the code is sought in the types used by the design's layers, then in the
// design document's list, then among the core's types. With lookupcode the code is found by name
// or newly allotted, without it the given type is taken. False means that nothing was found or
// that the change was not made.
bool CStageBar::ApplyNamedRule(const std::string& name, bool lookupcode, int type) {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr || name.empty()) return false;
  zview_tag* zview = view_->GetZView();
  // A rule of the special-rule catalogue: its code in the design, else the
  // code it will get, defined with it.
  CMainFrame* frame = CMainFrame::Get();
  SpecialRuleMatch rule;
  if (frame != nullptr && FindSpecialRule(frame->GetSpecialRuleTable(), name, view_, &rule)) {
    clearmsg();
    // The caller's type holds unless the lookup below replaces it.
    int code = type;
    std::string definition;
    if (lookupcode) {
      const std::string corename = qb::fromutf8(name);
      if (ifindtcode(doc, corename.c_str(), &code) == 0) {
        // Not in the design yet: defined by the code it will get, in the
        // same undo step as the change to it.
        CViewSelection* sel = view_->GetViewSelection();
        // Besides returning the code, this fills definition with the command that creates the
        // rule; ApplyRuleType logs it before the change, as the lines cannot take a type that is
        // not defined yet.
        code = NewSpecialRuleCode(doc, sel != nullptr ? sel->Record()->refs : nullptr, name, rule, &definition);
      }
      clearmsg();
    }
    const std::string pointage = PointageValueText(rule.pointage);
    const bool applied = ApplyRuleType(code, NamedRuleSuffix(pointage, rule.subtype), definition);
    SelectPointage(rule.pointage, pointages_.get());
    currentsubtype_ = rule.subtype;
    currentpointage_ = pointage;
    return applied;
  }
  int code = -1;
  // The rule types the design's layers use: the type and its name.
  {
    auto attrs = std::make_unique<zattrsrecord>();
    // Zeroed first, so a query that fills nothing leaves count at 0 and the loop has nothing to
    // read.
    std::memset(attrs.get(), 0, sizeof *attrs);
    igetattrsused(doc, zview, nullptr, kAttrsTypes, attrs.get(), nullptr);
    clearmsg();
    // Bounded by the array size as well as by count. Number and name must both agree, and the
    // first match ends the search.
    for (int k = 0; k < attrs->count && k < kAttrsUsedTypes && code < 0; ++k)
      if (attrs->types[k] == type && GetRuleTypeName(attrs->documents[k], zview, type) == name) code = type;
  }
  // The design's own list of types.
  if (code < 0)
    if (auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument()))
      for (int16_t used : design->UsedRuleTypes())
        if (used == type) code = type;
  // The core's rule types by name.
  if (code < 0) {
    // When the variable is missing or unreadable the count is 0 and the search by name is skipped.
    float ntype = 0.0f;
    if (icheckvarexists(doc, "TYPES.NTYPE") == 0 || igetirealvar(doc, "TYPES.NTYPE", &ntype) == 0) ntype = 0.0f;
    clearmsg();
    const int count = static_cast<int>(std::lround(ntype));
    // The bar's texts are UTF-8 and the core's are not, so the name is converted once here and
    // compared in the core's own form.
    const std::string corename = qb::fromutf8(name);
    // The core numbers its types from 1. For n = 3 the code is read from TYPES.TP3.TCODE, and a
    // type without that variable gets 3 + 40 = 43, which lies in the special range.
    for (int n = 1; n <= count && code < 0; ++n) {
      zruletexts texts;
      igetruledata(doc, zview, n, &texts);
      clearmsg();
      if (texts.name != corename) continue;
      const std::string var = "TYPES.TP" + std::to_string(n) + ".TCODE";
      float tcode = 0.0f;
      if (icheckvarexists(doc, var.c_str()) != 0 && igetirealvar(doc, var.c_str(), &tcode) != 0)
        code = static_cast<int>(std::lround(tcode));
      else
        code = n + 40;
      clearmsg();
    }
  }
  if (code < 0) return false;
  return ApplyRuleType(code, NamedRuleSuffix(currentpointage_, currentsubtype_));
}

namespace {

// The stage bar's entries: eleven single ones, then the three switches.
std::vector<std::vector<uint32_t>> stagegroups() {
  // The order matters, not just the content: 0 is a separator, and ArrangeButtonsForView finds
  // places by counting. The pairs stand at 11, 12 and 13, the type list at 7, and the separator
  // that stretches in a design's bar at 9, four before the unit pair. Moving or adding an entry
  // means adjusting that arithmetic.
  return {{57601}, {57603}, {57643}, {57644}, {0},          {1007},       {0},
          {4851},  {28425}, {0},     {28423}, {224, 227}, {279, 280}, {2411, 2412}};
}

// The last argument gives the direction: 1 reads the application's defaults into the variables, 0
// writes them back, as OnPointageEntered does. Without an application the result is 0.
int defaultpointage() {
  int32_t type = 1, pointage = 0;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&type, &pointage, 1);
  return pointage;
}

}  // namespace

// Clears the list first, so it can be filled again. It gets eleven entries, 0, 1, 1.5 and 2 to 9,
// with 255 as the item data of "1.5".
void FillPointageCombo(qb::desk::ComboBox* combo) {
  if (combo == nullptr) return;
  combo->resetcontent();
  combo->addstring("0");
  combo->setitemdata(combo->addstring("1"), 1);
  combo->setitemdata(combo->addstring("1.5"), 255);
  for (int k = 2; k <= 9; ++k) combo->setitemdata(combo->addstring(std::to_string(k)), static_cast<uintptr_t>(k));
}

// Works from the number of entries, so it has to run after FillPointageCombo. At least one line
// stays visible.
void CStageBar::SizePointageDropDown() {
  if (pointages_ == nullptr || !pointages_->exists()) return;
  auto* c = qobject_cast<QComboBox*>(pointages_->widget());
  if (c == nullptr) return;
  // The list's own lines: the edit and the frame take the other two.
  c->setMaxVisibleItems(std::max(1, PointageDropDownLines(c->count()) - 2));
}

// Selects by text, not by item data. A value the list lacks, such as 12, is appended with its
// number and remains in the list for later.
void SelectPointage(int pointage, qb::desk::ComboBox* combo) {
  if (combo == nullptr || !combo->exists()) return;
  const std::string text = PointageValueText(pointage);
  int at = combo->findstringexact(-1, text);
  if (at < 0) {
    at = combo->addstring(text);
    if (at >= 0) combo->setitemdata(at, static_cast<uintptr_t>(pointage));
  }
  combo->setcursel(at);
}

CStageBar::CStageBar() = default;
// Defined here, where the combo classes are complete, as destroying the owned combos requires.
CStageBar::~CStageBar() = default;

namespace {

// Null for views that are not manufacturing views and for documents of another class; the code
// below takes a non-null result to mean that the bar serves a layout.
CMfgDoc* layoutof(CKMView* view) {
  return view != nullptr && view->IsManufacturingView() ? dynamic_cast<CMfgDoc*>(view->GetDocument()) : nullptr;
}

// The same number as the type entry in stagegroups(): that group reserves the room over which the
// lists are laid.
constexpr uint32_t kTypeComboId = 4851;
constexpr uint32_t kPointageComboId = 4852;
constexpr uint32_t kElementComboId = 26174;
// Room left after the unit switch of a layout's bar.
constexpr int kLayoutSwitchMargin = 12;

// The entry that leads to further types is no type itself, so it must not be restored or read as a
// choice.
bool isother(const CLineTypeComboBox& c, int index) { return index >= 0 && c.TypeAt(index) == CLineTypeCtrl::kMore; }

}  // namespace

// The Qt combos are children of the bar's widget and go with it. Each is created, attached and
// filled before placecombos gives it its place; when the bar itself cannot be made, nothing
// further is created.
bool CStageBar::CreateStageBar(qb::desk::Window* frame) {
  if (!CreateBar(frame, kBarStage, stagegroups(), true)) return false;
  types_ = std::make_unique<CLineTypeComboBox>();
  auto* types = new QComboBox(widget());
  types->setEditable(false);
  types->setMaxVisibleItems(20);
  types_->attach(types, this, kTypeComboId);
  types_->DrawSamples();
  // Qt emits activated when the user chooses, not when code sets the index, so filling the list or
  // calling setcursel does not start a rule change.
  QObject::connect(types, qOverload<int>(&QComboBox::activated), types, [this](int) { OnTypeSelChange(); });
  pointages_ = std::make_unique<qb::desk::ComboBox>();
  auto* pointages = new QComboBox(widget());
  pointages->setEditable(true);
  // Typed text is not added to the list by Qt; it goes through OnPointageEntered, which may refuse
  // it.
  pointages->setInsertPolicy(QComboBox::NoInsert);
  pointages_->attach(pointages, this, kPointageComboId);
  FillPointageCombo(pointages_.get());
  SizePointageDropDown();
  QObject::connect(pointages, qOverload<int>(&QComboBox::activated), pointages,
                   [this, pointages](int) { OnPointageEntered(pointages->currentText().toStdString()); });
  elements_ = std::make_unique<qb::desk::ComboBox>();
  auto* elements = new QComboBox(widget());
  elements->setEditable(false);
  elements_->attach(elements, this, kElementComboId);
  // Stays hidden until RefreshElementCombo finds a layout layer with more than one element.
  elements->hide();
  QObject::connect(elements, qOverload<int>(&QComboBox::activated), elements, [this](int) { OnElementSelChange(); });
  placecombos();
  return true;
}

// Lays the lists side by side over the type group. With letters and digits 6 pixels wide the type
// list takes 210 and the pointage list 36 + 24 = 60, so the group spans 210 + 2 + 60 + 2 = 274. An
// element list adds 15 * 6 + 2 = 92 in front, which moves the type list to 92 and the pointage
// list to 304.
void CStageBar::placecombos() {
  if (types_ == nullptr || types_->widget() == nullptr) return;
  const int g = GroupOfCommand(kTypeComboId);
  if (g < 0) return;
  // 35 letters "a" of the bar font wide, the pointage list beside it; the
  // place of both is kept free of buttons.
  const QFontMetrics metrics(types_->widget()->font());
  const int width = 35 * metrics.horizontalAdvance(QLatin1Char('a'));
  const int pointagewidth = 6 * metrics.horizontalAdvance(QLatin1Char('0')) + 24;
  // A layout's element list, when shown, goes first, 15 letters wide.
  const int elementwidth = elementsshown_ ? 15 * metrics.horizontalAdvance(QLatin1Char('a')) + 2 : 0;
  SetGroupSpan(static_cast<size_t>(g), elementwidth + width + 2 + pointagewidth + 2);
  // Read after the span is set, so the rectangle belongs to the new layout.
  const qb::winrect cell = ButtonRect(static_cast<size_t>(g));
  if (elements_ != nullptr && elements_->widget() != nullptr && elementwidth > 0)
    elements_->widget()->setGeometry(cell.left, cell.top, elementwidth - 2, cell.height());
  types_->widget()->setGeometry(cell.left + elementwidth, cell.top, width, cell.height());
  if (pointages_ != nullptr && pointages_->widget() != nullptr)
    pointages_->widget()->setGeometry(cell.left + elementwidth + width + 2, cell.top, pointagewidth, cell.height());
}

void CStageBar::FillTypes(CKMView* view) {
  if (types_ == nullptr || !types_->exists()) return;
  types_->FillTypes(view);
  // A special rule chosen but not yet defined stays shown; otherwise the
  // entry the user chose for the view.
  if (auto* design = view != nullptr ? dynamic_cast<CDesDoc*>(view->GetDocument()) : nullptr)
    if (const std::string& pending = design->GetPendingSpecialRule(); !pending.empty())
      if (const int at = types_->getcursel(); at >= 0 && types_->getlbtext(at) == pending) return;
  // The remembered index may come from a longer list than the present one, so it is checked
  // against the count before use.
  const int remembered = types_->Remembered(view);
  if (remembered >= 0 && remembered < types_->getcount() && !isother(*types_, remembered))
    types_->setcursel(remembered);
}

// To be called before a view goes away: the bar keeps a plain pointer, and clearing it makes the
// handlers that test view_ return early.
void CStageBar::ForgetView(CKMView* view) {
  if (types_ != nullptr) types_->ForgetView(view);
  if (view_ == view) view_ = nullptr;
}

void CStageBar::SelectType(CKMView* view, int type) {
  if (types_ != nullptr && types_->exists()) types_->SelectType(view, type);
}

void CStageBar::RememberSelection(CKMView* view, int index) {
  if (types_ != nullptr && types_->exists()) types_->RememberSelection(view, index);
}

// Sets the pointage list to suit the chosen type and returns 1 if the user may edit it, else 0.
// Special rules (codes 40 to 80, or an entry without a code yet) show their own value and disable
// the list; types for which ihaspointage answers 2 show 0 and disable it; the rest show the
// application's default.
int CStageBar::UpdatePointageState() {
  if (types_ == nullptr || !types_->exists() || pointages_ == nullptr || !pointages_->exists()) return 0;
  const int index = types_->getcursel();
  if (index < 0 || isother(*types_, index)) return 0;
  const int32_t code = types_->CodeAt(index);
  bool enable = true;
  if ((code >= 40 && code <= 80) || code >= CLineTypeComboBox::kNoCode) {
    // A special rule brings its own pointage.
    int type = 0, pointage = 2;
    CLineTypeCtrl::DecodeEntry(types_->GetItemPointer(index), &type, &pointage);
    // A rule that gives no usable pointage shows 2, the same value the variable starts with.
    if (pointage < 0 || pointage == 65535) pointage = 2;
    SelectPointage(pointage, pointages_.get());
    enable = false;
  } else if (ihaspointage(code) == 2) {
    SelectPointage(0, pointages_.get());
    enable = false;
  } else {
    SelectPointage(defaultpointage(), pointages_.get());
  }
  clearmsg();
  pointages_->enablewindow(enable);
  return enable ? 1 : 0;
}

// Handles a choice in the type list. Without selected lines it sets the default for later drawing;
// with them it asks for missing details, warns about layers that do not take the type, changes the
// lines and finally reads the selection back. A cancelled step goes through SyncWithView, so the
// list does not keep showing a type the lines do not have.
void CStageBar::OnTypeSelChange() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr || types_ == nullptr) return;
  const int index = types_->getcursel();
  CViewSelection* sel = view_->GetViewSelection();
  const bool lines = sel != nullptr && !sel->IsEmpty() &&
                     ihaslinesinselection(view_->GetZDoc(), view_->GetZView(), sel->Record()->refs);
  clearmsg();
  if (index < 0) {
    SyncWithView(view_);
    return;
  }
  if (!lines) {
    // Nothing to change: the choice is for the lines drawn next.
    int pointage = -1;
    if (types_->MakeSelectionDefault(view_, true, &pointage) < 0) {
      // Nothing chosen: the entry of the default type shows again, found
      // by its name's start, else none.
      int32_t type = 1, current = 0;
      if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&type, &current, 1);
      const std::string name = UsedTypeListText(type, GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), type));
      clearmsg();
      int found = -1;
      // Just the beginning is compared, as an entry's text may go on after the name. The first
      // match wins, and with none the index -1 leaves the list without a selection.
      for (int k = 0; k < types_->getcount() && found < 0; ++k)
        if (!isother(*types_, k) && types_->getlbtext(k).compare(0, name.size(), name) == 0) found = k;
      types_->setcursel(found);
    }
    UpdatePointageState();
    RefreshSelection();
    return;
  }
  // The lines get the chosen entry; "其它..." first asks which, with its
  // pointage.
  int pointage = -1, code = -1;
  const int chosen = types_->GetSelectedType(view_, true, &pointage, &code);
  if (chosen < 0) {
    SyncWithView(view_);
    return;
  }
  // Layers of the selection that do not take the type: the user decides.
  if (!SelectionLayersAcceptLineType(view_, code)) {
    CLinetypeWarningDlg warning(view_, code);
    if (warning.RunModal() != qb::kAnswerOk) {
      SyncWithView(view_);
      RefreshSelection();
      return;
    }
  }
  // Copied now, because FillTypes below rebuilds the list the text comes from.
  const std::string text = types_->getlbtext(chosen);
  // Three ways to apply: a rule with no code yet is looked up or defined by name, after which the
  // list is filled again to show its code; a plain type such as 3 goes straight to ApplyRuleType;
  // a special one such as 45 goes by name, with the code already known.
  if (code >= CLineTypeComboBox::kNoCode) {
    ApplyNamedRule(text, true, 0);
    clearmsg();
    FillTypes(view_);
  } else if (code < 40 || code > 80) {
    if (ihaspointage(code) == 2) pointage = 0;
    clearmsg();
    // An unknown pointage is sent as an empty suffix, which lets RuleTypeCommand add the default
    // one when the lines leave a special rule.
    if (pointage < 0) {
      ApplyRuleType(code, std::string());
    } else if (ApplyRuleType(code, PointageSuffix(pointage))) {
      currentpointage_ = pointage == 255 ? "1.5" : std::to_string(pointage);
    }
  } else {
    ApplyNamedRule(text, false, code);
  }
  clearmsg();
  SyncWithView(view_);
  RefreshSelection();
}

// Nothing is drawn for an empty selection or a view whose window is gone.
void CStageBar::RefreshSelection() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  CViewSelection* sel = doc != nullptr && view_->exists() ? view_->GetViewSelection() : nullptr;
  if (sel == nullptr || sel->IsEmpty()) return;
  // The combo took the focus from the view: the selection marks are drawn
  // again over what changed.
  CKMPlotHint hint(view_);
  // The hint gets its own copy of the selected items, which tells the views what to draw again.
  icopyselitems(doc, view_->GetZView(), sel->Record()->refs, &hint.GetHintRecord()->selitems);
  clearmsg();
  view_->UpdateAllViews(&hint);
}

void CStageBar::OnUnitSwitch() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* z = view_->GetZDoc();
  // Kept from before the change, since the conversion and the checks further down compare with the
  // former unit.
  const float old = view_->GetUnitScale();
  // The rubber band is erased while the scale it was drawn with still holds.
  if (CToolMgr* tools = view_->GetToolMgr())
    if (CTool* t = tools->GetCurrentTool()) t->EraseRubberBand();
  // The next unit follows from the view's scale and not from the button shown, so a stale button
  // cannot turn the switch the wrong way.
  const uint32_t next = UnitButtonFor(old) == 2411 ? 2412 : 2411;
  const float factor = next == 2412 ? 25.4f : 1.0f;
  // The unit goes to the application's formats and to the design.
  CUnitsFormatDefaults units(nullptr, "");
  units.SetNumber("Units", factor);
  units.WriteAppSettings();
  Usage::Recorder::Instance().AddRecord("UNITSWITCH", factor - 1.0f < 0.005f ? "mm" : "inch");
  showpair(next);
  // Selecting the same tool again restarts it in the new unit.
  view_->SelectTool(view_->GetCurrentToolId());
  if (auto* design = dynamic_cast<CDesView*>(view_)) {
    design->ApplyUnitChange(old, factor);
  } else if (UnitButtonFor(old) != static_cast<int>(next)) {
    z->unitscale = factor;
    isetitextvar(z, "UNI$", factor <= 1.005f ? "M" : "I");
    // 0.03937008 is 1 / 25.4, so switching there and back multiplies the variables by factors that
    // cancel out.
    iconvvqvars(z, old - 1.0f > 0.005f ? 0.03937008f : 25.4f);
  }
  clearmsg();
  // Gap sizes are checked in the design's unit.
  if (UnitButtonFor(old) != static_cast<int>(next))
    if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main->DesignCheck().View() == view_)
      main->DesignCheck().RunCheck();
  // The sheet shows lengths in the unit it was filled with.
  if (CGuiPropSheet* sheet = FindSelectionSheet(); sheet != nullptr && sheet->exists())
    sheet->showwindow(qb::kShowHide);
}

// The base class paints the buttons first; drawing the texts before it would let them be painted
// over. Its result is returned unchanged.
intptr_t CStageBar::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t result = CFlyOutToolBar::windowproc(message, wparam, lparam);
  if (message != qb::kMsgPaint) return result;
  // The layer and print item buttons carry their texts beside their images.
  for (const auto& [command, text] : {std::pair<uint32_t, const std::string*>{1007, &layertext_},
                                      std::pair<uint32_t, const std::string*>{2410, &printitemtext_}}) {
    const int g = GroupOfCommand(command);
    // A bar without the command, or a button without a text, is passed over.
    if (g < 0 || text->empty()) continue;
    const qb::winrect r = ButtonRect(static_cast<size_t>(g));
    qb::desk::ClientDC client(*this);
    int32_t w = 0, h = 0;
    client->textextentutf8(*text, &w, &h);
    client->setbkmode(qb::dcbkmode::transparent);
    client->settextcolor(qb::rgbcolor(0, 0, 0));
    // The text starts one button width in, to the right of the image, and is centred in height: 16
    // pixels of text in a row of 24 start 4 below the top.
    client->textoututf8(r.left + ButtonWidth(), r.top + (r.height() - h) / 2, *text);
  }
  return result;
}

// Widens a button for the text beside its image: a button width of 24 and a text of 50 give 24 +
// 50 + 6 = 80. An empty text removes the extra room by setting 0. A command the bar does not carry
// changes nothing.
void CStageBar::FitButtonToText(uint32_t command, const std::string& text) {
  const int g = GroupOfCommand(command);
  if (g < 0) return;
  int32_t w = 0, h = 0;
  if (!text.empty()) {
    // No window is needed for measuring; a one-pixel surface is enough.
    qb::desk::QtDC measure(1, 1);
    measure.textextentutf8(text, &w, &h);
  }
  SetGroupSpan(static_cast<size_t>(g), text.empty() ? 0 : ButtonWidth() + w + 6);
  // A wider or narrower button shifts the groups after it, and the lists lying over the type group
  // have to move along.
  placecombos();
}

// Either command of a pair finds its group; 0 means that the bar does not carry the pair.
uint32_t CStageBar::ShownOfPair(uint32_t either) const {
  const int g = GroupOfCommand(either);
  return g < 0 ? 0 : ShownId(static_cast<size_t>(g));
}

// Does nothing when the bar lacks the command, so callers may pass commands that exist on some bar
// variants alone.
void CStageBar::showpair(uint32_t command) {
  const int g = GroupOfCommand(command);
  if (g >= 0) SetShownId(static_cast<size_t>(g), command);
}

// The view is stored first because the refresh methods below read view_. The type list is filled
// before it is stored in the document.
bool CStageBar::AttachView(CKMView* view) {
  view_ = view;
  placecombos();
  FillTypes(view);
  if (types_ != nullptr && types_->exists()) types_->StoreListInDocument(view);
  UpdateLayerButton();
  UpdateUnitButton();
  UpdateSideGrainButtons();
  RefreshElementCombo();
  // Last: the groups before the switches have their widths by now.
  ArrangeButtonsForView();
  return true;
}

// Fits the groups between the type list and the grain pair to the kind of document, then pushes
// what follows to the right end. With the groups of stagegroups() these are 8 to 10: a layout
// shows them as separators, a design gets its own commands back. A bar with the groups missing or
// in another order is left alone.
void CStageBar::ArrangeButtonsForView() {
  const int from = GroupOfCommand(kTypeComboId), to = GroupOfCommand(224), units = GroupOfCommand(2411);
  if (from < 0 || to <= from || units < to) return;
  const bool layout = layoutof(view_) != nullptr;
  for (int g = from + 1; g < to; ++g) {
    const auto k = static_cast<size_t>(g);
    SetShownId(k, layout ? 0 : Group(k).front());
    // Old stretching is removed first; otherwise the gap measured below would already contain it.
    SetGroupSpan(k, 0);
  }
  auto* frame = dynamic_cast<qb::desk::FrameWindow*>(parent());
  // A vertical bar has no right end to push to.
  if (frame == nullptr || Vertical()) return;
  // The feedback button and the switches go to the right end of the row:
  // in a design's bar the stretchable separator before the feedback button
  // takes the room, in a layout's the last of its separators.
  const int stretch = layout ? to - 1 : units - 4;
  // The counted place must still be a separator; a real button is not stretched.
  if (stretch <= from || stretch >= to || ShownId(static_cast<size_t>(stretch)) != 0) return;
  const qb::winrect row = frame->barrect();
  const int right = row.right - row.left - kLayoutSwitchMargin;
  // In a row 800 wide the switches may end at 800 - 12 = 788. If the unit switch ends at 600, the
  // gap is 188 and the separator spans its own button width plus 188. With no room left it keeps
  // its plain width.
  const int gap = right - ButtonRect(static_cast<size_t>(units)).right;
  if (gap > 0) SetGroupSpan(static_cast<size_t>(stretch), ButtonWidth() + gap);
}

// The size is taken before and after so that the frame lays out its bars when this one really
// changed, not at each refresh.
void CStageBar::LayoutButtons() {
  const qb::winpoint before = BarSize(false);
  ArrangeButtonsForView();
  const qb::winpoint after = BarSize(false);
  // A bar that grew or shrank is placed again along its row.
  if (after.x != before.x || after.y != before.y)
    if (auto* frame = dynamic_cast<CMainFrame*>(parent())) frame->LayoutBars();
}

// Fills the element list of a layout's current layer and decides which lists are seen. A design,
// or a layer with fewer than two elements, shows no element list, as there is nothing to choose.
void CStageBar::RefreshElementCombo() {
  if (elements_ == nullptr || !elements_->exists()) return;
  CMfgDoc* layout = layoutof(view_);
  bool typesshown = true;
  elements_->resetcontent();
  if (layout != nullptr) {
    const int layer = layout->GetCurrentMfgLayer();
    const int count = layout->GetLayerElementCount(layer);
    for (int k = 0; k < count; ++k) elements_->addstring(layout->GetElementName(k, layer));
    // A current element beyond the layer's count selects nothing.
    elements_->setcursel(layout->GetCurrentElement() < count ? layout->GetCurrentElement() : -1);
    int type = 0;
    // An element with a rule type of its own hides the type list; the found type is not used
    // further here.
    typesshown = !layout->GetElementRuleType(&type, layer, layout->GetCurrentElement());
  }
  const bool shown = layout != nullptr && elements_->getcount() > 1;
  elements_->showwindow(shown ? qb::kShowNormal : qb::kShowHide);
  // The rule-type list (with its pointage) gives way to an element's own
  // type; shown again, it is filled for the view.
  const bool wereshown = types_ != nullptr && types_->widget() != nullptr && !types_->widget()->isHidden();
  if (types_ != nullptr && types_->exists()) types_->showwindow(typesshown ? qb::kShowNormal : qb::kShowHide);
  if (pointages_ != nullptr && pointages_->exists())
    pointages_->showwindow(typesshown ? qb::kShowNormal : qb::kShowHide);
  if (typesshown && !wereshown && layout != nullptr) FillTypes(view_);
  // The lists are placed again when the element list appears or disappears, as that shifts the
  // other two.
  if (shown != elementsshown_) {
    elementsshown_ = shown;
    placecombos();
    invalidate(true);
  }
}

// Choosing the element already current does not set it again. The refresh follows either way,
// because the type list depends on the element.
void CStageBar::OnElementSelChange() {
  CMfgDoc* layout = layoutof(view_);
  if (layout == nullptr || elements_ == nullptr) return;
  const int index = elements_->getcursel();
  if (index >= 0 && index != layout->GetCurrentElement()) layout->SetCurrentElement(index);
  RefreshElementCombo();
}

// Takes the state from the document, so the buttons follow changes made elsewhere than on the bar.
void CStageBar::UpdateSideGrainButtons() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  showpair(static_cast<uint32_t>(SideButtonFor(iGetDesSide(doc))));
  showpair(static_cast<uint32_t>(GrainButtonFor(iGetDesGrain(doc))));
  // A layout's die side, on the bar variants that carry its pair.
  if (layoutof(view_) != nullptr) showpair(iGetDieSide(doc) <= 0 ? 26539u : 26540u);
  clearmsg();
}

void CStageBar::UpdateUnitButton() {
  if (view_ == nullptr) return;
  showpair(static_cast<uint32_t>(UnitButtonFor(view_->GetUnitScale())));
}

// Gives the button's lower left corner in screen coordinates. When it returns false, corner is
// left as it was.
bool CStageBar::LayerButtonCorner(qb::winpoint* corner) const {
  const int g = GroupOfCommand(1007);
  if (g < 0 || !exists()) return false;
  const qb::winrect r = ButtonRect(static_cast<size_t>(g));
  *corner = clienttoscreen(qb::winpoint{r.left, r.bottom});
  return true;
}

// Moves the window and keeps its size; without a bar or a layer button it stays where it is.
void PlaceUnderLayerButton(qb::desk::Window* window, CMainFrame* frame) {
  const CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  qb::winpoint corner{};
  if (window == nullptr || bar == nullptr || !bar->LayerButtonCorner(&corner)) return;
  const qb::winrect r = window->windowrect();
  window->movewindow(corner.x, corner.y, r.right - r.left, r.bottom - r.top);
}

void CStageBar::UpdateLayerButton() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  auto table = std::make_unique<zoverlayuse>();
  // Zeroed so that a table the core leaves unfilled has a count of 0 and empty names.
  std::memset(table.get(), 0, sizeof *table);
  igetoverlaysused(doc, view_->GetZView(), table.get());
  float curol = 0.0f;
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &curol) == 0) curol = 0.0f;
  clearmsg();
  // The core fills the layer table for designs only; a layout's current
  // layer is one of its manufacturing layers or overlays.
  CMfgDoc* layout = layoutof(view_);
  layertext_ = layout != nullptr ? layout->GetLayerDisplayName(layout->GetCurrentMfgLayer()) : LayerNameOf(*table, curol);
  // The layer button is as wide as its name; the buttons after it keep
  // the switches at the row's end.
  FitButtonToText(1007, layertext_);
  invalidate(true);
  LayoutButtons();
}

// Forgets the current values first, so that after a selection of none or several items they read
// as unknown: -1 and an empty pointage. Passing null keeps the attached view. With one item its
// values are shown; otherwise the type list returns to the entry remembered for the view.
void CStageBar::SyncWithView(CKMView* view) {
  currenttype_ = -1;
  currentsubtype_ = -1;
  currentpointage_.clear();
  if (view != nullptr) view_ = view;
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  CViewSelection* sel = doc != nullptr ? view_->GetViewSelection() : nullptr;
  // Only a single item shows its values: a larger selection is never
  // read, however many items it holds.
  if (sel != nullptr && sel->HoldsOneItem()) {
    zitemproperties p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    igetallproperties(doc, view_->GetZView(), sel->Record()->refs, &p);
    clearmsg();
    // One item: the bar shows its rule type and pointage.
    if (p.count == 1) {
      if (p.pointage > 0.0f) {
        // The item holds 1.5 as a float, which is matched within 0.01 and becomes 255; other
        // values are rounded, so 2.0 becomes 2.
        const int pointage = std::fabs(p.pointage - 1.5f) < 0.01f ? 255 : static_cast<int>(std::lround(p.pointage));
        currentpointage_ = PointageValueText(pointage);
        SelectPointage(pointage, pointages_.get());
      }
      if (p.ruletype > 0) {
        currenttype_ = p.ruletype;
        SelectType(view_, p.ruletype);
      } else if (types_ != nullptr && types_->exists()) {
        // An item without a rule type clears the choice, so the list does not show the type of the
        // item selected before.
        types_->setcursel(-1);
      }
      return;
    }
  }
  if (types_ == nullptr || !types_->exists()) return;
  const int remembered = types_->Remembered(view_);
  if (remembered >= 0 && remembered < types_->getcount()) types_->setcursel(remembered);
}

// Changes the selected lines to a type inside one undo step. Questions come first, so a refusal
// returns before the step is opened; then the optional rule definition, the labels and the command
// itself run in that order. True means that the command succeeded.
bool CStageBar::ApplyRuleType(int type, const std::string& suffix, const std::string& ruletext) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return false;
  zdoc_tag* doc = view_->GetZDoc();
  // Noted now because currenttype_ is overwritten on success. With -1, when the former type is not
  // known, the question about bridges is skipped.
  const int previous = currenttype_;
  bool bridges = false;
  if (previous >= 0 && iisrule(previous) == 2 && iisrule(type) == 1) {
    // From a manufacturing line to a rule: the default bridges, if wanted.
    bridges = ShowMessageBox(std::string(qb::res::string(24266)), std::string(qb::res::string(22101)),
                             qb::kBoxYesNo | qb::kBoxIconWarning, view_->GetHwnd()) == qb::kAnswerYes;
  }
  const std::string command = RuleTypeCommand(previous, type, suffix, defaultpointage(), iisrule(type), bridges);
  clearmsg();
  // The same condition as in RuleTypeCommand: the command then sets the default pointage, and the
  // list has to show it.
  if (previous > 40 && previous < 80 && (type < 40 || type > 80) && suffix.empty())
    SelectPointage(defaultpointage(), pointages_.get());
  // Labels of the sheet layout follow outside the design's undo: the user
  // agrees first.
  if (LayoutLabelsNeedUpdate(view_) &&
      ShowMessageBox(std::string(qb::res::string(18571)), std::string(qb::res::string(22101)),
                     qb::kBoxOkCancel | qb::kBoxIconWarning, view_->GetHwnd()) != qb::kAnswerOk)
    return false;
  // The texts of the former type are collected before anything changes, for UpdateLineTypeLabels
  // to work with.
  const std::string oldspecial = previous >= 40 && previous <= 80 ? GetSpecialRuleLabelText(doc, view_, previous) : "";
  const std::string oldname = previous > 0 ? GetRuleTypeName(doc, view_->GetZView(), previous) : "";
  clearmsg();
  CKMPlotHint hint(view_);
  CGeometryMgr* geometry = view_->GetGeometryMgr();
  geometry->BeginUndo(&hint);
  // A rule defined for the change runs first, inside the change's undo step.
  bool ok = ruletext.empty() || !geometry->LogCommand(&hint, ruletext);
  // The labels are read while the lines still carry the old type.
  const int labels = ok ? UpdateLineTypeLabels(view_, view_->GetViewSelection()->Record(), type, oldspecial,
                                               oldname, &hint)
                        : kLabelsDone;
  // After a failed definition the command is not run, as the type it names would not exist.
  ok = ok && RunOnSelection(view_, command, std::string(), true, false, false) == 1;
  if (ok) {
    currenttype_ = type;
    NoteCurrentType(type);
    FinishTypeChange(&hint);
  } else {
    // The step closes all the same: later commands would join it.
    geometry->EndUndo(&hint);
  }
  clearmsg();
  // A layout label rewritten cannot be undone with the design's step.
  if (labels == kLabelsLayoutEmptied || labels == kLabelsBoth) geometry->RunCommand("flushundo");
  if (labels == kLabelsLocked || labels == kLabelsBoth)
    ShowMessageBox(std::string(qb::res::string(18572)), std::string(qb::res::string(22101)),
                   qb::kBoxOk | qb::kBoxIconWarning, view_->GetHwnd());
  clearmsg();
  return ok;
}

// The recent types belong to the design document, so other views and documents are passed over.
void CStageBar::NoteCurrentType(int type) {
  if (dynamic_cast<CDesView*>(view_) == nullptr) return;
  if (auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument())) design->NoteRecentRuleType(type);
}

void CStageBar::FinishTypeChange(CKMPlotHint* hint) {
  // The views redraw the changed items, not the selection marks; closing
  // the step refreshes them with the hint.
  CViewSelection* selection = view_->GetViewSelection();
  // The selection's kind is 0 just while EndUndo runs and is restored afterwards. The order
  // matters: restored earlier, the closing step would see the selection as it was.
  const int kind = selection->Kind();
  selection->SetKind(0);
  hint->GetHintRecord()->selchanged = 0;
  view_->GetGeometryMgr()->EndUndo(hint);
  selection->SetKind(kind);
}

// Takes a chosen or typed pointage. ParsePointageValue answers 0 for a valid text, otherwise the
// number of the string that explains the refusal; the box shows it and the field gets the focus
// back with its text marked, ready for another try.
bool CStageBar::OnPointageEntered(const std::string& text) {
  int pointage = 0;
  const uint32_t refused = ParsePointageValue(text, &pointage);
  if (refused != 0) {
    ShowAppMessageBox(std::string(qb::res::string(refused)), qb::kBoxOk | qb::kBoxIconWarning,
                      view_ != nullptr ? view_->GetHwnd() : qb::kNoWindow);
    // The list shows again what holds: the selected line's, else the default.
    CViewSelection* sel = view_ != nullptr ? view_->GetViewSelection() : nullptr;
    if (sel != nullptr && !sel->IsEmpty()) SyncWithView(view_);
    else SelectPointage(defaultpointage(), pointages_.get());
    if (pointages_ != nullptr && pointages_->exists()) {
      pointages_->setfocus();
      if (auto* c = qobject_cast<QComboBox*>(pointages_->widget()); c != nullptr && c->lineEdit() != nullptr)
        c->lineEdit()->selectAll();
    }
    RefreshSelection();
    return false;
  }
  CViewSelection* sel = view_ != nullptr ? view_->GetViewSelection() : nullptr;
  const bool lines = sel != nullptr && !sel->IsEmpty() && view_->GetZDoc() != nullptr &&
                     ihaslinesinselection(view_->GetZDoc(), view_->GetZView(), sel->Record()->refs);
  clearmsg();
  if (!lines) {
    // The defaults are read first and written back with the pointage replaced, so the default type
    // stays as it is.
    int32_t type = 1, current = 0;
    if (CCadApp* app = GetCadApp()) {
      app->TransferLineTypeAndPointage(&type, &current, 1);
      current = pointage;
      app->TransferLineTypeAndPointage(&type, &current, 0);
    }
    return true;
  }
  const bool ok = RunOnSelection(view_, PointageCommand(pointage), std::string(), true, true, true) == 1;
  // Noted after a success alone, in the text form that NamedRuleSuffix expects.
  if (ok) currentpointage_ = pointage == 255 ? "1.5" : std::to_string(pointage);
  RefreshSelection();
  return ok;
}

void CStageBar::OnGrainSwitch() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  view_->ClearSelection(true);
  ToggleGrain();
  // ToggleGrain shows the new button whether or not the grain was changed; reading the document
  // again makes the button match it.
  UpdateSideGrainButtons();
}

void CStageBar::ToggleGrain() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  // The shown button tells the present state. The document is marked as modified when SetGrain
  // reports success.
  const uint32_t next = ShownOfPair(224) == 224 ? 227 : 224;
  if (view_->GetGeometryMgr()->SetGrain(view_->GetZDoc(), view_->GetZView(), next == 227 ? 1 : 2, false, 0))
    if (CKMDoc* doc = view_->GetDocument()) doc->setmodified(true);
  clearmsg();
  showpair(next);
}

void CStageBar::OnSideSwitch() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const uint32_t next = ShownOfPair(279) == 279 ? 280 : 279;
  std::string kept;
  CViewSelection* sel = view_->GetViewSelection();
  // The selection is kept as text before the side changes, so that it can be made again after
  // DocumentChanged.
  if (!sel->IsEmpty()) sel->GetText(&kept);
  // Extension highlights belong to the side drawn so far.
  view_->GetGeometryMgr()->DeleteExtendItems(nullptr);
  // 280 sets side 1 and 279 side -1, the values SideButtonFor maps back to the same buttons.
  view_->GetGeometryMgr()->SetSide(next == 280 ? 1 : -1, true);
  clearmsg();
  Usage::Recorder::Instance().AddRecord("SIDESWITCH", next == 280 ? "inside" : "outside");
  showpair(next);
  // The design check runs again, the document is changed, its views redrawn.
  view_->DocumentChanged(nullptr);
  if (!kept.empty()) {
    sel->SelectByText(kept, false);
    sel->SelectByText(std::string(), true);
  }
  CCadViewContext(view_).SwitchOverlaySide(next == 280);
  view_->ClearSelection(true);
  view_->ZoomToFit(false);
  const int tool = view_->GetCurrentToolId();
  // The running tool is restarted for the new side, except for 25520, the design stage's default
  // tool, and 25601.
  if (tool != 25520 && tool != 25601) view_->SelectTool(tool);
}

