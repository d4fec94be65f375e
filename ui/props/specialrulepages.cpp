/*
 * Edits one special rule row of the defaults through a manufacturing page and, for base kinds that
 * have parameters, a second page hosting the editor and panel of that kind. Both pages work on the
 * same row, whose containers 0 and 1 hold the manufacturing values, with lengths in core units
 * that are divided by the page's unit factor for display and multiplied back on storing. Picking
 * another base kind writes it into the row and then calls onkindchanged, through which the sheet
 * object replaces the parameter page. A parameter page builds its editor once it has a window and
 * writes the row on OK. A separate tree dialog picks a rule by its "Rotary" value and hands back
 * the name.
 */
#include "ui/props/specialrulepages.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/msgboxes.h"
#include "app/stagebar.h"
#include "core/lang/message.h"
#include "core/func/tableexpr.h"
#include "defaults/catalogue/specialrules.h"
#include "iface/expressions.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/props/hatchvalues.h"
#include "ui/props/specialrulepanels.h"
#include "ui/props/specialrules.h"
#include "app/cadview.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// One entry of the base kind list: the string resource shown and the code stored in the row's
// "Type". Codes may be negative, so they are widened with their sign before they become item data.
struct basekind {
  uint32_t text;
  int kind;
};
// The order here is the order of the list, and the first entry is also what SelectByItemData falls
// back to. A new kind also needs a decision in HasAttributeParameters, which answers true for
// codes it doesn't name.
constexpr basekind kBaseKinds[] = {
    {32001, 1},    {32002, 2},    {32004, 15},   {23021, 7},    {32009, 9},    {32008, 8},    {32223, 223},
    {32224, 224},  {32016, 16},   {23018, 3},    {23020, 6},    {23022, 5},    {23019, 4},    {32251, 251},
    {32252, 252},  {32253, 253},  {32254, 254},  {32255, 255},  {32256, 256},  {32019, -8},   {32218, 218},
    {32093, 93},   {32094, 94},   {32096, 96},   {32092, 92},   {23012, -6},   {23014, -4},   {23011, -7},
    {23013, -5},   {23016, -2},   {23015, -3},   {23017, -1},   {32207, 207},  {19168, -9},   {19169, -10},
    {18912, -11},  {32260, -12},  {32261, -13},  {19460, -14},  {32208, 208},  {32209, 209},  {32210, 210}};

// Slot width in core units for a rule that has none of its own. With a unit factor of 25.4 it
// shows as 0.7112 / 25.4 = 0.028.
constexpr float kDefaultSlot = 0.7112f;

std::string fixed3(float v) { return FormatValue(v, 'D', 3); }

// Evaluates what was typed as an expression, with no document behind it. A text that fails counts
// as 0, and the message state is cleared so that a failure here isn't reported later by something
// else.
float number(const std::string& text) {
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  return failed != 0 ? 0.0f : v;
}

// Container 0 of the row holds most of the page's values, container 1 the representation code and
// the slot width. Both the row and container 1 have a "Type": the row's is the base kind,
// container 1's is the representation.
CDefaultContainer* rotary(CSpecialRuleTableItem* item) { return item->At<CDefaultContainer>(0); }
CDefaultContainer* burn(CSpecialRuleTableItem* item) { return item->At<CDefaultContainer>(1); }

}  // namespace

void FillBaseKindList(qb::desk::ComboBox& list) {
  for (const basekind& k : kBaseKinds) {
    const int row = list.addstring(res(k.text));
    // The cast through intptr_t keeps the sign: -8 is stored as a large unsigned value and comes
    // back as -8 when the readers cast in the reverse order.
    list.setitemdata(row, static_cast<uintptr_t>(static_cast<intptr_t>(k.kind)));
  }
  // The list opens on every kind at once, none hidden behind a scroll bar.
  if (auto* c = qobject_cast<QComboBox*>(list.widget())) c->setMaxVisibleItems(std::max(1, list.getcount()));
}

// Compares after undoing the casts of FillBaseKindList, so negative kinds match too. An empty list
// gets -1, which is no selection.
void SelectByItemData(qb::desk::ComboBox& list, int kind) {
  for (int i = 0; i < list.getcount(); ++i)
    if (static_cast<int>(static_cast<intptr_t>(list.getitemdata(i))) == kind) {
      list.setcursel(i);
      return;
    }
  list.setcursel(list.getcount() > 0 ? 0 : -1);
}

// Names the kinds without a parameter page; all others have one. Kind 8 gives false, while -8 and
// 251 give true. ChangeBaseKind relies on this to decide whether a second page is added.
bool HasAttributeParameters(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 8: case 9: case 15: case 16: case 92: case 93: case 94: case 96: case 207:
    case 208: case 209: case 210: case 218: case 223: case 224:
      return false;
    default:
      return true;
  }
}

// Called when the representation is switched by hand. For an index other than 2 the edit is
// disabled but keeps its text, so StoreToItem still reads a width from it.
void ShowRepresentationWidth(int index, qb::desk::Window* edit, CSpecialRuleTableItem* item, float unitfactor) {
  if (edit == nullptr) return;
  if (index != 2) {
    edit->enablewindow(false);
    return;
  }
  // A factor of zero or less counts as 1, which keeps the divisions below defined.
  const float unit = unitfactor > 0.0f ? unitfactor : 1.0f;
  float width = item != nullptr ? burn(item)->GetFloat("Slot") / unit : 0.0f;
  // The limit applies to the width after conversion. A stored slot of 0 therefore shows the
  // default width instead of 0.000 once this representation is picked.
  if (item == nullptr || width < 0.005f) width = kDefaultSlot / unit;
  edit->settext(fixed3(width));
  edit->enablewindow(true);
}

std::string ConvertLengthAdjust(const std::string& text, float unitfactor, bool load) {
  // A factor within 0.005 of 1 needs no conversion, and returning early also keeps the text
  // exactly as typed instead of rewriting it from the parsed table.
  if (std::fabs(unitfactor - 1.0f) <= 0.005f || unitfactor <= 0.0f || text.empty()) return text;
  auto table = std::make_unique<ztableexpr>();
  auto list = std::make_unique<zmodifylist>();
  const int parsed = iParseTableExpr(text.c_str(), table.get(), list.get());
  clearmsg();
  // A text that doesn't parse, or parses to something other than a table, passes through
  // unchanged. A plain formula is thus not scaled in either direction.
  if (parsed == 0 || table->istable == 0) return text;
  // The two directions are inverse. With a factor of 25.4, loading turns a breakpoint of 50.8 into
  // 2, and storing turns 2 back into 50.8.
  const float f = load ? 1.0f / unitfactor : unitfactor;
  for (int r = 0; r < table->rows && r < kTableRows; ++r) {
    table->rowkeys[r] *= f;
    // A table that reports no columns still has one value per row, so at least one column is
    // scaled. The array bounds limit both loops whatever counts the parser delivers.
    for (int c = 0; c < (table->columns > 0 ? table->columns : 1) && c < kTableColumns; ++c) table->values[r][c] *= f;
  }
  std::vector<char> out(kTableExprSize);
  iCreateTableExpr(table.get(), list.get(), out.data());
  clearmsg();
  // An empty result means that no text could be made from the table, and the unconverted input is
  // kept rather than losing the entry.
  return out[0] != '\0' ? std::string(out.data()) : text;
}

CSpecialRuleManufacturingPage::CSpecialRuleManufacturingPage(CSpecialRuleTableItem* item, bool editable)
    : CCADDefaultsPropertyPage(item, editable, 804), item_(item) {}

// Attaches the control objects first, then fills the lists, then puts in the row's values; the
// selections need filled lists. Without a row the page stays empty but usable. Each attachment is
// guarded by exists(), so a control already attached isn't attached a second time.
bool CSpecialRuleManufacturingPage::oninitdialog() {
  CCADDefaultsPropertyPage::oninitdialog();
  if ((expression_.exists() || expression_.subclassdlgitem(5055, this)) && expression_.LoadExpressionBitmaps())
    expression_.sizetocontent();
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&height_, 4971}, {&cost_, 4972}, {&slot_, 5050},
                          {&nominal_, 5491}, {&actual_, 5492}, {&diameter_, 5049}, {&sweep_, 5066},
                          {&extend_, 5068}}) {
    // The page shows and reads its own figures; the edit keeps what is typed.
    if (edit->exists() || edit->subclassdlgitem(id, this)) edit->SetReformat(false);
  }
  FillPointageCombo(dynamic_cast<qb::desk::ComboBox*>(getdlgitem(5051)));
  if (subtype_.exists() || subtype_.subclassdlgitem(5052, this)) subtype_.Fill();
  auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(4974));
  if (kinds != nullptr) FillBaseKindList(*kinds);
  if (item_ == nullptr) return true;
  CDefaultContainer* r = rotary(item_);
  CDefaultContainer* b = burn(item_);
  // Lengths below are divided by this factor; StoreToItem must use the same fallback, or values
  // would drift with each round trip.
  const float unit = unitFactor > 0.0f ? unitFactor : 1.0f;
  const int pointage = r->GetInt("Pointage");
  // The stored pointage 255 stands for one and a half points and is shown as "1.5"; other values
  // show as the integer they are.
  setdlgitemtext(5051, pointage == 255 ? std::string("1.5") : std::to_string(pointage));
  // A subtype the catalogues do not name still shows as its number.
  if (!subtype_.exists() || !subtype_.SelectNumber(r->GetInt("SubType")))
    setdlgitemtext(5052, std::to_string(r->GetInt("SubType")));
  const std::pair<uint32_t, const char*> lengths[] = {{4971, "RuleHeight"},       {5491, "NomToothSpacing"},
                                                      {5492, "ActToothSpacing"},  {5049, "CylinderDiameter"},
                                                      {5068, "ExtPastCorner"}};
  for (auto [id, name] : lengths) setdlgitemtext(id, fixed3(r->GetFloat(name) / unit));
  setdlgitemtext(5050, fixed3(b->GetFloat("Slot") / unit));
  const bool metre = std::fabs(unit - 1.0f) <= 0.005f;
  setdlgitemtext(5200, res(metre ? 24269 : 24161));
  // The cost is per length, so it is multiplied where lengths are divided. With a factor of 25.4 a
  // stored 0.01 shows as 0.254; with a factor of 1 it is scaled by 1000 and shows as 10.
  setdlgitemtext(4972, fixed3(r->GetFloat("RuleCost") * unit * (metre ? 1000.0f : 1.0f)));
  setdlgitemtext(4973, r->GetText("RuleLabel"));
  setdlgitemtext(5062, r->GetText("RotaryRule"));
  setdlgitemtext(5063, r->GetText("BridgeFormula"));
  if (kinds != nullptr) SelectByItemData(*kinds, item_->GetInt("Type"));
  // Container 1's codes are not in the order of the buttons: code 0 is button index 0, code 1 is
  // index 2 and any other code is index 1. StoreToItem holds the reverse mapping, so the two have
  // to be changed together.
  const int code = b->GetInt("Type");
  // A slot of no width is drawn by its pointage.
  representation_ = code == 1 ? (std::fabs(b->GetFloat("Slot")) < 0.005f ? 0 : 2) : code == 0 ? 0 : 1;
  checkdlgbutton(5053, representation_ == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(4975, representation_ == 1 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(4976, representation_ == 2 ? qb::kChecked : qb::kUnchecked);
  if (qb::desk::Window* w = getdlgitem(5050)) w->enablewindow(representation_ == 2);
  const bool teeth = r->GetBool("WithTeeth");
  checkdlgbutton(5046, teeth ? qb::kChecked : qb::kUnchecked);
  // The enabled state has to be set here as well, since ticking a box from code isn't relied on to
  // run the click handling in oncommand.
  EnableTeethControls(teeth);
  setdlgitemtext(5054, ConvertLengthAdjust(r->GetText("LengthAdjust"), unit, true));
  // Any value other than 0 counts as 1, so exactly one of the two buttons ends up checked. The
  // bend corner below is treated the same way.
  flatrotary_ = r->GetInt("Rotary") != 0 ? 1 : 0;
  checkdlgbutton(5483, flatrotary_ == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(5484, flatrotary_ == 1 ? qb::kChecked : qb::kUnchecked);
  EnableRotaryControls(flatrotary_ == 0);
  bendcorner_ = r->GetInt("BendCorner") != 0 ? 1 : 0;
  checkdlgbutton(5064, bendcorner_ == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(5065, bendcorner_ == 1 ? qb::kChecked : qb::kUnchecked);
  // An angle, so it isn't divided by the unit factor; StoreToItem likewise writes it unscaled.
  setdlgitemtext(5066, fixed3(r->GetFloat("RadiusSweep")));
  return true;
}

void CSpecialRuleManufacturingPage::EnableTeethControls(bool on) {
  for (uint32_t id : {5485u, 5491u, 5486u, 5492u, 5487u, 5054u, 5055u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

// The two groups of controls exclude each other: with flat set the first group is enabled and the
// second disabled, otherwise the reverse. Disabled edits keep their text and are still stored.
void CSpecialRuleManufacturingPage::EnableRotaryControls(bool flat) {
  for (uint32_t id : {5489u, 5062u, 1198u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(flat);
  for (uint32_t id : {5490u, 5064u, 5065u, 5488u, 5068u, 5244u, 5066u, 5455u, 5049u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(!flat);
}

bool CSpecialRuleManufacturingPage::StoreToItem() {
  if (item_ == nullptr) return false;
  int pointage = 0;
  // The pointage is the one entry that can be refused here, and it is read before the first write,
  // so a refusal leaves the row wholly untouched.
  if (const uint32_t refused = ReadPointageText(getdlgitemtext(5051), &pointage); refused != 0) {
    ShowMessageBoxByIds(refused, 21874, qb::kBoxOk | qb::kBoxIconWarning, handle());
    return false;
  }
  CDefaultContainer* r = rotary(item_);
  CDefaultContainer* b = burn(item_);
  const float unit = unitFactor > 0.0f ? unitFactor : 1.0f;
  r->SetNumber("Pointage", pointage);
  // Without an attached subtype combo the number is taken from the leading digits of the text, 0
  // if there are none.
  r->SetNumber("SubType", subtype_.exists() ? subtype_.CurrentNumber() : std::atoi(getdlgitemtext(5052).c_str()));
  r->SetNumber("RuleHeight", number(getdlgitemtext(4971)) * unit);
  const bool metre = std::fabs(unit - 1.0f) <= 0.005f;
  // Undoes the scaling of oninitdialog: with a factor of 25.4, 0.254 typed is stored as 0.01; with
  // a factor of 1, 10 is stored as 0.01.
  r->SetNumber("RuleCost", number(getdlgitemtext(4972)) / unit / (metre ? 1000.0f : 1.0f));
  r->SetText("RuleLabel", getdlgitemtext(4973));
  // With nothing selected in the list the row keeps the kind it has.
  if (auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(4974)); kinds != nullptr && kinds->getcursel() >= 0)
    item_->SetNumber("Type", static_cast<int>(static_cast<intptr_t>(kinds->getitemdata(kinds->getcursel()))));
  // Read from the buttons and not from the member, which brings the member up to date at the same
  // time. Neither 4976 nor 4975 checked means index 0.
  representation_ = isdlgbuttonchecked(4976) == qb::kChecked ? 2 : isdlgbuttonchecked(4975) == qb::kChecked ? 1 : 0;
  // Index 1 is stored as code 2 and index 2 as code 1, the reverse of the mapping in oninitdialog.
  b->SetNumber("Type", representation_ == 0 ? 0 : representation_ == 1 ? 2 : 1);
  b->SetNumber("Slot", number(getdlgitemtext(5050)) * unit);
  r->SetNumber("WithTeeth", isdlgbuttonchecked(5046) == qb::kChecked ? 1 : 0);
  r->SetNumber("NomToothSpacing", number(getdlgitemtext(5491)) * unit);
  r->SetNumber("ActToothSpacing", number(getdlgitemtext(5492)) * unit);
  r->SetNumber("CylinderDiameter", number(getdlgitemtext(5049)) * unit);
  r->SetText("LengthAdjust", ConvertLengthAdjust(getdlgitemtext(5054), unit, false));
  r->SetNumber("Rotary", isdlgbuttonchecked(5484) == qb::kChecked ? 1 : 0);
  r->SetText("RotaryRule", getdlgitemtext(5062));
  r->SetText("BridgeFormula", getdlgitemtext(5063));
  r->SetNumber("BendCorner", isdlgbuttonchecked(5065) == qb::kChecked ? 1 : 0);
  r->SetNumber("RadiusSweep", number(getdlgitemtext(5066)));
  r->SetNumber("ExtPastCorner", number(getdlgitemtext(5068)) * unit);
  return true;
}

namespace {
// A local static is made on first use, so a chooser can be set during program start whatever order
// the static objects are initialised in.
BridgeFormulaChooser& bridgechooser() {
  static BridgeFormulaChooser chooser;
  return chooser;
}
}  // namespace

// Replaces the chooser for every manufacturing page, since there is just one. An empty function
// takes it away, and ChooseBridgeFormula then returns false at once.
void SetBridgeFormulaChooser(BridgeFormulaChooser chooser) { bridgechooser() = std::move(chooser); }

bool CSpecialRuleManufacturingPage::ChooseBridgeFormula() {
  if (!bridgechooser()) return false;
  // The teeth choice as it stands on the page, not as last stored.
  const bool teeth = isdlgbuttonchecked(5046) == qb::kChecked;
  std::string formula;
  // Both a cancelled chooser and an empty name leave the formula edit and the modified state as
  // they were.
  if (!bridgechooser()(this, teeth, &formula) || formula.empty()) return false;
  setdlgitemtext(5063, formula);
  SetModified(true);
  return true;
}

bool CSpecialRuleManufacturingPage::OnKillActive() {
  // Both ends belong to the range: 0 and 90 pass, 90.5 is refused. The text goes through the same
  // evaluation as in StoreToItem, so the figure checked is the figure stored.
  const float angle = number(getdlgitemtext(5066));
  if (angle >= 0.0f && angle <= 90.0f) return true;
  std::string text(qb::res::string(61714));
  // Puts the limits into the message: the first "%1" becomes 0 and the first "%2" becomes 90. A
  // placeholder missing from the resource text is skipped.
  for (const char* part : {"%1", "%2"})
    if (const size_t at = text.find(part); at != std::string::npos) text.replace(at, 2, part[1] == '1' ? "0" : "90");
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, handle());
  // The cursor goes back to the angle with its text selected, ready to be typed over.
  if (qb::desk::Window* w = getdlgitem(5066)) {
    w->setfocus();
    if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
  }
  return false;
}

void CSpecialRuleManufacturingPage::onok() {
  StoreToItem();
  qb::desk::Dialog::onok();
}

// The value edits report a changed entry with this message and not as a command, so it is caught
// here; the plain edits and buttons are handled in oncommand.
intptr_t CSpecialRuleManufacturingPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_VALUEEDIT_CHANGED) {
    SetModified(true);
    return 0;
  }
  return CCADDefaultsPropertyPage::windowproc(message, wparam, lparam);
}

bool CSpecialRuleManufacturingPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word of wparam is the control and the high word the notification code. Both are tested
  // together, because one control sends several notifications.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if ((code == qb::kNotifyEditUpdate && (id == 4973 || id == 5054 || id == 5062 || id == 5063)) ||
      (code == qb::kNotifyComboEditUpdate && id == 5051) ||
      (code == qb::kNotifyButtonClicked && (id == 5064 || id == 5065))) {
    SetModified(true);
    return true;
  }
  if (code == qb::kNotifyButtonClicked && (id == 5053 || id == 4975 || id == 4976)) {
    SetModified(true);
    // The index is kept in the member as well, so Representation() is right before the page is
    // stored. The width edit then follows the new choice.
    representation_ = id == 5053 ? 0 : id == 4975 ? 1 : 2;
    ShowRepresentationWidth(representation_, getdlgitem(5050), item_, unitFactor);
    return true;
  }
  if (code == qb::kNotifyButtonClicked && id == 5046) {
    EnableTeethControls(isdlgbuttonchecked(5046) == qb::kChecked);
    SetModified(true);
    return true;
  }
  if (code == qb::kNotifyButtonClicked && (id == 5483 || id == 5484)) {
    // The clicked button itself tells the new state, so the check marks needn't be read.
    EnableRotaryControls(id == 5483);
    SetModified(true);
    return true;
  }
  // The command counts as handled even when no formula was chosen, hence the comma and the fixed
  // true.
  if (id == 1006 && code == qb::kNotifyButtonClicked) return ChooseBridgeFormula(), true;
  if (id == 1198 && code == qb::kNotifyButtonClicked) {
    // Filter 1 lists the rules whose "Rotary" is 1; the name now in the edit is preselected. A
    // group picked in the tree comes back as an empty name and changes nothing.
    CRotaryRuleDlg dlg(1, getdlgitemtext(5062));
    if (dlg.domodal(this) == qb::kAnswerOk && !dlg.name.empty()) {
      setdlgitemtext(5062, dlg.name);
      SetModified(true);
    }
    return true;
  }
  if (id == 4974 && code == qb::kNotifyComboSelChange) {
    // The kind goes into the item at once; its parameters follow it.
    auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(4974));
    if (kinds != nullptr && kinds->getcursel() >= 0 && item_ != nullptr) {
      const int kind = static_cast<int>(static_cast<intptr_t>(kinds->getitemdata(kinds->getcursel())));
      // The row must have the new kind before the callback runs, because the editor of the new
      // parameter page is created from the row.
      item_->SetNumber("Type", kind);
      if (onkindchanged) onkindchanged(kind);
    }
    return true;
  }
  return CCADDefaultsPropertyPage::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- parameters

CSpecialRulePage::CSpecialRulePage(CSpecialRuleTableItem* item, bool editable)
    : CCADDefaultsPropertyPage(item, editable, 1560), item_(item) {}

// The panel's window is taken down while the page still exists, as the panel sits inside it and
// its callbacks point to this page.
CSpecialRulePage::~CSpecialRulePage() { ReleaseEditor(); }

bool CSpecialRulePage::oninitdialog() {
  CCADDefaultsPropertyPage::oninitdialog();
  RebuildEditor();
  return true;
}

// A null item keeps the present one, whereas the view is replaced even by null. An editor already
// built goes on with the old pair until RebuildEditor is called.
void CSpecialRulePage::SetViewAndItem(CKMView* view, CSpecialRuleTableItem* item) {
  if (item != nullptr) item_ = item;
  view_ = view;
}

// The panel holds a plain pointer to the editor, so it has to be destroyed first. Both holders are
// empty afterwards, and a second call finds nothing to do.
void ReleaseSpecialRuleEditor(std::unique_ptr<CSpecialRuleBase>* editor, std::unique_ptr<CSpecialRuleCtrlDlg>* panel) {
  if (*editor != nullptr) (*editor)->ShowPanel(false);
  if (*panel != nullptr && (*panel)->exists()) {
    (*panel)->showwindow(qb::kShowHide);
    (*panel)->destroywindow();
  }
  panel->reset();
  editor->reset();
}

void BuildSpecialRuleEditor(qb::desk::Dialog* page, CKMView* view, CSpecialRuleTableItem* item,
                            std::unique_ptr<CSpecialRuleBase>* editor, std::unique_ptr<CSpecialRuleCtrlDlg>* panel,
                            std::function<bool(int)> owner, std::function<void()> modified) {
  // The old pair goes before the new one is made, so the page never carries two panels at once.
  ReleaseSpecialRuleEditor(editor, panel);
  *editor = CreateSpecialRule(view, item);
  // No editor for this row leaves both holders empty, which the page's other methods test for.
  if (*editor == nullptr) return;
  (*editor)->LoadFromRow(item, 1);
  *panel = std::make_unique<CSpecialRuleCtrlDlg>(editor->get(), std::move(owner), std::move(modified));
  // If the window can't be made, the panel object remains without one; OnKillActive therefore asks
  // exists() as well as testing the pointer.
  if ((*panel)->Create(page)) {
    // Inside the page, not a window of its own, below the rename button
    // at the page's top left.
    if (QWidget* w = (*panel)->widget()) w->setWindowFlags(Qt::Widget);
    // The panel keeps its own size and is placed at 5, 25 in the page, the 20 being the room left
    // for the button row above it.
    const qb::winrect r = (*panel)->clientrect();
    (*panel)->movewindow(5, 5 + 20, r.right - r.left, r.bottom - r.top);
    (*panel)->showwindow(qb::kShowNormal);
    (*panel)->PushToControls();
  }
}

void CSpecialRulePage::ReleaseEditor() { ReleaseSpecialRuleEditor(&editor_, &panel_); }

void CSpecialRulePage::RebuildEditor() {
  // Before the page has a window there is nothing to put the panel in. The call from oninitdialog
  // does the work once the window is there.
  if (!exists() || item_ == nullptr) return;
  BuildSpecialRuleEditor(
      this, view_, item_, &editor_, &panel_, [this](int flag) { return ApplyChange(flag != 0); },
      [this] { SetModified(true); });
  PlaceRenameButton();
}

// The panel's owner callback ends here. True accepts the change; an override that returns false
// makes the panel load the rule again and drop what was typed. The row itself isn't written until
// onok.
bool CSpecialRulePage::ApplyChange(bool mainsizechanged) {
  (void)mainsizechanged;
  SetModified(true);
  return true;
}

void CSpecialRulePage::PlaceRenameButton() {
  // Renaming belongs to a rule of the design, not to the defaults.
  if (qb::desk::Window* w = getdlgitem(5590)) w->showwindow(qb::kShowHide);
}

// A page without a live panel has no entries to check and can be left freely.
bool CSpecialRulePage::OnKillActive() {
  if (editor_ == nullptr || panel_ == nullptr || !panel_->exists()) return true;
  return panel_->ValidateEntries();
}

void CSpecialRulePage::onok() {
  if (editor_ != nullptr && item_ != nullptr) {
    // The controls are read first, so that text typed since the last reported change also reaches
    // the editor before it writes the row.
    if (panel_ != nullptr) panel_->PullFromControls();
    editor_->SaveToRow(item_);
  }
  CCADDefaultsPropertyPage::onok();
}

CSpecialRulePages::CSpecialRulePages(CSpecialRuleTableItem* item) : item_(item), sheet_(item, true) {
  // The row brings its pages; the manufacturing page comes first.
  manufacturing_ = dynamic_cast<CSpecialRuleManufacturingPage*>(sheet_.Page(0));
  // The callback holds this object's pointer; the page it is set on belongs to the sheet, which is
  // a member here.
  if (manufacturing_ != nullptr) manufacturing_->onkindchanged = [this](int kind) { ChangeBaseKind(kind); };
}

CSpecialRulePages::~CSpecialRulePages() = default;

// The second page exists for kinds with parameters, so callers must expect null for the others.
CSpecialRulePage* CSpecialRulePages::Parameters() const {
  return sheet_.PageCount() > 1 ? dynamic_cast<CSpecialRulePage*>(sheet_.Page(1)) : nullptr;
}

void CSpecialRulePages::ChangeBaseKind(int kind) {
  // The page of the old kind goes; the new kind's editor is built when
  // its page gets its window.
  if (sheet_.PageCount() > 1) sheet_.RemovePage(sheet_.Page(1));
  // The manufacturing page has already written the kind; setting it again makes a direct call of
  // this method work as well.
  if (item_ != nullptr) item_->SetNumber("Type", kind);
  if (HasAttributeParameters(kind) && item_ != nullptr) sheet_.AddPage(std::make_unique<CSpecialRulePage>(item_, true));
}

int CSpecialRulePages::Run(void* parentwindow) {
  (void)parentwindow;
  return sheet_.domodal() == qb::kAnswerOk ? 1 : 2;
}

// ---------------------------------------------------------------- rotary rules

namespace {

constexpr int kRuleRole = Qt::UserRole;

// The rules of the table whose "Rotary" is the filter's, under parent (the
// tree's top without one); a nested table is a group of the rules it
// holds, left out when it holds none. How many entries were added.
int addrotaryrules(CDefaultContainer* table, int filter, QTreeWidget* tree, QTreeWidgetItem* parent,
                   const std::string& current, QTreeWidgetItem** chosen) {
  // Makes an entry under the given group, or at the top of the tree when there is none.
  auto make = [&](const std::string& text) {
    const QStringList label{QString::fromStdString(text)};
    return parent != nullptr ? new QTreeWidgetItem(parent, label) : new QTreeWidgetItem(tree, label);
  };
  int added = 0;
  for (CDefault* d : table->Children()) {
    if (auto* nested = dynamic_cast<CSpecialRuleTable*>(d)) {
      // The group has to exist before its rules, which need it as their parent. If the recursion
      // adds nothing it is deleted, and a deleted Qt item takes itself out of the tree.
      QTreeWidgetItem* group = make(nested->GetDisplayName());
      if (addrotaryrules(nested, filter, tree, group, current, chosen) == 0) {
        delete group;
      } else {
        ++added;
      }
      continue;
    }
    auto* row = dynamic_cast<CSpecialRuleTableItem*>(d);
    // Rows without container 0 have no "Rotary" value to compare and are left out, as are entries
    // that aren't rules.
    if (row == nullptr || row->At<CDefaultContainer>(0) == nullptr) continue;
    if (row->At<CDefaultContainer>(0)->GetInt("Rotary") != filter) continue;
    const std::string name = row->GetDisplayName();
    QTreeWidgetItem* item = make(name);
    // The name is kept as data on rule entries alone; groups carry none, and onok reads the choice
    // from here.
    item->setData(0, kRuleRole, QString::fromStdString(name));
    // The first rule with the current name wins when several groups hold the same name. An empty
    // current name selects nothing.
    if (!current.empty() && name == current && *chosen == nullptr) *chosen = item;
    ++added;
  }
  return added;
}

}  // namespace

CRotaryRuleDlg::CRotaryRuleDlg(int filter, std::string current)
    : qb::desk::Dialog(584), name(std::move(current)), filter_(filter), table_(std::make_unique<CSpecialRuleTable>(nullptr, "")) {}

CRotaryRuleDlg::~CRotaryRuleDlg() = default;

bool CRotaryRuleDlg::oninitdialog() {
  settext(res(24181));
  // With loadtable off, the table is listed as the caller filled it through Table().
  if (loadtable) {
    table_->Load(kDefaultsSystemThenUser);
    clearmsg();
  }
  qb::desk::Window* w = getdlgitem(2914);
  auto* tree = w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
  if (tree == nullptr) return true;
  tree->setHeaderHidden(true);
  tree->clear();
  QTreeWidgetItem* chosen = nullptr;
  addrotaryrules(table_.get(), filter_, tree, nullptr, name, &chosen);
  // Without groups the rules stand as one plain list.
  bool groups = false;
  // Empty groups were deleted while filling, so an entry with children is a group that holds
  // rules. One is enough to need the expand marks.
  for (int i = 0; i < tree->topLevelItemCount() && !groups; ++i) groups = tree->topLevelItem(i)->childCount() > 0;
  tree->setRootIsDecorated(groups);
  if (chosen != nullptr) {
    tree->setCurrentItem(chosen);
    tree->scrollToItem(chosen);
  }
  return true;
}

// Replaces the name that was passed in, so after OK an empty name means that no rule was picked.
void CRotaryRuleDlg::onok() {
  qb::desk::Window* w = getdlgitem(2914);
  auto* tree = w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
  const QTreeWidgetItem* item = tree != nullptr ? tree->currentItem() : nullptr;
  // A group is no rule: nothing chosen.
  name = item != nullptr && item->childCount() == 0 ? item->data(0, kRuleRole).toString().toStdString() : std::string();
  qb::desk::Dialog::onok();
}
