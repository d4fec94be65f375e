/*
 * Runs the dialog in which a design's layers are shown, hidden, locked and made current. FillList
 * turns the view's layer table into rows, LayerRowPainter draws each row from its record, and
 * LayerListMouse takes keys and mouse before the list widget does and passes them to
 * CLayerListCtrl. In the dialog, showing and locking take effect at once, while the current layer
 * is just the selected row until ApplyCurrentLayer runs. saved_ holds the row that was selected
 * before a press or move, and the handlers compare against it. RunLayersCommand opens the dialog
 * and repeats it when the layer properties ask for that.
 */
#include "ui/props/layersdlg.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "defaults/catalogue/designsets.h"
#include "iface/docvars.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/references.h"
#include "iface/selectionqueries.h"
#include "iface/viewpaint.h"
#include "korvid/screendraw.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/props/currentlayer.h"

namespace {
constexpr uint32_t kTemplate = 407;
constexpr uint32_t kList = 2370;
constexpr uint32_t kCreate = 2424;
constexpr uint32_t kProperties = 2371;
constexpr uint32_t kToggleShown = 5588;
constexpr uint32_t kToggleLocked = 5589;
constexpr uint32_t kHiddenButtons[] = {1004, 1006, 1198, 1005};
// Sent by the list's mouse filter to the dialog: wparam 1 after a release that was carried out, 2
// for a double click.
constexpr uint32_t kLayerListNotice = 1169;
constexpr int kPropertiesAnswer = 26100;
// The answer of the layer properties that makes RunLayersCommand open the dialog again.
constexpr int kLayersAgain = 7268;
// Layers of this class keep their number in the table but get no row.
constexpr int kDeletedClass = 99;
// Layers of this class can be shown and hidden but not selected as the current layer.
constexpr int kPrintClass = 12;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// count is the highest layer number, not the number of entries: 0 still leaves layer 0, the main
// design. The clamp keeps loops up to this number inside the table's arrays.
int lastlayer(const zoverlayuse& table) {
  return table.count < 0 ? 0 : (table.count >= kOverlaySlots ? kOverlaySlots - 1 : table.count);
}

// The rows and IsLayerEmpty both take their names from here. IsLayerEmpty finds a layer by this
// text, so a row named in another way would not be found.
std::string displayname(const zoverlayuse& table, int n) {
  const std::string name(table.names[n], strnlen(table.names[n], kOverlayNameSize));
  if (name == "S" || (n == 0 && name.empty())) return str(22128);
  return qb::toutf8(name);
}

// Layers of these classes are hidden when SelectionChanged moves to a layer of another class.
bool aside(int c) { return c == 11 || c == 13; }

int roundedcurol(zdoc_tag* doc) {
  float curol = 0.0f;
  if (doc == nullptr || igetirealvar(doc, "CUROL", &curol) == 0) {
    clearmsg();
    return 0;
  }
  // The variable is a float, so half is added before the cut: 2.9999 gives 3, not 2.
  return static_cast<int>(curol + 0.5f);
}

}  // namespace

// ---------------------------------------------------------------- the list

// Each row drawn by the list itself: the sunken boxes of the shown and
// lock columns with their marks, the name (grey for a layer that holds
// nothing) and the current marker on the selected row.
class LayerRowPainter : public QStyledItemDelegate {
 public:
  // The list widget is the painter's parent and deletes it; setItemDelegate takes no ownership.
  LayerRowPainter(CLayerListCtrl* owner, QListWidget* list) : QStyledItemDelegate(list), owner_(owner), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The height is fixed because the dialog's size and the page keys are reckoned with the same
    // kRowHeight.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CLayerListCtrl::kRowHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // Records and widget rows change one after the other in AddLayer and Reset, so a paint in
    // between may ask for a row that has no record.
    if (row < 0 || row >= owner_->Count()) return;
    const QPalette& pal = list_->palette();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    QColor text = pal.color(QPalette::Text), ground = pal.color(QPalette::Base);
    // Selection goes before emptiness: a selected empty layer has the highlight colours, not grey.
    if (selected) {
      text = pal.color(QPalette::HighlightedText);
      ground = pal.color(QPalette::Highlight);
    } else if (owner_->Row(row).empty) {
      text = QColor(128, 128, 128);
    }
    painter->save();
    // The whole row gets the plain background first, as DrawRow lays the highlight only under the
    // name and not behind the boxes.
    painter->fillRect(option.rect, pal.color(QPalette::Base));
    owner_->DrawRow(painter, option.rect, row, text, ground, selected);
    painter->restore();
  }

 private:
  CLayerListCtrl* owner_;
  QListWidget* list_;
};

// Presses on the list only remember the selection; a release hits the
// shown box, the lock box or the name of the row under it.
class LayerListMouse : public QObject {
 public:
  LayerListMouse(CLayerListCtrl* owner, QListWidget* list, qb::desk::Window* parent)
      : owner_(owner), list_(list), parent_(parent) {
    // Qt delivers mouse events to the viewport and key events to the list itself, so both are
    // watched.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
  }
  ~LayerListMouse() override {
    if (list_ != nullptr) {
      list_->viewport()->removeEventFilter(this);
      list_->removeEventFilter(this);
    }
  }
  QListWidget* list_ptr() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_) {
      if (event->type() != QEvent::KeyPress) return false;
      // The keys that move the selection move it here, so that the list
      // hears of every move a key makes.
      const int count = list_->count(), from = list_->currentRow();
      // A page is as many rows as fit into the viewport, and at least one, so that the keys still
      // move in a very low list.
      const int page = std::max(1, list_->viewport()->height() / CLayerListCtrl::kRowHeight);
      int to = -2;
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up: to = from - 1; break;
        case Qt::Key_Down: to = from + 1; break;
        case Qt::Key_PageUp: to = from - page; break;
        case Qt::Key_PageDown: to = from + page; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count - 1; break;
        default: return false;
      }
      if (count == 0) return true;
      // The target is held inside the list: Up on the first row stays there, and with no row
      // selected (-1) both Up and Down go to row 0.
      to = std::max(0, std::min(to, count - 1));
      owner_->KeyDown();
      if (to == from) return true;
      owner_->MoveSelection(to);
      // Returning true keeps the key from the widget, which would otherwise move the selection a
      // second time.
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      owner_->ButtonDown();
      // The widget must not select on the press: the selection is left for ButtonUp, which first
      // finds out whether a box or a name was hit.
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      // A drag with the left button moves the selection over the names of
      // the rows it passes.
      auto* move = static_cast<QMouseEvent*>(event);
      if ((move->buttons() & Qt::LeftButton) == 0) return false;
      const QPoint p = move->position().toPoint();
      QListWidgetItem* item = list_->itemAt(p);
      // x is measured from the row's left edge, as in DrawRow and HitColumn.
      if (item != nullptr) owner_->DragOver(list_->row(item), p.x() - list_->visualItemRect(item).left());
      // The list's own drag selection would pass onto any row.
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      if (parent_ != nullptr) parent_->sendmessage(kLayerListNotice, 2, 0);
      return true;
    }
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    QListWidgetItem* item = list_->itemAt(p);
    // A release beside the rows is passed on as row -1, on which ButtonUp puts the remembered
    // selection back.
    const int row = item != nullptr ? list_->row(item) : -1;
    const int x = item != nullptr ? p.x() - list_->visualItemRect(item).left() : 0;
    if (owner_->ButtonUp(row, x) == 1 && parent_ != nullptr) parent_->sendmessage(kLayerListNotice, 1, 0);
    return true;
  }

 private:
  CLayerListCtrl* owner_;
  QListWidget* list_;
  qb::desk::Window* parent_;
};

CLayerListCtrl::CLayerListCtrl() = default;
CLayerListCtrl::~CLayerListCtrl() = default;

void CLayerListCtrl::Bind(qb::desk::ListBox* list, qb::desk::Window* parent) {
  list_ = list;
  parent_ = parent;
  // The former mouse filter goes first and takes itself off its widget before another one is
  // installed.
  mouse_.reset();
  if (auto* widget = list != nullptr ? qobject_cast<QListWidget*>(list->widget()) : nullptr) {
    mouse_ = std::make_unique<LayerListMouse>(this, widget, parent);
    widget->setItemDelegate(new LayerRowPainter(this, widget));
    // Holds because sizeHint gives every row the same height, and spares the list from measuring
    // each one.
    widget->setUniformItemSizes(true);
  }
}

namespace {

// Drawn on every row's paint: each picture is decoded once.
QPixmap statepicture(uint32_t id) {
  const QString key = QStringLiteral("qblayerstate:%1").arg(id);
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  const auto bytes = qb::res::image(id);
  // Only a picture that could be decoded is cached. Otherwise a null picture is returned, which
  // the callers test for before drawing, and the next paint tries again.
  if (!bytes.empty() && picture.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG"))
    QPixmapCache::insert(key, picture);
  return picture;
}

}  // namespace

// The sunken look comes from the order of lines: dark along the top and left, button colour along
// the bottom and right, then black just inside the top left. With the columns disabled the ground
// takes the button colour too.
void CLayerListCtrl::DrawBox(QPainter* painter, const QRect& box) const {
  const QPalette& pal = list_ != nullptr && list_->widget() != nullptr ? list_->widget()->palette() : QPalette();
  const QColor menu = pal.color(QPalette::Button);
  const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
  painter->fillRect(QRect(QPoint(l, t), QPoint(r, b)), columns_disabled ? menu : pal.color(QPalette::Base));
  painter->setPen(pal.color(QPalette::Dark));
  painter->drawPolyline(QPolygon({QPoint(l, b), QPoint(l, t), QPoint(r + 1, t)}));
  painter->setPen(menu);
  painter->drawPolyline(QPolygon({QPoint(l + 1, b), QPoint(r, b), QPoint(r, t)}));
  painter->setPen(Qt::black);
  painter->drawPolyline(QPolygon({QPoint(l + 1, b - 1), QPoint(l + 1, t + 1), QPoint(r, t + 1)}));
}

void CLayerListCtrl::DrawStateIcon(QPainter* painter, const QRect& box, uint32_t icon, uint32_t disabledicon) const {
  // The marks are drawn as icons are: their picture's corner above left of
  // the box.
  const QPixmap picture = statepicture(columns_disabled ? disabledicon : icon);
  if (!picture.isNull()) painter->drawPixmap(box.left() - 6, box.top() - 9, picture);
}

// With both columns the shown box covers x 1 to 20, the lock box 23 to 42, and the name starts at
// 46; with the lock column alone its box takes 1 to 20 and the name starts at 24. HitColumn
// repeats this layout in numbers of its own, so the two have to be changed together.
void CLayerListCtrl::DrawRow(QPainter* painter, const QRect& rect, int row, const QColor& text, const QColor& ground,
                             bool selected) const {
  const LayerListItem& item = rows_[static_cast<size_t>(row)];
  if (item.name.empty()) return;
  painter->setBrush(ground);
  int x = 1;
  const int left = rect.left(), top = rect.top();
  if (has_visibility) {
    const QRect box(QPoint(left + 1, top), QPoint(left + 20, top + 12));
    DrawBox(painter, box);
    if (item.shown != 0) DrawStateIcon(painter, box, kShownMark, kShownMarkDisabled);
    x = 23;
  }
  if (has_lock) {
    const QRect box(QPoint(left + x, top), QPoint(left + x + 19, top + 12));
    DrawBox(painter, box);
    if (item.locked != 0) DrawStateIcon(painter, box, kLockedMark, kLockedMarkDisabled);
    x += 22;
  }
  QRect area(QPoint(left + 1 + x, top), rect.bottomRight());
  painter->fillRect(area, ground);
  // The ground is filled before the area is narrowed, so the highlight reaches the right edge
  // while the text leaves 16 pixels for the current marker.
  area.setRight(area.right() - 16);
  painter->setPen(text);
  painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, QString::fromStdString(item.name));
  if (current_marker && selected) {
    const QPixmap marker = statepicture(kCurrentMarker);
    if (!marker.isNull()) painter->drawPixmap(rect.right() + 1 - 16, top, marker);
  }
}

int CLayerListCtrl::AddLayer(const std::string& name, int shown, int locked, int layerclass, int layer) {
  LayerListItem item;
  item.name = name;
  item.shown = shown != 0 ? 1 : 0;
  item.locked = locked != 0 ? 1 : 0;
  item.layerclass = layerclass;
  item.layer = layer;
  item.empty = IsLayerEmpty(name);
  // The record comes first, because RowText reads the text for the list from it.
  rows_.push_back(item);
  if (list_ != nullptr) list_->addstring(RowText(Count() - 1));
  return Count() - 1;
}

void CLayerListCtrl::Reset() {
  // The records go first; the painter skips widget rows that no longer have one.
  rows_.clear();
  if (list_ != nullptr) list_->resetcontent();
}

int CLayerListCtrl::GetCurSel() const {
  if (list_ == nullptr) return -1;
  const int row = list_->getcursel();
  // A selection without a record counts as none, so callers may index rows_ with any result that
  // is not negative.
  return row >= 0 && row < Count() ? row : -1;
}

void CLayerListCtrl::SetCurSel(int row) {
  // The old row is noted before the change, because it has to be redrawn without its marker.
  const int before = GetCurSel();
  if (list_ != nullptr) list_->setcursel(row);
  // The current marker follows the selection.
  if (before >= 0) refresh(before);
  if (row >= 0 && row < Count()) refresh(row);
}

int CLayerListCtrl::GetCurrentLayer() const {
  const int row = GetCurSel();
  // No selection gives layer 0, the main design.
  return row >= 0 ? rows_[static_cast<size_t>(row)].layer : 0;
}

int CLayerListCtrl::CountShown() const {
  int n = 0;
  for (const LayerListItem& r : rows_) n += r.shown != 0 ? 1 : 0;
  return n;
}

int CLayerListCtrl::CountLocked() const {
  int n = 0;
  for (const LayerListItem& r : rows_) n += r.locked != 0 ? 1 : 0;
  return n;
}

// Changes only the row's record and its drawing; the view's layer table is not touched.
void CLayerListCtrl::SetShownByLayer(int layer, int shown) {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].layer == layer) {
      rows_[r].shown = shown != 0 ? 1 : 0;
      refresh(static_cast<int>(r));
      return;
    }
}

// The flags are in row order, not by layer number, and out needs room for Count() entries.
void CLayerListCtrl::GetShownFlags(int* out) const {
  for (size_t r = 0; out != nullptr && r < rows_.size(); ++r) out[r] = rows_[r].shown;
}

std::string CLayerListCtrl::RowText(int row) const { return rows_[static_cast<size_t>(row)].name; }

void CLayerListCtrl::refresh(int row) {
  if (list_ == nullptr || row < 0 || row >= Count() || row >= list_->getcount()) return;
  // The rows are drawn from their records: a changed record only needs
  // its row drawn again.
  rows_[static_cast<size_t>(row)].empty = IsLayerEmpty(rows_[static_cast<size_t>(row)].name);
  auto* widget = qobject_cast<QListWidget*>(list_->widget());
  if (QListWidgetItem* item = widget != nullptr ? widget->item(row) : nullptr)
    widget->viewport()->update(widget->visualItemRect(item));
}

bool CLayerListCtrl::IsLayerEmpty(const std::string& text) const {
  // Whatever cannot be found out counts as not empty, so a row is grey only when the core reports
  // its section empty.
  if (view_ == nullptr || text.empty() || view_->GetZDoc() == nullptr) return false;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
  clearmsg();
  for (int n = 0; n <= lastlayer(*table); ++n) {
    if (displayname(*table, n) != text) continue;
    char section[16];
    // The main layer's section is ":S", layer 3's is ":O3".
    std::snprintf(section, sizeof section, n == 0 ? ":S" : ":O%d", n);
    // The main layer's items may sit at the top of the design rather than
    // in its section: it never counts as empty.
    if (n == 0) return false;
    const int empty = iemptysec(view_->GetZDoc(), section);
    clearmsg();
    return empty != 0;
  }
  return false;
}

// Gives 1 for the shown box, 2 for the lock box and 0 for the name. With both columns x 1 to 21 is
// the shown box and 22 to 42 the lock box. A disabled column does not answer, so a click on it
// counts as one on the name.
int CLayerListCtrl::HitColumn(int x) const {
  bool visibility = false;
  if (has_visibility && !columns_disabled && x >= 1 && x <= 21) visibility = true;
  if (visibility) return 1;
  const int from = has_visibility ? 22 : 1;
  if (has_lock && !lock_column_disabled && x >= from && x <= from + 20) return 2;
  return 0;
}

void CLayerListCtrl::readtable(zoverlayuse* table) const {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table);
  clearmsg();
}

void CLayerListCtrl::MoveSelection(int row) {
  if (list_ == nullptr || row < 0 || row >= Count()) return;
  // Only the list is moved here; SelectionChanged then compares the new row with saved_ and does
  // the rest.
  list_->setcursel(row);
  SelectionChanged();
}

void CLayerListCtrl::DragOver(int row, int x) {
  // saved_ is left alone during a drag, so the release can still compare with the row selected
  // before the press, or return to it.
  if (row < 0 || row >= Count() || row == GetCurSel() || HitColumn(x) != 0) return;
  if (rows_[static_cast<size_t>(row)].layerclass == kPrintClass) return;
  SetCurSel(row);
}

// Returns 1 when a shown box or a name was handled, so that the parent is told, and -1 for a lock
// box or a release beside the rows.
int CLayerListCtrl::ButtonUp(int row, int x) {
  if (view_ == nullptr || row < 0 || row >= Count()) {
    if (list_ != nullptr && saved_ >= 0) SetCurSel(saved_);
    return -1;
  }
  auto table = std::make_unique<zoverlayuse>();
  // A detached list changes only its own records of what is shown; the view's layer table is
  // neither read nor written for that.
  if (!detached) readtable(table.get());
  LayerListItem& item = rows_[static_cast<size_t>(row)];
  const int hit = HitColumn(x);
  const bool inrecord = !detached && item.layer >= 0 && item.layer < kOverlaySlots;
  if (hit == 2) {
    item.locked = item.locked != 0 ? 0 : 1;
    zdoc_tag* doc = view_->GetZDoc();
    uint8_t locked[kOverlaySlots + 1] = {};
    igetlockedlayers(doc, locked);
    if (item.layer >= 0 && item.layer <= lastlayer(*table)) locked[item.layer] = item.locked;
    isetlockedlayers(doc, locked);
    clearmsg();
    refresh(row);
    // Items on a layer that has just been locked must not stay selected.
    if (!SelectionOnUsableLayers(table.get())) view_->GetViewSelection()->Clear(true);
    locks_changed = true;
    return -1;
  }
  bool changed = false;
  if (hit == 1) {
    // The row selected before the press is the current layer, which cannot be hidden by its box.
    if (row != saved_) {
      item.shown = item.shown != 0 ? 0 : 1;
      if (inrecord) table->shown[item.layer] = item.shown;
      changed = true;
    }
    // A drag may have moved the selection before the release on the box, so it goes back.
    if (saved_ >= 0) SetCurSel(saved_);
  } else {
    if (item.shown == 0) {
      changed = true;
      // A print layer is left hidden here because the branch below toggles it; shown at this
      // point, it would be hidden again at once.
      if (item.layerclass != kPrintClass) {
        item.shown = 1;
        if (inrecord) table->shown[item.layer] = 1;
      }
    }
    if (row != saved_) {
      // A print layer cannot become current, so a click on its name acts like one on its shown box
      // and the selection returns to the old row.
      if (item.layerclass == kPrintClass) {
        item.shown = item.shown != 0 ? 0 : 1;
        if (inrecord) table->shown[item.layer] = item.shown;
        if (saved_ >= 0) SetCurSel(saved_);
        changed = true;
      } else {
        SetCurSel(row);
      }
    }
  }
  refresh(row);
  // The view is rebuilt only after a change of what is shown, not for a mere change of row.
  if (changed) ApplyVisibility(table.get());
  if (!SelectionOnUsableLayers(table.get()) && !view_->GetViewSelection()->IsEmpty()) {
    view_->GetViewSelection()->Clear(true);
    // Choosing the current tool again lets it start anew without the selection it may have been
    // working on.
    view_->SelectTool(view_->GetCurrentToolId());
  }
  saved_ = GetCurSel();
  return 1;
}

void CLayerListCtrl::SelectionChanged() {
  if (view_ == nullptr) return;
  auto table = std::make_unique<zoverlayuse>();
  if (!detached) readtable(table.get());
  int row = GetCurSel();
  // A second notice for the same row ends here.
  if (row < 0 || row == saved_) return;
  if (rows_[static_cast<size_t>(row)].layerclass == kPrintClass) {
    // Print layers are passed over in the direction of the move, wrapping at the ends: with rows 1
    // and 2 of that class, Down from row 0 lands on row 3. The count of tries ends the search when
    // no other class exists.
    const int step = row > saved_ ? 1 : -1;
    for (int tries = 0; tries < Count() && rows_[static_cast<size_t>(row)].layerclass == kPrintClass; ++tries) {
      row += step;
      if (row >= Count()) row = 0;
      if (row < 0) row = Count() - 1;
    }
    // Every row a print layer: the selection stays.
    if (rows_[static_cast<size_t>(row)].layerclass == kPrintClass) row = saved_;
  }
  bool changed = false;
  // row can be -1 here, when each row is a print layer and nothing was selected before.
  if (row >= 0 && rows_[static_cast<size_t>(row)].shown == 0) {
    rows_[static_cast<size_t>(row)].shown = 1;
    const int layer = rows_[static_cast<size_t>(row)].layer;
    if (!detached && layer >= 0 && layer < kOverlaySlots) table->shown[layer] = 1;
    changed = true;
  }
  SetCurSel(row);
  saved_ = row;
  // Moving to an ordinary layer hides the layers of classes 11 and 13; moving to one of those
  // leaves them as they are.
  if (!detached && row >= 0 && !aside(rows_[static_cast<size_t>(row)].layerclass)) {
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (!aside(rows_[r].layerclass)) continue;
      if (rows_[r].shown != 0) changed = true;
      rows_[r].shown = 0;
      if (rows_[r].layer >= 0 && rows_[r].layer < kOverlaySlots) table->shown[rows_[r].layer] = 0;
      refresh(static_cast<int>(r));
    }
  }
  if (changed) ApplyVisibility(table.get());
}

// Answers whether each layer that holds selected items is both shown and unlocked. Where nothing
// can be checked the answer is true, so that callers do not clear the selection without cause.
bool CLayerListCtrl::SelectionOnUsableLayers(const zoverlayuse* table) const {
  if (detached) return true;
  if (view_ == nullptr || view_->GetZDoc() == nullptr || table == nullptr) return true;
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(view_->GetZDoc(), locked);
  uint8_t held[kLayerFlags] = {};
  iGetOverlaysInSel(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record(), held);
  clearmsg();
  for (int n = 0; n < kLayerFlags && n < kOverlaySlots; ++n)
    if (held[n] != 0 && (table->shown[n] == 0 || locked[n] != 0)) return false;
  return true;
}

// Puts the table's shown flags into the view and redraws it. The zoom is measured before the flags
// are written, since the fit depends on what is shown.
void CLayerListCtrl::ApplyVisibility(zoverlayuse* table) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  zview_tag* zview = view_->GetZView();
  zwnddata_tag* window = view_->GetWndData();
  const bool sized = window->width > 0 && window->height > 0;
  // Whether the user had zoomed in past the fit of what was shown before:
  // such a zoom is kept.
  const zwnddata_tag saved = *window;
  // iscaletofit changes the window data it is given, so the data is copied, the fitted scale read
  // and the copy put back. With a fit of 1.0 and a scale of 2.5 the user has zoomed in, and the
  // zoom is kept.
  const float s0 = iscalefact(&window->transform);
  const int r0 = sized ? iscaletofit(doc, zview, window, 0.0f) : 0;
  const float s1 = iscalefact(&window->transform);
  const bool keepzoom = s0 > s1 && r0 != 0;
  *window = saved;
  clearmsg();
  // The view shows the layers of the record, and its display filter is
  // built again over them.
  if (!detached && table != nullptr) isetoverlaysused(doc, zview, table);
  clearmsg();
  // Comes after the flags are set, and gets no table from a detached list.
  RebuildDisplayFilter(doc, zview, detached ? nullptr : table);
  if (!keepzoom && sized) {
    const zwnddata_tag before = *window;
    const float a = iscalefact(&window->transform);
    const int r = iscaletofit(doc, zview, window, 0.0f);
    const float b = iscalefact(&window->transform);
    if (r0 != 0) {
      // A new fit is kept only if it zooms out. At a scale of 2.0 a fit of 3.0 is undone, while
      // one of 1.5 stays so that newly shown layers are in sight. A result of 0 falls back to the
      // window for an empty plot.
      if (b >= a && r == 1) *window = before;
      else if (r == 0) iscaletofitemptyplot(window);
    }
  }
  clearmsg();
  view_->RebuildPalette(0);
  view_->UpdateAllViews(nullptr);
  view_->Invalidate(true);
}

// ---------------------------------------------------------------- the dialog

CLayersDialog::CLayersDialog(CKMView* view, qb::desk::Window* parent) : qb::desk::Dialog(kTemplate), view_(view) {
  (void)parent;
  CLayersDlgOrder order;
  // Drawing order is used only if the option loads and has the value 2; otherwise the layers are
  // listed by number.
  draworder_ = order.Load(kOptionSystemThenUser, true) == 0 && order.GetInt("LayerDlgOrder") == 2;
  clearmsg();
}

void CLayersDialog::FillList() {
  list_.columns_disabled = false;
  list_.Reset();
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  const int last = lastlayer(*table);
  int order[kOverlaySlots + 1] = {};
  for (int n = 0; n <= last; ++n) order[n] = n;
  if (draworder_) {
    int drawn[kOverlaySlots + 1] = {};
    // An order the core cannot give completely stays the numbers' order.
    if (igetoverlayorder(doc, drawn) >= last)
      for (int n = 0; n <= last; ++n) order[n] = drawn[n];
  }
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(doc, locked);
  float curol = 0.0f;
  if (igetirealvar(doc, "CUROL", &curol) == 0) curol = 0.0f;
  const int current = static_cast<int>(curol);
  clearmsg();
  int currentrow = -1;
  for (int p = 0; p <= last; ++p) {
    const int n = order[p];
    // Skipped layers make rows and layer numbers differ: if layer 1 is deleted, row 1 holds layer
    // 2. Code that needs the number has to take it from the row's record.
    if (n < 0 || n > last || table->kinds[n] == kDeletedClass) continue;
    const int row = list_.AddLayer(displayname(*table, n), table->shown[n], locked[n], table->kinds[n], n);
    if (n == current) currentrow = row;
  }
  // Stays -1, no selection, when the current layer has no row.
  list_.SetCurSel(currentrow);
  // Takes the new selection as the remembered one, as a press would; the rows may have been
  // numbered anew.
  list_.ButtonDown();
}

bool CLayersDialog::oninitdialog() {
  list_.Bind(static_cast<qb::desk::ListBox*>(getdlgitem(kList)), this);
  // The view must be set before FillList, because AddLayer asks it whether each layer is empty.
  list_.SetView(view_);
  int rows = 1;
  if (view_ != nullptr && view_->GetZDoc() != nullptr) {
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
    clearmsg();
    rows = lastlayer(*table) + 1;
    // Deleted layers get no row and must not add to the height.
    for (int n = 0; n <= lastlayer(*table); ++n) rows -= table->kinds[n] == kDeletedClass ? 1 : 0;
  }
  for (uint32_t id : kHiddenButtons)
    if (qb::desk::Window* b = getdlgitem(id)) b->showwindow(qb::kShowHide);
  int available = 0;
  CMainFrame* frame = view_ != nullptr ? view_->GetMainFrame() : nullptr;
  if (frame != nullptr) {
    const qb::winrect r = frame->windowrect();
    available = r.bottom - r.top;
    if (const CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->exists()) {
      const qb::winrect b = bar->windowrect();
      // Four heights of the stage bar are kept free within the main frame.
      available -= 4 * (b.bottom - b.top);
    }
  } else if (view_ != nullptr) {
    const qb::winrect r = view_->GetClientRect();
    available = r.bottom - r.top;
  }
  visiblerows_ = rows;
  // If a row were 16 pixels high, 30 rows would need 510 pixels with the margin; in 500 there is
  // room for (500 - 30) / 16, that is 29.
  if (available > 0 && rows * CLayerListCtrl::kRowHeight + 30 > available)
    visiblerows_ = (available - 30) / CLayerListCtrl::kRowHeight;
  if (qb::desk::Window* list = getdlgitem(kList)) {
    if (QWidget* w = list->widget()) w->setFont(CreateFontLike(this));
    const qb::winrect lr = list->windowrect();
    const qb::winpoint topleft = screentoclient({lr.left, lr.top});
    const int height = visiblerows_ * CLayerListCtrl::kRowHeight + 6;
    const qb::winrect client = clientrect();
    // The dialog grows when the list does not fit: a client height of 200 and a list of 262 add 92
    // pixels. Otherwise the list is stretched to 15 pixels above the lower edge.
    if (client.bottom - 30 < height) {
      const qb::winrect w = windowrect();
      movewindow(w.left, w.top, w.right - w.left, w.bottom - w.top + height + 30 - client.bottom);
      list->movewindow(topleft.x, topleft.y, lr.right - lr.left, height);
    } else {
      list->movewindow(topleft.x, topleft.y, lr.right - lr.left, clientrect().bottom - 15 - topleft.y);
    }
    // The two buttons stay at their template top.
    for (auto [id, dx] : {std::pair<uint32_t, int>{kToggleShown, 3}, {kToggleLocked, 25}})
      if (qb::desk::Window* b = getdlgitem(id)) {
        const qb::winrect br = b->windowrect();
        b->movewindow(topleft.x + dx, screentoclient({br.left, br.top}).y, 20, 17);
      }
  }
  // Set before the rows are first drawn, as the name's place and the hit test depend on it.
  list_.has_lock = true;
  if (auto* b = static_cast<qb::desk::Button*>(getdlgitem(kToggleShown))) {
    b->setimage(6064);
    if (b->widget() != nullptr) b->widget()->setToolTip(QString::fromStdString(str(24687)));
  }
  if (auto* b = static_cast<qb::desk::Button*>(getdlgitem(kToggleLocked))) {
    b->setimage(6057);
    if (b->widget() != nullptr) b->widget()->setToolTip(QString::fromStdString(str(24688)));
  }
  // The dialog drops down under the stage bar's layers button.
  PlaceUnderLayerButton(this, frame);
  FillList();
  if (qb::desk::Window* b = getdlgitem(kCreate)) b->showwindow(qb::kShowHide);
  return true;
}

// Makes the selected row's layer the current one. Each way out of the dialog calls it, closing by
// the window's own button included.
void CLayersDialog::ApplyCurrentLayer() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  const int layer = list_.GetCurrentLayer();
  if (layer == doc->curoneup) return;
  // Called before SetCurrentLayer, while CUROL still gives the layer being left.
  view_->OnLayerSwitch(roundedcurol(doc), layer);
  SetCurrentLayer(view_, layer, 1);
  view_->DocumentChanged(nullptr);
}

// The stage bar's layers button names the current layer; a bar showing
// another window's design keeps its own.
void CLayersDialog::UpdateStageBar() {
  CMainFrame* frame = view_ != nullptr ? view_->GetMainFrame() : nullptr;
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  if (bar != nullptr && bar->View() == view_) bar->UpdateLayerButton();
}

void CLayersDialog::OnToggleAllShown() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const int current = list_.GetCurrentLayer();
  const int row = list_.GetCurSel();
  // If just one layer is shown, all are shown; otherwise all but the current one are hidden. With
  // 3 of 5 shown, the first press leaves one and the second shows five.
  const uint8_t state = list_.CountShown() == 1 ? 1 : 0;
  // The focus goes back to the list so that its keys work on after the click.
  if (qb::desk::Window* l = getdlgitem(kList)) l->setfocus();
  ApplyCurrentLayer();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
  for (int n = 0; n <= lastlayer(*table); ++n)
    if (table->kinds[n] != kDeletedClass) table->shown[n] = state;
  // The current layer stays shown in either case.
  if (current >= 0 && current < kOverlaySlots) table->shown[current] = 1;
  isetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
  clearmsg();
  view_->UpdateAllViews(nullptr);
  FillList();
  // The same layers are listed again, so the row number still points to the same layer.
  list_.SetCurSel(row);
  list_.ButtonDown();
}

void CLayersDialog::OnToggleAllLocked() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const int row = list_.GetCurSel();
  // One locked layer is enough to make this press unlock them all; only with none locked does it
  // lock them, the current layer included.
  const uint8_t state = list_.CountLocked() == 0 ? 1 : 0;
  if (qb::desk::Window* l = getdlgitem(kList)) l->setfocus();
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(view_->GetZDoc(), locked);
  // Going through the rows leaves the flags of layers without a row as they were.
  for (int r = 0; r < list_.Count(); ++r) {
    const int layer = list_.Row(r).layer;
    if (layer >= 0 && layer < kOverlaySlots) locked[layer] = state;
  }
  isetlockedlayers(view_->GetZDoc(), locked);
  clearmsg();
  list_.locks_changed = true;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
  clearmsg();
  if (!list_.SelectionOnUsableLayers(table.get())) view_->GetViewSelection()->Clear(true);
  view_->UpdateAllViews(nullptr);
  FillList();
  list_.SetCurSel(row);
  list_.ButtonDown();
}

void CLayersDialog::OnProperties() {
  ApplyCurrentLayer();
  UpdateStageBar();
  // The properties are not opened from here: the answer tells RunLayersCommand to do it once this
  // dialog has ended.
  enddialog(kPropertiesAnswer);
}

void CLayersDialog::onok() {
  ApplyCurrentLayer();
  UpdateStageBar();
  if (list_.locks_changed && view_ != nullptr) view_->SelectTool(view_->GetCurrentToolId());
  enddialog(qb::kAnswerOk);
}

// Cancel takes nothing back: shown and lock changes are already in the design, and the selected
// layer is still made current.
void CLayersDialog::OnClose() {
  ApplyCurrentLayer();
  UpdateStageBar();
  enddialog(qb::kAnswerCancel);
}

intptr_t CLayersDialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    // The low word is the control's id, the high word its notice.
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (id == kList && code == qb::kNotifyListSelChange) {
      list_.SelectionChanged();
      return 0;
    }
    if (id == kList && code == qb::kNotifyListDoubleClick) {
      onok();
      return 0;
    }
    if (code == qb::kNotifyButtonClicked) {
      if (id == kToggleShown) return OnToggleAllShown(), 0;
      if (id == kToggleLocked) return OnToggleAllLocked(), 0;
      if (id == kProperties) return OnProperties(), 0;
    }
  }
  if (message == kLayerListNotice) {
    if (wparam == 2) onok();
    // Notice 1 needs no further work, since ButtonUp has already done it.
    return 0;
  }
  if (message == qb::kMsgClose) {
    OnClose();
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void RunLayersCommand(CKMView* view) {
  if (view == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  const int before = doc != nullptr ? doc->curoneup : 0;
  bool lockschanged = false;
  for (;;) {
    CLayersDialog dialog(view);
    int answer = dialog.domodal(nullptr);
    // Each round has a dialog and list of its own, so a lock changed in an earlier round has to be
    // remembered here.
    lockschanged = lockschanged || dialog.List().locks_changed;
    if (answer == kPropertiesAnswer) answer = view->LayerProperties();
    if (answer != kLayersAgain) break;
  }
  // Done once after the last round, so that the tool starts anew on the layer and locks that hold
  // now.
  if ((doc != nullptr && doc->curoneup != before) || lockschanged) view->SelectTool(view->GetCurrentToolId());
}
