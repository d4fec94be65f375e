// The sections a folded design's faces hold stay theirs while the tree
// moves section records around them.
#include "core/fold/sectionrefs.h"

#include <cstring>

#include "core/fold/foldscene.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class SectionRefs : public FoldDocTest {};

zitem* numberedline(int number, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = 0;
  l->geom.starty = y;
  l->geom.endx = 1;
  l->geom.endy = y;
  l->geom.length = 1;
  return item;
}

zitem* subsection(int number, const char* name) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  s->itemnum = static_cast<uint16_t>(number);
  std::memcpy(s->name, name, std::strlen(name));
  return item;
}

bool named(const zitemtree* node, const char* name) {
  return node != nullptr && node->header != nullptr && std::memcmp(node->header->name, name, std::strlen(name)) == 0;
}

TEST_F(SectionRefs, FaceSectionsFollowSplitsAndClosedLevels) {
  zitemtree* root = newnamedtreenode("D1");
  zitemtree* face = nullptr;
  zitemtree* outside = nullptr;
  additemnode(doc_, numberedline(100, 0), root, nullptr);
  additemnode(doc_, subsection(200, "FACE1"), root, &face);
  additemnode(doc_, subsection(100, "OUTSIDE"), face, &outside);
  zfolddesign* d = design({nullptr});
  zfoldface* f = d->facelist;
  d->facesection = root;
  f->facesection = face;
  f->outlinesection = outside;
  // New numbers on either side of the face's section split the tree at it.
  zitemtree* later = nullptr;
  additemnode(doc_, numberedline(300, 1), root, &later);
  additemnode(doc_, numberedline(250, 2), root, nullptr);
  additemnode(doc_, numberedline(150, 3), root, nullptr);
  EXPECT_TRUE(named(f->facesection, "FACE1"));
  EXPECT_TRUE(named(f->outlinesection, "OUTSIDE"));
  EXPECT_EQ(f->outlinesection->parent, f->facesection);
  // Items leaving close up the levels round it.
  for (int n : {150, 250, 100}) {
    zitemtree* leaf = nullptr;
    finditemnode(root, root, n, &leaf);
    ASSERT_NE(leaf, nullptr) << n;
    unlinktreenode(leaf);
    freeleafnode(&leaf);
    EXPECT_TRUE(named(f->facesection, "FACE1")) << n;
  }
  EXPECT_TRUE(named(f->outlinesection, "OUTSIDE"));
  // What the face holds is what goes with its section.
  additemnode(doc_, numberedline(100, 5), f->outlinesection, nullptr);
  cleartreenode(f->outlinesection);
  f->facesection = f->outlinesection = nullptr;
  d->facesection = nullptr;
  ideletetree_impl(&root);
}

}  // namespace
