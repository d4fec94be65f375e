// Accented letters typed with Ctrl and an accent key, and the picture
// combo boxes kept in the order of their numbers.
#include "ui/common/controls/accentedit.h"
#include "ui/common/controls/picturecombos.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/kmapp.h"
#include "iface/cmdwindows.h"

namespace {

using qb::desk::Window;

// A visible top-level window that lives as long as the object: the constructor creates it and the
// destructor destroys it. The tests hang their controls on its widget and destroy them explicitly
// while it still exists.
struct Host : Window {
  Host() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 100};
    create(p);
  }
  ~Host() override { destroywindow(); }
};

TEST(AccentEdit, CtrlWithAnAccentKeyCombinesTheNextLetter) {
  CKMApp app;
  Host host;
  CAccentEdit edit;
  QWidget* w = qb::desk::makecontrol("EDIT", qb::kStyleChild | qb::kStyleVisible, "", host.widget());
  ASSERT_TRUE(edit.attach(w, &host, 10));
  qb::desk::connectnotifications(&edit, "EDIT", qb::kStyleChild | qb::kStyleVisible);
  edit.setfocus();
  // The expected text comes from the combining function itself, so this test covers the key
  // handling; the table in the next test pins the actual letters.
  const std::string combined = CombineAccent('\'', 'e');
  ASSERT_FALSE(combined.empty());
  QTest::keyClick(edit.widget(), Qt::Key_Apostrophe, Qt::ControlModifier);
  EXPECT_EQ(edit.PendingAccent(), '\'');
  QTest::keyClick(edit.widget(), Qt::Key_Backspace);
  EXPECT_EQ(edit.PendingAccent(), '\'') << "Backspace leaves the accent armed";
  QTest::keyClicks(edit.widget(), "e");
  EXPECT_EQ(edit.text(), combined);
  // An accent serves one letter: typing e uses it up and the pending value returns to 0.
  EXPECT_EQ(edit.PendingAccent(), 0);
  // Ctrl with a letter disarms.
  QTest::keyClick(edit.widget(), Qt::Key_AsciiCircum, Qt::ControlModifier | Qt::ShiftModifier);
  // The caret is sent with Shift as well as Ctrl, and Shift must not keep it from arming.
  EXPECT_EQ(edit.PendingAccent(), '^');
  QTest::keyClick(edit.widget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.PendingAccent(), 0);
  edit.destroywindow();
}

// The core's letters outside Latin-1 come out as the letters they are.
TEST(AccentEdit, CombinedLettersAreTheCoresLetters) {
  // The œ and Ÿ rows lie outside Latin-1. In the last row x has no circumflex form, so the plain
  // letter comes back instead of an empty string.
  const struct {
    char accent;
    char letter;
    const char* shown;
  } cases[] = {{'\'', 'e', "é"}, {'&', 'o', "œ"}, {':', 'Y', "Ÿ"}, {'~', 'n', "ñ"}, {'^', 'x', "x"}};
  for (const auto& c : cases) EXPECT_EQ(CombineAccent(c.accent, static_cast<unsigned char>(c.letter)), c.shown) << c.letter;
}

TEST(PictureCombos, ItemsAreListedByTheirNumbers) {
  Host host;
  CArrowComboBox arrows;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList | qb::kComboSort;
  ASSERT_TRUE(arrows.attach(qb::desk::makecontrol("COMBOBOX", style, "", host.widget()), &host, 11));
  arrows.modifystyle(0, style);
  // Added as 2, 0, 1 so that insertion order cannot pass for sorted order; afterwards index i must
  // hold number i.
  for (int v : {2, 0, 1}) arrows.AddItem(v);
  ASSERT_EQ(arrows.getcount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(arrows.getitemdata(i), static_cast<uintptr_t>(i));
  CDimTextPosComboBox positions;
  ASSERT_TRUE(positions.attach(qb::desk::makecontrol("COMBOBOX", style, "", host.widget()), &host, 12));
  positions.FillPositions(-1);
  // Filling again with the same value leaves three entries, so a refill does not pile up
  // duplicates.
  positions.FillPositions(-1);
  EXPECT_EQ(positions.getcount(), 3);
  // The value 7 brings one entry more than -1 does, giving four.
  positions.FillPositions(7);
  EXPECT_EQ(positions.getcount(), 4);
  arrows.destroywindow();
  positions.destroywindow();
}

}  // namespace
