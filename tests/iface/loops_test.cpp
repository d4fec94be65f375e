// The exported bridging settings and loop record lists.
#include "iface/loops.h"

#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/mfg/bridging.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

// Checks the bridging defaults of a design and the two ways of releasing a list of loop records.
// Settings go out to a copy, are changed there and written back, and iinitbridging then returns
// the design to its starting values. The loop test turns on ownership: CleanUpHoleSecStruct
// releases the records with their items, ikillhseclist only the records, so the caller keeps the
// items.
TEST(IfaceLoops, BridgingSettingsOfANewDesign) {
  zdoc_tag doc;
  initdoc(&doc);
  EXPECT_EQ(doc.bridging.method, 1);
  EXPECT_EQ(doc.bridging.autobridging & 0xff, 1);
  EXPECT_EQ(bridgecountbylength(&doc.bridging, false, 100), 2);
  EXPECT_FLOAT_EQ(bridgewidthbylength(&doc.bridging, 100), 4.7625f);
  zbritune copy{};
  getbridgedefaults(&doc, &copy);
  EXPECT_FLOAT_EQ(copy.widths[3], 4.7625f);
  copy.method = 0;
  setbridgedefaults(&doc, &copy);
  EXPECT_EQ(doc.bridging.method, 0);
  iinitbridging(&doc);
  EXPECT_EQ(doc.bridging.method, 1);
  EXPECT_EQ(getcurdoc(), nullptr);  // the bracket leaves no document behind
  freedoc(&doc);
}

TEST(IfaceLoops, LoopListsAreFreedAndCleared) {
  zholesec* list = nullptr;
  newloop(&list);
  list->items = makerectitems(0, 0, 10, 10, 1);
  // The second record has no items, so the clean-up must also cope with an empty one.
  newloop(&list->next);
  CleanUpHoleSecStruct(&list);
  EXPECT_EQ(list, nullptr);
  zitem* items = makerectitems(0, 0, 1, 1, 1);
  newloop(&list);
  list->items = items;
  ikillhseclist(&list);  // the items stay with the caller
  EXPECT_EQ(list, nullptr);
  idelitemlist_impl(&items);
}

}  // namespace
