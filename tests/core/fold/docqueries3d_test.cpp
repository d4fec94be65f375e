// What the 3D editing asks of a document: design data, normals of solids,
// pallet solids and face depths.
#include "core/fold/docqueries3d.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/undo3d.h"
#include "foldfixture.h"

namespace {

// Adds solids and an undo counter to the fold document. A solid is a scene model plus a design
// that refers to it by number.
class DocQueries3d : public FoldDocTest {
 protected:
  // A solid of n parts, each one quadrilateral, textured when asked.
  zfolddesign* solid(int n, bool textured) {
    // Part k is a unit square from x = k to k + 1, with its own four vertices. Its offsets 0 and 4
    // bound the one polygon in the index list, so n parts give n faces and 4n points.
    z3dmodel m;
    m.name = "Crate";
    for (int k = 0; k < n; ++k) {
      z3dmesh p;
      const float x = static_cast<float>(k);
      p.vertices = {x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0};
      p.indices = {0, 1, 2, 3};
      p.offsets = {0, 4};
      if (textured) {
        p.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
        p.texture = 1;
      }
      m.meshes.push_back(p);
    }
    state()->scene.models.push_back(m);
    zfolddesign* d = newfolddesign();
    // Taken after the push, so the number counts from 1: the first solid has model 1 and its data
    // is at scene.models[0].
    d->model = static_cast<int32_t>(state()->scene.models.size());
    appenddesign(state(), d);
    return d;
  }
  // Counts the steps by walking the undo list from its head.
  int undosteps() {
    int n = 0;
    for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++n;
    return n;
  }
};

TEST_F(DocQueries3d, DesignDataCountsMastersThenSolids) {
  z3ddesdata data;
  // Filled with a pattern other than zero, so a zero afterwards was written by the call and is not
  // left over.
  std::memset(&data, 0x55, sizeof data);
  EXPECT_EQ(iget3dDesData_impl(doc_, 1, &data), 0);
  EXPECT_EQ(data.usecount, 0);
  zfolddesign* m = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  std::strcpy(m->designname, "BOX.DES");
  zfolddesign* c = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  c->masterp = m;
  solid(3, false);
  // Number 0 and, further down, number 1 both give the first master. The solid follows as number
  // 2, since the copy has no number of its own and instead raises the master's use count to 2.
  ASSERT_EQ(iget3dDesData_impl(doc_, 0, &data), 1);
  EXPECT_STREQ(data.name, "BOX.DES");
  EXPECT_EQ(data.usecount, 2);
  EXPECT_EQ(data.nfacesout, 2);
  ASSERT_EQ(iget3dDesData_impl(doc_, 2, &data), 1);
  EXPECT_STREQ(data.name, "Crate");
  EXPECT_EQ(data.usecount, 1);
  EXPECT_EQ(data.nfacesout, 3);
  EXPECT_EQ(data.nfoldsout, 0);
  // Three parts with four vertices each make 12 points.
  EXPECT_EQ(data.npoints, 12);
  EXPECT_EQ(data.nsecond, 3);
  EXPECT_FLOAT_EQ(data.texturemb, 0.0f);
  // Image memory at three bytes a pixel: the faces' pictures of a design,
  // each texture of a solid once however many parts it covers.
  zimageitem big{}, small{};
  big.type = small.type = ITEM_IMAGE;
  // At three bytes a pixel, 1024 x 512 takes 1.5 MB of 1048576 bytes and 256 x 256 takes 0.1875
  // MB.
  big.width = 1024;
  big.height = 512;
  small.width = small.height = 256;
  m->facelist->printimages[0] = &big;
  m->facelist->next->printimages[1] = &small;
  ASSERT_EQ(iget3dDesData_impl(doc_, 1, &data), 1);
  EXPECT_FLOAT_EQ(data.texturemb, 1.5f + 0.1875f);
  // The images are local to the test, so the faces must not keep pointing at them when the
  // document is torn down.
  m->facelist->printimages[0] = m->facelist->next->printimages[1] = nullptr;
  // Parts 0 and 1 share the big picture and part 2 gets the small one, so the sum is again 1.5 +
  // 0.1875 even though three parts are textured.
  for (z3dmesh& part : state()->scene.models[0].meshes) part.textureimage = &big;
  state()->scene.models[0].meshes[2].textureimage = &small;
  ASSERT_EQ(iget3dDesData_impl(doc_, 2, &data), 1);
  EXPECT_FLOAT_EQ(data.texturemb, 1.5f + 0.1875f);
  // A texture that one of its parts shows see-through counts twice; fully
  // opaque or fully clear parts leave it at once.
  struct seethrough {
    float value;
    float mb;
  } cases[] = {{0.0f, 1.5f}, {0.5f, 3.0f}, {50.0f, 3.0f}, {99.4f, 3.0f}, {99.5f, 1.5f}, {100.0f, 1.5f}};
  for (const seethrough& c : cases) {
    // Part 1 shares its texture with part 0, yet its value alone doubles the 1.5 to 3. The small
    // texture stays at 0.1875. At the upper end the change lies between 99.4, which still doubles,
    // and 99.5, which does not.
    state()->scene.models[0].meshes[1].value1 = c.value;
    ASSERT_EQ(iget3dDesData_impl(doc_, 2, &data), 1);
    EXPECT_FLOAT_EQ(data.texturemb, c.mb + 0.1875f) << c.value;
  }
  state()->scene.models[0].meshes[1].value1 = 0.0f;
  for (z3dmesh& part : state()->scene.models[0].meshes) part.textureimage = nullptr;
  std::memset(&data, 0x55, sizeof data);
  // A number past the last entry returns 0 and also clears the record, so a caller finds an empty
  // name instead of old data.
  EXPECT_EQ(iget3dDesData_impl(doc_, 3, &data), 0);
  EXPECT_EQ(data.name[0], '\0');
  EXPECT_EQ(data.nfacesout, 0);
}

TEST_F(DocQueries3d, NormalsOfSelectedSolidsInOneUndoStep) {
  design({foldtest::square(0, 0, 10)});
  // A last argument of 1 merely asks whether there is something to do; 0 does the work. With no
  // solid selected both return 0 and no undo step is made.
  EXPECT_EQ(iRecalcNormals_impl(doc_, nullptr, 1), 0);
  EXPECT_EQ(iRecalcNormals_impl(doc_, nullptr, 0), 0);
  EXPECT_EQ(undosteps(), 0);
  zfolddesign* s = solid(2, false);
  selectdesign(s, &state()->designselection, nullptr);
  // The question is answered with 1 now that a solid is selected, and it still leaves the undo
  // list as it was.
  EXPECT_EQ(iRecalcNormals_impl(doc_, nullptr, 1), 1);
  EXPECT_EQ(undosteps(), 0);
  // What the renderer built of the solid goes with the old normals.
  static int released = 0;
  released = 0;
  state()->scene.models[0].render.data = &released;
  state()->scene.models[0].render.release = [](void*) { ++released; };
  EXPECT_EQ(iRecalcNormals_impl(doc_, nullptr, 0), 1);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(state()->scene.models[0].render.data, nullptr);
  EXPECT_EQ(undosteps(), 1);
  const z3dmesh& p = state()->scene.models[0].meshes[0];
  ASSERT_NE(p.hasvectors, 0);
  // Both arrays hold three floats per vertex, so equal sizes mean one normal for each vertex.
  EXPECT_EQ(p.vectors.size(), p.vertices.size());
  // Undo puts the part back without normals, and the buffers built with
  // the new ones go too.
  state()->scene.models[0].render.data = &released;
  state()->scene.models[0].render.release = [](void*) { ++released; };
  apply3dundo(0);
  EXPECT_EQ(state()->scene.models[0].meshes[0].hasvectors, 0);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(state()->scene.models[0].render.data, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(DocQueries3d, APalletHasThirteenTexturedQuadrilaterals) {
  // Two near misses come first, one with 13 parts but no texture and one textured but with 12
  // parts. Neither is taken for a pallet; it needs both properties.
  solid(13, false);
  solid(12, true);
  EXPECT_EQ(findpalletdesign(doc_), nullptr);
  zfolddesign* p = solid(13, true);
  EXPECT_EQ(findpalletdesign(doc_), p);
}

TEST_F(DocQueries3d, FaceDepthAcrossItsFolds) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 10}, {0, 10}}), foldtest::square(0, 10, 10)});
  // Without a fold there is no direction to measure across, and the depth is 0.
  EXPECT_EQ(facedepth(d, d->facelist), 0.0f);
  fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, 0.0f);
  // The fold runs along y = 10, so the depth is the face's extent in y, which is 10 and not its
  // length of 30.
  EXPECT_FLOAT_EQ(facedepth(d, d->facelist), 10.0f);
  const float along[2] = {0, 1};
  // For a fold direction along y, the same face measures 30 in x.
  EXPECT_FLOAT_EQ(facedepthacross(d->facelist, along), 30.0f);
  zcoord_tag start{};
  EXPECT_TRUE(firstcutstart(d->facelist->outlineitems, &start));
  EXPECT_FLOAT_EQ(start.x, 0.0f);
  asline(d->facelist->outlineitems)->typecode = 3;
  // The first and last outline lines now have type 3 and are passed over. The first one left is
  // the side from (30, 0) to (30, 10), hence the start at x = 30.
  asline(d->facelist->outlineitems->next->next->next)->typecode = 3;
  EXPECT_TRUE(firstcutstart(d->facelist->outlineitems, &start));
  EXPECT_FLOAT_EQ(start.x, 30.0f);
}

}  // namespace
