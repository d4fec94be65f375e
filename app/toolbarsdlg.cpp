#include "app/toolbarsdlg.h"

#include <QListWidget>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "platform/base/resources.h"

namespace {

QListWidget* listof(const qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(2001);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}

bool inlist(int id, std::initializer_list<int> ids) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}

}  // namespace

bool IsThreeDToolBar(int id) { return inlist(id, {25435, 25411, 25412, 25433, 25437}); }

bool IsMfgToolBar(int id) {
  return (id >= 25418 && id <= 25420) || (id >= 25423 && id <= 25425) || id == 25430 || id == 25431 ||
         (id >= 25438 && id <= 25440);
}

bool IsDesignerToolBar(int id) {
  return inlist(id, {25405, 25411, 25412, 25413, 25416, 25421, 25426, 25427, 25433, 25434, 25435, 25436, 25437,
                     25441});
}

const qb::desk::MessageMap* CDesToolbarsDlg::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CDesToolbarsDlg::OnAllOn>(5844),
      qb::desk::oncmd<&CDesToolbarsDlg::OnAllOff>(5845),
  };
  static const qb::desk::MessageMap map{Dialog::classmap(), entries};
  return &map;
}

bool CDesToolbarsDlg::oninitdialog() {
  QListWidget* list = listof(this);
  if (list == nullptr) return true;
  CMainFrame* frame = CMainFrame::Get();
  for (int id : Bars()) {
    auto* item = new QListWidgetItem(QString::fromStdString(std::string(qb::res::string(static_cast<uint32_t>(id)))));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, id);
    item->setCheckState(frame != nullptr && frame->IsBarVisible(id) ? Qt::Checked : Qt::Unchecked);
    list->addItem(item);
  }
  // A click on a check box shows or hides that bar at once.
  QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
    OnItemChanged(list->row(item));
  });
  return true;
}

int CDesToolbarsDlg::Count() const {
  QListWidget* list = listof(this);
  return list != nullptr ? list->count() : 0;
}

bool CDesToolbarsDlg::IsChecked(int index) const {
  QListWidget* list = listof(this);
  return list != nullptr && index >= 0 && index < list->count() && list->item(index)->checkState() == Qt::Checked;
}

std::string CDesToolbarsDlg::ItemText(int index) const {
  QListWidget* list = listof(this);
  if (list == nullptr || index < 0 || index >= list->count()) return std::string();
  return list->item(index)->text().toStdString();
}

void CDesToolbarsDlg::SetChecked(int index, bool on) {
  QListWidget* list = listof(this);
  if (list == nullptr || index < 0 || index >= list->count()) return;
  list->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CDesToolbarsDlg::OnItemChanged(int index) {
  QListWidget* list = listof(this);
  CMainFrame* frame = CMainFrame::Get();
  if (list == nullptr || frame == nullptr || index < 0 || index >= list->count()) return;
  const int id = list->item(index)->data(Qt::UserRole).toInt();
  // A bar the frame does not have is passed over.
  if (frame->GetBarById(id) == nullptr || frame->GetBarById(id)->BarId() != id) return;
  frame->ShowControlBar(id, IsChecked(index));
}

void CDesToolbarsDlg::setall(bool on) {
  for (int k = 0; k < Count(); ++k) SetChecked(k, on);
}

namespace {

// The stage bar's button of the dialog stops showing it open.
void finishtoolbars(int command) {
  if (CMainFrame* frame = CMainFrame::Get()) frame->ClearStageButtonState(static_cast<uint32_t>(command));
}

}  // namespace

void CDesToolbarsDlg::onok() {
  finishtoolbars(GetToolbarsCommand());
  enddialog(qb::kAnswerOk);
}

void CDesToolbarsDlg::oncancel() {
  finishtoolbars(GetToolbarsCommand());
  enddialog(qb::kAnswerCancel);
}
