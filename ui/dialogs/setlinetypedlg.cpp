#include "ui/dialogs/setlinetypedlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/appservices.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/stagebar.h"
#include "core/lang/message.h"
#include "defaults/catalogue/specialrules.h"
#include "app/cadview.h"
#include "iface/mfgtooling.h"
#include "platform/qt/controls.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/props/specialrules.h"

namespace {

constexpr uint32_t kPointageTitle = 21874;

ToolMemory* memoryof(CKMView* view) {
  CKMDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
  return doc != nullptr ? &doc->GetToolMemory() : nullptr;
}

}  // namespace

bool ParsePointageText(const std::string& text, qb::windowid owner, int* pointage) {
  int value = 0;
  const uint32_t refused = ParsePointageValue(text, &value);
  if (refused != 0) {
    ShowMessageBoxByIds(refused, kPointageTitle, qb::kBoxOk | qb::kBoxIconWarning, owner);
    return false;
  }
  *pointage = value;
  return true;
}

bool ParsePointageSelection(qb::desk::ComboBox* combo, qb::windowid owner, int* pointage) {
  if (combo == nullptr || combo->getcursel() < 0) return false;
  return ParsePointageText(combo->getlbtext(combo->getcursel()), owner, pointage);
}

CSetLineTypeDlg::CSetLineTypeDlg(CKMView* view) : qb::desk::Dialog(kTemplate), view_(view) {
  int32_t type = 1, pointage = 2;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&type, &pointage, 1);
  pointage_ = pointage;
}

CSetLineTypeDlg::~CSetLineTypeDlg() = default;

qb::desk::ComboBox* CSetLineTypeDlg::PointageCombo() const {
  return dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPointageCombo));
}

bool CSetLineTypeDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // Both trees stay in sight: an installation without a special-rule
  // catalogue has nothing but the program's rule types to offer, the crease
  // among them.
  if (table_ == nullptr) table_ = std::make_unique<CSpecialRuleTable>(nullptr, "");
  if (loadtable) {
    table_->Load(kDefaultsSystemThenUser, 1);
    clearmsg();
  }
  ruletypes_.subclassdlgitem(kRuleTypeTree, this);
  specialrules_.subclassdlgitem(kSpecialRuleTree, this);
  ruletypes_.Fill(CLineTypeTreeCtrl::kRuleTypes, table_.get(), view_);
  specialrules_.Fill(CLineTypeTreeCtrl::kSpecialRules, table_.get(), view_);
  ruletypes_.onselect = [this] { OnRuleTypeSelected(); };
  specialrules_.onselect = [this] { OnSpecialRuleSelected(); };
  FillPointageCombo(PointageCombo());
  SelectPointage(pointage_, PointageCombo());
  if (ToolMemory* memory = memoryof(view_)) {
    // Selecting them notes them again, unchanged.
    const std::string ruletype = memory->linetypename, special = memory->specialrulename;
    if (!ruletype.empty()) ruletypes_.SelectByText(ruletype);
    else if (!special.empty()) specialrules_.SelectByText(special);
  }
  return true;
}

void CSetLineTypeDlg::OnRuleTypeSelected() {
  const std::string name = ruletypes_.GetSelectedText();
  int number = -1;
  if (CCadApp* app = GetCadApp()) {
    const auto& names = app->LineTypeNames();
    const auto& numbers = app->LineTypeNumbers();
    for (size_t i = 0; i < names.size() && i < numbers.size(); ++i)
      if (names[i] == name) {
        number = numbers[i];
        break;
      }
  }
  if (number < 0) return;
  if (ToolMemory* memory = memoryof(view_)) {
    memory->linetypename = name;
    memory->specialrulename.clear();
  }
  specialrules_.ClearSelection();
  text_ = std::to_string(number);
  const bool without = ihaspointage(number) == 2;
  clearmsg();
  SelectPointage(without ? 0 : pointage_, PointageCombo());
  if (qb::desk::ComboBox* combo = PointageCombo()) combo->enablewindow(!without);
}

void CSetLineTypeDlg::OnSpecialRuleSelected() {
  const std::string name = specialrules_.GetSelectedText();
  if (name.empty()) return;
  if (ToolMemory* memory = memoryof(view_)) {
    memory->linetypename.clear();
    memory->specialrulename = name;
  }
  ruletypes_.ClearSelection();
  text_ = name;
  SpecialRuleMatch rule;
  if (FindSpecialRule(table_.get(), name, view_, &rule)) {
    SelectPointage(rule.pointage, PointageCombo());
    if (qb::desk::ComboBox* combo = PointageCombo()) combo->enablewindow(false);
    pointage_ = rule.pointage;
    subtype_ = rule.subtype;
  }
  clearmsg();
}

bool CSetLineTypeDlg::OnPointageEntered(bool fromlist) {
  qb::desk::ComboBox* combo = PointageCombo();
  if (combo == nullptr) return false;
  int value = 0;
  const bool ok = fromlist ? ParsePointageSelection(combo, handle(), &value)
                           : ParsePointageText(combo->text(), handle(), &value);
  if (ok) {
    pointage_ = value;
    return true;
  }
  if (fromlist && combo->getcursel() < 0) return false;
  combo->setfocus();
  if (auto* c = qobject_cast<QComboBox*>(combo->widget()); c != nullptr && c->lineEdit() != nullptr)
    c->lineEdit()->selectAll();
  return false;
}

bool CSetLineTypeDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id == kPointageCombo) {
    // A text on its way to a pointage ("1." before "1.5") is not refused
    // while it is typed; leaving the field judges it.
    if (code == qb::kNotifyComboKillFocus) return OnPointageEntered(false), true;
    if (code == qb::kNotifyComboSelChange) return OnPointageEntered(true), true;
    if (code == qb::kNotifyComboEditChange) {
      int value = 0;
      if (qb::desk::ComboBox* combo = PointageCombo(); combo != nullptr && ParsePointageValue(combo->text(), &value) == 0)
        pointage_ = value;
      return true;
    }
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
