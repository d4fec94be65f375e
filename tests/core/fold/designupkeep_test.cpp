/*
 * Checks that records and copies stay in step when designs are deleted, replaced, rescaled or
 * changed. The tests build small designs of square faces, hang animation frames, undo steps,
 * selections or mates on them, run one upkeep call and then compare pointers and numbers. Much of
 * the checking is by pointer identity, which tells data that was moved from data that was copied.
 * Several tests lend stack objects or shared section trees to the document, and these must be
 * unhooked before the base fixture tears the designs down.
 */
#include "core/fold/designupkeep.h"

#include <cstdlib>
#include <cstring>

#include "core/fold/boardtexture.h"
#include "core/fold/camera3d.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/render3d.h"
#include "core/fold/replacedesign.h"
#include "core/fold/undo3d.h"
#include "core/graphics/images.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::square;

class DesignUpkeepTest : public FoldDocTest {};

// Two like designs are named in the frames on both sides of an animation and in the pending
// record. Once b is unlinked, what names it must go and what names a must stay.
TEST_F(DesignUpkeepTest, FramesLoseWhatNamesAGoneDesign) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fa = fold(a, a->facelist, a->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* fb = fold(b, b->facelist, b->facelist->next, 10, 0, 10, 10, 2.0f);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  const float bend[5] = {0, 0, 3, 3, 3};
  z3dchange* behind = newchange();
  z3dchange* ahead = newchange();
  anim->behind = behind;
  anim->ahead = ahead;
  for (z3dchange* r : {behind, ahead}) {
    // The design has two faces, so 7 can't come from counting them. Finding it again after
    // repointundorecords shows that pruning leaves the number alone; repointframes is the call
    // that works it out anew.
    adddesignchange(r, a)->basefacenumber = 7;
    adddesignchange(r, b);
    addfoldchange(r, a, fa, 1, 0, 0);
    addfoldchange(r, b, fb, 1, 0, 0);
    // Curves go in with b first, the reverse of the designs and folds above, so the pruning isn't
    // tried with one order of adding alone.
    addcurvechange(r, b, b->facelist, bend);
    addcurvechange(r, a, a->facelist, bend);
  }
  // This record names b and nothing else, so pruning empties it and the pending pointer itself
  // becomes null.
  state()->pending = newchange();
  adddesignchange(state()->pending, b);

  // b leaves the document.
  a->next = nullptr;
  repointundorecords(doc_);
  EXPECT_EQ(state()->pending, nullptr);
  for (z3dchange* r : {behind, ahead}) {
    ASSERT_NE(r->designs, nullptr);
    EXPECT_EQ(r->designs->design, a);
    EXPECT_EQ(r->designs->basefacenumber, 7);  // kept as it was
    EXPECT_EQ(r->designs->next, nullptr);
    ASSERT_NE(r->folds, nullptr);
    EXPECT_EQ(r->folds->fold, fa);
    EXPECT_EQ(r->folds->next, nullptr);
    ASSERT_NE(r->curves, nullptr);
    EXPECT_EQ(r->curves->design, a);
    EXPECT_EQ(r->curves->next, nullptr);
  }

  // The frames follow a new base face; a design without one gets 0.
  a->basefacep = a->facelist->next;
  repointframes(doc_);
  // Faces are numbered from 1 in list order, so the second face gives 2 and 0 is left to mean no
  // base face.
  EXPECT_EQ(behind->designs->basefacenumber, 2);
  EXPECT_EQ(ahead->designs->basefacenumber, 2);
  a->basefacep = nullptr;
  repointframes(doc_);
  EXPECT_EQ(behind->designs->basefacenumber, 0);

  // A record whose only design went is left empty.
  z3dchange* lone = newchange();
  adddesignchange(lone, b);
  addfoldchange(lone, b, fb, 1, 0, 0);
  prunechangerecord(doc_, 1, lone);
  EXPECT_TRUE(changeempty(lone));
  freechange(&lone);
  // b was cut out of the document's list, so it is freed here, after the last record that names
  // it.
  freedesignlist(&b, 0);
}

namespace {

// An image tile of a board section showing the given picture.
zimageitem* tile(zdoc_tag* doc, zitemtree* board, int number, zimage* picture) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_IMAGE);
  zimageitem* im = static_cast<zimageitem*>(it);
  im->itemnum = static_cast<uint16_t>(number);
  im->fourcorner = 1;
  im->shared = picture;
  additemnode(doc, im, board, nullptr);
  return im;
}

}  // namespace

TEST_F(DesignUpkeepTest, BoardImagesCountTheFirstThreeTilesOfOriginals) {
  zimage first{}, second{};
  // Starting from -1 shows that the count is set afresh: adding two uses to the old value would
  // give 1, not 2.
  first.boarduses = second.boarduses = -1;
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* copy = design({square(0, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10)});
  copy->masterp = a;
  std::vector<zimageitem*> tiles;
  std::vector<zitemtree*> holders;
  for (zfolddesign* d : {a, copy, b}) {
    holders.push_back(newnamedtreenode("D1"));
    d->facesection = holders.back();
  }
  zitemtree* ba = addsubsection(doc_, holders[0], "BOARD", 5, 0);
  zitemtree* bc = addsubsection(doc_, holders[1], "BOARD", 5, 0);
  zitemtree* bb = addsubsection(doc_, holders[2], "BOARD", 5, 0);
  // The first picture counts tiles 100 and 200 of a. The second counts tile 300 of a and tile 100
  // of b. Tile 400 is the fourth on its board, and the tile on bc belongs to a copy, so neither
  // adds to the 2 and 2 expected.
  tiles = {tile(doc_, ba, 100, &first), tile(doc_, ba, 200, &first), tile(doc_, ba, 300, &second),
           // Beyond the first three tiles, and on a copy: not counted.
           tile(doc_, ba, 400, &second), tile(doc_, bc, 100, &first), tile(doc_, bb, 100, &second)};
  EXPECT_EQ(countboardimageuses(doc_), 2);
  EXPECT_EQ(first.boarduses, 2);
  EXPECT_EQ(second.boarduses, 2);
  // The pictures are not the store's: the items forget them before they go.
  for (zimageitem* im : tiles) im->shared = nullptr;
  for (size_t k = 0; k < holders.size(); ++k) ideletetree_impl(&holders[k]);
  // The holder trees are gone by now, so the designs must not keep pointers to them into the
  // teardown.
  for (zfolddesign* d : {a, copy, b}) d->facesection = nullptr;
  clearmsg();
}

TEST_F(DesignUpkeepTest, CopiesTakeTheDesignsOutlinesFaceByFace) {
  // The copy starts with unit squares far from the master's, so matching extents afterwards can
  // only come from the master. The third design has the same odd place but no masterp, and serves
  // as the control.
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* copy = design({square(50, 50, 1), square(60, 50, 1)});
  zfolddesign* other = design({square(50, 50, 1)});
  copy->masterp = a;
  copyoutlinestocopies(doc_, a);
  const zfoldface* g = copy->facelist;
  // Both face lists are walked side by side, as faces correspond by their place in the list; a
  // copy with fewer faces would stop at the null check.
  for (const zfoldface* f = a->facelist; f != nullptr; f = f->next, g = g->next) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->outlinesection, f->outlinesection);
    ASSERT_NE(g->outlineitems, nullptr);
    EXPECT_NE(g->outlineitems, f->outlineitems);  // its own copy of the items
    zsize_tag e{}, want{};
    itemlistextent(g->outlineitems, &e);
    itemlistextent(f->outlineitems, &want);
    EXPECT_FLOAT_EQ(e.xmin, want.xmin);
    EXPECT_FLOAT_EQ(e.xmax, want.xmax);
  }
  zsize_tag e{};
  itemlistextent(other->facelist->outlineitems, &e);
  EXPECT_FLOAT_EQ(e.xmin, 50.0f);  // not a copy: untouched
  // The copy's faces share the master's sections now; the master frees them.
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
}

TEST_F(DesignUpkeepTest, FaceDataMovesToTheNewVersionOfADesign) {
  zfolddesign* from = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* to = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* oldfold = fold(from, from->facelist, from->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* newfold = fold(to, to->facelist, to->facelist->next, 10, 0, 10, 10, 2.0f);
  // Both folds get the same reference point, the middle of the crease at (10,5), so the old fold
  // has a counterpart in the same place in the new design.
  oldfold->refpoint[0] = newfold->refpoint[0] = 10;
  oldfold->refpoint[1] = newfold->refpoint[1] = 5;
  zfoldface* s = from->facelist;
  zfoldface* t = to->facelist;
  zfacemesh* mesh = newfacemesh();
  mesh->design = from;
  mesh->nadjacent = 1;
  mesh->adjacent = static_cast<zfold**>(std::calloc(2, sizeof(zfold*)));
  // The mesh refers to its design and to a neighbouring fold of that design. Moving the mesh alone
  // would leave both pointing into the old version, which is why they are checked after the move.
  mesh->adjacent[0] = oldfold;
  s->mesh = mesh;
  t->mesh = newfacemesh();  // the target's own goes
  zitem* kept = square(0, 0, 10);
  s->savedoutline = kept;
  s->outlinestate = 1;
  // The target has a saved outline of its own, 5 wide against the 10 of the one moved in, so the
  // move has to replace it and not just fill a gap.
  t->savedoutline = square(0, 0, 5);

  movefacedata(from, to);
  EXPECT_EQ(t->mesh, mesh);
  EXPECT_EQ(s->mesh, nullptr);
  EXPECT_EQ(mesh->design, to);
  EXPECT_EQ(mesh->adjacent[0], newfold);
  EXPECT_EQ(t->savedoutline, kept);
  EXPECT_EQ(s->savedoutline, nullptr);
  EXPECT_EQ(t->outlinestate, 1);
  // The second faces had nothing to hand over.
  EXPECT_EQ(t->next->mesh, nullptr);
  // The mesh is freed by hand, and the pointer cleared so that nothing later reaches it through
  // the face.
  freefacemesh(t->mesh);
  t->mesh = nullptr;
}

TEST_F(DesignUpkeepTest, ScaleStepTradesPlacementsAndRescalesSolids) {
  // A solid design whose part spans 10 on every axis.
  zfolddesign* d = design({});
  float points[6] = {0, 0, 0, 10, 10, 10};
  // The part and the solid use the same points array, so its vertices must be scaled once only:
  // doing it for each would take 10 to 40 instead of 20.
  zvertexblock part{2, points, {5, 5, 5}, 8.7f, nullptr};
  zvertexrecord solid{2, points, &part, {5, 5, 5}, 8.7f, nullptr};
  d->vertexdata = &solid;
  // The model it is drawn from.
  z3dmodel model;
  z3dmesh mesh;
  mesh.vertices = {0, 0, 0, 10, 10, 10};
  model.meshes.push_back(mesh);
  state()->scene.models.push_back(model);
  // Models are numbered from 1 here, so this names models[0].
  d->model = 1;
  zselnode3d* n = newselnode();
  n->design = d;
  state()->designselection = n;

  // The undo list's step of a scaling: the design stood at x = 5 and was
  // twice as large in x and y.
  z3dundostep* step = new z3dundostep;
  step->scale = new zundoscale;
  zmatrix3d moved = kIdentity3d;
  moved.m[9] = 5;
  step->scale->placements.push_back({d, moved});
  step->scale->solids = {&solid};
  // The stored box is 20 by 20 by 10 and the solid now spans 10 on every axis, so undoing scales
  // by 2, 2 and 1. The offset of 5 in x belongs to the placement; the points themselves still
  // start at 0.
  const float before[6] = {5, 0, 0, 25, 20, 10};
  for (int k = 0; k < 6; ++k) step->scale->extent[k] = before[k];
  state()->undohead = step;

  ASSERT_EQ(apply3dundo(0), 1);
  // The same step object passes to the redo list. It now holds the state just left, placement 0
  // and a width of 10, which is how one step serves both directions.
  EXPECT_EQ(state()->redohead, step);
  EXPECT_FLOAT_EQ(d->transform.m[9], 5);
  EXPECT_FLOAT_EQ(step->scale->placements[0].transform.m[9], 0);
  const float scaled[6] = {0, 0, 0, 20, 20, 10};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(points[k], scaled[k]) << k;
  // This is a reference and not a copy, so the check after the redo reads the vertices as they are
  // then.
  const std::vector<float>& drawn = state()->scene.models[0].meshes[0].vertices;
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(k)], scaled[k]) << k;
  EXPECT_FLOAT_EQ(part.centre[0], 10);
  EXPECT_FLOAT_EQ(part.centre[2], 5);
  EXPECT_FLOAT_EQ(step->scale->extent[3] - step->scale->extent[0], 10);
  EXPECT_EQ(state()->designselection, nullptr);

  // Redone with the selection gone: the step finds its designs itself.
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_FLOAT_EQ(d->transform.m[9], 0);
  const float back[6] = {0, 0, 0, 10, 10, 10};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(points[k], back[k]) << k;
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(k)], back[k]) << k;
  // The vertex data lives on this test's stack, so the design must let go of it before the
  // teardown.
  d->vertexdata = nullptr;
}

namespace {

// Builds designs whose faces have section trees as well as outline items. The trees are owned by
// sections_, and the designs only point to them. TearDown therefore clears the pointers in the
// faces first, then deletes the trees, and leaves the designs to the base fixture last.
class PlacedDesigns : public FoldDocTest {
 protected:
  void TearDown() override {
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
    for (zitemtree*& s : sections_) ideletetree_impl(&s);
    FoldDocTest::TearDown();
  }
  zfoldface* placedface(zfolddesign* d, float x, float size, float y = 0) {
    zfoldface* f = newfoldface();
    zitemtree* sec = newnamedtreenode("F");
    // The square is taken apart, as its items go into the tree one at a time; next is saved before
    // the link is cut, or the rest of the outline would be lost. The face gets a second, whole
    // square as its outline items.
    for (zitem* it = square(x, y, size); it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      additemnode(doc_, it, sec, nullptr);
      it = next;
    }
    sections_.push_back(sec);
    f->outlinesection = sec;
    f->outlineitems = square(x, y, size);
    // The face goes on the end of the list, so faces stand in the order of the calls and the first
    // one made is number 1.
    zfoldface** slot = &d->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    return f;
  }
  // Makes two squares side by side, joined by a fold at a quarter turn. The first is 10 wide from
  // dx and the second starts at dx + 10, so panels(12) gives faces from 0 to 10 and 10 to 22. The
  // first is the base face.
  zfolddesign* panels(float second, float dx = 0) {
    zfolddesign* d = design({});
    zfoldface* a = placedface(d, dx, 10);
    zfoldface* b = placedface(d, dx + 10, second);
    zfold* f = fold(d, a, b, dx + 10, 0, dx + 10, 10, 1.5707964f);
    f->refpoint[0] = dx + 10;
    f->refpoint[1] = 5;
    d->basefacep = a;
    countfoldsfaces(d);
    return d;
  }
  std::vector<zitemtree*> sections_;
};

}  // namespace

TEST_F(PlacedDesigns, CopiesTakeTheMastersFacesAndKeepTheirAngles) {
  zfolddesign* master = panels(12);
  zfolddesign* copy = panels(10);
  zfolddesign* other = panels(10);
  copy->masterp = master;
  // An angle unlike the master's quarter turn shows whether the refresh keeps the copy's own pose
  // while it takes over the master's wider face.
  copy->foldlist->angle = 2.5f;
  zfoldface* otherfaces = other->facelist;
  refreshcopies(doc_, master);
  ASSERT_EQ(copy->nfaces, 2);
  const zsize_tag& e = copy->facelist->next->outlinesection->extent;
  EXPECT_NEAR(e.xmax - e.xmin, 12, 1e-4);
  EXPECT_FLOAT_EQ(copy->foldlist->angle, 2.5f);
  EXPECT_EQ(copy->basefacep, copy->facelist);
  // The unrelated design keeps the very same face list, so it wasn't even rebuilt with equal
  // faces.
  EXPECT_EQ(other->facelist, otherfaces);
}

TEST_F(PlacedDesigns, ReplacedDesignsHandOverPoseAndFrames) {
  zfolddesign* old = panels(10);
  // The old design differs from a fresh one in base face, base transform, visibility and angle, so
  // each value found in the new design must have been handed over.
  old->basefacep = old->facelist->next;
  old->basefacep->facetransform.m[10] = 7;
  old->invisible = 1;
  old->foldlist->angle = 2.0f;
  zfolddesign* fresh = panels(10);
  fresh->foldlist->angle = 3.0f;
  z3danimation* anim = newanimation(doc_, 0);
  z3dchange* frame = newchange();
  anim->ahead = frame;
  // The frame says 1 although the old base face is the second. It still says 1 afterwards, so the
  // number is carried over as recorded and not worked out from the new base face.
  adddesignchange(frame, old)->basefacenumber = 1;
  addfoldchange(frame, old, old->foldlist, 1, 0, 0);
  const float bend[5] = {0, 0, 3, 3, 3};
  addcurvechange(frame, old, old->facelist->next, bend);

  std::vector<zreplacepair> pairs = {{old, fresh, {0, 0}, 2}};
  EXPECT_EQ(finishreplaceundo(doc_, fresh, &pairs), 1);
  EXPECT_EQ(fresh->basefacep, fresh->facelist->next);
  EXPECT_FLOAT_EQ(fresh->basefacep->facetransform.m[10], 7);
  EXPECT_EQ(fresh->invisible, 1);
  EXPECT_FLOAT_EQ(fresh->foldlist->angle, 2.0f);
  EXPECT_EQ(frame->designs->design, fresh);
  EXPECT_EQ(frame->designs->basefacenumber, 1);
  EXPECT_EQ(frame->folds->design, fresh);
  EXPECT_EQ(frame->folds->fold, fresh->foldlist);
  EXPECT_EQ(frame->curves->design, fresh);
  // The curve must name the face at the same place in the new design, here the second, since the
  // old face no longer belongs to the design it names.
  EXPECT_EQ(frame->curves->face, fresh->facelist->next);
  EXPECT_EQ(pairs.size(), 1u);
}

TEST_F(PlacedDesigns, PiecesOfAReplacedGroupPairWhenTheyLieInPlace) {
  for (float shift : {0.0f, 0.2f}) {
    // Each round starts with no designs, or pieces of the round before could be paired too. A
    // design is unlinked before it is freed so that only that one goes, and its faces drop their
    // sections, which stay in sections_ until the teardown.
    while (state()->designlist != nullptr) {
      zfolddesign* d = state()->designlist;
      state()->designlist = d->next;
      d->next = nullptr;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
      freedesignlist(&d, 0);
    }
    zfolddesign* whole = panels(10);
    zfolddesign* piece = panels(10, 30);
    zfolddesign* fresh = panels(10);
    zfolddesign* freshpiece = panels(10, 30 + shift);
    // The four designs share group and name, and both pieces have part number 1, so only their
    // place can tell the rounds apart: 30 against 30 pairs them, 30 against 30.2 doesn't.
    for (zfolddesign* d : {whole, piece, fresh, freshpiece}) {
      d->teargroup = 1;
      std::strcpy(d->designname, "box.dsg");
    }
    piece->tearpart = freshpiece->tearpart = 1;
    // Only the whole design is paired by the caller; the pair for the piece has to be found and
    // appended by the call.
    std::vector<zreplacepair> pairs = {{whole, fresh, {0, 0}, 2}};
    finishreplaceundo(doc_, fresh, &pairs);
    if (shift == 0.0f) {
      ASSERT_EQ(pairs.size(), 2u);
      EXPECT_EQ(pairs[1].old, piece);
      EXPECT_EQ(pairs[1].fresh, freshpiece);
    } else {
      EXPECT_EQ(pairs.size(), 1u) << "0.2 apart";
    }
  }
}

TEST_F(DesignUpkeepTest, MateBendsTurnOnlyForMatesOfKindOne) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  zfoldmate* m = newfoldmate();
  m->design = d;
  zfoldmate::zmateref bend;
  // The reference's kind is separate from the mate's own kind, which is what the test changes
  // further down.
  bend.kind = 2;
  bend.foldnumber = 1;
  m->refs.push_back(bend);
  d->mates = m;
  // The selected fold is the witness: the selection survives a mate that is passed over and is
  // emptied by one that is acted on.
  togglefoldsel(doc_, d, f);
  // A mate of another kind leaves everything as it is.
  foldmaterefs(doc_, d->mates);
  EXPECT_NE(state()->foldselection, nullptr);
  // Without joints the step finds nothing to solve: the fold keeps its
  // angle, and the selection is left empty.
  m->kind = 1;
  foldmaterefs(doc_, d->mates);
  EXPECT_EQ(state()->foldselection, nullptr);
  EXPECT_FLOAT_EQ(f->angle, 2.0f);
}

TEST_F(DesignUpkeepTest, ADesignDeletedWithoutUndoLeavesNoFrameNamingIt) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fa = fold(a, a->facelist, a->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* fb = fold(b, b->facelist, b->facelist->next, 10, 0, 10, 10, 2.0f);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  const float bend[5] = {0, 0, 3, 3, 3};
  anim->behind = newchange();
  for (zfolddesign* d : {a, b}) adddesignchange(anim->behind, d);
  addfoldchange(anim->behind, a, fa, 1, 0, 0);
  addfoldchange(anim->behind, b, fb, 1, 0, 0);
  addcurvechange(anim->behind, b, b->facelist, bend);
  state()->pending = newchange();
  adddesignchange(state()->pending, b);

  // From here on b is not read again; the checks go by what is left of a.
  deletedesign(doc_, b, nullptr);
  z3dchange* r = anim->behind;
  ASSERT_NE(r->designs, nullptr);
  EXPECT_EQ(r->designs->design, a);
  EXPECT_EQ(r->designs->next, nullptr);
  ASSERT_NE(r->folds, nullptr);
  EXPECT_EQ(r->folds->fold, fa);
  EXPECT_EQ(r->folds->next, nullptr);
  EXPECT_EQ(r->curves, nullptr);
  // Unlike the pending record in the first test, this one stays and only loses its entry, so an
  // empty list is expected here and not a null record.
  ASSERT_NE(state()->pending, nullptr);
  EXPECT_EQ(state()->pending->designs, nullptr);
}
