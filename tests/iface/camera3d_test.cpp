// The camera and selection exports of 3D documents on their frames: the
// perspective set, read back and reset by the first update, the fold and
// design selections cleared, compared designs released.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/documents.h"
#include "iface/fold3d.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "../core/fold/foldfixture.h"

namespace {

class Camera3dExports : public ::testing::Test {
 protected:
  void SetUp() override {
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    iinitdoc(&doc_);
    iinitview_impl(&view_);
    newfolddocument(&doc_, false);
    new3dstate(&doc_.foldmodel);
    // One flat 30 x 40 design: the scene's diagonal 50, D = 70.
    zfolddesign* d = newfolddesign();
    d->facelist = newfoldface();
    d->facelist->outlineitems = foldtest::outline({{0, 0}, {30, 0}, {30, 40}, {0, 40}});
    appenddesign(doc_.foldmodel, d);
    countfoldsfaces(d);
  }
  void TearDown() override {
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    isetlasterror(" ");
    freeview(&view_);
    freedoc(&doc_);
  }
  static std::string buffer() { return std::string(igetlasterror(), 6); }
  zdoc_tag doc_{};
  zview_tag view_{};
};

TEST_F(Camera3dExports, ThePerspectiveIsSetReadAndResetByTheFirstUpdate) {
  isetperspective(&doc_, &view_, 1, 1.0f);
  EXPECT_NE(buffer(), "NOTIMP");
  EXPECT_NEAR(view_.camera.distance, 0.6f * 70.0f, 0.1f);
  char on = 0;
  float r = -1;
  igetperspective(&doc_, &view_, &on, &r);
  EXPECT_EQ(on, 1);
  EXPECT_NEAR(r, 1.0f, 1e-3);
  // The first update starts again from the middle value before it fits the
  // design into the window: whatever value a view held, it ends alike.
  zview_tag other{};
  iinitview_impl(&other);
  isetperspective(&doc_, &other, 1, 0.1f);
  iinitialupdate3D(&doc_, &view_, 640, 480);
  iinitialupdate3D(&doc_, &other, 640, 480);
  igetperspective(&doc_, &view_, &on, &r);
  float r2 = -1;
  igetperspective(&doc_, &other, &on, &r2);
  EXPECT_NEAR(r, r2, 1e-3);
  EXPECT_GT(view_.camera.distance, 0);
  EXPECT_NE(buffer(), "NOTIMP");
  freeview(&other);
}

TEST_F(Camera3dExports, SelectionsAreClearedAndComparedDesignsReleased) {
  zfolddesign* d = newfolddesign();
  d->selected = 1;
  appenddesign(doc_.foldmodel, d);
  zselnode3d* n = newselnode();
  n->design = d;
  doc_.foldmodel->designselection = n;
  doc_.foldmodel->foldselection = newselnode();
  iClear3DDesignSel(&doc_, &view_);
  iClearFoldSel(&doc_);
  EXPECT_EQ(doc_.foldmodel->designselection, nullptr);
  EXPECT_EQ(doc_.foldmodel->foldselection, nullptr);
  EXPECT_EQ(d->selected, 0);
  const int32_t live = livefolddesigns();
  zcomparelist list{newfolddesign()};
  iDelCompareDesigns(&list);
  EXPECT_EQ(list.designs, nullptr);
  EXPECT_EQ(livefolddesigns(), live);
  EXPECT_TRUE(msgok());
}

TEST_F(Camera3dExports, ARunningPlaneDragKeepsTheDesignSelection) {
  zfolddesign* d = newfolddesign();
  d->selected = 1;
  appenddesign(doc_.foldmodel, d);
  zselnode3d* n = newselnode();
  n->design = d;
  doc_.foldmodel->designselection = n;
  doc_.foldmodel->planedragdata = new zplanedrag{};
  // Started: the selection is what the drag moves.
  doc_.foldmodel->planedragdata->active = 1;
  iClear3DDesignSel(&doc_, &view_);
  EXPECT_EQ(doc_.foldmodel->designselection, n);
  EXPECT_EQ(d->selected, 1);
  // A record left over from an ended drag does not hold the selection.
  doc_.foldmodel->planedragdata->active = 0;
  iClear3DDesignSel(&doc_, &view_);
  EXPECT_EQ(doc_.foldmodel->designselection, nullptr);
  EXPECT_EQ(d->selected, 0);
  deleteplanedrag(&doc_.foldmodel->planedragdata);
}

TEST_F(Camera3dExports, AFitGoesBackToTheSavedAnglesAndMarksAnExplicitFit) {
  view_.camera.azimuth = 0.5f;
  view_.camera.elevation = 0.4f;
  view_.savedangles[0] = 0.2f;
  view_.savedangles[1] = 0.3f;
  view_.savedangles[2] = 0.0f;
  view_.savedanglesset = 1;
  iscaleToFit3D(&doc_, &view_, 400, 300, 0.3f);
  EXPECT_FLOAT_EQ(view_.camera.azimuth, 0.2f);
  EXPECT_FLOAT_EQ(view_.camera.elevation, 0.3f);
  EXPECT_EQ(view_.fitstate, 2);
  EXPECT_EQ(view_.drag.startx, -1);
  iscaleToFit3D(&doc_, &view_, 400, 300, 5.0f);
  EXPECT_EQ(view_.fitstate, 0);
  EXPECT_NE(buffer(), "NOTIMP");
}

TEST_F(Camera3dExports, WhileThePictureIsEditedZoomsAndFitsLeaveTheCameraAlone) {
  doc_.foldmodel->backgroundmode = 2;
  view_.camera.azimuth = 0.5f;
  view_.camera.viewangle = 0.6f;
  view_.fitstate = 1;
  const z3dcamera before = view_.camera;
  zwnddata_tag wnd{};
  wnd.width = 200;
  wnd.height = 100;
  wnd.transform = {0, 0, 1, 0, 0, 1};
  // The picture zooms about the window's centre (29, 14.5 in window units).
  iZoom3D(&doc_, &view_, &wnd, 2.0f);
  EXPECT_FLOAT_EQ(wnd.transform.m11, 2.0f);
  EXPECT_FLOAT_EQ(wnd.transform.m22, 2.0f);
  EXPECT_NEAR(2.0f * 29.0f + wnd.transform.tx, 29.0f, 1e-3f);
  EXPECT_NEAR(2.0f * 14.5f + wnd.transform.ty, 14.5f, 1e-3f);
  // A square of half the window's height fills the window's height.
  iZoom3DRect(&doc_, &view_, &wnd, 50, 25, 100, 75);
  EXPECT_NEAR(wnd.transform.m11, (92 * 0.29f - 2) / (50 * 0.29f / 2), 1e-3f);
  EXPECT_FLOAT_EQ(wnd.transform.m11, wnd.transform.m22);
  // Without a picture the picture fit changes nothing.
  const ztransform_tag t = wnd.transform;
  iscaleToFit3D2(&doc_, &view_, &wnd, 0.3f);
  EXPECT_FLOAT_EQ(wnd.transform.m11, t.m11);
  EXPECT_FLOAT_EQ(wnd.transform.tx, t.tx);
  EXPECT_EQ(view_.camera.azimuth, before.azimuth);
  EXPECT_EQ(view_.camera.viewangle, before.viewangle);
  EXPECT_EQ(view_.fitstate, 1);
  EXPECT_NE(buffer(), "NOTIMP");
}

}  // namespace
