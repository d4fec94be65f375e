// The 3D editing tools' start-up exports on a 3D document: the array copy
// record's getters, the scale tool's choice of designs and the stepping of
// tab and slot alignments.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/fold/camera3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/tearbase.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "iface/model3d.h"
#include "korvid/context.h"

namespace {

// Builds a scratch 3D document for each test, gives it designs with one square face, selects some
// of them and calls the exports on it. The fixture makes that document current and puts the
// previous one back afterwards. The model's selection list and array copy record are the state
// that tests and exports share. Both tests end on msgok(), so even a call that answers 0 or false
// must leave no error message.
zitem* square(float x, float y, float s) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  // The modulo closes the outline: for square(0, 0, 10) the last line, k = 3, runs from (0, 10)
  // back to (0, 0).
  for (int k = 0; k < 4; ++k) appenditemtail(newlinexy(p[k][0], p[k][1], p[(k + 1) % 4][0], p[(k + 1) % 4][1]), &head, &tail);
  return head;
}

class ModelTools3d : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcurdoc();
    doc_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc_);
    newfolddocument(doc_, false);
    new3dstate(&doc_->foldmodel);
    setcurdoc(doc_);
    clearmsg();
  }
  void TearDown() override {
    for (zfolddesign* d = doc_->foldmodel->designlist; d != nullptr; d = d->next)
      if (d->vertexdata != nullptr) freevertexrecord(d->vertexdata), d->vertexdata = nullptr;
    // The previous document becomes current before this one is freed, so the current pointer never
    // refers to freed memory.
    setcurdoc(saved_);
    freedoc(doc_);
    std::free(doc_);
    clearmsg();
  }
  zfolddesign* design(bool solid) {
    zfolddesign* d = newfolddesign();
    d->facelist = newfoldface();
    d->facelist->outlineitems = square(0, 0, 10);
    // The vertex record is all that sets a solid design apart from a flat one here.
    if (solid) d->vertexdata = newvertexrecord();
    appenddesign(doc_->foldmodel, d);
    countfoldsfaces(d);
    return d;
  }
  void select(zfolddesign* d) {
    selectdesign(d, &doc_->foldmodel->designselection, nullptr);
    d->selected = 1;
  }
  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saved_ = nullptr;
};

}  // namespace

TEST_F(ModelTools3d, ArrayCopyWithoutContainer) {
  select(design(false));
  iInitArrayCopy(doc_);
  float m[3] = {0, 0, 0};
  iGetArrayMargin(doc_, &m[0], &m[1], &m[2]);
  for (float v : m) EXPECT_EQ(v, -9999.0f);
  int n[3] = {5, 5, 5};
  iGetArrayNumber(doc_, &n[0], &n[1], &n[2]);
  EXPECT_EQ(n[0] + n[1] + n[2], 0);
  const zarraycopy* a = doc_->foldmodel->arraycopydata;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->slot[1], 1);
  EXPECT_EQ(a->slot[2], 2);
  iClearArrayCopyData(doc_);
  // Starts non-zero, so the 0 below shows that the getter writes its output even when it answers
  // false.
  int fill = 9;
  EXPECT_FALSE(iGetArrayFillAll(doc_, &fill));
  EXPECT_EQ(fill, 0);
  EXPECT_TRUE(msgok());
}

TEST_F(ModelTools3d, ScaleDropsFoldedDesignsAndAlignmentNeedsTwo) {
  select(design(true));
  select(design(false));
  zscalerec scale{};
  EXPECT_EQ(iInitScaleDesigns(doc_, &scale), 3);
  EXPECT_EQ(iAlignNextSlotTab(doc_, 1), 0);  // no tab and slot picked
  iClearScaleDesigns(doc_, &scale, 0);
  EXPECT_TRUE(msgok());
}
