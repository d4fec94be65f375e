/*
 * Shows rows of texts in a Qt tree widget while the list object decides how a row looks and what a
 * click does. The tree holds the headings, texts, selection and current row, and the list keeps no
 * copy, so its methods read and write the tree directly. Painting runs from the widget's row
 * drawing through drawitem onto a temporary picture; left presses go to onleftbuttondown first.
 * Until createlist has succeeded the methods find no tree and return their empty results.
 */
#include "platform/qt/reportlist.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include "platform/qt/qtdc.h"

namespace qb::desk {

namespace {

// Passes painting and presses back to the list through owner_, a plain pointer that must stay
// valid while the widget can still paint or be clicked.
class ReportWidget : public QTreeWidget {
 public:
  ReportWidget(ReportList* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // A new QTreeWidget starts with one column; without this an unnamed column would remain beside
    // those insertcolumn adds.
    setColumnCount(0);
    // Columns keep the widths their owners give them.
    header()->setStretchLastSection(false);
  }

 protected:
  // Replaces Qt's row drawing entirely: selection and focus show only as far as drawitem paints
  // them from item.state. The picture is one row high and as wide as the viewport, so the row's
  // top is 0 in it, and only the final drawImage adds r.top().
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const int right = viewport()->width();
    if (r.height() <= 0 || right <= 0) return;
    QtDC dc(right, r.height());
    reportdrawitem item;
    item.row = index.row();
    item.state = owner_->getitemstate(item.row, kRowSelected | kRowFocused);
    item.dc = &dc;
    item.rect = winrect{r.left(), 0, r.left() + header()->length(), r.height()};
    item.clientright = right;
    owner_->drawitem(item);
    painter->drawImage(QPoint(0, r.top()), dc.image());
  }
  // A consumed press never reaches QTreeWidget, so Qt changes neither selection nor current row
  // for it. The point is in viewport coordinates, the ones hittest takes.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      uint32_t flags = kButtonLeft;
      if (e->modifiers() & Qt::ShiftModifier) flags |= kModShift;
      if (e->modifiers() & Qt::ControlModifier) flags |= kModControl;
      const QPoint p = e->position().toPoint();
      if (owner_->onleftbuttondown(flags, p.x(), p.y())) return;
    }
    QTreeWidget::mousePressEvent(e);
  }

 private:
  ReportList* owner_;
};

// Null when there is no widget or it is not a tree; the methods below rely on this as their test
// for a usable list.
QTreeWidget* treeof(const Window* w) { return qobject_cast<QTreeWidget*>(w->widget()); }

}  // namespace

const MessageMap* ReportList::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

// Fails if the list already has a widget or the parent has none. The rectangle's right and bottom
// are exclusive: left 10 and right 210 give a width of 200.
bool ReportList::createlist(const winrect& rect, Window* parent, uint32_t id) {
  if (exists() || parent == nullptr || parent->widget() == nullptr) return false;
  auto* w = new ReportWidget(this, parent->widget());
  w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (!attach(w, parent, id)) {
    delete w;
    return false;
  }
  w->show();
  return true;
}

// An index past the end appends, and the index actually used is returned. Headings are collected
// before the column count grows, then written back: A, B, C with X inserted at 1 become A, X, B,
// C.
int ReportList::insertcolumn(int index, const std::string& heading, int width, columnalign align) {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || index < 0) return -1;
  const int count = t->columnCount();
  if (index > count) index = count;
  QTreeWidgetItem* head = t->headerItem();
  QStringList texts;
  for (int k = 0; k < count; ++k) texts << head->text(k);
  texts.insert(index, QString::fromStdString(heading));
  t->setColumnCount(count + 1);
  for (int k = 0; k <= count; ++k) head->setText(k, texts[k]);
  // The rows' texts move along with their columns.
  for (int r = 0; r < t->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = t->topLevelItem(r);
    // Runs from the right so that no text is overwritten before it is moved: with three columns
    // and index 1, column 2 goes to 3, then 1 to 2, and column 1 is blanked.
    for (int k = count; k > index; --k) it->setText(k, it->text(k - 1));
    it->setText(index, QString());
  }
  t->setColumnWidth(index, width);
  const Qt::Alignment a = align == columnalign::right ? Qt::AlignRight : align == columnalign::centre ? Qt::AlignHCenter
                                                                                                      : Qt::AlignLeft;
  head->setTextAlignment(index, a | Qt::AlignVCenter);
  return index;
}

bool ReportList::getcolumn(int index, std::string* heading) const {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || index < 0 || index >= t->columnCount()) return false;
  if (heading != nullptr) *heading = t->headerItem()->text(index).toStdString();
  return true;
}

int ReportList::getcolumnwidth(int index) const {
  QTreeWidget* t = treeof(this);
  return t != nullptr && index >= 0 && index < t->columnCount() ? t->columnWidth(index) : 0;
}

// A negative index or one past the end appends, so the returned row can differ from the one asked
// for. The text goes to column 0; setitemtext fills the others.
int ReportList::insertitem(int index, const std::string& text) {
  QTreeWidget* t = treeof(this);
  if (t == nullptr) return -1;
  if (index < 0 || index > t->topLevelItemCount()) index = t->topLevelItemCount();
  auto* it = new QTreeWidgetItem;
  it->setText(0, QString::fromStdString(text));
  t->insertTopLevelItem(index, it);
  return index;
}

bool ReportList::setitemtext(int row, int column, const std::string& text) {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || row < 0 || row >= t->topLevelItemCount() || column < 0 || column >= t->columnCount())
    return false;
  t->topLevelItem(row)->setText(column, QString::fromStdString(text));
  return true;
}

std::string ReportList::getitemtext(int row, int column) const {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || row < 0 || row >= t->topLevelItemCount() || column < 0) return {};
  return t->topLevelItem(row)->text(column).toStdString();
}

int ReportList::getitemcount() const {
  QTreeWidget* t = treeof(this);
  return t != nullptr ? t->topLevelItemCount() : 0;
}

// Selected and focused are independent bits: a row with both has state 3, and a mask of
// kRowSelected alone yields 2. Focused means the tree's current row, whether or not the widget has
// the keyboard focus.
uint32_t ReportList::getitemstate(int row, uint32_t mask) const {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || row < 0 || row >= t->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = t->topLevelItem(row);
  uint32_t state = 0;
  if (it->isSelected()) state |= kRowSelected;
  if (t->currentItem() == it) state |= kRowFocused;
  return state & mask;
}

// Only bits in mask change: state 0 with mask kRowSelected deselects the row and leaves the focus
// alone. NoUpdate keeps a focus move from altering the selection, and focus is cleared only if
// this row holds it.
void ReportList::setitemstate(int row, uint32_t state, uint32_t mask) {
  QTreeWidget* t = treeof(this);
  if (t == nullptr || row < 0 || row >= t->topLevelItemCount()) return;
  QTreeWidgetItem* it = t->topLevelItem(row);
  if (mask & kRowSelected) it->setSelected((state & kRowSelected) != 0);
  if (mask & kRowFocused) {
    if (state & kRowFocused)
      t->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    else if (t->currentItem() == it)
      t->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
  }
}

int ReportList::getselectedcount() const {
  QTreeWidget* t = treeof(this);
  return t != nullptr ? static_cast<int>(t->selectedItems().size()) : 0;
}

int ReportList::hittest(int32_t x, int32_t y) const {
  QTreeWidget* t = treeof(this);
  if (t == nullptr) return -1;
  QTreeWidgetItem* it = t->itemAt(x, y);
  return it != nullptr ? t->indexOfTopLevelItem(it) : -1;
}

bool ReportList::hasfocus() const {
  QWidget* w = widget();
  return w != nullptr && w->hasFocus();
}

// The failing getcolumn ends the loop; the heading it fetches is not drawn. With the row starting
// at 0 and widths 80 and 50, texts start at 1 and 81, one pixel inside their columns.
void ReportList::drawitem(reportdrawitem& item) {
  if (item.dc == nullptr) return;
  int x = item.rect.left;
  std::string heading;
  for (int c = 0; getcolumn(c, &heading); ++c) {
    const std::string t = getitemtext(item.row, c);
    item.dc->textoututf8(x + 1, item.rect.top, t);
    x += getcolumnwidth(c);
  }
}

}  // namespace qb::desk
