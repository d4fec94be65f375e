/*
 * Moves a special rule's manufacturing values between its table row and the page's controls, and
 * turns the controls into the texts of a new definition. SetProperties fills the controls from the
 * row, converting core units to the view's units; the text getters convert back. A click, a
 * committed value or an edited label goes through ApplyOrRestore to the geometry page, which
 * accepts or refuses the definition. After a refusal the controls are filled from the row again.
 * The view, item and geometry page are borrowed pointers, and a null item passed to SetProperties
 * keeps the one already held.
 */
#include "ui/props/rulemfgpage.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/cadview.h"
#include "core/lang/message.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/formatting.h"
#include "ui/props/geompage.h"
#include "ui/props/specialruleattrs.h"
#include "ui/props/specialrulepages.h"
#include "ui/props/specialrules.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The radios kPoints, kDesign and kChannel stand for representations 0, 1 and 2.
constexpr uint32_t kHeight = 4971, kCost = 4972, kLabel = 4973, kKind = 4974, kPoints = 5045, kDesign = 4975,
                   kChannel = 4976, kWidth = 5050, kRotary = 5044, kTeeth = 5046, kNominal = 5491, kActual = 5492,
                   kDiameter = 5049, kCostLabel = 5334;
// A channel of no width of its own: 0.028 inch.
constexpr float kDefaultChannel = 0.7112f;

std::string fixed3(float v) { return FormatValue(v, 'D', 3); }

// Strips the padding that a printf field width leaves; a text of blanks alone gives an empty
// string.
std::string trimmed(const char* text) {
  std::string s(text);
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Container 0 of the item holds height, cost, label, teeth and rotary fields; container 1 holds
// the representation code and the channel width.
CDefaultContainer* rotary(CSpecialRuleTableItem* item) { return item != nullptr ? item->At<CDefaultContainer>(0) : nullptr; }
CDefaultContainer* burn(CSpecialRuleTableItem* item) { return item != nullptr ? item->At<CDefaultContainer>(1) : nullptr; }

}  // namespace

std::string TextToCoreUnits(CKMView* view, const std::string& text, bool divide) {
  if (view == nullptr) return text;
  int failed = 0;
  const float v = view->EvaluateReal(text, &failed);
  // A failed evaluation is answered by returning the text, so its message must not linger.
  clearmsg();
  if (failed != 0) return text;
  const float unit = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  char out[64];
  // With a unit factor of 25.4, "2" becomes "50.800000", and with divide "25.4" becomes
  // "1.000000".
  std::snprintf(out, sizeof out, "%9.6f", divide ? v / unit : v * unit);
  return trimmed(out);
}

// Callers divide by this, so a missing view or a scale of zero or less gives 1.
float CRuleManufacturingPage::UnitFactor() const {
  return view_ != nullptr && view_->exists() && view_->GetUnitScale() > 0.0f ? view_->GetUnitScale() : 1.0f;
}

bool CRuleManufacturingPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // The texts stay as typed: the definition reads them and converts them
  // itself.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&height_, kHeight}, {&cost_, kCost}, {&width_, kWidth},
                          {&nominal_, kNominal}, {&actual_, kActual}, {&diameter_, kDiameter}}) {
    if (!edit->exists() && !edit->subclassdlgitem(id, this)) continue;
    edit->SetReformat(false);
    edit->SetCadView(view_ != nullptr && view_->exists() ? view_ : nullptr);
  }
  if (auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kKind))) FillBaseKindList(*kinds);
  // The null item keeps the one set before the window existed; its values could not be shown until
  // now.
  SetProperties(view_, nullptr);
  return true;
}

// Before the window exists this only stores the view and item, and oninitdialog calls it again to
// fill the controls. The controls are also left alone while an assigned geometry page has no
// window.
void CRuleManufacturingPage::SetProperties(CKMView* view, CSpecialRuleTableItem* item) {
  view_ = view;
  if (item != nullptr) item_ = item;
  for (CValueEdit* edit : {&height_, &cost_, &width_, &nominal_, &actual_, &diameter_})
    if (edit->exists()) edit->SetCadView(view_ != nullptr && view_->exists() ? view_ : nullptr);
  if (!exists() || item_ == nullptr || (geometry_ != nullptr && !geometry_->exists())) return;
  CDefaultContainer* r = rotary(item_);
  CDefaultContainer* b = burn(item_);
  const float unit = UnitFactor();
  setdlgitemtext(kHeight, fixed3(r->GetFloat("RuleHeight") / unit));
  // A factor above 1.005 selects cost per inch, otherwise cost per metre. A row cost of 0.002 per
  // millimetre shows as 2.000 at factor 1, and as 0.051 at factor 25.4.
  const bool inches = unit - 1.0f > 0.005f;
  setdlgitemtext(kCostLabel, res(inches ? 24268 : 24269));
  setdlgitemtext(kCost, fixed3(r->GetFloat("RuleCost") * unit * (inches ? 1.0f : 1000.0f)));
  setdlgitemtext(kLabel, r->GetText("RuleLabel"));
  if (auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kKind))) SelectByItemData(*kinds, item_->GetInt("Type"));
  // Code 1 is a channel, code 0 pointage and any other code the design. Code 1 with width 0.5
  // gives representation 2, but with width 0.001 it gives 0.
  const int code = b->GetInt("Type");
  const float width = b->GetFloat("Slot");
  // A channel without a width is drawn by its pointage.
  representation_ = code == 1 ? (width >= 0.005f ? 2 : 0) : code == 0 ? 0 : 1;
  checkdlgbutton(kPoints, representation_ == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kDesign, representation_ == 1 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kChannel, representation_ == 2 ? qb::kChecked : qb::kUnchecked);
  if (qb::desk::Window* w = getdlgitem(kWidth)) w->enablewindow(representation_ == 2);
  setdlgitemtext(kWidth, fixed3(width / unit));
  checkdlgbutton(kTeeth, r->GetBool("WithTeeth") ? qb::kChecked : qb::kUnchecked);
  setdlgitemtext(kNominal, fixed3(r->GetFloat("NomToothSpacing") / unit));
  setdlgitemtext(kActual, fixed3(r->GetFloat("ActToothSpacing") / unit));
  setdlgitemtext(kDiameter, fixed3(r->GetFloat("CylinderDiameter") / unit));
  checkdlgbutton(kRotary, r->GetInt("Rotary") != 0 ? qb::kChecked : qb::kUnchecked);
  // Cleared last, so that a change notification raised by filling the label does not count as
  // typing.
  labeledited_ = false;
}

// Stores the choice and prepares the width edit, without applying anything. The width comes from
// the row, not from what was typed; with no usable width the default is shown, 0.028 at a factor
// of 25.4.
void CRuleManufacturingPage::RepresentationChosen(int index) {
  representation_ = index;
  if (qb::desk::Window* w = getdlgitem(kWidth)) w->enablewindow(index == 2);
  if (index != 2) return;
  const float unit = UnitFactor();
  float width = item_ != nullptr ? burn(item_)->GetFloat("Slot") / unit : 0.0f;
  if (item_ == nullptr || width < 0.005f) width = kDefaultChannel / unit;
  setdlgitemtext(kWidth, fixed3(width));
}

// A view without a window is passed as null, which returns the text as typed.
std::string CRuleManufacturingPage::coretext(uint32_t id, bool divide) const {
  return TextToCoreUnits(view_ != nullptr && view_->exists() ? view_ : nullptr, getdlgitemtext(id), divide);
}

// Reads the controls while the window exists, else the row; with neither, both texts stay as they
// are. A positive base kind replaces second, a negative one rewrites first, and 0 changes nothing.
void CRuleManufacturingPage::InsertRepresentation(int basekind, std::string* first, std::string* second) {
  std::string code, width;
  if (exists()) {
    // The stored codes are not the radio indexes: design is index 1 but code 2, channel is index 2
    // but code 1. SetProperties maps them the other way.
    code = representation_ == 0 ? "0" : representation_ == 1 ? "2" : "1";
    width = coretext(kWidth, false);
  } else if (item_ != nullptr) {
    code = std::to_string(burn(item_)->GetInt("Type"));
    width = fixed3(burn(item_)->GetFloat("Slot"));
  } else {
    return;
  }
  if (basekind > 0 && second != nullptr) {
    *second = code + " " + width;
  } else if (basekind < 0 && first != nullptr) {
    // The new values are interleaved with the two words already there: "a b" with code 1 and width
    // 0.500000 becomes "a 1 b 0.500000".
    std::istringstream words(*first);
    std::string one, two;
    words >> one >> two;
    *first = one + " " + code + " " + two + " " + width;
  }
}

// Writes height, cost, rotary flag, teeth flag, nominal spacing, actual spacing and diameter, in
// that order and parted by blanks. The parameter unitfactor counts only without a window, and
// there only for the cost. With neither window nor item, manufacturing ends empty and label is
// untouched.
void CRuleManufacturingPage::GetManufacturingTexts(std::string* manufacturing, std::string* label, float unitfactor) {
  std::string parts[7];
  if (exists()) {
    const float unit = UnitFactor();
    const bool inches = unit - 1.0f > 0.005f;
    parts[0] = coretext(kHeight, false);
    if (inches) {
      parts[1] = coretext(kCost, true);
    } else {
      // The metric cost is typed per metre, so it needs a further division by 1000 that coretext
      // does not do: 2.5 at factor 1 gives "0.0025". A text that does not evaluate is passed on as
      // typed.
      int failed = 0;
      const std::string typed = getdlgitemtext(kCost);
      const float v = view_ != nullptr ? view_->EvaluateReal(typed, &failed) : 0.0f;
      clearmsg();
      char out[48];
      std::snprintf(out, sizeof out, "%7.4f", v / unit / 1000.0f);
      parts[1] = view_ != nullptr && failed == 0 ? trimmed(out) : typed;
    }
    parts[2] = isdlgbuttonchecked(kRotary) == qb::kChecked ? "1" : "0";
    parts[3] = isdlgbuttonchecked(kTeeth) == qb::kChecked ? "1" : "0";
    parts[4] = coretext(kNominal, false);
    parts[5] = coretext(kActual, false);
    parts[6] = coretext(kDiameter, false);
    if (label != nullptr) *label = getdlgitemtext(kLabel);
  } else if (item_ != nullptr) {
    CDefaultContainer* r = rotary(item_);
    const float f = unitfactor > 0.0f ? unitfactor : 1.0f;
    parts[0] = fixed3(r->GetFloat("RuleHeight"));
    parts[1] = fixed3(r->GetFloat("RuleCost") / f);
    parts[2] = r->GetInt("Rotary") != 0 ? "1" : "0";
    parts[3] = r->GetBool("WithTeeth") ? "1" : "0";
    parts[4] = fixed3(r->GetFloat("NomToothSpacing"));
    parts[5] = fixed3(r->GetFloat("ActToothSpacing"));
    parts[6] = fixed3(r->GetFloat("CylinderDiameter"));
    if (label != nullptr) *label = r->GetText("RuleLabel");
  }
  if (manufacturing == nullptr) return;
  manufacturing->clear();
  for (const std::string& p : parts) *manufacturing += (manufacturing->empty() ? "" : " ") + p;
}

// Collects name, kind and parameters and lets the geometry page decide. The row's label is written
// only after acceptance, so ApplyOrRestore can still refill from the old values.
bool CRuleManufacturingPage::ApplyFromPage() {
  if (geometry_ == nullptr) return false;
  std::string name = item_ != nullptr ? item_->GetLabel() : std::string();
  int kind = item_ != nullptr ? item_->GetInt("Type") : 0;
  // The kind is the entry's item data, not its position; with nothing selected the row's kind
  // stands.
  if (auto* kinds = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kKind)))
    if (kinds->getcursel() >= 0) kind = static_cast<int>(kinds->getitemdata(kinds->getcursel()));
  // The kind's parameter texts come from the parameter page when the
  // sheet shows one, else from the rule's row as it stands.
  CSpecialRuleBase* parameters = nullptr;
  // Owns the temporary rule that parameters may point to, so it has to live until
  // ApplyRuleDefinition has returned.
  std::unique_ptr<CSpecialRuleBase> fromrow;
  if (CSpecialRuleAttributesPage* attrs = sheet_ != nullptr ? sheet_->SpecialRuleAttributesPage() : nullptr)
    parameters = attrs->GetEditor();
  if (parameters == nullptr && item_ != nullptr) {
    fromrow = CreateSpecialRule(view_ != nullptr && view_->exists() ? view_ : nullptr, item_);
    if (fromrow != nullptr) fromrow->LoadFromRow(item_, 0);
    parameters = fromrow.get();
  }
  if (parameters == nullptr || !geometry_->ApplyRuleDefinition(parameters, &name, kind, false)) return false;
  // The name was passed by address and may have come back changed.
  if (item_ != nullptr) item_->SetLabelText(name);
  geometry_->AfterDefinitionChange();
  return true;
}

void CRuleManufacturingPage::ApplyOrRestore() {
  if (!ApplyFromPage()) SetProperties(view_, nullptr);
}

bool CRuleManufacturingPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (code == qb::kNotifyButtonClicked && (id == kPoints || id == kDesign || id == kChannel)) {
    // The choice is stored before it is applied, because InsertRepresentation reads
    // representation_ and the width edit.
    RepresentationChosen(id == kPoints ? 0 : id == kDesign ? 1 : 2);
    ApplyOrRestore();
    return true;
  }
  if (code == qb::kNotifyButtonClicked && (id == kRotary || id == kTeeth)) {
    ApplyOrRestore();
    return true;
  }
  // Typing only marks the label; the rule is defined once, when the focus leaves, rather than at
  // each key.
  if (id == kLabel && (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange)) return labeledited_ = true, true;
  if (id == kLabel && code == qb::kNotifyEditKillFocus) {
    // Passing through the label without typing must not define the rule again.
    if (labeledited_) {
      ApplyOrRestore();
      labeledited_ = false;
    }
    return true;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}

intptr_t CRuleManufacturingPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A value edit took a typed value.
  if (message == WM_VALUEEDIT_CHANGED) {
    ApplyOrRestore();
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

void CRuleManufacturingPage::OnSetActive() {
  KeepRightOfMargin();
  CGuiPropPage::OnSetActive();
}
