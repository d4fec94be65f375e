// Gathering parts of placed models into one model, and copies reading their
// master's face sections.
#include "core/fold/solidgroups.h"

#include "core/fold/docqueries3d.h"
#include "core/fold/foldorder.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// A triangle of one part.
z3dmesh triangle(float x) {
  z3dmesh m;
  m.vertices = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
  m.indices = {0, 1, 2};
  m.offsets = {0, 3};
  return m;
}

}  // namespace

class SolidGroups : public FoldDocTest {
 protected:
  void TearDown() override {
    freesellist(&state()->designselection);
    FoldDocTest::TearDown();
  }
  // A placed model of parts at x = 0, 10, 20 ... moved along x by dx.
  zfolddesign* placed(int parts, float dx) {
    z3dmodel m;
    for (int k = 0; k < parts; ++k) m.meshes.push_back(triangle(10.0f * static_cast<float>(k)));
    state()->scene.models.push_back(m);
    zfolddesign* d = design({});
    d->model = static_cast<int32_t>(state()->scene.models.size());
    d->transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, dx, 0, 0}};
    return d;
  }
  void selectpart(zfolddesign* d, int part) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->second = &designsolid(doc_, d)->meshes[static_cast<size_t>(part)];
    zselnode3d** slot = &state()->designselection;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = n;
  }
};

TEST_F(SolidGroups, SelectedPartsMoveIntoANewModelWhereTheyStood) {
  zfolddesign* a = placed(2, 0);
  zfolddesign* b = placed(1, 100);
  state()->scene.models[0].name = "Tray.stl";
  selectpart(a, 1);
  selectpart(b, 0);
  zfolddesign* made = groupsolidparts(doc_);
  ASSERT_NE(made, nullptr);
  // A model record of its own, named apart from the target's.
  EXPECT_EQ(state()->scene.models[static_cast<size_t>(made->model - 1)].name, "Tray (1)");
  // b gave its only part and went with its model; a kept its first part.
  const auto& models = state()->scene.models;
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(a->model, 1);
  EXPECT_EQ(models[0].meshes.size(), 1u);
  EXPECT_EQ(made->model, 2);
  ASSERT_EQ(models[1].meshes.size(), 2u);
  // In the new design's frame (a's placement) b's part still stands at 100.
  EXPECT_FLOAT_EQ(models[1].meshes[0].vertices[0], 10.0f);
  EXPECT_FLOAT_EQ(models[1].meshes[1].vertices[0], 100.0f);
  EXPECT_FLOAT_EQ(made->transform.m[9], 0.0f);
  int designs = 0;
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++designs;
  EXPECT_EQ(designs, 2);
  EXPECT_EQ(state()->designselection, nullptr);
  // Nothing selected: nothing made.
  EXPECT_EQ(groupsolidparts(doc_), nullptr);
  EXPECT_EQ(models.size(), 2u);
}

// A model placed twice loses the parts at both places: the new model is
// placed at both too, each placing with a flat section of its own.
TEST_F(SolidGroups, EveryPlacingOfTheTargetsModelShowsTheNewModel) {
  zfolddesign* a = placed(2, 0);
  zfolddesign* twin = design({});
  twin->model = a->model;
  twin->transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 50, 0}};
  selectpart(a, 1);
  zfolddesign* made = groupsolidparts(doc_);
  ASSERT_NE(made, nullptr);
  std::vector<zfolddesign*> carrying;
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
    if (d->model == made->model) carrying.push_back(d);
  ASSERT_EQ(carrying.size(), 2u);
  EXPECT_EQ(carrying[0], made);
  EXPECT_FLOAT_EQ(made->transform.m[10], 0.0f);
  EXPECT_FLOAT_EQ(carrying[1]->transform.m[10], 50.0f);
  ASSERT_NE(carrying[1]->facesection, nullptr);
  EXPECT_NE(carrying[1]->facesection, made->facesection);
  EXPECT_NE(made->facesection, nullptr);
  // Both old placings keep the part that stayed.
  EXPECT_EQ(a->model, twin->model);
  EXPECT_EQ(state()->scene.models[static_cast<size_t>(a->model - 1)].meshes.size(), 1u);
}

TEST_F(SolidGroups, DeletedPartsLeaveTheirModelAndComeBackInPlace) {
  zfolddesign* a = placed(3, 0);
  zfolddesign* b = placed(1, 100);
  EXPECT_EQ(deleteselparts(doc_, nullptr), 0);  // no part selected
  selectpart(a, 2);
  selectpart(a, 0);
  selectpart(b, 0);
  // What the renderer built from the parts goes with them.
  static int released = 0;
  released = 0;
  state()->scene.models[0].render.data = &released;
  state()->scene.models[0].render.release = [](void*) { ++released; };
  z3dundostep* undo = push3dundo(state(), 1);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(deleteselparts(doc_, undo), 3);
  EXPECT_EQ(state()->scene.models[0].render.data, nullptr);
  EXPECT_EQ(released, 1);
  trim3dundo(doc_);
  // The designs stay, their models without the parts.
  const auto& models = state()->scene.models;
  EXPECT_EQ(a->model, 1);
  EXPECT_EQ(b->model, 2);
  ASSERT_EQ(models[0].meshes.size(), 1u);
  EXPECT_FLOAT_EQ(models[0].meshes[0].vertices[0], 10.0f);
  EXPECT_TRUE(models[1].meshes.empty());
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(models[0].meshes.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(models[0].meshes[static_cast<size_t>(k)].vertices[0], 10.0f * k) << k;
  EXPECT_EQ(models[1].meshes.size(), 1u);
  ASSERT_EQ(apply3dundo(1), 1);
  ASSERT_EQ(models[0].meshes.size(), 1u);
  EXPECT_FLOAT_EQ(models[0].meshes[0].vertices[0], 10.0f);
  EXPECT_TRUE(models[1].meshes.empty());
}

TEST_F(SolidGroups, CopyTakesItsMastersFaceSections) {
  zfolddesign* m = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10), square(10, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, m));
  findallfacesecs(doc_, m);
  c->masterp = m;
  syncwithmaster(doc_, c);
  ASSERT_NE(m->facesection, nullptr);
  EXPECT_EQ(c->facesection, m->facesection);
  ASSERT_NE(m->facelist->facesection, nullptr);
  EXPECT_EQ(c->facelist->facesection, m->facelist->facesection);
  EXPECT_EQ(c->facelist->next->outlinesection, m->facelist->next->outlinesection);
  // The outline items stay the copy's own.
  EXPECT_NE(c->facelist->outlineitems, m->facelist->outlineitems);
  // A placed model or a design without a master is left as it is.
  zfolddesign* lone = design({square(0, 0, 10)});
  syncwithmaster(doc_, lone);
  EXPECT_EQ(lone->facesection, nullptr);
  lone->masterp = m;
  lone->model = 1;
  syncwithmaster(doc_, lone);
  EXPECT_EQ(lone->facesection, nullptr);
  lone->model = 0;
  EXPECT_TRUE(msgok());
}
