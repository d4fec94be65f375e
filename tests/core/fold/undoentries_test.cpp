/*
 * Exercises the undo steps kept for folded designs: how entries are recorded, merged, pruned,
 * moved to another design and applied. The usual path is to open a step with open3dundo or
 * push3dundo, record the old value, change it, and close the step with trim3dundo. apply3dundo
 * then takes a step back with 0 or forward with 1, and its other modes work on animation frames (2
 * back, 3 ahead), the pending frame (4) and the configuration (5). Applying a step exchanges its
 * values with those of the document, so the same step serves both directions. The tests share the
 * fixture's document, whose state() holds the design, undo, redo, animation and dimension lists.
 */
#include "core/fold/undo3d.h"
#include <algorithm>

#include "core/fold/camera3d.h"
#include "core/fold/conlines3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/helpers3d.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/fold/refoldservices.h"
#include "core/fold/replacedesign.h"
#include "foldfixture.h"

using foldtest::square;

class UndoEntriesTest : public FoldDocTest {};

TEST_F(UndoEntriesTest, FoldEntriesNeedAnOpenStepAndGoNewestFirst) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* g = fold(d, d->facelist, d->facelist->next, 10, 5, 10, 10, 1.0f);
  EXPECT_EQ(open3dundostep(doc_), nullptr);
  recordfold(open3dundostep(doc_), d, f);  // nothing to note it in
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->angles.empty());
  // Recording comes before the change: the entry copies the angle at this moment, so it still
  // reads 2.0 after the fold has gone to 3.0.
  recordfold(u, d, f);
  f->angle = 3.0f;
  recordfold(u, d, g);
  ASSERT_EQ(u->angles.size(), 2u);
  EXPECT_EQ(u->angles[0].fold, g);
  EXPECT_EQ(u->angles[1].fold, f);
  EXPECT_EQ(u->angles[1].angle, 2.0f);
  // A step with entries survives the trim.
  trim3dundo(doc_);
  EXPECT_EQ(undorecords3d(doc_), 1);
}

// Pending records form a chain, and one call of closependingundo merges just the first of them
// into the step. The next record then becomes the head of the chain.
TEST_F(UndoEntriesTest, PendingEntriesJoinTheStepOnlyWhenClosed) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* g = fold(d, d->facelist, d->facelist->next, 10, 5, 10, 10, 1.0f);
  closependingundo(doc_);  // no step: nothing happens
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  ASSERT_NE(u, nullptr);
  // With a step open but no pending record, the call must leave the step's own lists as they are.
  closependingundo(doc_);  // no pending entries
  EXPECT_TRUE(u->angles.empty());
  recordfold(u, d, f);
  auto* first = new zpendingundo;
  first->angles.push_back({d, g, 1.0f, 0.0f, 0.0f});
  first->designs.push_back({d, 1});
  auto* second = new zpendingundo;
  second->designs.push_back({d, 2});
  first->next = second;
  u->pending = first;
  closependingundo(doc_);
  ASSERT_EQ(u->angles.size(), 2u);
  EXPECT_EQ(u->angles[0].fold, g);  // the newer entry goes first
  EXPECT_EQ(u->angles[1].fold, f);
  ASSERT_EQ(u->designs.size(), 1u);
  // The 1 comes from the first record. A 2 here would mean that the second record had been merged
  // as well.
  EXPECT_EQ(u->designs[0].baseface, 1);
  EXPECT_EQ(u->pending, second);
  // The one left open goes with the step.
}

TEST_F(UndoEntriesTest, GroupsAboveTheNumberAreCopied) {
  state()->ranges = new zdesignrange{1, 2, 0, new zdesignrange{3, 5, 1, nullptr}};
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  // The number is compared with the start of a range: the range 1 to 2 starts at 1, which is not
  // above 1, and stays out although it ends at 2. The range 3 to 5 is taken.
  recordgroups(doc_, u, 1);
  ASSERT_NE(u->groups, nullptr);
  EXPECT_EQ(u->groups->first, 3);
  EXPECT_EQ(u->groups->last, 5);
  EXPECT_EQ(u->groups->next, nullptr);
  // The step gets a node of its own, so the document's list can be changed or freed without
  // touching what the step recorded.
  EXPECT_NE(u->groups, state()->ranges->next);
  setundogroups(new zdesignrange{7, 8, 0, nullptr}, u);
  EXPECT_EQ(u->groups->first, 7);
  while (state()->ranges != nullptr) {
    zdesignrange* n = state()->ranges->next;
    delete state()->ranges;
    state()->ranges = n;
  }
}

TEST_F(UndoEntriesTest, ADeletedDesignTakesItsEntriesAlong) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fa = fold(a, a->facelist, a->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* fb = fold(b, b->facelist, b->facelist->next, 10, 0, 10, 10, 2.0f);
  EXPECT_TRUE(designexists(doc_, a));
  EXPECT_EQ(nthdesign(doc_, 2), b);
  EXPECT_EQ(nthdesign(doc_, 3), nullptr);
  EXPECT_TRUE(foldinanydesign(fb));

  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  recordfold(u, a, fa);
  recordfold(u, b, fb);
  // The base face numbers 4 and 2 are there to show what pruning does to each entry: b's entry
  // goes, while a's stays but has its number set back to 0.
  u->designs = {{a, 4}, {b, 2}};
  u->pending = new zpendingundo;
  u->pending->designs = {{b, 1}};
  u->pending->angles.push_back({b, fb, 1.0f, 0.0f, 0.0f});

  // b leaves the document and is recorded as removed.
  state()->designlist->next = nullptr;
  // b is already off the design list here. The step takes hold of the design itself, and pruning
  // later drops the entries that mention b but leaves this pointer in place.
  recorddesign(u, b);
  EXPECT_FALSE(designexists(doc_, b));
  EXPECT_FALSE(foldinanydesign(fb));
  pruneundorecord(doc_, 1, u);
  ASSERT_EQ(u->designs.size(), 1u);
  EXPECT_EQ(u->designs[0].design, a);
  EXPECT_EQ(u->designs[0].baseface, 0);
  ASSERT_EQ(u->angles.size(), 1u);
  EXPECT_EQ(u->angles[0].fold, fa);
  EXPECT_TRUE(u->pending->designs.empty());
  EXPECT_TRUE(u->pending->angles.empty());
  EXPECT_EQ(u->removed, b);

  // A step whose only design went loses everything.
  z3dundostep lone;
  lone.designs = {{b, 1}};
  lone.angles = {{b, fb, 1, 0, 0}};
  // recorddesign was not called on this step, yet b's entries go all the same.
  pruneundorecord(doc_, 0, &lone);
  EXPECT_TRUE(lone.designs.empty());
  EXPECT_TRUE(lone.angles.empty());
}

TEST_F(UndoEntriesTest, TearAwayGroupsAndTheirNumbers) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* whole = design({square(0, 0, 10)});
  zfolddesign* piece = design({square(0, 0, 10)});
  zfolddesign* other = design({square(0, 0, 10)});
  a->teargroup = 1;
  // Both designs share group 3, and the tearpart set on one of them decides which is the main
  // design: the one without it, whichever member the lookup starts from.
  whole->teargroup = piece->teargroup = 3;
  piece->tearpart = 1;
  other->teargroup = 2;
  bool grouped = false;
  EXPECT_EQ(groupmaindesign(doc_, piece, &grouped), whole);
  EXPECT_TRUE(grouped);
  EXPECT_EQ(groupmaindesign(doc_, whole, nullptr), whole);
  zfolddesign* d = piece;
  usegroupmain(doc_, &d);
  EXPECT_EQ(d, whole);
  // Earlier designs use groups 1 and 3: a design taking a group gets 4.
  zfolddesign* fresh = design({square(0, 0, 10)});
  EXPECT_EQ(groupnumberfor(doc_, fresh, other), 4);
  // A design already in a group keeps its number, here 3, whatever the other design's group is.
  EXPECT_EQ(groupnumberfor(doc_, whole, other), 3);
  // Passing the same design twice gives 0, which means no group.
  EXPECT_EQ(groupnumberfor(doc_, fresh, fresh), 0);
  whole->invisible = 1;
  // One visible member is enough for the group to count as shown. It stops being shown once the
  // piece is hidden too.
  EXPECT_TRUE(groupshown(doc_, piece));
  piece->invisible = 1;
  EXPECT_FALSE(groupshown(doc_, whole));
  // This design was not hidden, but it belongs to no group, and for that the answer is false.
  EXPECT_FALSE(groupshown(doc_, fresh));
}

TEST_F(UndoEntriesTest, ConLinesAndSolidPartsRecorded) {
  z3dundostep step;
  z3dconlinerec* line = new z3dconlinerec{};
  line->flatstart[0] = 2;
  line->flatend[0] = 6;
  line->flatend[1] = 4;
  // The entry keeps the middle of the flat line rather than its ends: from (2, 0) to (6, 4) that
  // is ((2 + 6) / 2, (0 + 4) / 2) = (4, 2).
  recordconline(&step, line, 1, 1);
  // A null step is accepted and records nothing, so the count below stays at one.
  recordconline(nullptr, line, 1, 0);
  ASSERT_EQ(step.conlines.size(), 1u);
  EXPECT_EQ(step.conlines[0].point[0], 4.0f);
  EXPECT_EQ(step.conlines[0].point[1], 2.0f);

  // A part without normals has nothing to take back.
  z3dmesh part;
  recordsolidpart(&step, 0, 3, &part);
  EXPECT_TRUE(step.parts.empty());
  part.hasvectors = 1;
  part.vectors = {0, 0, 1};
  recordsolidpart(&step, 2, 3, &part);
  ASSERT_EQ(step.parts.size(), 1u);
  EXPECT_EQ(step.parts[0].model, 2);
  EXPECT_EQ(step.parts[0].part, 3);
  EXPECT_EQ(step.parts[0].vectors, part.vectors);
}

TEST(UndoSolids, TransformMovesPointsAndTurnsNormals) {
  z3dmodel solid;
  z3dmesh part;
  part.vertices = {1, 0, 0, 0, 2, 0};
  part.hasvectors = 1;
  part.vectors = {1, 0, 0, 0, 0, 1};
  solid.meshes.push_back(part);
  // A quarter turn about z, doubled, then moved by (10, 0, 5).
  const zmatrix3d t = {{0, 2, 0, -2, 0, 0, 0, 0, 2, 10, 0, 5}};
  // Copied before the first call, since transformsolid changes the model in place and the second
  // call needs the untouched points.
  z3dmodel plain = solid;
  transformsolid(t, true, &solid);
  // The matrix holds the images of the x, y and z axes in turn, then the shift. Point (1, 0, 0)
  // becomes (0, 2, 0) and with the shift (10, 2, 5); point (0, 2, 0) becomes (-4, 0, 0) and then
  // (6, 0, 5).
  const std::vector<float> moved = {10, 2, 5, 6, 0, 5};
  // Normals take the turn but neither the shift nor the doubling: (1, 0, 0) is turned to (0, 2, 0)
  // and brought back to length one as (0, 1, 0).
  const std::vector<float> turned = {0, 1, 0, 0, 0, 1};
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(solid.meshes[0].vertices[i], moved[i], 1e-6f) << i;
    EXPECT_NEAR(solid.meshes[0].vectors[i], turned[i], 1e-6f) << i;
  }
  // With the flag false the points still move, as the 6 below shows, but the normals stay as they
  // were.
  transformsolid(t, false, &plain);
  EXPECT_EQ(plain.meshes[0].vectors, part.vectors);
  EXPECT_NEAR(plain.meshes[0].vertices[3], 6.0f, 1e-6f);
}

TEST_F(UndoEntriesTest, CopyPartnersAndReplacementPairs) {
  zfolddesign* master = design({square(0, 0, 10)});
  zfolddesign* other = design({square(0, 0, 10)});
  zfolddesign* copy = design({square(0, 0, 10)});
  copy->masterp = master;
  const std::vector<zundodesign> list = {{other, 0}, {master, 0}};
  zfolddesign* d = copy;
  // The unrelated design comes first in the list, so the search has to pass over it and match by
  // master.
  findcopypartner(list, &d);
  EXPECT_EQ(d, master);
  // Solids pair by the solid they share, whatever their masters.
  zvertexrecord points{};
  other->vertexdata = copy->vertexdata = &points;
  d = copy;
  findcopypartner(list, &d);
  EXPECT_EQ(d, other);
  // The shared record lives on this test's stack, so the designs must let go of it before the
  // fixture takes them down.
  other->vertexdata = copy->vertexdata = nullptr;
  d = other;
  // No entry in the list is related to this design, and the pointer passed in must then come back
  // unchanged.
  findcopypartner({{copy, 0}}, &d);
  EXPECT_EQ(d, other);

  const std::vector<zreplacepair> table = {{master, copy, {0, 0}, 3}, {other, copy, {0, 0}, 1}, {master, other, {0, 0}, 2}};
  EXPECT_EQ(pairednewdesign(table, 0, 3, master), other);
  EXPECT_EQ(pairednewdesign(table, 0, 2, master), copy);
  EXPECT_EQ(pairednewdesign(table, 1, 2, master), nullptr);
  // This design appears in the table as a replacement but not as a replaced one, so there is
  // nothing to find for it.
  EXPECT_EQ(pairednewdesign(table, 0, 9, copy), nullptr);
}

TEST_F(UndoEntriesTest, EntriesFollowAReplacingDesign) {
  zfolddesign* old = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* fresh = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fo = fold(old, old->facelist, old->facelist->next, 10, 0, 10, 10, 2.0f);
  // A fold elsewhere on the new design, at x = 0, gives the lookup a wrong candidate. The entry
  // has to land on the fold at x = 10, where the old one lay.
  fold(fresh, fresh->facelist, fresh->facelist->next, 0, 0, 0, 10, 2.0f);
  zfold* fn = fold(fresh, fresh->facelist, fresh->facelist->next, 10, 0, 10, 10, 2.0f);
  fo->refpoint[0] = fn->refpoint[0] = 10;
  fo->refpoint[1] = fn->refpoint[1] = 5;
  fresh->basefacep = fresh->facelist->next;
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  recordfold(u, old, fo);
  u->bends.push_back({old, old->facelist->next, {0, 0, 1, 2, 3}});
  u->designs = {{fresh, 0}};
  repointundorefs(doc_, fresh);
  ASSERT_EQ(u->angles.size(), 1u);
  EXPECT_EQ(u->angles[0].design, fresh);
  EXPECT_EQ(u->angles[0].fold, fn);
  // A face with no flat place to match keeps its entry as it was.
  EXPECT_EQ(u->bends[0].design, old);
  // Base face numbers count from 1 along the face list: the entry was made with 0 and becomes 2,
  // because the design stands on its second face.
  setbasefacenumbers(doc_, u);
  EXPECT_EQ(u->designs[0].baseface, 2);
}

TEST_F(UndoEntriesTest, DimensionChangesComeBackOnUndo) {
  z3ddim* made = new z3ddim{};
  made->number = 4;
  state()->dims3d.push_back(made);
  z3ddim* moved = new z3ddim{};
  moved->number = 5;
  moved->start[0] = 1;
  state()->dims3d.push_back(moved);
  z3ddim* gone = new z3ddim{};
  gone->number = 6;

  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  // The last argument tells the kind of change: 3 for a dimension just made, 2 for one about to be
  // altered, 1 for one removed. A new dimension has no earlier state, so no copy comes back.
  EXPECT_EQ(recorddimchange(u, made, 3), nullptr);
  z3ddim* copy = recorddimchange(u, moved, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, moved);
  // Changed after the copy was taken, so the step holds 1 and the document 9 until the undo
  // exchanges them.
  moved->start[0] = 9;
  // The removed one is the step's now.
  z3ddim* kept = recorddimchange(u, gone, 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->number, 6);
  EXPECT_EQ(recorddimchange(nullptr, made, 2), nullptr);
  trim3dundo(doc_);

  // One undo reverses all three kinds: number 4 is taken out, number 5 gets its start of 1 back,
  // and number 6 returns to the list, which leaves 5 and 6.
  apply3dundo(0);
  ASSERT_EQ(state()->dims3d.size(), 2u);
  EXPECT_EQ(state()->dims3d[0]->number, 5);
  EXPECT_EQ(state()->dims3d[0]->start[0], 1.0f);
  EXPECT_EQ(state()->dims3d[1]->number, 6);
}

TEST_F(UndoEntriesTest, CopiesFollowAFaceChangeAndMastersNumberTheirCopies) {
  zfolddesign* m = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfolddesign* other = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  c->masterp = m;
  zfold* fc = fold(c, c->facelist, c->facelist->next, 10, 0, 10, 10, 2.0f);
  // The same pair of faces the other way round, so that the change is checked on the first face of
  // a fold as well as on the second.
  zfold* gc = fold(c, c->facelist->next, c->facelist, 10, 0, 10, 10, 2.0f);
  zfold* fo = fold(other, other->facelist, other->facelist->next, 10, 0, 10, 10, 2.0f);
  // The master's second face was rebuilt as its third.
  repointcopyfolds(doc_, m, m->facelist->next, m->facelist->next->next);
  // The faces passed in belong to the master, yet the copy's folds must point at the copy's own
  // faces. The match goes by place in the face list: second face to third face.
  EXPECT_EQ(fc->secondface, c->facelist->next->next);
  EXPECT_EQ(gc->firstface, c->facelist->next->next);
  EXPECT_EQ(gc->secondface, c->facelist);
  EXPECT_EQ(fo->secondface, other->facelist->next);  // another master's design

  zvertexrecord points{};
  other->vertexdata = &points;
  setdesignpositions(doc_);
  // A master points at itself and shares its number with its copies, so both designs here have
  // number 1.
  EXPECT_EQ(m->masterp, m);
  EXPECT_EQ(m->designnumber, 1);
  EXPECT_EQ(c->designnumber, 1);
  EXPECT_EQ(other->masterp, nullptr);  // a solid keeps what it has
  other->vertexdata = nullptr;
}

TEST_F(UndoEntriesTest, ResetFoldStatePosesEveryFoldFromTheBaseFace) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfoldface* base = d->facelist;
  zfoldface* flap = base->next;
  zfold* f = fold(d, base, flap, 10, 0, 10, 10, 1.5707964f);
  f->excluded = 1;  // kept out of the pose
  f->linekind = 5;
  f->refpoint[0] = 10;
  f->refpoint[1] = 5;
  d->basefacep = base;
  resetfoldstate(doc_, d);
  EXPECT_EQ(f->excluded, 0);
  EXPECT_EQ(f->linekind, 5);
  // The flap now stands up at the fold: its far corner leaves the plane.
  const zmatrix3d& t = flap->facetransform;
  // rotateonly leaves out the shift, which is therefore added from the last three values of the
  // matrix on the next line.
  const zpt3 r = vec3::rotateonly({20, 10, 0}, t);
  const zpt3 corner{r.x + t.m[9], r.y + t.m[10], r.z + t.m[11]};
  // A quarter turn about the line x = 10 takes the corner (20, 10, 0) to x = 10 and a height of 10
  // above or below the plane. The test accepts either side.
  EXPECT_GT(std::fabs(corner.z), 5.0f);
  EXPECT_NEAR(std::fabs(corner.x - 10.0f), 0.0f, 0.01f);
  EXPECT_EQ(base->facetransform.m[0], 1.0f);
}

TEST_F(UndoEntriesTest, RefreshMeshesRemakesOnlyStaleDesigns) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(20, 0, 10)});
  zfacemesh* ma = newfacemesh();
  zfacemesh* mb = newfacemesh();
  ma->npoints = mb->npoints = 4;
  a->facelist->mesh = ma;
  b->facelist->mesh = mb;
  // Serves as a marker: it stays 1 when the refresh finds nothing to do and drops to 0 once a
  // stale mesh sets it going, even if it then stops at a design without faces.
  state()->edgemeshflag = 1;
  // Every mesh ready: nothing is touched.
  refreshmeshes(doc_);
  EXPECT_EQ(a->facelist->mesh, ma);
  EXPECT_EQ(ma->npoints, 4);
  EXPECT_EQ(state()->edgemeshflag, 1);
  // A design without faces stops the refresh.
  ma->ready = 0;
  zfolddesign* empty = design({});
  refreshmeshes(doc_);
  EXPECT_EQ(a->facelist->mesh, ma);
  EXPECT_EQ(ma->npoints, 4);
  EXPECT_EQ(state()->edgemeshflag, 0);
  a->next->next = nullptr;  // the empty design leaves the list again
  freefolddesign(empty);
  // The stale design's mesh is released; whatever mesh a face holds after
  // the refresh is ready.
  refreshmeshes(doc_);
  for (zfolddesign* d : {a, b}) EXPECT_TRUE(d->facelist->mesh == nullptr || d->facelist->mesh->ready == 1);
  // The face may be given the same mesh object again, so an unchanged pointer alone does not prove
  // that nothing was remade. A different point count also passes.
  EXPECT_TRUE(a->facelist->mesh != ma || ma->npoints != 4);
}

namespace {
// A step of the undo list holding an added design, made and closed.
void addedstep(zdoc_tag* doc, zfolddesign* d) {
  z3dundostep* u = push3dundo(doc->foldmodel, 1);
  // A failed ASSERT returns from this helper alone, not from the calling test, and needs the
  // helper to return void.
  ASSERT_NE(u, nullptr);
  recordaddeddesign(u, d);
  trim3dundo(doc);
}
}  // namespace

TEST_F(UndoEntriesTest, OnlyStepsOfWholeDesignsCountAgainstTheBound) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  // A hundred steps of fold values above ten steps of added designs are
  // all kept.
  for (int i = 0; i < 10; ++i) addedstep(doc_, d);
  for (int i = 0; i < 100; ++i) {
    z3dundostep* u = push3dundo(state(), 1);
    ASSERT_NE(u, nullptr);
    recordfold(u, d, f);
    trim3dundo(doc_);
  }
  // Ten steps of added designs and a hundred of fold values make 110. The bound of ten counts just
  // the steps that hold whole designs.
  EXPECT_EQ(undorecords3d(doc_), 110);
  // The eleventh step of added designs frees the oldest one only.
  addedstep(doc_, d);
  // One step came and one went, so the total stays at 110.
  EXPECT_EQ(undorecords3d(doc_), 110);
  const z3dundostep* last = state()->undohead;
  while (last->next != nullptr) last = last->next;
  // The list runs from newest to oldest. The last step still holds an added design, so the trim
  // took one such step and not all the old ones.
  EXPECT_FALSE(last->added.empty());
}

TEST_F(UndoEntriesTest, EditsUnderAShownAnimationJoinItsPendingFrame) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  state()->curanim = anim;
  // No frames yet: closing a step leaves the pending frame alone.
  z3dundostep* u = push3dundo(state(), 1);
  recordfold(u, d, f);
  trim3dundo(doc_);
  EXPECT_EQ(state()->pending, nullptr);
  // Closing a step feeds the pending frame only when the shown animation has at least one frame.
  anim->framecount = 1;
  u = push3dundo(state(), 1);
  recordfold(u, d, f);
  f->angle = 3.0f;
  trim3dundo(doc_);
  ASSERT_NE(state()->pending, nullptr);
  ASSERT_NE(state()->pending->folds, nullptr);
  EXPECT_EQ(state()->pending->folds->fold, f);
  // The frame takes the angle recorded before the edit, 2.0, and not the 3.0 the fold has by now.
  EXPECT_EQ(state()->pending->folds->values[0], 2.0f);
  // A later edit of the same fold keeps the frame's first value.
  u = push3dundo(state(), 1);
  recordfold(u, d, f);
  f->angle = 1.0f;
  trim3dundo(doc_);
  // The edit from 3.0 to 1.0 recorded 3.0, but the fold already has an entry in the frame. The
  // first value wins, so applying the frame goes back to where it began.
  EXPECT_EQ(state()->pending->folds->values[0], 2.0f);
  EXPECT_EQ(state()->pending->folds->next, nullptr);
  // Applying the pending frame gives the frame's value back, drops the
  // frame and can itself be undone.
  ASSERT_EQ(apply3dundo(4), 1);
  EXPECT_EQ(f->angle, 2.0f);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_EQ(apply3dundo(4), 0);
  state()->curanim = nullptr;
  // With no animation shown this is a plain undo. It reverses the applying of the frame and so
  // returns to 1.0, the angle just before it.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(f->angle, 1.0f);
}

TEST_F(UndoEntriesTest, FramesStepBothWaysAndEachStepCanBeUndone) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 0.5f);
  EXPECT_EQ(apply3dundo(2), 0);  // no animation shown
  EXPECT_EQ(apply3dundo(3), 0);
  EXPECT_EQ(apply3dundo(5), 0);  // no configurations
  z3danimation* anim = newanimation(doc_, 0);
  anim->framecount = 2;
  anim->ahead = newchange();
  // The change ahead holds the angle of the next frame. Stepping onto it exchanges 1.5 with the
  // fold's 0.5 and moves the change to the list behind, ready for the way back.
  addfoldchange(anim->ahead, d, f, 1.5f, 0.0f, 0.0f);
  state()->curanim = anim;
  EXPECT_EQ(apply3dundo(2), 0);  // nothing behind
  ASSERT_EQ(apply3dundo(3), 1);
  EXPECT_EQ(f->angle, 1.5f);
  EXPECT_EQ(anim->ahead, nullptr);
  ASSERT_NE(anim->behind, nullptr);
  ASSERT_EQ(apply3dundo(2), 1);
  EXPECT_EQ(f->angle, 0.5f);
  ASSERT_NE(anim->ahead, nullptr);
  EXPECT_EQ(anim->behind, nullptr);
  // Each frame applied left a step of its own on the undo list.
  state()->curanim = nullptr;
  EXPECT_EQ(undorecords3d(doc_), 2);
  // The newest step on the undo list came from the move back, 1.5 to 0.5, so undoing it gives 1.5
  // and not the first angle.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(f->angle, 1.5f);
}

TEST_F(UndoEntriesTest, TheConfigurationKeepsItsValuesAndAPlainUndoReturns) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 0.25f);
  z3danimation* config = newanimation(doc_, 1);
  ASSERT_NE(config, nullptr);
  config->ahead = newchange();
  addfoldchange(config->ahead, d, f, 1.0f, 0.0f, 0.0f);
  ASSERT_EQ(apply3dundo(5), 1);
  EXPECT_EQ(f->angle, 1.0f);
  // Unlike an animation frame, the configuration is copied onto the folds and not exchanged with
  // them, so it can be applied any number of times.
  EXPECT_EQ(config->ahead->folds->values[0], 1.0f);
  ASSERT_EQ(apply3dundo(5), 1);  // applied again: the same pose
  EXPECT_EQ(f->angle, 1.0f);
  ASSERT_EQ(apply3dundo(0), 1);
  // Each applying left its own step. The first undo goes from 1.0 to 1.0, and it takes this second
  // one to reach 0.25.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(f->angle, 0.25f);
}

TEST_F(UndoEntriesTest, RemovingAllDimensionsIsOneStepUnlessOneIsOpen) {
  undoremovealldims(doc_);  // none: no step
  EXPECT_EQ(undorecords3d(doc_), 0);
  for (int n : {4, 5, 6}) {
    z3ddim* d = new z3ddim{};
    d->number = n;
    state()->dims3d.push_back(d);
  }
  // A selected dimension is included because the selection holds pointers to dimensions. It has to
  // be emptied together with the list.
  state()->dimsel.push_back(state()->dims3d[1]);
  state()->dimselection = 1;
  undoremovealldims(doc_);
  EXPECT_TRUE(state()->dims3d.empty());
  EXPECT_TRUE(state()->dimsel.empty());
  // The call opened a step of its own for the three removals and must close it again. When a step
  // is already open, as further down, it is left open for the caller.
  EXPECT_EQ(state()->undoopen, 0);
  EXPECT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(state()->dims3d.size(), 3u);
  // The dimensions return in their old order as well as in their old number.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state()->dims3d[static_cast<size_t>(i)]->number, 4 + i);
  // Within an open step they join it.
  open3dundo(doc_);
  undoremovealldims(doc_);
  EXPECT_NE(state()->undoopen, 0);
  EXPECT_EQ(open3dundostep(doc_)->dims.size(), 3u);
  trim3dundo(doc_);
}

namespace {
zmatrix3d shifted(float dx) {
  zmatrix3d t = kIdentity3d;
  // Element 9 is the x part of the shift, so the result moves points by dx along x and turns
  // nothing.
  t.m[9] = dx;
  return t;
}
}  // namespace

TEST_F(UndoEntriesTest, PosesComeBackOnTheirBaseFaceAndHiddenAsTheyWere) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 0.0f);
  zfoldface* first = d->facelist;
  zfoldface* second = first->next;
  second->facetransform = shifted(30.0f);
  d->basefacep = first;
  open3dundo(doc_);
  // Takes down each pose together with its base face and visibility: here the first face, unmoved,
  // with the design shown.
  takeallposes(doc_);
  trim3dundo(doc_);
  // Afterwards the design stands on its other face, moved and hidden.
  ASSERT_TRUE(guardedbaseface(doc_, d, second, 0));
  ASSERT_EQ(d->basefacep, second);
  first->facetransform = shifted(5.0f);
  d->invisible = 1;
  // Undo puts back the recorded side and leaves the present one in the step: second face as base,
  // shifted by 30, hidden. The redo below depends on that exchange.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(d->basefacep, first);
  EXPECT_NEAR(first->facetransform.m[9], 0.0f, 1e-4f);
  EXPECT_EQ(d->invisible, 0);
  // The step now holds the other side, on the other base face.
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(d->invisible, 1);
  EXPECT_EQ(d->basefacep, second);
  EXPECT_NEAR(second->facetransform.m[9], 30.0f, 1e-4f);
}

namespace {
// The solver function below captures nothing, so the tests steer it and read its input through
// these globals. An answer of 1 means solved.
int gsolveranswer = 1;
float gsolverdegrees = 0.0f;
zfold* gsolverfold = nullptr;  // what the solver moves along with the selection
}  // namespace

class UndoSolverTest : public UndoEntriesTest {
 protected:
  void SetUp() override {
    UndoEntriesTest::SetUp();
    // The table of service functions is global, so it is saved here and put back in TearDown.
    // Otherwise later tests would run with this solver.
    saved_ = gstandins;
    // The solver drives the selected fold and moves one more fold with it.
    gstandins.setfoldanglesdeg = [](zdoc_tag* doc, int, float degrees, std::vector<zsavedangle>* out) {
      gsolverdegrees = degrees;
      out->clear();
      if (gsolveranswer != 1) return gsolveranswer;
      // The fold to drive is read from the document's selection and not from an argument, so the
      // caller has to select it before asking.
      const zselnode3d* n = doc->foldmodel->foldselection;
      // The angle goes back in radians although it was asked for in degrees.
      out->push_back({n->fold, n->design, 1, degrees * 0.01745329f});
      if (gsolverfold != nullptr) out->push_back({gsolverfold, n->design, 1, 0.75f});
      return 1;
    };
    gsolveranswer = 1;
    gsolverfold = nullptr;
  }
  void TearDown() override {
    gstandins = saved_;
    UndoEntriesTest::TearDown();
  }
  zrefoldstandins saved_;
};

TEST_F(UndoSolverTest, TheSolverSetsTheAngleAndWhatFollowsIt) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 0.2f);
  zfold* g = fold(d, d->facelist->next, d->facelist->next->next, 20, 0, 20, 10, 0.1f);
  // The user has the other fold selected. The call must select its own fold for the solver and
  // then restore this very node.
  zselnode3d* user = newselnode();
  user->design = d;
  user->fold = g;
  state()->foldselection = user;
  gsolverfold = g;
  setfoldangleundo(doc_, nullptr, d, f, 0.5f, true);
  // The solver is asked in degrees: 0.5 radians arrives as about 28.65.
  EXPECT_NEAR(gsolverdegrees, 0.5f / 0.01745329f, 1e-3f);
  EXPECT_EQ(f->angle, 0.5f);
  EXPECT_EQ(g->angle, 0.75f);
  EXPECT_EQ(state()->foldselection, user);  // the user's selection is back
  // Out of reach: the fold still holds the angle asked for, nothing else moves.
  gsolveranswer = 2;
  setfoldangleundo(doc_, nullptr, d, f, 1.25f, false);
  EXPECT_EQ(f->angle, 1.25f);
  // Still the value from the first call, since a failed solve returns no angles to apply.
  EXPECT_EQ(g->angle, 0.75f);
  EXPECT_EQ(state()->foldselection, user);
}

TEST_F(UndoSolverTest, UndoAndRedoOfAFoldAngleGoThroughTheSolver) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 0.3f);
  z3dundostep* u = push3dundo(state(), 1);
  recordfold(u, d, f);
  f->angle = 1.1f;
  trim3dundo(doc_);
  // Cleared so that the check after the undo proves that the solver was called by the undo itself.
  gsolverdegrees = 0.0f;
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(gsolverdegrees, 0.3f / 0.01745329f, 1e-3f);
  EXPECT_EQ(f->angle, 0.3f);
  // The step itself moves to the redo list, no copy is made, and its entry now holds 1.1, the
  // angle the undo replaced.
  ASSERT_EQ(state()->redohead, u);
  EXPECT_EQ(u->angles[0].angle, 1.1f);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(f->angle, 1.1f);
  // After the redo the two values have changed places again, so the step is ready for another
  // undo.
  EXPECT_EQ(u->angles[0].angle, 0.3f);
}
