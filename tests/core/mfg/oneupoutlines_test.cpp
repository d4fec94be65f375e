// One-up outline lists are released whole: every item of every outline and
// every placement (the sanitizer run shows a leak otherwise).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/geom/primitives.h"
#include "core/mfg/oneupoutlines.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitemlistnode* node(int items, zitemlistnode* next) {
  zitem* list = nullptr;
  for (int k = 0; k < items; ++k) appenditem(&list, newlinexy(k, 0, k + 1, 0));
  auto* n = static_cast<zitemlistnode*>(std::calloc(1, sizeof(zitemlistnode)));
  n->items = list;
  n->next = next;
  return n;
}

TEST(OneUpOutlines, ReleasedWhole) {
  zitemchain* head = nullptr;
  ideleteitemchain_impl(&head);
  EXPECT_EQ(head, nullptr);
  auto* second = new zitemchain{node(2, nullptr), nullptr, 1, new zoneupplacement{{}, nullptr}, nullptr};
  head = new zitemchain{node(3, node(1, nullptr)), node(4, nullptr), 0,
                        new zoneupplacement{{}, new zoneupplacement{{}, nullptr}}, second};
  ideleteitemchain_impl(&head);
  EXPECT_EQ(head, nullptr);
  ideleteitemchain_impl(nullptr);
}

}  // namespace
