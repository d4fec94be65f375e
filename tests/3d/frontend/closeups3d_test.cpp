// A close-up over a folded model: the core magnifies the model from the
// close-up's window data, so each repaint hands it the magnification, where
// the close-up lies over the view and whether its camera follows the view's.
#include <gtest/gtest.h>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "app/closeups.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

TEST(CloseUps3D, RepaintTellsTheCoreTheMagnificationAndThePlaceOverTheView) {
  C3DDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  C3DView view;
  view.setdocument(&doc);
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 300};
  ASSERT_TRUE(view.create(p));
  view.SetCoreDocument(doc.GetZDoc());
  view.SetWindowSize(400, 300);
  iinitialupdate3D(doc.GetZDoc(), view.GetZView(), 400, 300);
  clearmsg();

  CZoomWnd* w = CZoomWnd::Create(&view, 200, 150, 2, 3.0f, false);
  ASSERT_NE(w, nullptr);
  view.AddCloseUp(w);
  w->setwindowpos(0, 0, 120, 90, qb::kPlaceNoMove | qb::kPlaceNoActivate);
  w->Repaint();
  const zwnddata_tag* data = w->GetWndData();
  const qb::winpoint corner = view.screentoclient(w->clienttoscreen(qb::winpoint{0, 0}));
  EXPECT_FLOAT_EQ(data->zoom, 3.0f);
  EXPECT_EQ(data->zoompointx, corner.x);
  EXPECT_EQ(data->zoompointy, corner.y);
  EXPECT_EQ(data->width, 120);
  EXPECT_EQ(data->height, 90);
  EXPECT_EQ(data->zoomreset, 1) << "a dynamic close-up takes the view's camera afresh";
  // Not dynamic: the close-up keeps its own camera.
  w->sendmessage(qb::kMsgSysCommand, kCloseUpDynamicCommand, 0);
  EXPECT_EQ(w->GetWndData()->zoomreset, 0);
  // Zooming changes what the core is told.
  w->SetSizeAndZoom(120, 90, 6.0f);
  EXPECT_FLOAT_EQ(w->GetWndData()->zoom, 6.0f);
  view.destroywindow();
  view.setdocument(nullptr);
  view.SetCoreDocument(nullptr);
  doc.OnCloseDocument();
  clearmsg();
}

}  // namespace
