// The rule-type lists of the stage bar and of the geometry page: one way of
// finding, adding and choosing entries, whichever window shows the list.
#include "ui/controls/linetypectrl.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/controls/linetypecombo.h"
#include "ui/controls/linetypesetlist.h"

namespace {

// The index against the rows themselves searched one by one, through
// inserts and removals anywhere, texts met more than once and replaced.
TEST(TextRowIndex, TheFirstRowOfEveryTextFollowsInsertsRemovalsAndReplacements) {
  std::mt19937 random(71);
  std::vector<std::string> rows;
  CTextRowIndex index;
  auto first = [&rows](const std::string& text) {
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k] == text) return static_cast<int>(k);
    return -1;
  };
  const std::vector<std::string> texts = {"a", "b", "c", "类型 1", "", "d"};
  for (int step = 0; step < 4000; ++step) {
    const std::string text = texts[random() % texts.size()];
    const int op = static_cast<int>(random() % 7);
    const int row = static_cast<int>(random() % (rows.size() + 1));
    if (op <= 2 || rows.empty()) {
      // Most inserts go in front of the last row, as a list grows.
      const int at = op == 0 && !rows.empty() ? static_cast<int>(rows.size()) - 1 : row;
      rows.insert(rows.begin() + at, text);
      index.Insert(at, text);
    } else if (op <= 4) {
      const int at = row % static_cast<int>(rows.size());
      rows.erase(rows.begin() + at);
      index.Remove(at);
    } else if (op == 5) {
      const int at = row % static_cast<int>(rows.size());
      rows[at] = text;
      index.Replace(at, text);
    } else if (random() % 50 == 0) {
      rows.clear();
      index.Clear();
    }
    ASSERT_EQ(index.Rows(), static_cast<int>(rows.size())) << step;
    for (const std::string& t : texts) ASSERT_EQ(index.First(t), first(t)) << "step " << step << " text " << t;
  }
  // Rows out of range change nothing.
  const int before = index.Rows();
  index.Insert(before + 1, "x");
  index.Remove(before);
  index.Remove(-1);
  index.Replace(before, "x");
  EXPECT_EQ(index.Rows(), before);
  EXPECT_EQ(index.First("x"), -1);
}

struct Owner : qb::desk::Window {
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

template <class List>
bool makelist(List& list, Owner& owner);

template <>
bool makelist(CLineTypeSetListBox& list, Owner& owner) {
  return list.createlist({0, 0, 200, 160}, &owner, 1603, qb::kListNotify | qb::kListHasStrings);
}

template <>
bool makelist(CLineTypeComboBox& list, Owner& owner) {
  QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                     owner.widget());
  return w != nullptr && list.attach(w, &owner, 4851);
}

template <class List>
class RuleTypeList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(makelist(list_, owner_)); }
  void TearDown() override { qb::desk::setmodalhook(nullptr); }
  Owner owner_;
  List list_;
};

using Lists = ::testing::Types<CLineTypeSetListBox, CLineTypeComboBox>;
TYPED_TEST_SUITE(RuleTypeList, Lists);

TYPED_TEST(RuleTypeList, EntriesAreFoundAddedOnceAndChosenBeforeTheClosingEntry) {
  CLineTypeCtrl& list = this->list_;
  const std::string more(qb::res::string(24038));
  // Filled without a view: "其它..." closes the list whatever else it has.
  list.FillTypes(nullptr);
  ASSERT_GT(list.GetCount(), 0);
  EXPECT_EQ(list.MoreIndex(), list.GetCount() - 1);
  EXPECT_EQ(list.GetText(list.MoreIndex()), more);
  EXPECT_EQ(list.TypeAt(list.MoreIndex()), CLineTypeCtrl::kMore);

  const int wave = list.InsertBeforeMore("Wave", CLineTypeCtrl::kNamed);
  const int twelve = list.InsertBeforeMore("类型 12", 12);
  list.InsertBeforeMore("类型 14", 14);
  const int again = list.InsertBeforeMore("Again", 12);
  EXPECT_EQ(list.MoreIndex(), list.GetCount() - 1) << "new entries go before the closing one";
  EXPECT_EQ(list.GetText(twelve), "类型 12");

  // A number finds the last entry of its type, any other name its exact
  // text only.
  struct row {
    const char* name;
    int index;
  } rows[] = {{"12", again}, {"Wave", wave}, {"wave", -1}, {"13", -1}, {"Again", again}};
  for (const row& r : rows) {
    int at = 99;
    EXPECT_EQ(list.FindEntry(r.name, &at), r.index >= 0) << r.name;
    EXPECT_EQ(at, r.index) << r.name;
  }
  // A name already listed is not added again; without a table a new name
  // is a rule by its name.
  const int count = list.GetCount();
  EXPECT_EQ(list.AddEntryByName(nullptr, "Wave", nullptr, true, 7), wave);
  EXPECT_EQ(list.GetCount(), count);
  const int added = list.AddEntryByName(nullptr, "Zigzag", nullptr, true, 7);
  ASSERT_GE(added, 0);
  EXPECT_EQ(list.TypeAt(added), CLineTypeCtrl::kNamed);

  // The selection decoded: a plain type gives no pointage, a named one its
  // own; no selection answers negative.
  int pointage = 0, type = 0;
  list.SetCurSel(-1);
  EXPECT_LT(list.GetSelectedType(nullptr, true, &pointage, &type), 0);
  EXPECT_EQ(type, -1);
  list.SetCurSel(twelve);
  EXPECT_EQ(list.GetSelectedType(nullptr, true, &pointage, &type), twelve);
  EXPECT_EQ(type, 12);
  EXPECT_EQ(pointage, -1);
  list.SetCurSel(wave);
  EXPECT_EQ(list.GetSelectedType(nullptr, true, &pointage, &type), wave);
  EXPECT_EQ(type, CLineTypeCtrl::kNamed);
  EXPECT_EQ(pointage, 4) << "a new entry's pointage";

  // The closing entry opens the other types' dialog; Cancel changes
  // nothing. Without the dialog it is only the entry it is.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerCancel); });
  const int before = list.GetCount();
  list.SetCurSel(list.MoreIndex());
  EXPECT_EQ(list.GetSelectedType(nullptr, true, &pointage, &type), -1);
  EXPECT_EQ(list.GetCount(), before);
  EXPECT_EQ(pointage, -1);
  EXPECT_EQ(list.GetSelectedType(nullptr, false, &pointage, &type), list.MoreIndex());
  EXPECT_EQ(type, CLineTypeCtrl::kMore);

  // An entry replaced keeps its text and takes the new type.
  list.MakeEntry(wave, "Wave", 42);
  EXPECT_EQ(list.TypeAt(wave), 42);
  EXPECT_EQ(list.GetText(wave), "Wave");
  int decoded = 0, carried = 0;
  CLineTypeCtrl::DecodeEntry(nullptr, &decoded, &carried);
  EXPECT_EQ(decoded, -1);
  EXPECT_EQ(carried, 2);
}

TYPED_TEST(RuleTypeList, EntriesGoWithTheirItems) {
  CLineTypeCtrl& list = this->list_;
  list.FillTypes(nullptr);
  const int at = list.InsertBeforeMore("Gone", 5);
  ASSERT_GE(at, 0);
  const int count = list.GetCount();
  list.DeleteString(at);
  EXPECT_EQ(list.GetCount(), count - 1);
  int index = 0;
  EXPECT_FALSE(list.FindEntry("5", &index)) << "the entry went with its item";
  // Filled again: the old entries are gone, the closing entry is back once.
  list.InsertBeforeMore("Old", 6);
  list.FillTypes(nullptr);
  EXPECT_FALSE(list.FindEntry("Old", &index));
  int closing = 0;
  for (int k = 0; k < list.GetCount(); ++k) closing += list.TypeAt(k) == CLineTypeCtrl::kMore ? 1 : 0;
  EXPECT_EQ(closing, 1);
}

}  // namespace
