// The hatch control's rule-type list: its fixed entries, rule types given
// by code or by name, and what reading gives back.
#include "ui/controls/linetypecombo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStandardItemModel>
#include <QStringListModel>

#include <functional>
#include <set>
#include <string>

#include "app/eventregistry.h"
#include "defaults/catalogue/plotstyles.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

class HatchRuleTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                       owner_.widget());
    ASSERT_TRUE(w != nullptr && combo_.attach(w, &owner_, 2460));
    FillHatchRuleTypes(&combo_, nullptr, nullptr);
  }
  Owner owner_;
  CLineTypeComboBox combo_;
};

TEST_F(HatchRuleTypes, TheListHoldsTheEightCodesThenOther) {
  ASSERT_EQ(combo_.getcount(), 9);
  const int codes[] = {211, 7, 84, 0, 207, 208, 209, 210};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(combo_.CodeAt(i), codes[i]) << i;
    EXPECT_FALSE(combo_.getlbtext(i).empty()) << i;
  }
  EXPECT_EQ(combo_.getlbtext(8), std::string(qb::res::string(24038)));
  EXPECT_EQ(combo_.CodeAt(8), CLineTypeComboBox::kNoCode);
}

TEST_F(HatchRuleTypes, CodesAndNamesAreShownAndReadBack) {
  struct Case {
    const char* shown;
    const char* read;
  };
  for (const Case& c : {Case{"84", "84"}, Case{"", "0"}, Case{"0", "0"}, Case{"211", "211"}}) {
    SetHatchRuleType(&combo_, c.shown, 2);
    EXPECT_EQ(GetHatchRuleType(&combo_), c.read) << c.shown;
  }
  // A code the list does not offer leaves it without a selection.
  SetHatchRuleType(&combo_, "33", 2);
  EXPECT_EQ(GetHatchRuleType(&combo_), "");
  // A name is added just before "其它...", once.
  SetHatchRuleType(&combo_, "Perf Mine", 2);
  SetHatchRuleType(&combo_, "84", 2);
  SetHatchRuleType(&combo_, "Perf Mine", 2);
  ASSERT_EQ(combo_.getcount(), 10);
  EXPECT_EQ(combo_.getlbtext(8), "Perf Mine");
  EXPECT_EQ(combo_.getlbtext(9), std::string(qb::res::string(24038)));
  EXPECT_EQ(combo_.getcursel(), 8);
  EXPECT_EQ(GetHatchRuleType(&combo_), "Perf Mine");
  EXPECT_EQ(combo_.CodeAt(9), CLineTypeComboBox::kNoCode);
}

// The list draws its samples in the current plotting style's pens, and
// follows a change of the current style at once.
// The combo finds texts through an index of its own; whoever changes the
// combo's items, straight through the widget too, a search must give what
// walking the items would.
TEST(RuleTypeSearch, TextsAreFoundAsTheItemsStandAfterAnyChange) {
  Owner owner;
  QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                     owner.widget());
  CLineTypeComboBox combo;
  ASSERT_TRUE(w != nullptr && combo.attach(w, &owner, 2460));
  auto* c = qobject_cast<QComboBox*>(w);
  ASSERT_NE(c, nullptr);
  const std::vector<std::string> texts = {"a", "b", "c", "类型 1", "\xff", "gone"};
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"filled", [&] { FillHatchRuleTypes(&combo, nullptr, nullptr); }},
      {"before the closing entry", [&] { combo.InsertBeforeMore("a", CLineTypeCtrl::kNamed); }},
      {"a second a in front", [&] { c->insertItem(0, "a"); }},
      {"added", [&] { combo.AddEntry("b", 3); combo.AddEntry("类型 1", 1); }},
      {"the first a renamed", [&] { c->setItemText(0, "c"); }},
      {"the item data changed", [&] { c->setItemData(1, 5); }},
      {"removed in front", [&] { combo.DeleteString(0); }},
      {"removed straight", [&] { c->removeItem(c->count() - 1); }},
      {"several inserted", [&] { c->insertItems(2, {"gone", "c", "gone"}); }},
      {"sorted", [&] { c->model()->sort(0); }},
      {"no UTF-8", [&] { combo.addstring("\xff"); }},
      {"emptied", [&] { combo.resetcontent(); }},
      {"refilled", [&] { combo.AddEntry("b", 3); combo.AddEntry("a", 4); }},
      {"a model of its own", [&] { c->setModel(new QStringListModel({"c", "a", "c"}, c)); }},
      {"its rows changed", [&] { c->model()->removeRows(0, 1); c->model()->insertRows(1, 1); c->model()->setData(c->model()->index(1, 0), "gone"); }},
  };
  for (const Change& change : changes) {
    change.make();
    for (const std::string& text : texts) {
      const int expected = c->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
      EXPECT_EQ(combo.FindItemText(text), expected) << change.what << ": " << text;
    }
  }
}

TEST(RuleTypeSamples, EntriesTakeTheLookOfTheCurrentPlottingStyle) {
  CPlottingStyleTable* table = GetPlottingStyleTable();
  ASSERT_NE(table, nullptr);
  const std::string before = table->GetCurrentStyleName();
  auto* style = dynamic_cast<CPlottingStyleTableItem*>(table->AddUserStyle("样式测试", true));
  ASSERT_NE(style, nullptr);
  // The style's own row of type 2 takes a look of the test's; a type
  // without a row is found too.
  CPlottingStyleLineType* row = nullptr;
  std::set<int> named;
  for (CDefault* child : style->Children())
    if (auto* lt = dynamic_cast<CPlottingStyleLineType*>(child)) {
      named.insert(lt->GetInt("LineTypeID"));
      if (row == nullptr && lt->GetInt("LineTypeID") == 2) row = lt;
    }
  if (row == nullptr) row = style->AddLineType("LineType2", CLineTypeEntry(2, "crease"));
  row->SetNumber("PenNum", 7);
  row->SetNumber("PenWidth", 12);
  row->SetNumber("StyleNum", 30);
  int unnamed = 250;
  while (named.count(unnamed) != 0) --unnamed;
  table->SetCurrentStyle("样式测试");

  Owner owner;
  QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                     owner.widget());
  CLineTypeComboBox combo;
  ASSERT_TRUE(w != nullptr && combo.attach(w, &owner, 4851));
  combo.FillTypes(nullptr);
  const int two = combo.AddEntryByName(nullptr, "2", nullptr, true, CLineTypeCtrl::kNamed);
  const int wave = combo.AddEntryByName(nullptr, "Wave", nullptr, false, CLineTypeCtrl::kNamed);
  const int other = combo.AddEntryByName(nullptr, std::to_string(unnamed), nullptr, true, CLineTypeCtrl::kNamed);
  ASSERT_GE(two, 0);
  ASSERT_EQ(combo.TypeAt(two), 2);
  struct look {
    int pen, width, pattern;
  };
  auto lookof = [&](int index) {
    const CLineTypeEntry* e = combo.EntryAt(index);
    return e != nullptr ? look{e->pen, e->penwidth, e->style} : look{-1, -1, -1};
  };
  EXPECT_EQ(lookof(two).pen, 7);
  EXPECT_EQ(lookof(two).width, 12);
  EXPECT_EQ(lookof(two).pattern, 30);
  // A rule by its name and a type the style does not name keep the look of
  // new entries.
  EXPECT_EQ(lookof(wave).pen, 1);
  EXPECT_EQ(lookof(wave).width, 4);
  EXPECT_EQ(lookof(other).pen, 1);

  // The style changed and announced: the entries follow; a list gone
  // hears of it no more.
  row->SetNumber("PenNum", 3);
  row->SetNumber("StyleNum", 10);
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  EXPECT_EQ(lookof(two).pen, 3);
  EXPECT_EQ(lookof(two).pattern, 10);
  EXPECT_EQ(lookof(wave).pen, 1);
  {
    CLineTypeComboBox gone;
  }
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);

  table->RemoveStyle(style);
  table->SetCurrentStyle(before);
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
}

}  // namespace
