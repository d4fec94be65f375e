// The sections a folded design's faces hold stay theirs while the tree
// moves section records around them.
#include "core/fold/sectionrefs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/unfolded.h"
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

// A batch builds every face's sections the way a new design's are built,
// each insert splitting the record of the face before: the references set
// in it and those held before it all end on their sections' nodes, inside
// the batch and after it, as the walk over every face leaves them.
TEST_F(SectionRefs, ABatchKeepsEveryReferenceThroughManyMoves) {
  zitemtree* root = newnamedtreenode("D1");
  zitemtree* early = nullptr;
  additemnode(doc_, subsection(5, "EARLY"), root, &early);
  constexpr int kFaces = 60;
  zfolddesign* d = design({nullptr});
  for (int k = 1; k < kFaces; ++k) {
    zfoldface* f = newfoldface();
    f->next = d->facelist;
    d->facelist = f;
  }
  d->facesection = root;
  // Held from before the batch, moved by the first face's insert.
  d->facelist->outline2 = early;
  auto expectnamed = [&](const char* when) {
    EXPECT_TRUE(named(d->facelist->outline2, "EARLY")) << when;
    int k = 0;
    char name[16];
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++k;
      std::snprintf(name, sizeof name, "FACE%d", k);
      ASSERT_TRUE(named(f->facesection, name)) << when << " " << k;
      EXPECT_EQ(findsubsection(root, name), f->facesection) << when << " " << k;
      EXPECT_TRUE(named(f->outlinesection, "OUTSIDE")) << when << " " << k;
      EXPECT_TRUE(named(f->printitems, "PRINT")) << when << " " << k;
      EXPECT_EQ(f->outlinesection->header->parentnode, f->facesection) << when << " " << k;
      EXPECT_EQ(f->printitems->header->parentnode, f->facesection) << when << " " << k;
    }
  };
  {
    zsectionrefbatch refs(doc_);
    int k = 0;
    char name[16];
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++k;
      std::snprintf(name, sizeof name, "FACE%d", k);
      refs.set(&f->facesection, addsubsection(doc_, root, name, 10 * k, 0));
      refs.set(&f->outlinesection, addsubsection(doc_, f->facesection, "OUTSIDE", 100, 0));
      addsubsection(doc_, f->facesection, "INSIDE", 200, 0);
      refs.set(&f->printitems, addsubsection(doc_, f->facesection, "PRINT", 300, 0));
      addsubsection(doc_, f->facesection, "BACKPRINT", 400, 0);
    }
    expectnamed("in the batch");
  }
  // After it the walk takes over again.
  additemnode(doc_, numberedline(9000, 1), root, nullptr);
  additemnode(doc_, numberedline(1, 2), root, nullptr);
  expectnamed("after the batch");
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    f->facesection = f->outlinesection = f->printitems = f->outline2 = nullptr;
  d->facesection = nullptr;
  ideletetree_impl(&root);
}

// Discarding a conversion's designs takes them off the design list before
// their sections go: a sibling section moved while one of them is unlinked
// must still be followed into the design that holds it, or it is freed
// twice.
TEST_F(SectionRefs, DiscardedDesignsSectionsFollowMovesOffTheList) {
  if (doc_->rootsection == nullptr) doc_->rootsection = newnamedtreenode("");
  zfolddesign* kept = design({nullptr});
  zfolddesign* first = design({nullptr});
  zfolddesign* second = design({nullptr});
  zfolddesign* third = design({nullptr});
  for (zfolddesign* d : {kept, first, second, third}) ASSERT_TRUE(adddessec(doc_, d));
  state()->newdesigns = first;
  const int32_t designs = livefolddesigns();
  discardnewdesigns(doc_);
  EXPECT_EQ(livefolddesigns(), designs - 3);
  EXPECT_EQ(state()->designlist, kept);
  EXPECT_EQ(kept->next, nullptr);
  ASSERT_TRUE(named(kept->facesection, "D1"));
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(findsubsection(u, "D1"), kept->facesection);
  for (const char* gone : {"D2", "D3", "D4"}) EXPECT_EQ(findsubsection(u, gone), nullptr) << gone;
}

}  // namespace
