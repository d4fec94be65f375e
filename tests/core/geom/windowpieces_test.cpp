/*
 * Checks how line work is clipped to a rectangular window and closed along its border into pieces.
 * A clip state is started with the window, the item list is clipped in place, and each piece comes
 * back in the same linked list as a section whose name begins with P. The tests split that list to
 * count and measure the pieces, then free it as a whole.
 */
#include "core/geom/windowpieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

const zsize_tag kWin{0, 10, 0, 5};

struct zpiece {
  std::string name;
  std::vector<zitem*> items;
};

// The returned pieces point into the list and own nothing, so they are valid until the list is
// freed. Items before the first P section are dropped, and a section with another name does not
// end the current piece.
std::vector<zpiece> piecesof(zitem* list) {
  std::vector<zpiece> out;
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type == ITEM_SECTION) {
      std::string n(assection(it)->name, 10);
      // Names are 10 characters padded with blanks. For an all-blank name the search gives npos,
      // npos + 1 wraps to 0 and the whole string is erased; n[0] is then the terminating null.
      n.erase(n.find_last_not_of(' ') + 1);
      if (n[0] == 'P') out.push_back({n, {}});
    } else if (it->type != ITEM_SECEND && !out.empty()) {
      out.back().items.push_back(it);
    }
  }
  return out;
}

// Wraps a chain between a section header and a section end. The chain must not be empty, since the
// walk to its tail reads t->next at once. The result takes the items over.
zitem* marked(zitem* items) {
  zitem* head = newsectionitem();
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  head->next = items;
  zitem* t = items;
  while (t->next != nullptr) t = t->next;
  t->next = end;
  return head;
}

TEST(WindowPieces, BorderPositions) {
  // Positions run counter-clockwise from the lower left corner: bottom 0 to 10, right to 15, top
  // to 25, left to 30. So (4, 5) is 15 + (10 - 4) = 21. A point off the border gives -1, but 0.008
  // away still counts as on it.
  struct {
    float x, y, want;
  } cases[] = {{3, 0, 3}, {10, 2, 12}, {4, 5, 21}, {0, 1, 29}, {5, 2.5f, -1}, {3, 0.008f, 3}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(borderposition(&kWin, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(WindowPieces, LineAcrossClosesAlongTheBorderAbove) {
  zclipstate st{};
  startwindowclip(&st, &kWin, 1000, 10);
  zitem* list = marked(newlinexy(-3, 2, 13, 2));
  clipitemlistpieces(&st, &list);
  auto pieces = piecesof(list);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].name, "P1");
  ASSERT_EQ(pieces[0].items.size(), 4u);
  // The region above the line, counter-clockwise, border lines of rule 215.
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  // The area is taken on copies because the last item of the piece is still linked to what follows
  // it in the list. The piece is 10 wide and 5 - 2 = 3 high, hence 30, positive for
  // counter-clockwise.
  for (zitem* it : pieces[0].items) {
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    if (chain == nullptr) {
      chain = c;
    } else {
      tail->next = c;
    }
    tail = c;
  }
  EXPECT_NEAR(calcchainarea(chain), 30.0f, 1e-3);
  int border = 0;
  for (zitem* it : pieces[0].items) border += ashdr(it)->typecode == 215;
  EXPECT_EQ(border, 3);
  idelitemlist_impl(&chain);
  idelitemlist_impl(&list);
}

TEST(WindowPieces, ClosedLoopInsideAndBorderRuleDuringDuplicate) {
  zclipstate st{};
  startwindowclip(&st, &kWin, 1000, 10);
  zitem* list = marked(makerectitems(2, 1, 4, 3, 1));
  clipitemlistpieces(&st, &list);
  auto pieces = piecesof(list);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].items.size(), 4u);
  for (zitem* it : pieces[0].items) EXPECT_EQ(ashdr(it)->typecode, 1);
  idelitemlist_impl(&list);

  // The command code is shared state, so it is put back before the second line is added. New lines
  // go to the front: the later one, with rule 215, is the head.
  const int saved = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = VERB_DUPLICATE;
  zitem* l = nullptr;
  addborderline(&l, {0, 0}, {1, 0});
  gwork->parsedcmd.cmdcode = saved;
  addborderline(&l, {0, 1}, {0, 0});
  ASSERT_EQ(countlist(l), 2);
  EXPECT_EQ(ashdr(l)->typecode, 215);
  EXPECT_EQ(ashdr(l->next)->typecode, 14);
  EXPECT_EQ(ashdr(l)->itemnum, 30100);
  idelitemlist_impl(&l);
}

TEST(WindowPieces, WindowInsideALoopIsOnePiece) {
  zitem* big = makerectitems(-100, -100, 100, 100, 1);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, big, 1, &tree);
  zclipstate st{};
  startwindowclip(&st, &kWin, 1000, 10);
  st.windowsection = tree;
  bool made = false;
  windowinsidepiece(&made, &st);
  EXPECT_TRUE(made);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zitem* it;
  for (popclipitem(&st, &it); it != nullptr; popclipitem(&st, &it)) {
    if (out == nullptr) {
      out = it;
    } else {
      tail->next = it;
    }
    tail = it;
  }
  auto pieces = piecesof(out);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].name, "P1");
  EXPECT_EQ(pieces[0].items.size(), 4u);
  idelitemlist_impl(&out);
  ideletetree_impl(&tree);
}

TEST(WindowPieces, JoiningPathEndsOffTheBorder) {
  for (float gap : {0.2f, 1.5f}) {
    zborderpath* a = new zborderpath{};
    zborderpath* b = new zborderpath{};
    a->items = newlinexy(0, 0, 5, 5);
    a->start = {0, 0};
    a->end = {5, 5};
    // An end position of -1 marks an end that is off the border. The gap of 0.2 is bridged and
    // leaves one node, 1.5 leaves two, and the loop below frees either result.
    a->endpos = -1;
    b->items = newlinexy(5 + gap, 5, 9, 9);
    b->start = {5 + gap, 5};
    b->end = {9, 9};
    a->next = b;
    zborderpath* nodes = a;
    joinpathends(&nodes);
    EXPECT_EQ(nodes->next == nullptr, gap < 1.0f) << gap;
    while (nodes != nullptr) {
      zborderpath* n = nodes->next;
      idelitemlist_impl(&nodes->items);
      delete nodes;
      nodes = n;
    }
  }
}

TEST(WindowPieces, ClipIntoPiecesOfATransformedShape) {
  zitem* sq = makerectitems(0, 0, 4, 4, 1);
  ztransform_tag shift = identitytrans;
  // The square moves to x 8 to 12, so the window keeps x 9 to 12 and y 1 to 3. The source is used
  // for three calls and freed once at the end.
  shift.tx = 8;
  zsize_tag rect{9, 20, 1, 3};
  zitem* out = clipintopieces(nullptr, &shift, &rect, sq);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(assection(out)->name, 4), "TEST");
  auto pieces = piecesof(out);
  ASSERT_EQ(pieces.size(), 1u);
  idelitemlist_impl(&out);

  // A rectangle inside the shape with nothing crossing it.
  zsize_tag inner{9, 10, 1, 2};
  out = clipintopieces(nullptr, &shift, &inner, sq);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(countlist(out), 6);
  idelitemlist_impl(&out);
  zsize_tag away{50, 60, 1, 2};
  EXPECT_EQ(clipintopieces(nullptr, &shift, &away, sq), nullptr);
  idelitemlist_impl(&sq);
}

}  // namespace
