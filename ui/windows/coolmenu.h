// Menus drawn with the frame's tool-bar images and shortcut texts.
//
// The manager keeps one image per tool-bar button (the bar loaded first
// wins for a command on several bars) and a copy of the frame's
// accelerator table, read anew each time a popup opens. While a popup is
// open its command items carry their image and their shortcut text after a
// tab; when the menu closes every converted menu becomes plain again (its
// own texts, still with their keys, and no images), so the items never keep
// the images between uses.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/menus.h"
#include "ui/windows/subclasswnd.h"

class QAction;
class QMenu;
class QMenuBar;

namespace qb::ui {

// Answers of OnMenuChar, in the high word of the result.
inline constexpr int kMenuCharExecute = 2;
inline constexpr int kMenuCharSelect = 3;

class CCoolMenuManager : public CSubclassWnd {
 public:
  CCoolMenuManager();
  ~CCoolMenuManager() override;
  CCoolMenuManager(const CCoolMenuManager&) = delete;
  CCoolMenuManager& operator=(const CCoolMenuManager&) = delete;

  // 0 writes no shortcut text, 1 replaces what follows an item's tab, 2
  // adds the keys only to items whose text has no tab.
  int m_shortcutMode = 2;
  bool m_showImages = true;

  // Where a popup's accelerator table comes from (the frame's current one).
  void SetAcceleratorSource(std::function<std::vector<qb::desk::accelerator>()> source);
  // Watches every popup of the bar (and their sub-menus); null stops.
  void Install(QMenuBar* bar);
  void Install(QMenu* menu);
  // Hooks the frame window, so that colour and settings changes rebuild
  // the images; kNoWindow unhooks.
  void Install(qb::windowid frame) { HookWindow(frame); }
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // One tool bar: its command ids in button order (0 for a separator) and
  // one image per button. Fails when the bar has no image or its images are
  // not the size of the first bar's.
  bool LoadToolbar(uint32_t toolbarId, const std::vector<uint16_t>& commands, const std::vector<QImage>& images);
  // A tool bar of the resources, its strip cut into button cells; false
  // when it has no image strip.
  bool LoadToolbarResource(uint32_t toolbarId);
  void LoadToolbars(const std::vector<uint32_t>& ids);
  void Refresh();
  void Destroy();

  // The image index of a command, -1 for none.
  int ImageIndex(uint16_t command) const;
  int ImageCount() const { return static_cast<int>(images_.size()); }
  QSize ButtonSize() const { return button_; }
  QSize BoxSize() const;
  const std::vector<uint32_t>& LoadedToolbars() const { return loaded_; }

  // Copies an accelerator table; an empty one leaves no shortcut.
  void LoadAccelTable(const std::vector<qb::desk::accelerator>& table);
  bool HasAccelTable() const { return accelLoaded_; }
  // Adds the shortcut keys of a command to a menu text as the mode says;
  // true when at least one key was added.
  bool AddShortcutText(std::string& text, uint16_t command, int mode) const;

  // Decorates (show) or restores the items of one popup.
  void ConvertMenu(QMenu* menu, bool show);
  // A popup is opening: reload the accelerators and convert it.
  void OnInitMenuPopup(QMenu* menu);
  // The menu closed: every converted menu gets its plain items back.
  void OnMenuClosed();
  bool IsConverted(QMenu* menu) const;

  // Height of an item: a separator is half a menu line; a text item the
  // largest of its text, a menu line and a button.
  QSize MeasureItem(bool separator, QSize textSize, int menuLineHeight, int checkWidth) const;

  // A mnemonic key in an open menu: position in the low word with
  // kMenuCharExecute for a single match, the next match after the
  // highlighted item (wrapping) with kMenuCharSelect for several, 0 for none.
  static int MenuChar(const std::vector<std::string>& texts, int highlighted, char key);
  int OnMenuChar(QMenu* menu, char key) const;

 private:
  struct ItemRecord {
    QString text;      // the item's own text
    QIcon icon;        // the item's own icon
    int image = -1;
  };
  struct LoadedBar {
    uint32_t id = 0;
    std::vector<uint16_t> commands;
    std::vector<QImage> images;
  };

  std::function<std::vector<qb::desk::accelerator>()> accelsource_;
  std::vector<uint32_t> loaded_;
  std::vector<LoadedBar> bars_;
  std::vector<QImage> images_;
  std::map<uint16_t, int> commandImages_;
  std::vector<qb::desk::accelerator> accel_;
  std::vector<int> accelBack_;                 // entries back to the command's previous one, 0 at its first
  std::map<uint16_t, size_t> lastAccel_;       // command → its last entry
  bool accelLoaded_ = false;
  QSize button_;
  std::map<QAction*, ItemRecord> records_;
  QList<QPointer<QMenu>> converted_;
};

// The text of one accelerator's keys: "Alt+", "Ctrl+", "Shift+" as set,
// then the key's name, or the character itself for a character entry.
std::string AccelKeysText(const qb::desk::accelerator& a);

}  // namespace qb::ui
