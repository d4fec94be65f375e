// Menus decorated with tool-bar images and shortcut texts.
#include "buildpaths.h"
#include "ui/windows/coolmenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <filesystem>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/menus.h"

namespace {

using qb::desk::accelerator;
using qb::ui::CCoolMenuManager;

// Makes the tool-bar cells as flat fills. Cell i is lightened by the factor 100 + 15 * i, so cell
// 0 keeps the given colour and the next ones take 115, 130 and so on.
std::vector<QImage> cells(int count, QSize size, QColor colour) {
  std::vector<QImage> out;
  for (int i = 0; i < count; ++i) {
    QImage im(size, QImage::Format_ARGB32);
    im.fill(colour.lighter(100 + 15 * i));
    out.push_back(im);
  }
  return out;
}

// With kAccelVirtKey in the flags k is a key code; without it k is the character itself, as in the
// 'q' entry below, which shows as a plain "q".
accelerator key(uint8_t flags, uint16_t k, uint16_t cmd) { return accelerator{flags, k, cmd}; }

TEST(CoolMenu, FirstToolbarKeepsACommandsImageAndSizesMustAgree) {
  CCoolMenuManager m;
  // Bar one: 10, separator, 20; bar two: 30, 20 (20 keeps bar one's image).
  ASSERT_TRUE(m.LoadToolbar(1, {10, 0, 20}, cells(2, QSize(16, 15), Qt::red)));
  // Command 30 follows the two images of bar one and gets index 2. Command 20 was already given
  // index 1 and keeps it, although this bar brings a cell for it too.
  ASSERT_TRUE(m.LoadToolbar(2, {30, 20}, cells(2, QSize(16, 15), Qt::blue)));
  EXPECT_EQ(m.ImageIndex(10), 0);
  EXPECT_EQ(m.ImageIndex(20), 1) << "a separator takes no image";
  EXPECT_EQ(m.ImageIndex(30), 2);
  EXPECT_EQ(m.ImageIndex(99), -1);
  // The box is the 16 by 15 button with 4 added to its width and 2 to its height.
  EXPECT_EQ(m.BoxSize(), QSize(20, 17));
  // A refused bar must leave nothing behind: command 40 stays without an image and neither 3 nor 4
  // enters the list of loaded bars.
  EXPECT_FALSE(m.LoadToolbar(3, {40}, cells(1, QSize(24, 24), Qt::green))) << "another button size";
  EXPECT_FALSE(m.LoadToolbar(4, {50}, {})) << "a bar without images";
  EXPECT_EQ(m.ImageIndex(40), -1);
  EXPECT_EQ(m.LoadedToolbars(), (std::vector<uint32_t>{1, 2}));
  // Refreshing must keep both the order of the bars and the image indexes, since the first bar to
  // name a command decides its image.
  m.Refresh();
  EXPECT_EQ(m.LoadedToolbars(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(m.ImageIndex(20), 1);
  m.Destroy();
  EXPECT_EQ(m.ImageIndex(10), -1);
  EXPECT_EQ(m.ImageCount(), 0);
}

TEST(CoolMenu, ShortcutTextsFollowTheModeAndListLaterKeysFirst) {
  CCoolMenuManager m;
  // The key offsets give N, F2 and F5. Command 100 stands here twice, first with Ctrl+N and then
  // with Alt+Shift+F5, so its text must show the later entry in front.
  m.LoadAccelTable({key(qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyA + 13, 100),
                    key(qb::kAccelVirtKey, qb::kKeyF1 + 1, 200),
                    key(qb::kAccelVirtKey | qb::kAccelShift | qb::kAccelAlt, qb::kKeyF1 + 4, 100),
                    key(0, 'q', 300)});
  struct Case {
    std::string text;
    uint16_t cmd;
    // Mode 0 leaves the text alone, mode 1 replaces whatever follows the tab, and mode 2 adds the
    // keys only to a text that has no tab part of its own.
    int mode;
    std::string want;
    // True only when a key text was put in. Command 999 in mode 1 loses its "Mine" and still
    // answers false, so the answer does not tell whether the text changed.
    bool added;
  };
  const Case cases[] = {
      {"&New", 100, 2, "&New\tAlt+Shift+F5, Ctrl+N", true},
      {"&New", 100, 1, "&New\tAlt+Shift+F5, Ctrl+N", true},
      {"&New", 100, 0, "&New", false},
      {"Open\tMine", 200, 2, "Open\tMine", false},
      {"Open\tMine", 200, 1, "Open\tF2", true},
      {"Open\tMine", 999, 1, "Open", false},       // mode 1 cuts even without keys
      {"\tLead", 200, 2, "\tLead\tF2", true},      // a tab at the very start does not count
      {"Quit", 300, 2, "Quit\tq", true},
      {"Other", 999, 2, "Other", false},
  };
  for (const Case& c : cases) {
    // AddShortcutText edits its argument in place, so each case works on a copy.
    std::string t = c.text;
    EXPECT_EQ(m.AddShortcutText(t, c.cmd, c.mode), c.added) << c.text << " mode " << c.mode;
    EXPECT_EQ(t, c.want) << c.text << " mode " << c.mode;
  }
  // Loading replaces the former table instead of adding to it: after an empty one command 100 has
  // no keys left.
  m.LoadAccelTable({});
  std::string t = "&New";
  EXPECT_FALSE(m.AddShortcutText(t, 100, 2));
  EXPECT_EQ(t, "&New");
}

TEST(CoolMenu, SeparatorIsHalfALineAndItemsMakeRoomForTheBox) {
  CCoolMenuManager m;
  ASSERT_TRUE(m.LoadToolbar(1, {10}, cells(1, QSize(16, 24), Qt::red)));
  // Half of the line height 19 in whole numbers is 9; a separator asks for no width.
  EXPECT_EQ(m.MeasureItem(true, QSize(50, 14), 19, 13), QSize(0, 9));
  // The width is 50 for the text, two boxes of 20 and 6 more, less the 13 passed in, which makes
  // 83. The height is the larger of the text's 14 and the image's 24.
  EXPECT_EQ(m.MeasureItem(false, QSize(50, 14), 19, 13), QSize(50 + 2 * 20 + 6 - 13, 24));
  EXPECT_EQ(m.MeasureItem(false, QSize(50, 30), 19, 13).height(), 30);
}

TEST(CoolMenu, RepeatedMnemonicSelectsTheNextItemAndWraps) {
  // The empty text and the one without an ampersand match no key but still count as positions, so
  // "&Close" is number 4.
  const std::vector<std::string> texts = {"&Open", "(&P)打印", "&options", "", "&Close", "No mnemonic"};
  struct Case {
    char key;
    int highlighted;
    int want;
  };
  // The low word of the answer is the item's position, the high word says whether to select or run
  // it. The search starts after the highlighted item and ignores case: 'o' goes from 0 to 2, and
  // from 2 back to 0.
  const Case cases[] = {
      {'o', -1, 0 | (qb::ui::kMenuCharSelect << 16)},
      {'O', 0, 2 | (qb::ui::kMenuCharSelect << 16)},
      {'o', 2, 0 | (qb::ui::kMenuCharSelect << 16)},   // wraps to the first
      {'o', 4, 0 | (qb::ui::kMenuCharSelect << 16)},
      {'c', 1, 4 | (qb::ui::kMenuCharExecute << 16)},  // one match runs at once
      {'p', -1, 1 | (qb::ui::kMenuCharExecute << 16)},
      {'z', 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCoolMenuManager::MenuChar(texts, c.highlighted, c.key), c.want) << c.key << " after " << c.highlighted;
}

TEST(CoolMenu, PopupsShowTheCurrentTableAndCloseBackToTheirOwnTexts) {
  CCoolMenuManager m;
  ASSERT_TRUE(m.LoadToolbar(1, {100}, cells(1, QSize(16, 15), Qt::red)));
  std::vector<accelerator> table = {key(qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyA + 13, 100)};
  // The table is captured by reference, so assigning to it later is enough for the next popup to
  // show other keys.
  m.SetAcceleratorSource([&table] { return table; });
  QMenu menu;
  QAction* a = menu.addAction("&New");
  // The action's data holds its command id, which ties it to the image and to the key entry.
  a->setData(100);
  menu.addSeparator();
  QAction* b = menu.addAction("&Open\tOwn");
  b->setData(200);

  m.OnInitMenuPopup(&menu);
  EXPECT_TRUE(m.IsConverted(&menu));
  EXPECT_EQ(a->text().toStdString(), "&New\tCtrl+N");
  EXPECT_FALSE(a->icon().isNull());
  EXPECT_EQ(b->text().toStdString(), "&Open\tOwn");
  EXPECT_TRUE(b->icon().isNull());
  // The position counts the separator, so "&Open" is 2.
  EXPECT_EQ(m.OnMenuChar(&menu, 'o'), 2 | (qb::ui::kMenuCharExecute << 16));
  m.OnMenuClosed();
  EXPECT_FALSE(m.IsConverted(&menu));
  EXPECT_TRUE(a->icon().isNull()) << "closing takes the image off";
  EXPECT_EQ(m.OnMenuChar(&menu, 'o'), 0) << "plain items take no part";

  // The frame's table replaced: the next popup shows the new keys.
  table = {key(qb::kAccelVirtKey, qb::kKeyF1 + 6, 100), key(qb::kAccelVirtKey | qb::kAccelShift, qb::kKeyF1 + 1, 200)};
  m.m_shortcutMode = 1;
  m.OnInitMenuPopup(&menu);
  EXPECT_EQ(a->text().toStdString(), "&New\tF7");
  EXPECT_EQ(b->text().toStdString(), "&Open\tShift+F2");
  m.OnMenuClosed();

  // Without images the texts still carry their keys.
  m.m_showImages = false;
  m.OnInitMenuPopup(&menu);
  EXPECT_TRUE(a->icon().isNull());
  EXPECT_EQ(a->text().toStdString(), "&New\tF7");
  m.OnMenuClosed();
}

TEST(CoolMenu, FileMenuPicture) {
  const qb::menubar* model = qb::res::menu(128);
  ASSERT_NE(model, nullptr);
  ASSERT_FALSE(model->items.empty());
  QWidget host;
  QMenu* file = qb::desk::buildmenu(model->items.front().items, nullptr, &host);
  CCoolMenuManager m;
  std::vector<uint16_t> commands;
  // Only the first four commands get an image, and separators and submenus are passed over. Open
  // has to be among them for the icon check below.
  for (const qb::menuitem& it : model->items.front().items)
    if (it.kind == qb::menuitemkind::command && commands.size() < 4) commands.push_back(static_cast<uint16_t>(it.id));
  ASSERT_TRUE(m.LoadToolbar(25401, commands, cells(static_cast<int>(commands.size()), QSize(16, 15), QColor(40, 90, 200))));
  m.SetAcceleratorSource([] {
    return std::vector<accelerator>{key(qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyA + 13, 26102),
                                    key(qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyA + 14, 57601),
                                    key(qb::kAccelVirtKey | qb::kAccelAlt, qb::kKeyF1 + 3, 57665)};
  });
  m.OnInitMenuPopup(file);
  QAction* open = nullptr;
  // Looked up by command id, because the popup has already changed the texts.
  for (QAction* a : file->actions())
    if (a->data().toUInt() == 57601) open = a;
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text().toStdString(), "(&O)打开...\tCtrl+O");
  EXPECT_FALSE(open->icon().isNull());

  // The menu is never popped up here, so it is polished and sized by hand before it is grabbed.
  file->ensurePolished();
  file->adjustSize();
  QImage pic(320, 480, QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    // The painter ends with this block, before the image is saved.
    QPainter p(&pic);
    const QPixmap shot = file->grab();
    p.drawPixmap(0, 0, shot);
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "menuimages.png").string())));
  // Closing takes the images off the actions, so it comes before the menu is deleted.
  m.OnMenuClosed();
  delete file;
}

}  // namespace
