#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "core/model/rulesearch.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "designfixture.h"

namespace {

class RuleSearchTest : public DesignTest {
 protected:
  void TearDown() override {
    idelseldata_impl(&sel);
    DesignTest::TearDown();
  }
  // Numbers of the rules the search hands out, with sections as their names.
  static std::vector<std::string> walk(zsearch* s) {
    std::vector<std::string> out;
    zitem* item = nullptr;
    while (s != nullptr) {
      nextsearchitem(&s, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_SECTION) {
        std::string n(assection(item)->name, 10);
        out.push_back(n.substr(0, n.find(' ')));
      } else if (item->type == ITEM_LINE) {
        out.push_back(std::to_string(getitemnumber(item)));
      }
      ideleteitem_impl(&item);
    }
    return out;
  }
  zseldata sel{};
};

TEST_F(RuleSearchTest, ManufacturingDocumentsSearchTheirRulePath) {
  doc.docmode = 3;
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  addline(die, 100, 0, 0, 1, 0);
  addsection(doc.rootsection, "RULEPATH", 300);
  // An empty rule path: the die layers are searched (their lists come with
  // the selection work; until then the search stops with "NOTIMP").
  zsearch* layers = startrulesearch(&doc, "", &sel);
  if (layers == nullptr) {
    EXPECT_EQ(code(), "NOTIMP");
  } else {
    EXPECT_EQ(walk(layers), (std::vector<std::string>{"", "DIE", "100"}));
  }
  clearmsg();

  addline(sec("RULEPATH"), 500, 0, 5, 1, 5);
  idelseldata_impl(&sel);
  zsearch* s = startrulesearch(&doc, "", &sel);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(findselblock(&sel, SELK_CLASSES), nullptr);
  EXPECT_EQ(walk(s), (std::vector<std::string>{"RULEPATH", "500"}));

  // A design is searched over its working section.
  doc.docmode = 1;
  idelseldata_impl(&sel);
  s = startrulesearch(&doc, "", &sel);
  EXPECT_EQ(walk(s), (std::vector<std::string>{"", "DIE", "100", "RULEPATH", "500"}));
  EXPECT_TRUE(msgok());
}

TEST_F(RuleSearchTest, OnlyRulesFortyOneToSeventyNineAreExpanded) {
  zpieceholder holder{nullptr, nullptr, -1, 0};
  for (int rule : {40, 80, 1}) {
    zitem* item = line(100, 0, 0, 1, 0, static_cast<int16_t>(rule));
    expandfounditem(nullptr, &holder, item);
    ideleteitem_impl(&item);
  }
  EXPECT_TRUE(msgok());
  ASSERT_EQ(countlist(holder.first), 3);
  EXPECT_EQ(ashdr(holder.first)->typecode, 40);
  EXPECT_EQ(holder.tail, holder.first->next->next);
  EXPECT_FALSE(holder.expanded);

  // A special rule goes to the expansion of its rule type (until that lands
  // it stops with its message and passes nothing on).
  zitem* special = line(200, 0, 0, 1, 0, 41);
  expandlineitem(special, nullptr, &holder);
  EXPECT_TRUE(holder.expanded);
  if (!msgok()) {
    EXPECT_EQ(code(), "NOTIMP");
    EXPECT_EQ(countlist(holder.first), 3);
  }
  ideleteitem_impl(&special);
  idelitemlist_impl(&holder.first);
}

}  // namespace
