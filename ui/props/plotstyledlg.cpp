#include "ui/props/plotstyledlg.h"

#include <algorithm>
#include <tuple>

#include "app/appservices.h"
#include "app/eventregistry.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "defaults/catalogue/plotstyles.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/common/util/ruletypes.h"

namespace {

constexpr uint32_t kTemplate = 12817;
constexpr uint32_t kSaveAs = 7831;
constexpr uint32_t kDelete = 7832;
constexpr uint32_t kStyleCombo = 7833;
constexpr uint32_t kLineList = 7834;
constexpr uint32_t kColourList = 7835;
constexpr uint32_t kWidthList = 7836;
constexpr uint32_t kStyleList = 7837;
constexpr uint32_t kDeleteImage = 12801;
constexpr uint32_t kSaveAsImage = 12802;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string formatted(uint32_t format, const std::string& value) {
  std::string text = str(format);
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}

// The rule types the dialog lists, in its order: the three branches of the
// rule-type tree it covers.
std::vector<int> listedtypes() {
  std::vector<int> out;
  for (int group = 0; group < 3; ++group)
    for (int code : GetRuleTypeGroup(group))
      if (code >= 0) out.push_back(code);
  return out;
}

bool islisted(const std::vector<int>& listed, int code) {
  return std::find(listed.begin(), listed.end(), code) != listed.end();
}

}  // namespace

bool PlottingStypeNameValidator::Validate(const std::string& name) {
  // An empty name or one already in use would leave a style that cannot be
  // told apart.
  if (name.empty() || GetPlottingStyleTable()->FindStyle(name) != nullptr) {
    ShowAppMessageBox(formatted(5292, name), qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
    return false;
  }
  return true;
}

CPlottingStyleDialog::CPlottingStyleDialog(qb::desk::Window* parent) : qb::desk::Dialog(kTemplate), parent_(parent) {}

CPlottingStyleDialog::~CPlottingStyleDialog() { freeitems(); }

qb::desk::ComboBox* CPlottingStyleDialog::StyleCombo() const {
  return static_cast<qb::desk::ComboBox*>(getdlgitem(kStyleCombo));
}

bool CPlottingStyleDialog::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  types_.subclasslist(kLineList, this);
  colours_.subclasslist(kColourList, this);
  widths_.subclasslist(kWidthList, this);
  styles_.subclasslist(kStyleList, this);
  colours_.Fill();
  widths_.Fill();
  styles_.Fill();
  // The two style buttons show their pictures at the pictures' size, with
  // their tips.
  for (auto [button, id, image, tip] : {std::tuple<CPngButton*, uint32_t, uint32_t, uint32_t>{&deletebutton_, kDelete,
                                                                                            kDeleteImage, 5293},
                                        {&saveasbutton_, kSaveAs, kSaveAsImage, 5294}}) {
    if (!button->exists() && !button->subclassdlgitem(id, this)) continue;
    if (button->LoadPng(image)) button->SizeToIcon();
    button->SetToolTipText(std::string(qb::res::string(tip)));
  }
  fillstylecombo(GetPlottingStyleTable()->GetCurrentStyleName());
  if (CCadApp* app = GetCadApp()) {
    const std::vector<int> listed = listedtypes();
    for (size_t k = 0; k < app->LineTypeNumbers().size() && k < app->LineTypeNames().size(); ++k)
      if (islisted(listed, app->LineTypeNumbers()[k])) types_.NoteTypeName(app->LineTypeNames()[k]);
  }
  return true;
}

void CPlottingStyleDialog::freeitems() {
  items_.clear();
  if (qb::desk::ComboBox* combo = StyleCombo()) combo->resetcontent();
}

CTableData* CPlottingStyleDialog::RowOf(int item) const {
  qb::desk::ComboBox* combo = StyleCombo();
  if (combo == nullptr || item < 0 || item >= combo->getcount()) return nullptr;
  const uintptr_t k = combo->getitemdata(item);
  return k < items_.size() ? items_[k]->row : nullptr;
}

int CPlottingStyleDialog::selecteditem() const {
  qb::desk::ComboBox* combo = StyleCombo();
  return combo != nullptr ? combo->getcursel() : -1;
}

void CPlottingStyleDialog::fillstylecombo(const std::string& select) {
  freeitems();
  qb::desk::ComboBox* combo = StyleCombo();
  if (combo == nullptr) return;
  CPlottingStyleTable* table = GetPlottingStyleTable();
  auto add = [&](int system, CTableData* row) {
    std::string text = CPlottingStyleTable::GetStyleName(row);
    if (system != 0 && text == CPlottingStyleTable::GetDefaultStyleName()) text = str(140);
    const int at = combo->addstring(text);
    if (at < 0) return;
    items_.push_back(std::make_unique<styleitem>(styleitem{system, row}));
    combo->setitemdata(at, items_.size() - 1);
  };
  for (size_t k = 0; k < table->GetSystemStyleCount(); ++k) add(1, table->GetSystemStyle(k));
  for (size_t k = 0; k < table->GetUserStyleCount(); ++k) add(0, table->GetUserStyle(k));
  combo->setcursel(0);
  for (int k = 0; k < combo->getcount(); ++k)
    if (CPlottingStyleTable::GetStyleName(RowOf(k)) == select) {
      combo->setcursel(k);
      break;
    }
  OnStyleSelected();
}

void CPlottingStyleDialog::loadstyle(CTableData* row) {
  entries_.clear();
  if (CCadApp* app = GetCadApp())
    for (size_t k = 0; k < app->LineTypeNumbers().size() && k < app->LineTypeNames().size(); ++k) {
      auto entry = std::make_unique<PlotStyleLineType>();
      entry->number = app->LineTypeNumbers()[k];
      entry->name = app->LineTypeNames()[k];
      entries_.push_back(std::move(entry));
    }
  if (row != nullptr)
    for (auto& entry : entries_)
      for (CDefault* child : row->Children()) {
        auto* lt = dynamic_cast<CPlottingStyleLineType*>(child);
        if (lt == nullptr || lt->GetInt("LineTypeID") != entry->number) continue;
        entry->pen = lt->GetInt("PenNum");
        entry->width = lt->GetInt("PenWidth");
        entry->style = lt->GetInt("StyleNum");
        entry->tool = lt->GetInt("ToolNum");
        break;
      }
  types_.resetcontent();
  for (int code : listedtypes())
    for (auto& entry : entries_)
      if (entry->number == code) {
        types_.AddLineType(entry.get());
        break;
      }
  types_.setcursel(0);
  OnLineSelected();
}

PlotStyleLineType* CPlottingStyleDialog::selectedentry() const {
  const int at = types_.getcursel();
  if (at < 0) return nullptr;
  return reinterpret_cast<PlotStyleLineType*>(types_.getitemdata(at));
}

void CPlottingStyleDialog::OnLineSelected() {
  PlotStyleLineType* entry = selectedentry();
  if (entry == nullptr) return;
  colours_.SelectByData(static_cast<uintptr_t>(entry->pen));
  widths_.SelectFirstByData(entry->width);
  styles_.SelectFirstByData(entry->style);
}

void CPlottingStyleDialog::OnPenChanged() {
  PlotStyleLineType* entry = selectedentry();
  if (entry == nullptr) return;
  entry->style = static_cast<int>(styles_.GetSelectedData());
  entry->pen = static_cast<int>(colours_.GetSelectedData());
  entry->width = static_cast<int>(widths_.GetSelectedData());
  types_.RefreshSelection();
  modified_ = true;
}

void CPlottingStyleDialog::storeentries(CTableData* row) {
  auto* item = dynamic_cast<CPlottingStyleTableItem*>(row);
  if (item == nullptr) return;
  item->RemoveLineTypes();
  for (const auto& entry : entries_) {
    CLineTypeEntry e(entry->number, entry->name);
    e.pen = entry->pen;
    e.penwidth = entry->width;
    e.style = entry->style;
    e.tool = entry->tool;
    e.selection = entry->name;
    item->AddLineType("LineType" + std::to_string(entry->number), e);
  }
  item->SetModified();
}

bool CPlottingStyleDialog::askname(std::string& name) {
  PlottingStypeNameValidator validator;
  CSimpleLineDialog dialog(this);
  dialog.SetValidator(&validator);
  if (dialog.DoModal() != qb::kAnswerOk) return false;
  name = dialog.GetText();
  return true;
}

bool CPlottingStyleDialog::querysavemodified(bool ask, bool* savedasnew, std::string* newname) {
  if (savedasnew != nullptr) *savedasnew = false;
  if (!hasprevious_ || !modified_) return false;
  modified_ = false;
  if (ask) {
    const std::string text = formatted(5289, CPlottingStyleTable::GetStyleName(previous_.row));
    if (ShowAppMessageBox(text, qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) != qb::kAnswerYes) return false;
  }
  if (previous_.system != 0) {
    std::string name;
    if (!askname(name)) return false;
    CTableData* row = GetPlottingStyleTable()->AddUserStyle(name, true);
    storeentries(row);
    if (savedasnew != nullptr) *savedasnew = true;
    if (newname != nullptr) *newname = name;
  } else {
    storeentries(previous_.row);
  }
  return true;
}

void CPlottingStyleDialog::OnStyleSelected() {
  const int at = selecteditem();
  if (at < 0) return;
  bool savedasnew = false;
  if (querysavemodified(true, &savedasnew, nullptr) && savedasnew) {
    // The new user style is listed; the refill selects the chosen style
    // again and comes back here.
    const std::string name = CPlottingStyleTable::GetStyleName(RowOf(at));
    fillstylecombo(name);
    return;
  }
  qb::desk::ComboBox* combo = StyleCombo();
  const styleitem item = *items_[combo->getitemdata(at)];
  loadstyle(item.row);
  if (qb::desk::Window* del = getdlgitem(kDelete)) del->enablewindow(item.system == 0);
  types_.setfocus();
  previous_ = item;
  hasprevious_ = true;
}

void CPlottingStyleDialog::OnSaveAs() {
  std::string name;
  if (!askname(name)) return;
  CTableData* row = GetPlottingStyleTable()->AddUserStyle(name, true);
  storeentries(row);
  modified_ = false;
  fillstylecombo(name);
}

void CPlottingStyleDialog::OnDelete() {
  const int at = selecteditem();
  if (at < 0) return;
  qb::desk::ComboBox* combo = StyleCombo();
  styleitem& item = *items_[combo->getitemdata(at)];
  if (item.system != 0) {
    ShowAppMessageBox(str(5290), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  if (ShowAppMessageBox(str(5291), qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) != qb::kAnswerYes) return;
  // Unsaved pen changes of the deleted style go with it: there is no style
  // left to store them in, and no question may name it.
  if (hasprevious_ && previous_.row == item.row) {
    modified_ = false;
    hasprevious_ = false;
    previous_ = styleitem{};
  }
  GetPlottingStyleTable()->RemoveStyle(item.row);
  item.row = nullptr;
  fillstylecombo(CPlottingStyleTable::GetDefaultStyleName());
}

void CPlottingStyleDialog::onok() {
  bool savedasnew = false;
  std::string newname;
  querysavemodified(false, &savedasnew, &newname);
  CPlottingStyleTable* table = GetPlottingStyleTable();
  if (savedasnew) {
    table->SetCurrentStyle(newname);
  } else {
    const int at = selecteditem();
    if (CTableData* row = RowOf(at)) table->SetCurrentStyle(CPlottingStyleTable::GetStyleName(row));
  }
  table->SaveUserStyles();
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  enddialog(qb::kAnswerOk);
}

void CPlottingStyleDialog::oncancel() {
  querysavemodified(true, nullptr, nullptr);
  GetPlottingStyleTable()->SaveUserStyles();
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  enddialog(qb::kAnswerCancel);
}

intptr_t CPlottingStyleDialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    if (id == kStyleCombo && code == qb::kNotifyComboSelChange) {
      OnStyleSelected();
      return 0;
    }
    if (id == kLineList && code == qb::kNotifyListSelChange) {
      OnLineSelected();
      return 0;
    }
    if ((id == kColourList || id == kWidthList || id == kStyleList) && code == qb::kNotifyListSelChange) {
      OnPenChanged();
      return 0;
    }
    if (id == kSaveAs && code == qb::kNotifyButtonClicked) {
      OnSaveAs();
      return 0;
    }
    if (id == kDelete && code == qb::kNotifyButtonClicked) {
      OnDelete();
      return 0;
    }
  }
  if (message == qb::kMsgDestroy) freeitems();
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void RunPlottingStyleDialog(qb::desk::Window* parent) {
  CPlottingStyleDialog dialog(parent);
  dialog.domodal(parent);
}
