// Display data released design by design: a carton drawn whole from its
// buffers keeps its face nodes unless it is see-through, hidden or seen
// through a see-through view; printed groups of placed models whose
// pictures were not kept are rendered again, and a group's one picture
// that already makes a texture is used as it is.
#include "3d/render/displayrelease.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/groupimage.h"
#include "3d/render/solidbuffers.h"
#include "core/fold/bendpose.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "tests/facility.h"

namespace {

using DisplayRelease = RenderDocTest;

int facenodes(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) n += f->curnode != nullptr ? 1 : 0;
  return n;
}

TEST_F(DisplayRelease, FaceNodesGoUnlessTheCartonIsDrawnWhole) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = carton();
  resetcamera3d(&view_->camera);
  auto draw = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  struct {
    float transparency;
    int16_t hidden, seethrough;
    bool released;
  } cases[] = {
      {0, 0, 0, false},   // drawn whole from buffers
      {50, 0, 0, true},   // see-through: drawn face by face
      {0.1f, 0, 0, true},
      {0, 1, 0, true},
      {0, 0, 1, true},
  };
  for (const auto& c : cases) {
    d->transparency = 0;
    d->invisible = 0;
    view_->camera.transparency = 0;
    draw();
    ASSERT_EQ(facenodes(d), 5);
    ASSERT_TRUE(hascartonbuffer(d));
    d->transparency = c.transparency;
    d->invisible = c.hidden;
    view_->camera.transparency = c.seethrough;
    releasedesigndisplay(doc_, view_, d, 1);
    EXPECT_EQ(facenodes(d), c.released ? 0 : 5) << c.transparency << " " << c.hidden << " " << c.seethrough;
  }
  view_->camera.transparency = 0;
  d->transparency = 0;
  d->invisible = 0;
}

TEST_F(DisplayRelease, RebuildingTheGraphicsMakesEverythingDrawnAgain) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = carton();
  z3dmodel m;
  z3dmesh part;
  part.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 0};
  part.indices = {0, 1, 2};
  part.offsets = {0, 3};
  m.meshes = {part};
  state()->scene.models.push_back(std::move(m));
  zfolddesign* placed = design({});
  placed->model = 1;
  resetcamera3d(&view_->camera);
  auto draw = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  draw();
  ASSERT_TRUE(hascartonbuffer(d));
  ASSERT_NE(solidbuffers(&state()->scene.models[0]), nullptr);
  const int64_t built = cartonbuffersbuilt();
  rebuildgraphics(doc_);
  EXPECT_FALSE(hascartonbuffer(d));
  EXPECT_EQ(solidbuffers(&state()->scene.models[0]), nullptr);
  // The next frame builds both again.
  draw();
  EXPECT_GT(cartonbuffersbuilt(), built);
  EXPECT_NE(solidbuffers(&state()->scene.models[0]), nullptr);
}

class GroupImages : public RenderDocTest {
 protected:
  // A placed model whose design's section holds the group "G1": its
  // artwork (a 40 x 20 frame with a cross) as "ORIGINAL" (90), its
  // outline as "CLIP" (100) and an image item (200) without pixels.
  void SetUp() override {
    RenderDocTest::SetUp();
    z3dmodel m;
    z3dmesh part;
    part.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    part.texcoords = {0, 0, 40, 0, 0, 20};
    part.indices = {0, 1, 2};
    part.offsets = {0, 3};
    part.printgroup = 1;
    m.meshes = {part, part};
    m.meshes[1].printgroup = 0;
    state()->scene.models.push_back(std::move(m));
    design_ = design({});
    design_->model = 1;
    section_ = newnamedtreenode("D1");
    design_->facesection = section_;
    group_ = newnamedtreenode("G1");
    addsectionnode(group_, "G1", 100, section_);
    add(group_, "ORIGINAL", 90, {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}, {0, 0, 40, 20}});
    add(group_, "CLIP", 100, {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}});
    zitem* empty = nullptr;
    allocitem(&empty, ITEM_IMAGE);
    ashdr(empty)->itemnum = 200;
    additemnode(doc_, empty, group_, nullptr);
    model().printgroups.push_back(zmodelgroup{});
    model().printgroups[0].number = 1;
    model().printgroups[0].section = group_;
  }
  void TearDown() override {
    design_->facesection = nullptr;
    ideletetree_impl(&section_);
    RenderDocTest::TearDown();
  }
  void add(zitemtree* into, const char* name, int number, std::initializer_list<std::array<float, 4>> lines) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (const auto& l : lines) appenditemtail(newlinexy(l[0], l[1], l[2], l[3]), &head, &tail);
    zitemtree* sub = nullptr;
    treeadditems(doc_, head, 0, &sub);
    addsectionnode(sub, name, number, into);
  }
  z3dmodel& model() { return state()->scene.models[0]; }
  zitemtree* entry(int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(group_, [&](zitemtree* n) {
      if (n->firstnum == number) found = n;
    });
    return found;
  }
  zfolddesign* design_ = nullptr;
  zitemtree* section_ = nullptr;
  zitemtree* group_ = nullptr;
};

TEST_F(GroupImages, AGroupWithoutItsPictureIsRenderedAgain) {
  makesolidbuffers(doc_, &view_->camera, 0, &model());
  ASSERT_NE(solidbuffers(&model()), nullptr);
  rebuildsolidgraphics(doc_, 1);
  zitemtree* made = entry(200);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->item->type, ITEM_IMAGE);
  const auto* im = static_cast<const zimageitem*>(made->item);
  ASSERT_NE(im->pixels, nullptr);
  // Texture sides: the 40 x 20 group at 800 texels along its larger side.
  EXPECT_EQ(im->width, 1024);
  EXPECT_EQ(im->height, 512);
  EXPECT_GT(inked(im), 0.0);
  EXPECT_FLOAT_EQ(im->corners[3].x, 40);
  EXPECT_FLOAT_EQ(im->corners[3].y, 20);
  // The outline and the artwork stay; the group and its part take the image.
  ASSERT_NE(entry(100), nullptr);
  EXPECT_EQ(model().printgroups[0].clip, entry(100));
  EXPECT_NE(entry(90), nullptr);
  EXPECT_EQ(model().printgroups[0].image, made->item);
  EXPECT_EQ(model().meshes[0].textureimage, made->item);
  EXPECT_EQ(model().meshes[1].textureimage, nullptr);
  EXPECT_EQ(solidbuffers(&model()), nullptr);
  // A group with its picture is left alone.
  rebuildsolidgraphics(doc_, 1);
  EXPECT_EQ(entry(200), made);
}

// A new picture in the group's artwork: the group's image is made again
// though it had one, and the parts are textured with the new one.
TEST_F(GroupImages, ANewArtworkMakesTheGroupsPictureAgain) {
  rebuildsolidgraphics(doc_, 1);
  zitemtree* before = entry(200);
  ASSERT_NE(before, nullptr);
  const double oldink = inked(static_cast<const zimageitem*>(before->item));
  makesolidbuffers(doc_, &view_->camera, 0, &model());
  ASSERT_NE(solidbuffers(&model()), nullptr);
  add(entry(90), "MORE", 300, {{0, 10, 40, 10}});
  rebuildvertexdisplay(doc_, design_, group_);
  zitemtree* made = entry(200);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->item->type, ITEM_IMAGE);
  EXPECT_GT(inked(static_cast<const zimageitem*>(made->item)), oldink) << "the picture without the new line";
  EXPECT_EQ(model().printgroups[0].image, made->item);
  EXPECT_EQ(model().meshes[0].textureimage, made->item);
  EXPECT_EQ(model().meshes[1].textureimage, nullptr);
  EXPECT_EQ(solidbuffers(&model()), nullptr);
  // Another group's section changes nothing.
  rebuildvertexdisplay(doc_, design_, section_);
  EXPECT_EQ(entry(200), made);
}

TEST_F(GroupImages, APictureThatAlreadyMakesATextureIsUsedAsItIs) {
  // The group's one picture covers its outline.
  zitemtree* old = entry(200);
  unlinktreenode(old);
  ideletetree_impl(&old);
  struct {
    int width;
    int force;
    bool same;  // the picture's pixels are used as they are
  } cases[] = {
      {512, 0, true},
      {500, 0, false},  // not a texture side
      {512, 1, false},  // rendering forced
  };
  for (const auto& c : cases) {
    zitemtree* art = findsubsection(group_, "ORIGINAL");
    ASSERT_NE(art, nullptr);
    zimageitem* pic = newimage(c.width, 256, 24, 72, 0);
    ASSERT_NE(pic, nullptr);
    pic->fourcorner = 1;
    pic->corners[0] = {0, 0};
    pic->corners[1] = {40, 0};
    pic->corners[2] = {0, 20};
    pic->corners[3] = {40, 20};
    ashdr(pic)->itemnum = 500;
    additemnode(doc_, pic, art, nullptr);
    zitem* outline = nullptr;
    gettreeitems(entry(100), &outline);
    zimageitem* im = makegroupimage(doc_, design_, &model().printgroups[0], outline, c.force, 2);
    ASSERT_NE(im, nullptr);
    EXPECT_NE(static_cast<zitem*>(im), static_cast<zitem*>(pic));
    EXPECT_EQ(im->pixels == pic->pixels, c.same) << c.width << " " << c.force;
    // Rendered or not, the texture's sides are powers of two.
    EXPECT_EQ(im->width & (im->width - 1), 0);
    EXPECT_EQ(im->height & (im->height - 1), 0);
    if (c.same) {
      // A copy of the item sharing the picture's pixels.
      zitem* it = im;
      idelitemlist_impl(&it);
    } else {
      destroyimageitem(&im);
    }
    zitemtree* picnode = nullptr;
    foreachsectionentry(findsubsection(group_, "ORIGINAL"), [&](zitemtree* n) {
      if (n->firstnum == 500) picnode = n;
    });
    ASSERT_NE(picnode, nullptr);
    unlinktreenode(picnode);
    ideletetree_impl(&picnode);
  }
}

}  // namespace

namespace {

// A bent face whose vertices are worked out again lets go of the lists the
// renderer drew it from; the next frame makes them from the new vertices.
TEST_F(DisplayRelease, ABendFaceRecomputedLetsGoOfItsDrawnLists) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = carton();
  resetcamera3d(&view_->camera);
  // See-through and without OpenGL lists, the faces are drawn one by one
  // from records the renderer keeps by face node.
  d->transparency = 50.0f;
  setuseopengl(0);
  auto draw = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  draw();
  ASSERT_EQ(facesfromrecords(d), 5);
  zfoldface* f = d->facelist;
  ASSERT_NE(f->curnode, nullptr);
  f->facebend = newfacebend();
  f->facebend->bendface = 1;
  // The design's pass over its bend faces takes that face alone.
  updatebendfaces(doc_, d);
  EXPECT_EQ(facesfromrecords(d), 4);
  // So does a face that is no bend face when its vertices are worked out.
  updatebendface(doc_, d, f->next);
  EXPECT_EQ(facesfromrecords(d), 3);
  freefacebend(f);
  draw();
  EXPECT_EQ(facesfromrecords(d), 5);
  setuseopengl(1);
  d->transparency = 0;
}

}  // namespace
