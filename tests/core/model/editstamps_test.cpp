// Edit stamps: every edit below a section moves the stamps of the sections
// holding it, and leaves those of the sections beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/geom/transform.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "tests/core/model/designfixture.h"

namespace {

class EditStamps : public DesignTest {
 protected:
  // :A holds :A:B (lines 100..300 and the sub-section :A:B:D), :A:C
  // (line 100 and the sub-section :A:C:E) and the empty :A:G.
  void build() {
    zitemtree* a = addsection(doc.rootsection, "A", 100);
    zitemtree* b = addsection(a, "B", 100);
    zitemtree* c = addsection(a, "C", 200);
    for (int n = 100; n <= 300; n += 100) addline(b, n, 0, static_cast<float>(n), 10, static_cast<float>(n));
    addline(addsection(b, "D", 400), 100, 0, 0, 5, 5);
    addline(c, 100, 50, 0, 60, 0);
    addline(addsection(c, "E", 200), 100, 50, 10, 55, 15);
    addsection(a, "G", 300);
  }
  zitemtree* leaf(const char* path, int number) {
    zitemtree* node = nullptr;
    finditembynum(sec(path), number, &node);
    return node;
  }
};

struct zstampedit {
  const char* what;
  std::function<void()> apply;
};

TEST_F(EditStamps, EveryEditMovesTheStampsOfTheSectionsHoldingIt) {
  const zstampedit edits[] = {
      {"item added", [this] { addline(sec(":A:B"), 250, 1, 1, 2, 2); }},
      {"item deleted", [this] { deleteitembynum(sec(":A:B"), 200); }},
      {"item changed in place",
       [this] {
         zitemtree* node = leaf(":A:B", 200);
         const ztransform_tag shift{0, 1, 1, 0, 0, 1};
         itranspitem_impl(&shift, node->item);
         updateancestors(node);
       }},
      {"item replaced",
       [this] {
         zenviron e;
         initenviron(&doc, sec(":A:B"), &e);
         replaceitem(line(200, 0, 200, 10, 200, 7), &e);
       }},
      {"items mapped", [this] {
         const ztransform_tag half{10, 400, -1, 0, 0, -1};
         transformsectiontree(&half, sec(":A:B"));
       }},
      {"content cleared", [this] { cleartreenode(sec(":A:B")); }},
      {"content released in place",
       [this] {
         zitemtree* b = sec(":A:B");
         zitemtree* right = b->right;
         b->right = nullptr;
         ideletetree_impl(&right);
       }},
      {"content wrapped", [this] { wrapsectioncontent(sec(":A:B")); }},
      {"sub-section renamed", [this] { addsectionnode(sec(":A:B:D"), "F", 400, nullptr); }},
      {"deep item changed", [this] {
         zitemtree* node = leaf(":A:B:D", 100);
         asline(node->item)->geom.endx = 4;
         updateancestors(node);
       }},
      {"header changed by hand", [this] {
         sec(":A:B:D")->header->classcode = 7;
         touchtreenode(sec(":A:B:D"));
       }},
  };
  for (const zstampedit& edit : edits) {
    SCOPED_TRACE(edit.what);
    build();
    markedits();
    const uint32_t root = treeeditstamp(doc.rootsection), a = treeeditstamp(sec(":A")),
                   b = treeeditstamp(sec(":A:B")), c = treeeditstamp(sec(":A:C")), e = treeeditstamp(sec(":A:C:E"));
    edit.apply();
    EXPECT_NE(treeeditstamp(doc.rootsection), root);
    EXPECT_NE(treeeditstamp(sec(":A")), a);
    EXPECT_NE(treeeditstamp(sec(":A:B")), b);
    EXPECT_EQ(treeeditstamp(sec(":A:C")), c);
    EXPECT_EQ(treeeditstamp(sec(":A:C:E")), e);
    TearDown();
    SetUp();
  }
}

// A section edited, then moved below another in the same epoch, changes
// its new holders too: the walk that stops at a stamped holder must not
// stop at the moved section itself.
TEST_F(EditStamps, ASectionMovedAfterAnEditMarksItsNewHolders) {
  build();
  markedits();
  const uint32_t g = treeeditstamp(sec(":A:G"));
  zitemtree* e = sec(":A:C:E");
  asline(leaf(":A:C:E", 100)->item)->geom.endx = 54;
  updateancestors(leaf(":A:C:E", 100));
  EXPECT_EQ(treeeditstamp(sec(":A:G")), g);
  unlinktreenode(e);
  ijointree_impl(e, sec(":A:G"));
  EXPECT_NE(treeeditstamp(sec(":A:G")), g);
}

// A header given out again after its section went never carries a stamp
// read before: what remembered the old section cannot take the new one
// for it.
TEST_F(EditStamps, AReusedHeaderComesWithAFreshStamp) {
  build();
  zitemtree* e = sec(":A:C:E");
  const zsechead* header = e->header;
  const uint32_t seen = treeeditstamp(e);
  markedits();
  unlinktreenode(e);
  ideletetree_impl(&e);
  zitemtree* again = addsection(sec(":A:C"), "E", 200);
  if (again->header == header) SUCCEED() << "the header came back";
  EXPECT_NE(treeeditstamp(again), seen);
}

}  // namespace
