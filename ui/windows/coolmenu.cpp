/*
 * Decorates the items of Qt menus with toolbar images and shortcut texts while they are open, and
 * takes the images off again on closing. Loaded toolbars fill one shared image list and a map from
 * command to image index. A popup, reported by signal or by window message, reaches
 * OnInitMenuPopup, and ConvertMenu then saves an item's text and icon in records_ before changing
 * them. OnMenuClosed walks converted_ and puts the saved state back. Items and accelerators are
 * matched by the 16-bit command number held in the action's data.
 */
#include "ui/windows/coolmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <algorithm>
#include <cctype>

#include "app/mainframe.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace qb::ui {

namespace {

// Item texts are at most this long, as the menus keep them.
constexpr size_t kMenuTextMax = 256;

QString menutext(const std::string& s) { return QString::fromStdString(s.substr(0, kMenuTextMax)); }

}  // namespace

std::string AccelKeysText(const qb::desk::accelerator& a) {
  std::string t;
  if ((a.flags & qb::kAccelAlt) != 0) t += "Alt+";
  if ((a.flags & qb::kAccelControl) != 0) t += "Ctrl+";
  if ((a.flags & qb::kAccelShift) != 0) t += "Shift+";
  if ((a.flags & qb::kAccelVirtKey) != 0) {
    std::string name = KeyNameText(a.key);
    if (name.size() > 64) name.resize(64);
    t += name;
  } else if (a.key != 0) {
    t += static_cast<char>(a.key & 0xFF);
  }
  return t;
}

CCoolMenuManager::CCoolMenuManager() = default;

// Menus still decorated get their own texts and icons back before the records are lost.
CCoolMenuManager::~CCoolMenuManager() { OnMenuClosed(); }

intptr_t CCoolMenuManager::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgSysColorChange:
    case qb::kMsgSettingChange:
      Refresh();
      break;
    case qb::kMsgInitMenuPopup: {
      // The base handler runs first, so that items it adds or changes are already in place when
      // the menu is converted.
      CSubclassWnd::WindowProc(message, wparam, lparam);
      OnInitMenuPopup(reinterpret_cast<QMenu*>(wparam));
      return 0;
    }
    case qb::kMsgMenuSelect:
      // A high word of 0xFFFF with a zero lparam is how Windows reports that the menu was closed;
      // other selections pass through.
      if (((wparam >> 16) & 0xFFFF) == 0xFFFF && lparam == 0) OnMenuClosed();
      break;
    default:
      break;
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}

void CCoolMenuManager::SetAcceleratorSource(std::function<std::vector<qb::desk::accelerator>()> source) {
  accelsource_ = std::move(source);
}

// Sub-menus present now are hooked recursively; ones added later need their own call. The
// connections last as long as the menu and hold this manager by pointer, so the manager must
// outlive their use.
void CCoolMenuManager::Install(QMenu* menu) {
  if (menu == nullptr) return;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { OnInitMenuPopup(menu); });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] {
    // Only the outermost popup closing ends the menu; sub-menus close first.
    bool parentOpen = false;
    // The closing popup's ancestors are searched for a menu still visible, since restoring then
    // would strip a parent that is still on screen.
    for (QWidget* w = menu->parentWidget(); w != nullptr; w = w->parentWidget())
      if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) parentOpen = true;
    if (!parentOpen) OnMenuClosed();
  });
  for (QAction* a : menu->actions())
    if (a->menu() != nullptr) Install(a->menu());
}

void CCoolMenuManager::Install(QMenuBar* bar) {
  if (bar == nullptr) return;
  for (QAction* a : bar->actions())
    if (a->menu() != nullptr) Install(a->menu());
}

bool CCoolMenuManager::LoadToolbarResource(uint32_t toolbarId) {
  const qb::res::toolbarresource* bar = qb::res::toolbar(toolbarId);
  if (bar == nullptr || bar->image == 0 || bar->buttonwidth <= 0 || bar->buttonheight <= 0) return false;
  const std::span<const uint8_t> bytes = qb::res::image(bar->image);
  QImage strip;
  if (bytes.empty() || !strip.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) return false;
  std::vector<uint16_t> commands;
  for (uint32_t id : bar->items()) commands.push_back(static_cast<uint16_t>(id));
  std::vector<QImage> images;
  // Only whole buttons are cut: a strip 50 wide with buttons of 16 gives images at 0, 16 and 32,
  // and the last 2 pixels are dropped.
  for (int x = 0; x + bar->buttonwidth <= strip.width(); x += bar->buttonwidth)
    images.push_back(strip.copy(x, 0, bar->buttonwidth, std::min<int>(bar->buttonheight, strip.height())));
  return LoadToolbar(toolbarId, commands, images);
}

void CCoolMenuManager::LoadToolbars(const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) LoadToolbarResource(id);
}

bool CCoolMenuManager::LoadToolbar(uint32_t toolbarId, const std::vector<uint16_t>& commands,
                                   const std::vector<QImage>& images) {
  if (images.empty() || images.front().isNull()) return false;
  const QSize size = images.front().size();
  // The first toolbar loaded sets the button size for all. A later one whose first image differs
  // in size is refused before anything is stored.
  if (!button_.isValid() || button_.isEmpty()) {
    button_ = size;
  } else if (button_ != size) {
    return false;
  }
  int n = static_cast<int>(images_.size());
  for (const QImage& im : images) images_.push_back(im.size() == button_ ? im : im.scaled(button_));
  for (uint16_t id : commands) {
    // A zero command is a gap in the bar and uses up no image. With 5 images already held,
    // commands 100, 0, 101 map 100 to 5 and 101 to 6.
    if (id == 0) continue;
    commandImages_.emplace(id, n);  // a command already mapped keeps its first image
    ++n;
  }
  loaded_.push_back(toolbarId);
  bars_.push_back(LoadedBar{toolbarId, commands, images});
  return true;
}

void CCoolMenuManager::Refresh() {
  // The copy is needed because Destroy empties bars_, and LoadToolbar fills it again.
  std::vector<LoadedBar> bars = bars_;
  Destroy();
  for (const LoadedBar& b : bars) LoadToolbar(b.id, b.commands, b.images);
}

void CCoolMenuManager::Destroy() {
  images_.clear();
  commandImages_.clear();
  button_ = QSize();
  loaded_.clear();
  bars_.clear();
  accel_.clear();
  accelBack_.clear();
  lastAccel_.clear();
  accelLoaded_ = false;
}

int CCoolMenuManager::ImageIndex(uint16_t command) const {
  auto it = commandImages_.find(command);
  // A bar may list more commands than it has images, so an index past the end counts as no image.
  if (it == commandImages_.end() || it->second >= static_cast<int>(images_.size())) return -1;
  return it->second;
}

QSize CCoolMenuManager::BoxSize() const {
  if (!button_.isValid() || button_.isEmpty()) return QSize(0, 0);
  return QSize(button_.width() + 4, button_.height() + 2);
}

// Links the entries of one command backwards through the table: accelBack_ holds the distance to
// the previous entry, 0 for the first, and lastAccel_ the newest index. Commands 7, 9, 7 give
// distances 0, 0, 2, with 7 ending at index 2.
void CCoolMenuManager::LoadAccelTable(const std::vector<qb::desk::accelerator>& table) {
  accel_ = table;
  accelBack_.assign(table.size(), 0);
  lastAccel_.clear();
  accelLoaded_ = true;
  for (size_t i = 0; i < accel_.size(); ++i) {
    const uint16_t cmd = accel_[i].command;
    auto it = lastAccel_.find(cmd);
    accelBack_[i] = it == lastAccel_.end() ? 0 : static_cast<int>(i - it->second);
    lastAccel_[cmd] = i;
  }
}

// Mode 0 adds nothing, mode 2 keeps a shortcut already in the text, and other modes cut it off at
// the tab first.
bool CCoolMenuManager::AddShortcutText(std::string& text, uint16_t command, int mode) const {
  if (mode == 0) return false;
  const size_t tab = text.find('\t', 1);
  if (tab != std::string::npos) {
    if (mode == 2) return false;
    text.resize(tab);
  }
  auto it = lastAccel_.find(command);
  if (it == lastAccel_.end()) return false;
  bool added = false;
  // Starts at the command's last table entry and follows the distances back, so later entries come
  // first, separated by commas.
  size_t i = it->second;
  for (;;) {
    text += added ? ", " : "\t";
    text += AccelKeysText(accel_[i]);
    added = true;
    const int back = accelBack_[i];
    if (back <= 0 || static_cast<size_t>(back) > i) break;
    i -= static_cast<size_t>(back);
  }
  return added;
}

bool CCoolMenuManager::IsConverted(QMenu* menu) const {
  return std::any_of(converted_.begin(), converted_.end(), [menu](const QPointer<QMenu>& m) { return m == menu; });
}

void CCoolMenuManager::ConvertMenu(QMenu* menu, bool show) {
  if (menu == nullptr) return;
  for (QAction* a : menu->actions()) {
    // An entry that opens a sub-menu is left alone; the sub-menu's items are converted when it
    // pops up itself.
    if (a->menu() != nullptr) continue;
    const uint16_t cmd = static_cast<uint16_t>(a->data().toUInt());
    auto rec = records_.find(a);
    if (show) {
      // The record is made only once, so a second popup before closing starts again from the
      // original text and not from the decorated one.
      if (rec == records_.end()) {
        ItemRecord r;
        r.text = a->text();
        r.icon = a->icon();
        r.image = a->isSeparator() ? -1 : ImageIndex(cmd);
        rec = records_.emplace(a, r).first;
      }
      if (a->isSeparator()) continue;
      std::string text = rec->second.text.toStdString();
      if (accelLoaded_ && m_shortcutMode != 0) AddShortcutText(text, cmd, m_shortcutMode);
      a->setText(menutext(text));
      if (rec->second.image >= 0)
        a->setIcon(QIcon(QPixmap::fromImage(images_[static_cast<size_t>(rec->second.image)])));
    } else {
      std::string text = rec != records_.end() ? rec->second.text.toStdString() : a->text().toStdString();
      if (rec != records_.end()) {
        a->setIcon(rec->second.icon);
        records_.erase(rec);
      }
      if (a->isSeparator()) continue;
      if (accelLoaded_) AddShortcutText(text, cmd, m_shortcutMode);
      a->setText(menutext(text));
    }
  }
  if (show) {
    if (!IsConverted(menu)) converted_.append(QPointer<QMenu>(menu));
  }
}

void CCoolMenuManager::OnInitMenuPopup(QMenu* menu) {
  if (m_shortcutMode != 0 && accelsource_) LoadAccelTable(accelsource_());
  ConvertMenu(menu, m_showImages);
}

void CCoolMenuManager::OnMenuClosed() {
  QList<QPointer<QMenu>> menus;
  // Swapping empties the member list first, so a repeated call finds nothing left to restore.
  menus.swap(converted_);
  for (const QPointer<QMenu>& m : menus)
    if (m != nullptr) ConvertMenu(m, false);
  // Records of menus that went away with their actions.
  records_.clear();
}

// A box is reserved on both sides of the text, less the check mark's width. With 16 by 15 buttons
// the box is 20 wide, so text 80 wide and a check width of 13 give 80 + 40 + 6 - 13 = 113.
QSize CCoolMenuManager::MeasureItem(bool separator, QSize textSize, int menuLineHeight, int checkWidth) const {
  if (separator) return QSize(0, menuLineHeight / 2);
  const QSize box = BoxSize();
  const int h = std::max({textSize.height(), menuLineHeight, button_.isValid() ? button_.height() : 0});
  return QSize(textSize.width() + 2 * box.width() + 6 - checkWidth, h);
}

// The result packs the item index in the low word and the action in the high word; 0 means no
// match. A single match is executed, several are only selected in turn.
int CCoolMenuManager::MenuChar(const std::vector<std::string>& texts, int highlighted, char key) {
  const int want = std::toupper(static_cast<unsigned char>(key));
  std::vector<int> matches;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    const size_t amp = t.find('&');
    if (amp == std::string::npos || amp + 1 >= t.size()) continue;
    if (std::toupper(static_cast<unsigned char>(t[amp + 1])) == want) matches.push_back(static_cast<int>(i));
  }
  if (matches.empty()) return 0;
  if (matches.size() == 1) return matches.front() | (kMenuCharExecute << 16);
  // The first match is the wrap-around choice. With matches 0 and 3, highlight 0 picks 3 and
  // highlight 3 picks 0.
  int pick = matches.front();
  for (int m : matches)
    if (m > highlighted) {
      pick = m;
      break;
    }
  return pick | (kMenuCharSelect << 16);
}

int CCoolMenuManager::OnMenuChar(QMenu* menu, char key) const {
  if (menu == nullptr) return 0;
  // Items that take no part get an empty text, which keeps the indexes equal to the action
  // positions.
  std::vector<std::string> texts;
  int highlighted = -1;
  const QList<QAction*> actions = menu->actions();
  for (int i = 0; i < actions.size(); ++i) {
    QAction* a = actions[i];
    // Only the items this manager decorates take part.
    texts.push_back(records_.count(a) != 0 && !a->isSeparator() ? a->text().toStdString() : std::string());
    if (a == menu->activeAction()) highlighted = i;
  }
  return MenuChar(texts, highlighted, key);
}

}  // namespace qb::ui
