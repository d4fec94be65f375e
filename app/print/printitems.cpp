/*
 * Lets the user choose, rename and adjust the print items of a document, each a name with a text
 * of layer positions. The path is the same for a chosen item and a clicked layer: the text becomes
 * positions, the layer order turns these into shown overlays, and showlayers passes them to the
 * layer list and the view. The view follows at once, while names and layer texts change in the
 * dialog's item list, which ChooseAndClose hands back to the document. While filling_ is set, the
 * dialog is changing its own controls, and their notices are not taken as the user's.
 */
#include "app/print/printitems.h"

#include <QFontMetrics>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "platform/qt/docview.h"
#include "platform/qt/qtdc.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/props/currentlayer.h"

namespace qb::print {

std::vector<int> itemlayers(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // A word counts only as a whole number from 0 to 99999: "1 x 4a 5" gives 1 and 5. Repeated
    // numbers stay in the result.
    if (end != word.c_str() && *end == '\0' && v >= 0 && v < 100000) out.push_back(static_cast<int>(v));
  }
  return out;
}

std::vector<bool> shownlayers(const std::vector<int>& positions, const std::vector<int>& order, int count) {
  std::vector<bool> shown(kOverlaySlots, false);
  for (int k : positions) {
    // Positions count from 1 and lead through the order to an overlay: with order 0 5 7 and a
    // count of 2, positions 1 and 3 show overlays 0 and 7, and 4 is dropped. The count leaves out
    // the first entry, hence count + 1.
    if (k < 1 || k > count + 1 || k - 1 >= static_cast<int>(order.size())) continue;
    const int overlay = order[static_cast<size_t>(k - 1)];
    if (overlay >= 0 && overlay < kOverlaySlots) shown[static_cast<size_t>(overlay)] = true;
  }
  return shown;
}

std::string togglelayer(const std::string& text, int p) {
  std::vector<int> positions = itemlayers(text);
  // Removing writes the remaining numbers afresh: "1 3 4" without 3 becomes "1 4 " with a blank at
  // its end. Adding keeps the text and appends a blank and the number, so putting 3 back leaves
  // two blanks before it, which itemlayers reads like one.
  for (size_t k = 0; k < positions.size(); ++k) {
    if (positions[k] != p) continue;
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(k));
    std::string out;
    for (int q : positions) out += std::to_string(q) + " ";
    return out;
  }
  return text + " " + std::to_string(p);
}

}  // namespace qb::print

namespace {

constexpr uint32_t kTemplate = 412, kCreateTemplate = 416;
// What the layer list tells the dialog of a click on a row.
constexpr uint32_t kLayerListNotice = 1169;
constexpr uint32_t kItemList = 2425, kLayerList = 2396, kName = 2395, kCreate = 2391, kDelete = 1199, kNewName = 2401;
constexpr int kNameChars = 30;
constexpr uint32_t kPrintItemsCommand = 2410;
constexpr int kUnusedOverlay = 99;

QListWidget* listwidget(const qb::desk::Dialog* d, uint32_t id) {
  qb::desk::Window* w = d->getdlgitem(id);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}

// The core keeps the names in code page 936; the dialog shows and edits them
// as the toolkit's text.
std::string itemname(const zprintitem* item) {
  return qb::toutf8(std::string(item->name, strnlen(item->name, sizeof item->name)));
}
std::string itemtext(const zprintitem* item) {
  return std::string(item->overlay, strnlen(item->overlay, sizeof item->overlay));
}

}  // namespace

void CPrintItemsListCtrl::drawitem(qb::desk::listdrawitem& item) {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (l == nullptr || item.dc == nullptr || item.index < 0 || item.index >= l->count()) return;
  const bool chosen = (item.state & qb::desk::kItemSelected) != 0;
  using qb::desk::syscolour;
  const qb::colorref back = qb::desk::getsyscolour(chosen ? syscolour::highlight : syscolour::window);
  const qb::winrect& r = item.rect;
  item.dc->fillrect({r.left, r.top, r.right, r.bottom}, back);
  item.dc->setbkmode(qb::dcbkmode::transparent);
  item.dc->settextcolor(qb::desk::getsyscolour(chosen ? syscolour::highlighttext : syscolour::windowtext));
  const std::string text = l->item(item.index)->text().toStdString();
  int32_t tw = 0, th = 0;
  item.dc->textextentutf8(text, &tw, &th);
  // Centred by height: a text 14 high in a row of 20 starts 3 below the top.
  item.dc->textoututf8(r.left + 2, r.top + (r.bottom - r.top - th) / 2, text);
  if (!chosen) return;
  const qb::desk::bitmap icon = qb::desk::loadbitmap(kChosenIcon, back);
  if (!icon) return;
  qb::desk::QtDC source(icon);
  const qb::winrect b{0, 0, icon->width(), icon->height()};
  // The mark is drawn 16 pixels in from the row's right edge.
  item.dc->bitblt(r.right - 16, r.top + (r.bottom - r.top - b.bottom) / 2, b.right, b.bottom, &source, 0,
                  0, qb::kBlitSrcCopy);
}

CPrintItems::CPrintItems(CKMView* view) : qb::desk::Dialog(kTemplate), view_(view) {}

// The list filled by igetprintitems belongs to the dialog and goes with it, however it was closed.
CPrintItems::~CPrintItems() { idelpritem(&items_); }

// Finds the item by its place in the list, which is also its row. A current_ of -1, as for an
// empty list, gives null, and callers must expect that.
zprintitem* CPrintItems::chosen() const {
  int k = 0;
  for (zprintitem* i = items_; i != nullptr; i = i->next, ++k)
    if (k == current_) return i;
  return nullptr;
}

int CPrintItems::ItemCount() const {
  int n = 0;
  for (const zprintitem* i = items_; i != nullptr; i = i->next) ++n;
  return n;
}

std::string CPrintItems::ItemText(int k) const {
  if (QListWidget* l = listwidget(this, kItemList))
    if (QListWidgetItem* i = l->item(k)) return i->text().toStdString();
  return std::string();
}

bool CPrintItems::LayerChecked(int k) const { return k >= 0 && k < layerlist_.Count() && layerlist_.Row(k).shown != 0; }

std::string CPrintItems::ChosenLayers() const {
  const zprintitem* i = chosen();
  return i != nullptr ? itemtext(i) : std::string();
}

bool CPrintItems::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return true;
  if (!itemlist_.exists()) itemlist_.subclasslist(kItemList, this);
  arrange();
  igetprintitems(doc, &items_);
  const int current = igetcurrentprintitemid(doc);
  // Filling the controls can send the same notices as the user's actions; without the flag they
  // could run ChooseItem and Rename on a half-filled dialog.
  filling_ = true;
  if (QListWidget* l = listwidget(this, kItemList)) {
    l->clear();
    // If no item has the current id, the first one is chosen; with no items at all current_ is -1.
    int k = 0, at = 0;
    for (const zprintitem* i = items_; i != nullptr; i = i->next, ++k) {
      auto* row = new QListWidgetItem(QString::fromStdString(itemname(i)));
      row->setData(Qt::UserRole, i->id);
      l->addItem(row);
      if (i->id == current) at = k;
    }
    current_ = k > 0 ? at : -1;
    if (current_ >= 0) l->setCurrentRow(current_);
    // The list box tells of clicks only; an item chosen with the arrow keys
    // is chosen all the same.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int row) {
      // A click can come through windowproc as well; comparing with current_ keeps this handler
      // from choosing a row already chosen.
      if (!filling_ && row >= 0 && row != current_) ChooseItem(row);
    });
  }
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kName))) e->limittext(kNameChars);
  if (const zprintitem* i = chosen()) setdlgitemtext(kName, itemname(i));
  // The layers in overlay order.
  order_.assign(kOverlaySlots, 0);
  count_ = igetoverlayorder(doc, order_.data());
  // The loops over the order run up to and including count_, so it must stay below the number of
  // slots. A value out of range leaves the first entry alone.
  if (count_ < 0 || count_ >= kOverlaySlots) count_ = 0;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  clearmsg();
  entries_.clear();
  for (int k = 0; k <= count_; ++k) {
    const int n = order_[static_cast<size_t>(k)];
    // Skipped overlays make the row numbers differ from the places in the order: a row is an index
    // into entries_, and ToggleItemLayer searches the order again for the overlay.
    if (n < 0 || n >= kOverlaySlots || table->kinds[n] == kUnusedOverlay) continue;
    std::string name(table->names[n], strnlen(table->names[n], sizeof table->names[n]));
    name = name == "S" ? std::string(qb::res::string(22128)) : qb::toutf8(name);
    entries_.push_back(entry{name, n});
  }
  layerlist_.Bind(dynamic_cast<qb::desk::ListBox*>(getdlgitem(kLayerList)), this);
  layerlist_.SetView(view_);
  layerlist_.Reset();
  for (const entry& e : entries_) layerlist_.AddLayer(e.name, 0, 0, table->kinds[e.overlay], e.overlay);
  showlayers();
  for (uint32_t id : {kCreate, kDelete})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  filling_ = false;
  return true;
}

// The item list is thirty letters wide and 140 pixels high, the layer list
// beside it a little wider; the labels, the name and the buttons follow
// them, and the dialog fits around all of them.
void CPrintItems::arrange() {
  qb::desk::Window* items = getdlgitem(kItemList);
  qb::desk::Window* layers = getdlgitem(kLayerList);
  if (items == nullptr || layers == nullptr || items->widget() == nullptr) return;
  // The font comes first because the width below is measured in its letters. With an A of 8 pixels
  // the item list is 240 wide, and the layer list starts 247 from x and is 259 wide.
  items->widget()->setFont(CreateFontLike(this));
  const QFontMetrics m(items->widget()->font());
  const int width = 30 * m.horizontalAdvance(QLatin1Char('A')), height = 140, gap = 7;
  itemlist_.setitemheight(std::max(16, m.height() + 2));
  const qb::winrect at = items->windowrect();
  const qb::winpoint origin = screentoclient(qb::winpoint{at.left, at.top});
  const int x = origin.x, y = origin.y;
  items->movewindow(x, y, width, height);
  layers->movewindow(x + width + gap, y, width + 19, height);
  auto place = [this](uint32_t id, int left, int top) {
    if (qb::desk::Window* w = getdlgitem(id)) {
      const qb::winrect r = w->windowrect();
      w->movewindow(left, top, r.right - r.left, r.bottom - r.top);
    }
  };
  // The "层:" label sits above the layer list.
  for (qb::desk::Window* w : children())
    if (w->text() == std::string("层:")) {
      const qb::winrect r = w->windowrect();
      w->movewindow(x + width + gap, screentoclient(qb::winpoint{r.left, r.top}).y, r.right - r.left, r.bottom - r.top);
    }
  const int below = y + height + gap;
  for (qb::desk::Window* w : children())
    if (w->text() == std::string("名称:")) {
      const qb::winrect r = w->windowrect();
      w->movewindow(x, below + 2, r.right - r.left, r.bottom - r.top);
    }
  const qb::winrect name = getdlgitem(kName) != nullptr ? getdlgitem(kName)->windowrect() : qb::winrect{};
  place(kName, x + 40, below);
  const int buttons = below + (name.bottom - name.top) + gap;
  const int right = x + 2 * width + gap + 19;
  int bottom = buttons;
  int left = right;
  // Laid from the right edge towards the left: Cancel ends at the edge, OK ends a gap before it,
  // and the tallest button sets the bottom.
  for (uint32_t id : {static_cast<uint32_t>(qb::kAnswerCancel), static_cast<uint32_t>(qb::kAnswerOk)})
    if (qb::desk::Window* w = getdlgitem(id)) {
      const qb::winrect r = w->windowrect();
      left -= r.right - r.left;
      w->movewindow(left, buttons, r.right - r.left, r.bottom - r.top);
      left -= gap;
      bottom = std::max(bottom, buttons + (r.bottom - r.top));
    }
  place(kCreate, x, buttons);
  const qb::winrect window = windowrect(), client = clientrect();
  // The size given to movewindow includes the frame, so the frame's share is found as window less
  // client and added to the content's.
  const int framew = (window.right - window.left) - (client.right - client.left);
  const int frameh = (window.bottom - window.top) - (client.bottom - client.top);
  movewindow(window.left, window.top, right + x + framew, bottom + gap + frameh);
  // Under the stage bar's print items button, when the view has a frame.
  CMainFrame* frame = view_ != nullptr ? view_->GetMainFrame() : nullptr;
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  const int group = bar != nullptr && bar->exists() ? bar->GroupOfCommand(kPrintItemsCommand) : -1;
  if (group >= 0) {
    const qb::winrect b = bar->ButtonRect(static_cast<size_t>(group));
    const qb::winpoint under = bar->clienttoscreen(qb::winpoint{b.left, b.bottom});
    const qb::winrect now = windowrect();
    movewindow(under.x, under.y, now.right - now.left, now.bottom - now.top);
  }
}

// The steps must run in this order, each using what the one before left in the members:
// positions_, then shown_, then the list and the view. Call it after the chosen item or its text
// has changed.
void CPrintItems::showlayers() {
  ReadItemLayers();
  MarkShownLayers();
  for (const entry& e : entries_) layerlist_.SetShownByLayer(e.overlay, shown_[static_cast<size_t>(e.overlay)] ? 1 : 0);
  ApplyShownLayers();
}

void CPrintItems::ReadItemLayers() {
  const zprintitem* i = chosen();
  positions_ = qb::print::itemlayers(i != nullptr ? itemtext(i) : std::string());
}

void CPrintItems::MarkShownLayers() { shown_ = qb::print::shownlayers(positions_, order_, count_); }

void CPrintItems::ApplyShownLayers() {
  if (view_ == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  if (doc != nullptr) {
    // The view's selection takes exactly the layers the item shows; an
    // item that names none restricts nothing, and every layer is drawn.
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(doc, view_->GetZView(), table.get());
    // Written back only if it was read: otherwise a table still zeroed would replace the view's
    // own.
    if (msgok()) {
      const bool any = std::find(shown_.begin(), shown_.end(), true) != shown_.end();
      for (int n = 0; n < kOverlaySlots; ++n)
        table->shown[n] = any ? (static_cast<size_t>(n) < shown_.size() && shown_[static_cast<size_t>(n)] ? 1 : 0)
                              : (n <= table->count ? 1 : 0);
      isetoverlaysused(doc, view_->GetZView(), table.get());
    }
    clearmsg();
  }
  view_->RebuildPalette(0);
  view_->invalidate(true);
}

void CPrintItems::ChooseItem(int k) {
  if (k < 0 || k >= ItemCount()) return;
  current_ = k;
  if (QListWidget* l = listwidget(this, kItemList)) {
    filling_ = true;
    l->setCurrentRow(k);
    filling_ = false;
  }
  showlayers();
  // Without the flag the changed text would reach Rename as if it had been typed.
  filling_ = true;
  if (const zprintitem* i = chosen()) setdlgitemtext(kName, itemname(i));
  filling_ = false;
}

void CPrintItems::ClickLayer(int k) {
  // The first layer (the main design) belongs to every item.
  if (k <= 0 || k >= LayerCount()) return;
  zprintitem* item = chosen();
  if (item == nullptr) return;
  // False means nothing was changed, because the overlay is not in the order or the text would be
  // too long; the list and view then need no new drawing.
  if (!ToggleItemLayer(entries_[static_cast<size_t>(k)].overlay)) return;
  layerlist_.changed = true;
  showlayers();
}

bool CPrintItems::ToggleItemLayer(int overlay) {
  zprintitem* item = chosen();
  if (item == nullptr) return false;
  int p = 0;
  // The item keeps positions and not overlay numbers: with order 0 5 7, overlay 7 becomes position
  // 3. A p of 0 is no position and so means not found.
  for (int q = 0; q <= count_; ++q)
    if (order_[static_cast<size_t>(q)] == overlay) {
      p = q + 1;
      break;
    }
  if (p == 0) return false;
  const std::string text = qb::print::togglelayer(itemtext(item), p);
  // A text the record cannot hold leaves the item as it was.
  if (text.size() >= sizeof item->overlay) return false;
  std::memset(item->overlay, 0, sizeof item->overlay);
  std::memcpy(item->overlay, text.data(), text.size());
  return true;
}

void CPrintItems::Rename(const std::string& name) {
  zprintitem* item = chosen();
  if (item == nullptr) return;
  // Thirty characters, and never a character cut in two where the record's
  // bytes end.
  std::string stored = qb::fromutf8(QString::fromStdString(name).left(kNameChars).toStdString());
  size_t keep = 0;
  for (size_t at = 0; at < stored.size();) {
    // A byte from 0x81 up begins a character of two bytes. With room for 5 bytes, three such
    // characters are cut after the second, at 4 bytes, and not in the middle of the third.
    const size_t width = static_cast<unsigned char>(stored[at]) >= 0x81 ? 2 : 1;
    if (at + width > sizeof item->name - 1) break;
    at += width;
    keep = at;
  }
  stored.resize(keep);
  const std::string cut = qb::toutf8(stored);
  if (QListWidget* l = listwidget(this, kItemList))
    if (QListWidgetItem* row = l->item(current_)) row->setText(QString::fromStdString(cut));
  // Compared before the record is overwritten below; a name equal to the stored one leaves the
  // mark as it is.
  if (cut != itemname(item)) namechanged_ = true;
  std::memset(item->name, 0, sizeof item->name);
  std::memcpy(item->name, stored.data(), stored.size());
}

void CPrintItems::onok() { ChooseAndClose(); }

void CPrintItems::ChooseAndClose() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc != nullptr) {
    isetprintitems(doc, items_);
    if (const zprintitem* i = chosen()) isetcurrentprintitemid(doc, i->id);
    CMainFrame* frame = CMainFrame::Get();
    CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
    if (bar != nullptr) bar->UpdatePrintItemButton();
    // The current layer must be one the item shows: the first shown layer
    // of its kind, else the main design.
    float c = 0;
    // A variable that is missing or cannot be read counts as layer 0.
    if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &c) == 0) c = 0;
    const int layer = static_cast<int>(c);
    // An item naming no layer shows them all.
    const bool any = std::find(shown_.begin(), shown_.end(), true) != shown_.end();
    if (any && layer >= 0 && layer < kOverlaySlots && !shown_[static_cast<size_t>(layer)]) {
      auto table = std::make_unique<zoverlayuse>();
      igetoverlaysused(doc, view_->GetZView(), table.get());
      clearmsg();
      int to = 0;
      // The lowest number wins: if layer 3 is hidden and 5 and 8 are shown and of its kind, 5 is
      // taken. With none, to stays 0.
      for (int i = 0; i <= count_ + 1 && i < kOverlaySlots; ++i)
        if (table->kinds[i] == table->kinds[layer] && shown_[static_cast<size_t>(i)]) {
          to = i;
          break;
        }
      SetCurrentLayer(view_, to, 0);
      clearmsg();
      if (bar != nullptr) bar->UpdateLayerButton();
    }
    // Choosing another item does not by itself mark the document here; a changed name or layer
    // text does.
    if ((namechanged_ || layerlist_.changed) && view_->document() != nullptr) view_->document()->setmodified(true);
  }
  enddialog(qb::kAnswerOk);
}

intptr_t CPrintItems::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kLayerListNotice) {
    if (wparam == 1) ClickLayer(layerlist_.ClickedRow());
    return 0;
  }
  if (message == qb::kMsgCommand && !filling_) {
    const uint32_t id = qb::loword(wparam);
    const uint32_t code = qb::hiword(wparam);
    if (id == kItemList && code == qb::kNotifyListSelChange) {
      if (QListWidget* l = listwidget(this, kItemList)) ChooseItem(l->currentRow());
      return 0;
    }
    if (id == kItemList && code == qb::kNotifyListDoubleClick) {
      ChooseAndClose();
      return 0;
    }
    if (id == kName && code == qb::kNotifyEditChange) {
      Rename(getdlgitemtext(kName));
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

CLayerListPrItem::CLayerListPrItem() {
  has_visibility = true;
  has_lock = false;
  // The list's selection is not the design's current layer.
  current_marker = false;
}

// A click counts wherever it falls in a row, since x is not used. With 3 rows, rows 0 to 2 are
// kept as clicked and answer 1; 3 or a negative row leaves -1.
int CLayerListPrItem::ButtonUp(int row, int x) {
  (void)x;
  clicked_ = row >= 0 && row < Count() ? row : -1;
  return clicked_ >= 0 ? 1 : -1;
}

CPrintItemsCreate::CPrintItemsCreate() : qb::desk::Dialog(kCreateTemplate) {}

// Takes effect only if called before the dialog opens, since oninitdialog reads it. Without it the
// dialog stays where it was opened.
void CPrintItemsCreate::SetPosition(int x, int y) {
  placed_ = true;
  x_ = x;
  y_ = y;
}

bool CPrintItemsCreate::oninitdialog() {
  if (placed_) {
    const qb::winrect r = windowrect();
    movewindow(x_, y_, r.right - r.left, r.bottom - r.top);
  }
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kNewName))) {
    e->limittext(kNameChars);
    e->setfocus();
    // Selects the whole text, so typing replaces it.
    e->setsel(0, -1);
  }
  // False because the focus has been set above, as in a Windows dialog procedure, where true would
  // ask for the default focus.
  return false;
}

void CPrintItemsCreate::onok() {
  name = getdlgitemtext(kNewName);
  enddialog(qb::kAnswerOk);
}
