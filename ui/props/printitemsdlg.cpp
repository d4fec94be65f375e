#include "ui/props/printitemsdlg.h"

#include <QFontMetrics>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/msgboxes.h"
#include "iface/docvars.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "ui/common/controls/simplelinedlg.h"

namespace {
constexpr uint32_t kTemplate = 595;
constexpr uint32_t kList = 3005;
constexpr uint32_t kNoItemChosen = 23343;
constexpr int kRowHeight = 14;
// Room the core's text variables need.
constexpr size_t kTextRoom = 4097;

QListWidget* listof(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(kList);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}
}  // namespace

CPrintItemsForLayerDlg::CPrintItemsForLayerDlg(zdoc_tag* doc, const std::string& layername, int number,
                                               qb::desk::Window* parent)
    : qb::desk::Dialog(kTemplate), doc_(doc), layername_(layername), number_(number) {
  (void)parent;
}

bool CPrintItemsForLayerDlg::oninitdialog() {
  settext(text() + layername_);
  QListWidget* list = listof(this);
  float count = 0.0f;
  if (doc_ == nullptr || list == nullptr || igetirealvar(doc_, "TYPES.NITEMS", &count) != 1 || !(count > 0.0f))
    return true;
  const int items = count > 1000.0f ? 1000 : static_cast<int>(count);
  auto text = std::make_unique<char[]>(kTextRoom);
  for (int i = 1; i <= items; ++i) {
    char variable[48];
    float id = -1.0f;
    std::snprintf(variable, sizeof variable, "TYPES.I%d.ID", i);
    if (igetirealvar(doc_, variable, &id) != 1) id = -1.0f;
    std::snprintf(variable, sizeof variable, "TYPES.I%d.NAME$", i);
    text[0] = '\0';
    if (igetitextvar(doc_, variable, text.get()) != 1) text[0] = '\0';
    if (id == -1.0f || text[0] == '\0') continue;
    // The check follows the selection, not a click on the box itself.
    auto* row = new QListWidgetItem(QString::fromStdString(qb::toutf8(text.get())), list);
    row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Checked);
    rows_.push_back(i);
  }
  fit(list);
  // No row is current at first. Said outright, so that the list taking the
  // focus does not make its first row current, which would untick it.
  list->setCurrentIndex(QModelIndex());
  // Every move of the selection, by mouse or key, toggles the row it lands on.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
    if (row >= 0) SetTicked(row, !IsTicked(row));
  });
  return true;
}

// Thirty letters wide, up to twenty rows high; the dialog and its button
// follow the list.
void CPrintItemsForLayerDlg::fit(QListWidget* list) {
  const QFont font = CreateFontLike(this);
  list->setFont(font);
  const int width = 30 * QFontMetrics(font).horizontalAdvance(QLatin1Char('A'));
  const int height = std::min(static_cast<int>(rows_.size()), 20) * kRowHeight + kRowHeight;
  qb::desk::Window* box = getdlgitem(kList);
  const qb::winrect l = box->windowrect();
  const int dx = width - (l.right - l.left), dy = height - (l.bottom - l.top);
  const qb::winpoint at = screentoclient(qb::winpoint{l.left, l.top});
  box->movewindow(at.x, at.y, width, height);
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) {
    const qb::winrect b = ok->windowrect();
    const qb::winpoint p = screentoclient(qb::winpoint{b.left, b.top});
    ok->movewindow(p.x + dx, p.y + dy, b.right - b.left, b.bottom - b.top);
  }
  const qb::winrect w = windowrect();
  movewindow(w.left, w.top, w.right - w.left + dx, w.bottom - w.top + dy);
}

bool CPrintItemsForLayerDlg::IsTicked(int row) const {
  QListWidget* list = listof(this);
  QListWidgetItem* item = list != nullptr ? list->item(row) : nullptr;
  return item != nullptr && item->checkState() == Qt::Checked;
}

void CPrintItemsForLayerDlg::SetTicked(int row, bool on) {
  QListWidget* list = listof(this);
  if (QListWidgetItem* item = list != nullptr ? list->item(row) : nullptr)
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CPrintItemsForLayerDlg::onok() {
  if (rows_.empty()) {
    enddialog(qb::kAnswerOk);
    return;
  }
  bool written = false;
  auto text = std::make_unique<char[]>(kTextRoom);
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (!IsTicked(static_cast<int>(r))) continue;
    char variable[48];
    std::snprintf(variable, sizeof variable, "TYPES.I%d.OV$", rows_[r]);
    text[0] = '\0';
    if (igetitextvar(doc_, variable, text.get()) != 1) continue;
    written = true;
    std::string list = text.get();
    while (!list.empty() && list.back() == ' ') list.pop_back();
    list += " " + std::to_string(number_);
    isetitextvar(doc_, variable, list.c_str());
  }
  if (!written) {
    ShowAppMessageBox(std::string(qb::res::string(kNoItemChosen)), 0, handle());
    return;
  }
  enddialog(qb::kAnswerOk);
}
