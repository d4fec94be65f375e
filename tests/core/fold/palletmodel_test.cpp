// Pallet loads: the pack copies placed as the file stacks them and the
// pallet's wooden parts.
#include "buildpaths.h"
#include "core/fold/palletmodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/fold/docqueries3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/palletload.h"
#include "core/graphics/images.h"
#include "core/model/searchlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

std::string box(float x, float y, float z, int orientation = 1, int type = 1) {
  char b[256];
  std::snprintf(b, sizeof b, "<box><x>%g</x><y>%g</y><z>%g</z><orientation>%d</orientation><type>%d</type></box>", x, y,
                z, orientation, type);
  return b;
}

// A pallet load of packs 300 x 200 x 100 millimetres in a row along x and
// parts boards of 1200 x 100 x 22.
std::string palletfile(int parts, int packs) {
  std::string boxes = "<boxtype><length>1200</length><width>100</width><height>22</height></boxtype>";
  for (int k = 0; k < parts; ++k) boxes += box(0, 150.0f * k, 0);
  // Packs stand at z 22, the thickness of a board, even when parts is 0 and nothing lies beneath
  // them.
  for (int k = 0; k < packs; ++k) boxes += box(300.0f * k, 0, 22);
  return "<?xml version=\"1.0\"?><palletload><units>0</units><secondary_pack><length_od>300</length_od>"
         "<width_od>200</width_od><height_od>100</height_od></secondary_pack><pallet_base_details><no_of_boxes>" +
         std::to_string(parts) + "</no_of_boxes></pallet_base_details><total_no_of_boxes>" +
         std::to_string(parts + packs) + "</total_no_of_boxes>" + boxes + "</palletload>";
}

class PalletModel : public FoldDocTest {
 protected:
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
    FoldDocTest::TearDown();
  }
  // The pointer belongs to path_ and holds until the next write, which is long enough for the call
  // it is passed to. Each write replaces the same file, so a test has one load on disk at a time.
  const char* write(const std::string& text) {
    path_ = "/tmp/palletmodel_test_" + std::to_string(getpid()) + ".xml";
    FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path_.c_str();
  }
  // A pack design 300 x 200 standing 100 high: a floor and a wall.
  zfolddesign* pack() {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {300, 0}, {300, 200}, {0, 200}}),
                             foldtest::outline({{0, 0}, {300, 0}, {300, 100}, {0, 100}})});
    // The second outline is drawn flat like the first. This matrix keeps x and sends the outline's
    // y to z, so the wall rises 100 from the floor's edge at y = 0 and the design fills the pack
    // size that palletfile states.
    d->facelist->next->facetransform = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}};
    return d;
  }
  int designs() {
    int n = 0;
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++n;
    return n;
  }
  // Ranges hold design numbers counted from 1, with both ends included: group(1, 2) asks for the
  // first two designs.
  bool group(int first, int last) {
    for (zdesignrange* r = state()->ranges; r != nullptr; r = r->next)
      if (r->first == first && r->last == last) return true;
    return false;
  }
  std::string path_;
};

TEST_F(PalletModel, PowerOfTwoSizes) {
  // Sizes round up to the next power of two, so 300 gives 512, but stay between 4 and 4096: 1 is
  // raised to 4 and 5000 is cut to 4096.
  const struct {
    int n, size;
  } cases[] = {{1, 4}, {4, 4}, {5, 8}, {300, 512}, {600, 1024}, {4096, 4096}, {5000, 4096}};
  for (const auto& c : cases) EXPECT_EQ(pow2size(c.n), c.size) << c.n;
  const struct {
    int w, h, w2, h2;
  } images[] = {{600, 300, 1024, 512}, {5000, 16, 4096, 16}, {256, 256, 256, 256}};
  // Width and height are fitted separately, so 5000 x 16 becomes 4096 x 16 and the proportions may
  // change.
  for (const auto& c : images) {
    zimageitem* image = newimage(c.w, c.h, 24, 100, 0);
    ASSERT_NE(image, nullptr);
    zimageitem* before = image;
    ASSERT_TRUE(makepow2image(&image));
    EXPECT_EQ(image->width, c.w2);
    EXPECT_EQ(image->height, c.h2);
    // An image that already fits is kept as the same object; otherwise the pointer is set to
    // another one. before is compared as an address and never followed.
    EXPECT_EQ(image == before, c.w == c.w2 && c.h == c.h2);
    destroyimageitem(&image);
  }
}

TEST_F(PalletModel, EndGrainOnTheFacesAcrossALongBoard) {
  z3dmodel solid;
  zpalletpart part{{0, 0, 0}, {1200, 100, 22}, 1, 1};
  palletpartfaces(&solid, part, 1, 0.5f, 2, 1.0f);
  ASSERT_EQ(solid.meshes.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    const z3dmesh& m = solid.meshes[static_cast<size_t>(k)];
    ASSERT_EQ(m.vertexcount(), 4);
    // The first two meshes are the ends of the board and carry the second texture; the four long
    // faces carry the first. Later checks on meshes[0] and meshes[2] rest on this order.
    EXPECT_EQ(m.texture, k < 2 ? 2 : 1) << k;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::fmin(lo[i], m.vertices[static_cast<size_t>(3 * v + i)]);
        hi[i] = std::fmax(hi[i], m.vertices[static_cast<size_t>(3 * v + i)]);
      }
    if (k < 2) {
      // 100 x 22 faces at either end.
      EXPECT_FLOAT_EQ(hi[0] - lo[0], 0.0f);
      EXPECT_FLOAT_EQ(hi[1] - lo[1], 100.0f);
      EXPECT_FLOAT_EQ(hi[2] - lo[2], 22.0f);
    } else {
      EXPECT_FLOAT_EQ(hi[0] - lo[0], 1200.0f);
    }
    // The normal points out of the board.
    const float c[3] = {600, 50, 11};
    // Half of 1200 x 100 x 22, the middle of the board.
    float out = 0.0f;
    // Dot product of the normal with the way from the middle to the first corner, positive if the
    // normal points outwards. On the end at x = 1200 that way has an x of 600, so a normal of +x
    // gives 600 and one of -x gives -600.
    for (int i = 0; i < 3; ++i) out += (m.vertices[static_cast<size_t>(i)] - c[i]) * m.vectors[static_cast<size_t>(i)];
    EXPECT_GT(out, 0.0f) << k;
  }
  // A long face shorter than the patch shows that part of the image.
  EXPECT_NEAR(solid.meshes[2].texcoords[2], 1.0f, 1e-6f);
}

TEST_F(PalletModel, PacksWithoutPalletPartsAreCopiesOnly) {
  pack();
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(0, 4))), 1);
  // The design already in the document serves as the first pack, so four packs need three copies.
  EXPECT_EQ(designs(), 4);
  EXPECT_TRUE(state()->scene.models.empty());
  // The fourth pack stands 900 along x.
  zfolddesign* d = state()->designlist;
  for (int k = 0; k < 3; ++k) d = d->next;
  EXPECT_NEAR(d->facelist->facetransform.m[9], 900.0f, 1e-3f);
  EXPECT_NEAR(d->facelist->facetransform.m[11], 22.0f, 1e-3f);
  // Placing the load leaves no undo step behind.
  EXPECT_EQ(state()->undohead, nullptr);
  EXPECT_TRUE(msgok());
}

// Sections ten apart would pass the last item number at the 3,000th
// design: they are numbered one apart before the copies are made.
TEST_F(PalletModel, ThousandsOfPacksKeepTheirSectionsInRange) {
  // Builds the section tree the copies are numbered in: UNFOLDED under the root and D1 below it,
  // with the number 10 that the renumbering has to replace.
  zitemtree* unfolded = newtreenode();
  addsectionnode(unfolded, "UNFOLDED", 300, doc_->rootsection);
  zitemtree* d1 = newtreenode();
  addsectionnode(d1, "D1", 10, unfolded);
  pack();
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(0, 3000))), 1);
  EXPECT_EQ(designs(), 3000);
  unfolded = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(unfolded, nullptr);
  zitemtree* last = findsubsection(unfolded, "D3000");
  ASSERT_NE(last, nullptr);
  // One apart, the 3,000th section gets number 3000; ten apart it would have been 30000.
  EXPECT_EQ(last->firstnum, 3000);
  clearmsg();
}

TEST_F(PalletModel, DesignsOffStageAreNoPartOfThePack) {
  pack();
  zfolddesign* piece = pack();
  piece->invisible = 1;
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(0, 3))), 1);
  // Copying both designs would give 6. The hidden one is neither copied nor left in the list,
  // which the loop below confirms.
  EXPECT_EQ(designs(), 3);
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) EXPECT_EQ(d->invisible, 0);
}

TEST_F(PalletModel, TheLoadIsSeenInPerspectiveAfterwards) {
  pack();
  zview_tag view{};
  iinitview_impl(&view);
  view.winwidth = 400;
  view.winheight = 300;
  view.camera.perspective = 0;
  // A box drawn round the pack before is gone with it.
  const float box[6] = {0, 0, 0, 300, 200, 100};
  std::memcpy(state()->bbox, box, sizeof box);
  state()->bboxflag = 1;
  ASSERT_EQ(imakePalette_impl(doc_, &view, write(palletfile(0, 2))), 1);
  EXPECT_EQ(state()->bboxflag, 0);
  // A minimum above the maximum marks the box as empty, so old bounds cannot be taken for those of
  // the load.
  EXPECT_GT(state()->bbox[0], state()->bbox[3]);
  EXPECT_EQ(view.camera.perspective, 1);
  EXPECT_GT(view.camera.distance, 0.0f);
  freeview(&view);
  clearmsg();
}

TEST_F(PalletModel, TwoDesignsAPackAreGroupedAPack) {
  pack();
  zfolddesign* lid = design({foldtest::outline({{0, 0}, {300, 0}, {300, 200}, {0, 200}})});
  // Lifts the lid to the top of the 100 high pack, which makes the pack two separate designs.
  lid->facelist->facetransform.m[11] = 100.0f;
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(0, 4))), 1);
  EXPECT_EQ(designs(), 8);
  // Copies of one pack are numbered side by side: for k = 3 the group runs from design 7 to 8.
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(group(2 * k + 1, 2 * k + 2)) << k;
}

TEST_F(PalletModel, OnePackMovesTheDesignAndThePalletIsUntexturedWithoutItsPictures) {
  zfolddesign* d = pack();
  // The pack starts 50 off the place the file gives it. With a single pack no copy is made, so the
  // design itself has to move to x = 0.
  d->facelist->facetransform.m[9] = -50.0f;
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(3, 1))), 1);
  // The pack and one further design for the pallet, which follows it in the list.
  ASSERT_EQ(designs(), 2);
  EXPECT_NEAR(d->facelist->facetransform.m[9], 0.0f, 1e-3f);
  ASSERT_EQ(state()->scene.models.size(), 1u);
  const z3dmodel& pallet = state()->scene.models[0];
  EXPECT_EQ(pallet.name, "Pallet");
  // Three boards of six faces each.
  EXPECT_EQ(pallet.meshes.size(), 18u);
  for (const z3dmesh& m : pallet.meshes) EXPECT_EQ(m.texture, 0);
  zfolddesign* p = d->next;
  EXPECT_EQ(p->model, 1);
  EXPECT_EQ(p->facesection, nullptr);
}

TEST_F(PalletModel, ARefusedLoadLeavesTheDocumentAsItWas) {
  // Code 3: the document has no design to use as the pack.
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(0, 2))), 3);
  zfolddesign* d = pack();
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, write("<palletload>")), 0);
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, "/nonexistent/load.xml"), 0);
  // More packs than a document holds designs.
  std::string many = palletfile(0, 0);
  std::string boxes;
  // Rows of 100 packs: k = 250 stands at x = 15000 and y = 400.
  for (int k = 0; k < 30000; ++k) boxes += box(300.0f * (k % 100), 200.0f * (k / 100), 22);
  many.insert(many.find("</palletload>"), boxes);
  const size_t at = many.find("<total_no_of_boxes>0");
  // The 20 characters replaced are the opening tag and the 0 that palletfile wrote. Without the
  // new total the added boxes would be skipped as extra.
  many.replace(at, 20, "<total_no_of_boxes>30000");
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, write(many)), 2);
  // The count is refused before anything is copied or moved, so one design remains, still at x =
  // 0.
  EXPECT_EQ(designs(), 1);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[9], 0.0f);
  clearmsg();
}

}  // namespace

namespace {

// The wood pictures are looked for on the search path: the data folder
// joins it for the test.
class TexturedPallet : public PalletModel {
 protected:
  void SetUp() override {
    PalletModel::SetUp();
    // Must run after the base SetUp, which prepares the document state. An entry that was not
    // added would leave the boards plain, so the test stops here instead.
    ASSERT_GT(iaddsearch_impl(folder_.c_str(), "", kSearchText, true), 0);
    clearmsg();
  }
  void TearDown() override {
    // Takes the folder off again, as later tests expect a pallet without pictures.
    iremovesearch_impl(folder_.c_str(), kSearchText);
    clearmsg();
    PalletModel::TearDown();
  }
  std::string folder_ = std::string(QB_DATA_DIR) + "/";
};

TEST_F(TexturedPallet, BoardsShowTheWoodAndTheEndGrain) {
  pack();
  ASSERT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(13, 1))), 1);
  ASSERT_EQ(state()->scene.models.size(), 1u);
  const z3dmodel& pallet = state()->scene.models[0];
  // Thirteen boards of six faces each.
  ASSERT_EQ(pallet.meshes.size(), 78u);
  EXPECT_EQ(pallet.meshes[0].texture, 2);
  EXPECT_EQ(pallet.meshes[2].texture, 1);
  zfolddesign* p = state()->designlist->next;
  ASSERT_NE(p->facesection, nullptr);
  // Each picture is a graphic group clipped to the picture's extent.
  for (const char* name : {"G1", "G2"}) {
    zitemtree* g = findsubsection(p->facesection, name);
    ASSERT_NE(g, nullptr) << name;
    zitemtree* clip = findsubsection(g, "CLIP");
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->extent.xmax, clip->extent.xmin) << name;
  }
  // Now the document holds a pallet and takes no further load.
  EXPECT_EQ(findpalletdesign(doc_), p);
  // Code 4 refuses a second load, so the document never has two pallets.
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(3, 1))), 4);
  // Nor does the pallet check measure a load against it.
  EXPECT_EQ(iCheckMakePallet_impl(doc_, write(palletfile(3, 1)), 1.0f, nullptr, nullptr, nullptr, nullptr), 4);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// Pictures that do not read leave the pallet untextured.
TEST_F(PalletModel, UnreadablePicturesLeaveThePalletUntextured) {
  const std::string folder = "/tmp/palletmodel_pictures_" + std::to_string(getpid()) + "/";
  ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
  const std::string picture = folder + "palletwood.jpg";
  FILE* f = std::fopen(picture.c_str(), "wb");
  // The two leading bytes are the JPEG start marker, but the text after them is no image data, so
  // the file is found and then cannot be read.
  std::fputs("\xFF\xD8 not a picture", f);
  std::fclose(f);
  ASSERT_GT(iaddsearch_impl(folder.c_str(), "", kSearchText, true), 0);
  clearmsg();
  pack();
  // A bad picture costs the pallet its texture but does not fail the load, and no message is left
  // standing.
  EXPECT_EQ(imakePalette_impl(doc_, nullptr, write(palletfile(1, 1))), 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(state()->scene.models.size(), 1u);
  for (const z3dmesh& m : state()->scene.models[0].meshes) EXPECT_EQ(m.texture, 0);
  EXPECT_EQ(state()->designlist->next->facesection, nullptr);
  // The folder leaves the search path first, then the picture goes, because rmdir removes only an
  // empty folder.
  iremovesearch_impl(folder.c_str(), kSearchText);
  std::remove(picture.c_str());
  rmdir(folder.c_str());
  clearmsg();
}

}  // namespace
