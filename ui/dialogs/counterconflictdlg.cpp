#include "ui/dialogs/counterconflictdlg.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "core/mfg/counterparams.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string number(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

}  // namespace

CCounterSubtypeConflictDlg::CCounterSubtypeConflictDlg(const zcntconflict* list, bool depths, float scale)
    : Dialog(12246), depths_(depths), scale_(scale > 0.0f ? scale : 1.0f) {
  for (const zcntconflict* e = list; e != nullptr; e = e->next) {
    Row r;
    r.file = qb::toutf8(std::string(e->filename, strnlen(e->filename, sizeof e->filename)));
    r.subtype = std::to_string(e->subtype);
    r.along = number(e->wwg / scale_);
    r.across = number(e->wxg / scale_);
    r.depth = e->type == 1 ? number(e->depth / scale_) : " ";
    rows_.push_back(std::move(r));
  }
}

bool CCounterSubtypeConflictDlg::oninitdialog() {
  qb::desk::Window* w = getdlgitem(1002);
  auto* list = w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
  if (depths_)
    if (qb::desk::Window* note = getdlgitem(6074)) note->showwindow(qb::kShowHide);
  if (list == nullptr) return true;
  const int columns = depths_ ? 5 : 4;
  const int units = depths_ ? 7 : 6;
  const int scroll = list->verticalScrollBar() != nullptr ? list->verticalScrollBar()->sizeHint().width() : 0;
  const int unit = (list->width() - scroll) / units;
  QStringList heads = {QString::fromStdString(str(24283)), QString::fromStdString(str(18121)),
                       QString::fromStdString(str(18213)), QString::fromStdString(str(18214))};
  if (depths_) heads << QString::fromStdString(str(24144));
  list->setColumnCount(columns);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(heads);
  for (int c = 0; c < columns; ++c) list->setColumnWidth(c, c == 0 ? unit * 3 : unit);
  for (const Row& r : rows_) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(r.file));
    item->setText(1, QString::fromStdString(r.subtype));
    item->setText(2, QString::fromStdString(r.along));
    item->setText(3, QString::fromStdString(r.across));
    if (depths_) item->setText(4, QString::fromStdString(r.depth));
  }
  return true;
}

int ShowCounterSubtypeConflicts(CKMView* view, const zcntconflict* list, bool mfg, float scale) {
  (void)mfg;
  bool depths = false;
  for (const zcntconflict* e = list; e != nullptr; e = e->next) depths = depths || e->type == 1;
  CCounterSubtypeConflictDlg dialog(list, depths, scale);
  return dialog.domodal(view);
}
