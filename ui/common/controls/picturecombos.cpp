#include "ui/common/controls/picturecombos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

// The painters ask for the pictures on every paint and size hint: each is
// decoded once and then taken from the cache.
QPixmap pixmapof(uint32_t id) {
  const QString key = QStringLiteral("qbpicturecombo:%1").arg(id);
  QPixmap p;
  if (QPixmapCache::find(key, &p)) return p;
  const std::span<const uint8_t> bytes = qb::res::image(id);
  if (!bytes.empty() && p.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG")) QPixmapCache::insert(key, p);
  return p;
}

QIcon pictureof(uint32_t id) { return QIcon(pixmapof(id)); }

// Each entry keeps the picture its value gives in this role, so the
// painters need nothing of the combo's owner.
constexpr int kPictureRole = Qt::UserRole + 1;

// The list's rows: the value's picture on white, framed in blue while the
// row is the selected one.
class PictureDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    DrawPictureEntry(painter, option.rect, index.data(kPictureRole).toUInt(),
                     (option.state & QStyle::State_Selected) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(pixmapof(index.data(kPictureRole).toUInt()).width(), CPictureComboBox::MeasureItem());
  }
};

// The selection field: the chosen entry's picture, framed while the combo
// has the focus. Without a choice the picture of the value the list
// reports for it, unless the class leaves the field blank.
class PictureField : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* c = qobject_cast<QComboBox*>(object);
    if (c == nullptr || event->type() != QEvent::Paint || c->isEditable()) return false;
    QPainter painter(c);
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = false;
    c->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, c);
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    const int index = c->currentIndex();
    if (index < 0 && c->property("qbblankfield").toBool()) return true;
    const uint32_t id = index >= 0 ? c->itemData(index, kPictureRole).toUInt() : c->property("qbfieldpicture").toUInt();
    DrawPictureEntry(&painter, field, id, c->hasFocus());
    return true;
  }
};

}  // namespace

bool DrawPictureEntry(QPainter* painter, const QRect& r, uint32_t bitmapid, bool framed) {
  const QPixmap picture = pixmapof(bitmapid);
  if (painter == nullptr || picture.isNull()) return false;
  painter->save();
  painter->fillRect(r, Qt::white);
  painter->setClipRect(r);
  painter->drawPixmap(r.topLeft(), picture);
  painter->setClipping(false);
  if (framed) {
    painter->setPen(QPen(QColor(0, 0, 255), 1));
    painter->setBrush(Qt::NoBrush);
    const QPoint corners[] = {{r.left(), r.top()},
                              {r.left() + r.width() - 1, r.top()},
                              {r.left() + r.width() - 1, r.top() + r.height() - 1},
                              {r.left(), r.top() + r.height() - 1},
                              {r.left(), r.top()}};
    painter->drawPolyline(corners, 5);
  }
  painter->restore();
  return true;
}

int CPictureComboBox::AddEntry(intptr_t data) {
  int at = getcount();
  if (sorted_ || (style() & qb::kComboSort) != 0) {
    at = 0;
    while (at < getcount() && CompareItem(EntryData(at), data) <= 0) ++at;
  }
  const int index = insertstring(at, std::to_string(data));
  if (index < 0) return index;
  setitemdata(index, static_cast<uintptr_t>(data));
  if (auto* c = qobject_cast<QComboBox*>(widget())) {
    // Drawn by the combo's own painters: the entries show no text.
    if (!c->property("qbpictures").toBool()) {
      c->setProperty("qbpictures", true);
      c->setProperty("qbblankfield", !DrawsIndex(-1));
      c->setProperty("qbfieldpicture", GetItemBitmapId(-1));
      c->setItemDelegate(new PictureDelegate(c));
      c->installEventFilter(new PictureField(c));
    }
    c->setItemIcon(index, pictureof(GetItemBitmapId(data)));
    c->setItemData(index, GetItemBitmapId(data), kPictureRole);
  }
  return index;
}

void CDimTextPosComboBox::FillPositions(int value) {
  if (value >= 0) {
    AddEntry(value);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (standard_ == 0) AddEntry(i);
    else setitemdata(i, static_cast<uintptr_t>(i));
  }
  standard_ = 1;
}

bool FillArrowTypes(CPictureComboBox* combo) {
  if (combo == nullptr) return false;
  combo->resetcontent();
  for (int i = 0; i < 12; ++i) combo->AddEntry(i);
  return true;
}

bool CArrowSizePtComboBox::Attach(qb::desk::Window* dialog, uint32_t id) {
  qb::desk::Window* w = dialog != nullptr ? dialog->getdlgitem(id) : nullptr;
  auto* c = w != nullptr ? qobject_cast<QComboBox*>(w->widget()) : nullptr;
  if (c == nullptr || c->lineEdit() == nullptr) return false;
  // Typing alone: a choice from the list or a text set by the program
  // leaves the flag as it is.
  QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString&) { edited = 1; });
  return true;
}
