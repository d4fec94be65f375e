#include "ui/common/listboxdlg.h"

#include <QListWidget>

#include "platform/base/winmsg.h"

namespace {
constexpr uint32_t kSingleTemplate = 429;
constexpr uint32_t kCheckTemplate = 435;
constexpr uint32_t kList = 1002;
constexpr uint32_t kPrompt = 2437;
constexpr uint32_t kAllOn = 1004;
constexpr uint32_t kAllOff = 1198;
constexpr uint32_t kToggle = 1006;
}  // namespace

CListBoxDialog::CListBoxDialog(int mode, const std::string& caption, const std::string& prompt,
                               const std::vector<std::string>& entries, int* chosen, int* checks, const int* enabled)
    : qb::desk::Dialog(mode == 1 ? kCheckTemplate : kSingleTemplate),
      mode_(mode == 1 ? 1 : 0),
      caption_(caption),
      prompt_(prompt),
      entries_(entries),
      chosen_(chosen),
      checks_(checks),
      enabled_(enabled) {}

static QListWidget* listof(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(kList);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}

bool CListBoxDialog::oninitdialog() {
  settext(caption_);
  setdlgitemtext(kPrompt, prompt_);
  QListWidget* list = listof(this);
  if (list == nullptr) return true;
  const QSignalBlocker block(list);
  list->clear();
  for (int i = 0; i < Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(entries_[i]), list);
    if (mode_ == 1) {
      Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
      if (enabled_ != nullptr && enabled_[i] == 0) flags &= ~Qt::ItemIsEnabled;
      item->setFlags(flags);
      item->setCheckState(checks_ != nullptr && checks_[i] != 0 ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, i);
    }
  }
  if (mode_ == 0) SetSelection(chosen_ != nullptr ? *chosen_ : -1);
  return true;
}

int CListBoxDialog::Selection() const {
  QListWidget* list = listof(this);
  if (list == nullptr) return -1;
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

void CListBoxDialog::SetSelection(int index) {
  QListWidget* list = listof(this);
  if (list == nullptr) return;
  if (index < 0 || index >= list->count()) {
    list->setCurrentRow(-1);
    list->clearSelection();
  } else {
    list->setCurrentRow(index);
  }
}

bool CListBoxDialog::IsChecked(int index) const {
  QListWidget* list = listof(this);
  QListWidgetItem* item = list != nullptr ? list->item(index) : nullptr;
  return item != nullptr && item->checkState() == Qt::Checked;
}

void CListBoxDialog::SetChecked(int index, bool on) {
  QListWidget* list = listof(this);
  QListWidgetItem* item = list != nullptr ? list->item(index) : nullptr;
  if (item != nullptr && (item->flags() & Qt::ItemIsEnabled)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool CListBoxDialog::IsEnabled(int index) const {
  QListWidget* list = listof(this);
  QListWidgetItem* item = list != nullptr ? list->item(index) : nullptr;
  return item != nullptr && (item->flags() & Qt::ItemIsEnabled);
}

void CListBoxDialog::setall(int state) {
  for (int i = 0; i < Count(); ++i) {
    if (!IsEnabled(i)) continue;
    SetChecked(i, state < 0 ? !IsChecked(i) : state != 0);
  }
}

void CListBoxDialog::onok() {
  if (mode_ == 0) {
    if (chosen_ != nullptr) *chosen_ = Selection();
  } else if (checks_ != nullptr) {
    QListWidget* list = listof(this);
    for (int row = 0; list != nullptr && row < list->count(); ++row) {
      const int index = list->item(row)->data(Qt::UserRole).toInt();
      if (index >= 0 && index < Count()) checks_[index] = IsChecked(row) ? 1 : 0;
    }
  }
  enddialog(qb::kAnswerOk);
}

intptr_t CListBoxDialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && mode_ == 1) {
    switch (wparam & 0xFFFF) {
      case kAllOn: AllOn(); return 0;
      case kAllOff: AllOff(); return 0;
      case kToggle: Toggle(); return 0;
      default: break;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

bool ChooseOne(const std::string& caption, const std::string& prompt, const std::vector<std::string>& entries, int count,
               int* chosen) {
  std::vector<std::string> shown(entries.begin(), entries.begin() + std::min<size_t>(entries.size(), count < 0 ? 0 : count));
  CListBoxDialog dialog(0, caption, prompt, shown, chosen, nullptr, nullptr);
  return dialog.domodal(nullptr) == qb::kAnswerOk;
}

bool ChooseMany(const std::string& caption, const std::string& prompt, int count,
                const std::vector<std::string>& entries, int* checks, const int* enabled) {
  std::vector<std::string> shown(entries.begin(), entries.begin() + std::min<size_t>(entries.size(), count < 0 ? 0 : count));
  CListBoxDialog dialog(1, caption, prompt, shown, nullptr, checks, enabled);
  return dialog.domodal(nullptr) == qb::kAnswerOk;
}
