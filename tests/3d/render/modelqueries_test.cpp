// Model queries: the export estimate of placed models, the solid-of-
// revolution check, frame updates by a pose change and the print picture.
#include <gtest/gtest.h>

#include <cstring>

#include "../renderfixture.h"
#include "3d/render/modelqueries.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

using ModelQueries = RenderDocTest;

// Looks at the first character alone: a cleared code may start with a space or with a NUL, and
// both count as no message.
bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

TEST_F(ModelQueries, ExportTimeOfSharedModels) {
  float minutes = -1;
  // With nothing placed the call still writes its out value, so the -1 set beforehand becomes 0.
  EXPECT_EQ(iCalcSolidWorksExportTime_impl(doc_, &minutes), 0);
  EXPECT_EQ(minutes, 0.0f);
  z3dmodel model;
  z3dmesh part;
  // The offsets hold one entry more than there are polygons, since each polygon runs from its own
  // offset to the next.
  part.offsets.resize(5761);  // 5760 polygons
  model.meshes.push_back(part);
  state()->scene.models.push_back(model);
  for (int i = 0; i < 2; ++i) design({})->model = 1;
  design({});  // a folded design adds nothing
  // The scene holds the mesh once, yet it is counted for each design that names the model: 2 x
  // 5760 = 11520.
  EXPECT_EQ(iCalcSolidWorksExportTime_impl(doc_, &minutes), 11520);
  EXPECT_NEAR(minutes, 1.06f, 1e-5);
}

TEST_F(ModelQueries, SolidOfRevolutionByItemCodes) {
  EXPECT_EQ(iisDesignSolidOfRev_impl(doc_), 0);
  // Each line added has the same ends, so only the item code and number can change the answer.
  auto add = [&](int code, int number) {
    zlineitem* l = newlinexy(0, 0, 10, 0);
    l->typecode = static_cast<int16_t>(code);
    l->itemnum = static_cast<uint16_t>(number);
    additemnode(doc_, l, doc_->rootsection, nullptr);
  };
  add(20, 500);
  EXPECT_EQ(iisDesignSolidOfRev_impl(doc_), 1);
  add(21, 20000);  // beyond the numbers looked at
  EXPECT_EQ(iisDesignSolidOfRev_impl(doc_), 1);
  add(21, 600);
  add(19, 700);
  // Both remaining items go in before the next query, so the 2 stands for codes 19, 20 and 21
  // present together.
  EXPECT_EQ(iisDesignSolidOfRev_impl(doc_), 2);
  clearmsg();
}

TEST_F(ModelQueries, PoseChangeUpdatesAFrame) {
  zfolddesign* d = tube({10, 10}, 10, 3.14159265f);
  zfold* f = d->foldlist;
  ASSERT_NE(f, nullptr);
  z3dundostep change, frame;
  zmatrix3d shift = kIdentity3d;
  // Elements 9 to 11 of the matrix are the shift in x, y and z; the change moves along x and the
  // frame along z, so that each can be told apart in the result.
  shift.m[9] = 5;
  change.poses.push_back({d, 2, 1, shift});
  zmatrix3d up = kIdentity3d;
  up.m[11] = 3;
  frame.poses.push_back({d, 1, 0, up});
  // A fold in the change but not in the frame is added at its head.
  change.angles.push_back({d, f, 1.0f, 0.0f, 0.0f});
  // The placements are combined while the base face and hidden flag are taken over: x 5 and z 3
  // both survive, but base face 1 becomes 2.
  applyposechange(&change, &frame);
  ASSERT_EQ(frame.poses.size(), 1u);
  EXPECT_FLOAT_EQ(frame.poses[0].placement.m[9], 5.0f);
  EXPECT_FLOAT_EQ(frame.poses[0].placement.m[11], 3.0f);
  EXPECT_EQ(frame.poses[0].baseface, 2);
  EXPECT_EQ(frame.poses[0].hidden, 1);
  ASSERT_EQ(frame.angles.size(), 1u);
  EXPECT_FLOAT_EQ(frame.angles[0].angle, 1.0f);
  // One it has takes the change's values.
  change.angles[0].angle = 2.0f;
  // The fold is already in the frame, so its entry is overwritten: the angle is 2, not 1 + 2, and
  // no second entry appears.
  applyposechange(&change, &frame);
  ASSERT_EQ(frame.angles.size(), 1u);
  EXPECT_FLOAT_EQ(frame.angles[0].angle, 2.0f);
}

// Returns -1 when there is no "FOLDED" section, which keeps that case apart from a section holding
// no "CS " entry, which gives 0. The code a failed lookup may leave is cleared here.
int countcs(zdoc_tag* doc) {
  zitemtree* folded = findsubsection(doc->rootsection, "FOLDED");
  clearmsg();
  int n = 0;
  if (folded == nullptr) return -1;
  foreachsectionentry(folded, [&](zitemtree* e) {
    // An entry may have no header, so that is tested before its name is read; three characters are
    // compared, leaving the rest of the name free.
    if (e->header != nullptr && std::strncmp(e->header->name, "CS ", 3) == 0) ++n;
  });
  return n;
}

TEST_F(ModelQueries, PrintPictureReplacesTheFoldedContents) {
  setcurview(view_);
  carton();
  int w = -1, h = -1;
  iprepare3DPrinting_impl(0, 0.0f, 0.0f, nullptr, &w, &h);
  EXPECT_EQ(countcs(doc_), 1);
  EXPECT_GE(w, 0);
  iprepare3DPrinting_impl(2, 200.0f, 100.0f, const_cast<char*>("print.png"), &w, &h);
  EXPECT_EQ(countcs(doc_), 1);  // twice: still one
  // Mode 1 leaves the outs alone.
  w = h = -7;
  iprepare3DPrinting_impl(1, 0.0f, 0.0f, nullptr, &w, &h);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
  EXPECT_TRUE(messageblank());
  // Without a "FOLDED" section nothing changes and no code remains.
  zitemtree* folded = findsubsection(doc_->rootsection, "FOLDED");
  // The section is taken out of the document's tree before it is deleted, or the tree would still
  // point at freed memory.
  unlinktreenode(folded);
  ideletetree_impl(&folded);
  iprepare3DPrinting_impl(0, 0.0f, 0.0f, nullptr, &w, &h);
  EXPECT_EQ(countcs(doc_), -1);
  EXPECT_TRUE(messageblank());
  setcurview(nullptr);
}

TEST_F(ModelQueries, PrintPictureLeavesAFlatDocument) {
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  setcurdoc(flat);
  int w = -7, h = -7;
  iprepare3DPrinting_impl(0, 0.0f, 0.0f, nullptr, &w, &h);
  EXPECT_EQ(w, -7);
  EXPECT_TRUE(messageblank());
  // The fixture's document is made current again before the flat one is freed, so the current
  // document never points at released memory. The block came from calloc, so freeing its contents
  // is followed by a plain free.
  setcurdoc(doc_);
  freedoc(flat);
  std::free(flat);
}

}  // namespace
