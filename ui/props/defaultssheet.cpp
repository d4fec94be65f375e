#include "ui/props/defaultssheet.h"

#include <QWidget>
#include <cmath>

#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"

namespace {

constexpr uint32_t kFirstControl = 1000;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

bool isnumber(const CCADDefault* v) {
  const defaultkind k = v->Kind();
  return k == defaultkind::integer || k == defaultkind::floating || k == defaultkind::length ||
         k == defaultkind::area;
}

bool islength(const CCADDefault* v) { return v->Kind() == defaultkind::length; }

std::string shown(const CCADDefault* v, float unit) {
  if (v->Kind() == defaultkind::integer) return std::to_string(v->GetInt());
  if (isnumber(v)) {
    const double x = islength(v) ? v->GetFloat() / unit : v->GetFloat();
    char t[64];
    std::snprintf(t, sizeof t, "%.4g", x);
    return t;
  }
  return v->GetText();
}

// Marks the group and its ancestors as changed and to be saved.
void markgroup(CDefaultContainer* group) {
  for (CDefaultContainer* g = group; g != nullptr; g = g->GetParent()) g->SetModified(true);
}

}  // namespace

// ---------------------------------------------------------------- base

bool CCADDefaultsPropertyPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  EnableAllControls(editable);
  if (group != nullptr && !group->IsLoaded()) {
    group->Load(kDefaultsSystemThenUser);
    group->SetLoaded(true);
  }
  return true;
}

void CCADDefaultsPropertyPage::EnableAllControls(bool enable) {
  for (qb::desk::Window* w : children())
    if (w != nullptr && w->dlgctrlid() != 1 && w->dlgctrlid() != 2) w->enablewindow(enable);
}

intptr_t CCADDefaultsPropertyPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgPaint) painted = true;
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CCADDefaultsPropertyPage::SetModified(bool flag) {
  if (painted && flag) modified = true;
}

bool CCADDefaultsPropertyPage::SetUnitFactor(float value) {
  if (std::fabs(value - 25.4f) > 0.005f && std::fabs(value - 1.0f) > 0.005f) return false;
  unitFactor = value;
  return true;
}

void CCADDefaultsPropertyPage::onok() {
  if (group != nullptr && modified) markgroup(group);
  qb::desk::Dialog::onok();
}

// ---------------------------------------------------------------- generic page

CGenericDefaultsPropertyPage::~CGenericDefaultsPropertyPage() = default;

bool CGenericDefaultsPropertyPage::oninitdialog() {
  // The controls first, so that the base disables them on a read-only page.
  BuildControls();
  CCADDefaultsPropertyPage::oninitdialog();
  for (const entry& e : entries_) {
    qb::desk::Window* w = getdlgitem(e.id);
    if (w == nullptr) continue;
    if (e.value->Kind() == defaultkind::boolean) checkdlgbutton(e.id, e.value->GetInt() != 0 ? 1u : 0u);
    else w->settext(shown(e.value, unitFactor));
  }
  return true;
}

bool CGenericDefaultsPropertyPage::BuildControls() {
  controlcount_ = 0;
  entries_.clear();
  // A page shown again (a row keeps its sheet) builds its controls anew.
  labels_.clear();
  editors_.clear();
  if (group == nullptr) return true;
  int y = 8;
  for (size_t k = 0; k < group->Count(); ++k) {
    auto* v = group->At<CCADDefault>(k);
    if (v == nullptr) continue;
    const uint32_t id = kFirstControl + static_cast<uint32_t>(controlcount_);
    const bool check = v->Kind() == defaultkind::boolean;
    const std::string label = v->GetName();
    auto l = std::make_unique<qb::desk::Static>();
    QWidget* lw = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, check ? "" : label, widget());
    if (lw != nullptr && l->attach(lw, this, 0xFFFF)) l->movewindow(8, y + 2, 170, 16);
    labels_.push_back(std::move(l));
    std::unique_ptr<qb::desk::Window> editor;
    QWidget* ew = nullptr;
    if (check) {
      editor = std::make_unique<qb::desk::Button>();
      ew = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleVisible | 0x3, label, widget());
    } else {
      editor = std::make_unique<qb::desk::Edit>();
      ew = qb::desk::makecontrol("EDIT", qb::kStyleChild | qb::kStyleVisible | 0x80, "", widget());
    }
    if (ew == nullptr || !editor->attach(ew, this, id)) return false;
    editor->movewindow(check ? 8 : 180, y, check ? 260 : 150, 20);
    editors_.push_back(std::move(editor));
    entries_.push_back(entry{v, id});
    ++controlcount_;
    y += 24;
  }
  if (!editable)
    for (int i = 0; i < controlcount_; ++i)
      if (qb::desk::Window* w = getdlgitem(kFirstControl + static_cast<uint32_t>(i))) w->enablewindow(false);
  return true;
}

void CGenericDefaultsPropertyPage::OnValueEdited(uint32_t id) {
  for (const entry& e : entries_) {
    if (e.id != id) continue;
    if (isnumber(e.value)) {
      int failed = 0;
      EvalRealExpr(nullptr, nullptr, getdlgitemtext(id), &failed);
      clearmsg();
      if (failed != 0) {
        ShowAppMessageBox(res(21654), qb::kBoxOk | qb::kBoxIconInformation, qb::kNoWindow);
        return;
      }
    }
    SetModified(true);
    return;
  }
}

bool CGenericDefaultsPropertyPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id >= kFirstControl && id < kFirstControl + static_cast<uint32_t>(controlcount_) &&
      (code == qb::kNotifyEditKillFocus || code == qb::kNotifyButtonClicked)) {
    OnValueEdited(id);
    return true;
  }
  return CCADDefaultsPropertyPage::oncommand(wparam, lparam);
}

void CGenericDefaultsPropertyPage::onok() {
  if (editable) {
    for (const entry& e : entries_) {
      bool changed = false;
      if (e.value->Kind() == defaultkind::boolean) {
        const int on = isdlgbuttonchecked(e.id) == qb::kChecked ? 1 : 0;
        changed = on != e.value->GetInt();
        if (changed) e.value->SetInt(on);
      } else if (isnumber(e.value)) {
        int failed = 0;
        const float v = EvalRealExpr(nullptr, nullptr, getdlgitemtext(e.id), &failed);
        clearmsg();
        if (failed != 0) continue;
        if (e.value->Kind() == defaultkind::integer) {
          const int n = static_cast<int>(std::lround(v));
          changed = n != e.value->GetInt();
          if (changed) e.value->SetInt(n);
        } else {
          const float stored = islength(e.value) ? v * unitFactor : v;
          changed = std::fabs(stored - e.value->GetFloat()) > 0.005f;
          if (changed) e.value->SetFloat(stored);
        }
      } else {
        const std::string t = getdlgitemtext(e.id);
        changed = t != e.value->GetText();
        if (changed) e.value->SetText(t);
      }
      if (changed) modified = true;
    }
  }
  CCADDefaultsPropertyPage::onok();
}

// ---------------------------------------------------------------- runner

int RunDefaultsSheetEditable(CDefaultContainer* group, bool editable) {
  if (group == nullptr) return 2;
  bool any = false;
  for (size_t k = 0; k < group->Count(); ++k) any = any || group->At<CCADDefault>(k) != nullptr;
  if (!any) return 2;
  CGenericDefaultsPropertyPage page(group, editable);
  // Option pages show lengths in millimetres.
  page.SetUnitFactor(1.0f);
  return page.domodal() == qb::kAnswerOk ? 1 : 2;
}

int RunDefaultsSheet(CDefaultContainer* group, void* parent) {
  (void)parent;
  return RunDefaultsSheetEditable(group, true);
}

namespace {

class CSpecialRuleSheet : public MSpecialRuleSheet {
 public:
  explicit CSpecialRuleSheet(CTableData* row) : page_(row, true) { page_.SetUnitFactor(1.0f); }
  int Run(void* parentwindow) override {
    (void)parentwindow;
    return page_.domodal() == qb::kAnswerOk ? 1 : 2;
  }

 private:
  CGenericDefaultsPropertyPage page_;
};

}  // namespace

MSpecialRuleSheet* MakeSpecialRuleSheet(CTableData* row) {
  return row != nullptr ? new CSpecialRuleSheet(row) : nullptr;
}
