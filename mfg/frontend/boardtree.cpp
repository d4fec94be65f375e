/*
 * Shows boards and their folders as a sorted tree and tells the parent window of selections and
 * double clicks. Each item stores just the address of its record, so the records have to stay in
 * place while the items exist. The entries list is filled before LoadBoardHierarchy, with folders
 * ahead of their contents, since a parent is sought among the items already inserted. The searches
 * walk the tree with NextTreeItem and finish in SelectItem, whose change of current item reaches
 * the parent through selectionchanged.
 */
#include "mfg/frontend/boardtree.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstring>

#include "defaults/catalogue/plotstyles.h"
#include "defaults/defaults.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"

namespace {

constexpr int kEntryRole = Qt::UserRole + 1;
constexpr uint32_t kImageStrip = 136;

// The board and folder pictures of the strip (16 wide, 15 high), or none
// when the strip is missing.
QIcon stripicon(int index, int chosen) {
  // The strip is decoded on the first call and then shared by all later icons.
  static QImage strip = [] {
    QImage image;
    const auto bytes = qb::res::image(kImageStrip);
    if (!bytes.empty()) image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    if (!image.isNull()) {
      // The strip's mask colour is see-through.
      image = image.convertToFormat(QImage::Format_ARGB32);
      // Zero in this format is a fully transparent pixel, so the grey 0xC0C0C0 vanishes wherever
      // it occurs in the strip.
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if ((image.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0) image.setPixel(x, y, 0);
    }
    return image;
  }();
  // Both pictures have to lie within the strip: indices 13 and 14 need a width of at least 15 x 16
  // = 240 pixels.
  if (strip.isNull() || (std::max(index, chosen) + 1) * 16 > strip.width()) return QIcon();
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(strip.copy(index * 16, 0, 16, 15)));
  icon.addPixmap(QPixmap::fromImage(strip.copy(chosen * 16, 0, 16, 15)), QIcon::Selected);
  return icon;
}

// Folders are read through the board type as well, so for an entry not yet known to be a board
// only the common header part may be used.
const zidbboard* header(const void* entry) { return static_cast<const zidbboard*>(entry); }

}  // namespace

CBRDTreeCtrl::~CBRDTreeCtrl() {
  if (exists()) destroywindow();
}

bool CBRDTreeCtrl::Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  if (parent == nullptr || parent->widget() == nullptr) return false;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleTabStop;
  QWidget* w = qb::desk::makecontrol("SysTreeView32", style, std::string(), parent->widget());
  if (w == nullptr || !attach(w, parent, id)) return false;
  movewindow(rect.left, rect.top, rect.width(), rect.height());
  QTreeWidget* t = tree();
  t->setHeaderHidden(true);
  t->setRootIsDecorated(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  // The tree widget is the connection's context object, so both connections end when the widget is
  // destroyed.
  QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    selectionchanged();
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item, int) { DoubleClicked(item); });
  return true;
}

QTreeWidget* CBRDTreeCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

// An item without a stored address yields null, because an empty variant converts to 0.
void* CBRDTreeCtrl::entryof(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<void*>(item->data(0, kEntryRole).value<quintptr>());
}

bool CBRDTreeCtrl::IsBoard(const void* entry) { return entry != nullptr && header(entry)->header.hierKind == 1; }

// Takes fixed-size fields that may be filled to the last byte without a closing zero, hence
// strnlen throughout. A board with code B12 and description White becomes "B12 (White) " with a
// trailing space; a folder shows its name alone.
std::string CBRDTreeCtrl::Label(const void* entry) {
  if (entry == nullptr) return std::string();
  if (IsBoard(entry)) {
    const zidbboard* b = header(entry);
    return qb::toutf8(std::string(b->code, strnlen(b->code, sizeof b->code)) + " (" +
                      std::string(b->description, strnlen(b->description, sizeof b->description)) + ") ");
  }
  const auto* f = static_cast<const zidbboardfolder*>(entry);
  return qb::toutf8(std::string(f->folderName, strnlen(f->folderName, sizeof f->folderName)));
}

void CBRDTreeCtrl::LoadBoardHierarchy() {
  if (entries.empty() || tree() == nullptr) return;
  imagesmade_ = true;
  for (void* entry : entries) {
    if (entry == nullptr) continue;
    const zidbboard* h = header(entry);
    // The header's description names the folder that holds the entry.
    const std::string key(h->header.description, strnlen(h->header.description, sizeof h->header.description));
    // The header's identifier serves as the depth: an entry of level 2 looks for a level 1 folder
    // of that name. When none is found the entry goes to the top level.
    QTreeWidgetItem* parent = FindParentItem(nullptr, key.c_str(), h->header.identifier - 1);
    InsertBoardEntry(entry, parent);
  }
}

// Siblings are sorted again after each insertion by their label, boards and folders mixed. The
// text is therefore set before the item joins the tree.
QTreeWidgetItem* CBRDTreeCtrl::InsertBoardEntry(void* entry, QTreeWidgetItem* parent) {
  QTreeWidget* t = tree();
  if (t == nullptr || entry == nullptr) return nullptr;
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromStdString(Label(entry)));
  item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
  item->setIcon(0, IsBoard(entry) ? stripicon(13, 14) : stripicon(9, 10));
  if (parent != nullptr) {
    parent->addChild(item);
    parent->sortChildren(0, Qt::AscendingOrder);
  } else {
    t->addTopLevelItem(item);
    t->sortItems(0, Qt::AscendingOrder);
  }
  return item;
}

// Searches depth first, starting from the top level for a null item, and returns the first match.
QTreeWidgetItem* CBRDTreeCtrl::FindParentItem(QTreeWidgetItem* item, const char* key, int level) const {
  QTreeWidget* t = tree();
  if (t == nullptr) return nullptr;
  if (item != nullptr) {
    if (const void* entry = entryof(item)) {
      const zidbboard* h = header(entry);
      // Levels grow downwards, so a branch already below the wanted level is given up. At the
      // wanted level the name alone decides and the children are not searched: for level 1, level
      // 0 items are opened, level 1 items compared and level 2 never reached.
      if (level < h->header.identifier) return nullptr;
      if (level == h->header.identifier) return std::strncmp(h->header.name, key, sizeof h->header.name) == 0 ? item : nullptr;
    }
  }
  const int count = item != nullptr ? item->childCount() : t->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* child = item != nullptr ? item->child(i) : t->topLevelItem(i);
    if (QTreeWidgetItem* hit = FindParentItem(child, key, level)) return hit;
  }
  return nullptr;
}

zidbboard* CBRDTreeCtrl::GetSelectedBoard() const {
  QTreeWidget* t = tree();
  if (t == nullptr) return nullptr;
  QTreeWidgetItem* item = t->currentItem();
  // Qt can keep a current item that is no longer selected, so both conditions are checked. A
  // selected folder gives null.
  if (item == nullptr || !item->isSelected()) return nullptr;
  void* entry = entryof(item);
  return IsBoard(entry) ? static_cast<zidbboard*>(entry) : nullptr;
}

// Gives the item after this one in reading order, and the first for null. It takes the first
// child, else the next sibling, else the next sibling of the nearest ancestor that has one: A with
// children B and C, followed by D, gives A, B, C, D, then null.
QTreeWidgetItem* CBRDTreeCtrl::NextTreeItem(QTreeWidgetItem* item) const {
  QTreeWidget* t = tree();
  if (t == nullptr) return nullptr;
  if (item == nullptr) return t->topLevelItemCount() > 0 ? t->topLevelItem(0) : nullptr;
  if (item->childCount() > 0) return item->child(0);
  for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) {
    QTreeWidgetItem* up = at->parent();
    const int index = up != nullptr ? up->indexOfChild(at) : t->indexOfTopLevelItem(at);
    const int count = up != nullptr ? up->childCount() : t->topLevelItemCount();
    if (index + 1 < count) return up != nullptr ? up->child(index + 1) : t->topLevelItem(index + 1);
  }
  return nullptr;
}

void CBRDTreeCtrl::SelectItem(QTreeWidgetItem* item) {
  QTreeWidget* t = tree();
  if (t == nullptr || item == nullptr) return;
  t->setCurrentItem(item);
  // GetSelectedBoard counts an item only when it is both current and selected.
  item->setSelected(true);
  // Scrolling to an item also opens its collapsed parent folders.
  t->scrollToItem(item);
}

void CBRDTreeCtrl::ClearSelection() {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  t->clearSelection();
  // Dropping the current item too makes the parent hear of the change, with a null item in the
  // message.
  t->setCurrentItem(nullptr);
}

// When several boards share a key, the first in tree order wins. Without a match the answer is 0
// and the selection stays as it was.
int CBRDTreeCtrl::SelectBoardByKey(int key) {
  for (QTreeWidgetItem* item = NextTreeItem(nullptr); item != nullptr; item = NextTreeItem(item)) {
    const void* entry = entryof(item);
    if (IsBoard(entry) && header(entry)->keyId == key) {
      SelectItem(item);
      return 1;
    }
  }
  return 0;
}

int CBRDTreeCtrl::SelectBoardByDescription(const std::string& text) {
  if (text.empty()) return 0;
  // The text is converted once to the records' own encoding, so the loop compares plain bytes. The
  // whole description has to match, not the label with its code.
  const std::string bytes = qb::fromutf8(text);
  for (QTreeWidgetItem* item = NextTreeItem(nullptr); item != nullptr; item = NextTreeItem(item)) {
    const void* entry = entryof(item);
    if (!IsBoard(entry)) continue;
    const zidbboard* b = header(entry);
    if (std::string(b->description, strnlen(b->description, sizeof b->description)) == bytes) {
      SelectItem(item);
      return 1;
    }
  }
  return 0;
}

// An existing board selection is kept. Otherwise the startup default is sought by its description,
// and if it is unset or not in the tree the first board is taken. The answer is 0 when no board
// could be selected.
int CBRDTreeCtrl::SelectStartupBoard() {
  if (GetSelectedBoard() != nullptr) return 1;
  CStartupDefaultBoard option(nullptr, "");
  option.Load(kDefaultsSystemThenUser);
  const CDefault* first = option.Child(0);
  const auto* value = dynamic_cast<const CCADDefault*>(first);
  if (value == nullptr || SelectBoardByDescription(value->GetText()) == 0) {
    for (QTreeWidgetItem* item = NextTreeItem(nullptr); item != nullptr; item = NextTreeItem(item))
      if (IsBoard(entryof(item))) {
        SelectItem(item);
        break;
      }
  }
  return GetSelectedBoard() != nullptr ? 1 : 0;
}

void CBRDTreeCtrl::selectionchanged() {
  QTreeWidget* t = tree();
  if (t == nullptr || parent() == nullptr) return;
  // Sent for folders and for a cleared selection as well, so the receiver has to expect a null
  // item or one that is no board.
  parent()->sendmessage(WM_BRDTREE_SELCHANGED, reinterpret_cast<uintptr_t>(t->currentItem()),
                        static_cast<intptr_t>(dlgctrlid()));
}

void CBRDTreeCtrl::DoubleClicked(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  // Selecting first lets the parent's handler ask GetSelectedBoard for the clicked board. The
  // control id travels in the first parameter here, but in the second for a selection change.
  SelectItem(item);
  // Folders open and close as usual and tell nobody.
  if (IsBoard(entryof(item)) && parent() != nullptr) parent()->sendmessage(WM_BRDTREE_DBLCLK, dlgctrlid(), 0);
}
