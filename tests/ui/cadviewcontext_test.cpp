// Turning a design between the board's inside and outside: each layer
// group shown for the side left is shown for the other, the current layer
// follows its group, and print items limit what is touched.
#include "ui/controls/cadviewcontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/func/docvars.h"
#include "core/mfg/loops.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"

namespace {

struct Layers {
  Layers() {
    design = inewtemporarydesign();
    view.SetCoreDocument(design);
  }
  ~Layers() {
    view.GetViewSelection()->ClearInto(nullptr);
    view.SetCoreDocument(nullptr);
    iclosetemporarydesign(design);
  }
  int add(const char* name, int kind) { return icreateoverlay(design, view.GetZView(), name, kind, 0); }
  std::unique_ptr<zoverlayuse> table() {
    auto t = std::make_unique<zoverlayuse>();
    igetoverlaysused(design, view.GetZView(), t.get());
    return t;
  }
  void show(int o, bool on) {
    auto t = table();
    t->shown[o] = on ? 1 : 0;
    isetoverlaysused(design, view.GetZView(), t.get());
  }
  int current() {
    float v = -1;
    igetirealvar(design, "CUROL", &v);
    return static_cast<int>(v);
  }
  zdoc_tag* design = nullptr;
  CKMView view;
};

TEST(OverlaySide, ShownGroupsMoveToTheOtherSideWithTheCurrentLayer) {
  CKMApp app;
  Layers l;
  const int print = l.add("PRINT", 7), inside1 = l.add("INSIDE1", 16), inside2 = l.add("INSIDE2", 16);
  const int varnish = l.add("VARNISH", 8), coat = l.add("COAT", 17);
  l.show(print, true);
  l.show(inside1, false);
  l.show(inside2, false);
  l.show(varnish, false);
  l.show(coat, false);
  l.view.SwitchToLayer(print);
  CCadViewContext(&l.view).SwitchOverlaySide(true);
  auto t = l.table();
  EXPECT_EQ(t->shown[print], 0);
  EXPECT_EQ(t->shown[inside1], 1);
  EXPECT_EQ(t->shown[inside2], 1);
  EXPECT_EQ(t->shown[varnish], 0) << "a group shown on neither side stays";
  EXPECT_EQ(t->shown[coat], 0);
  EXPECT_EQ(l.current(), inside1) << "the first inside layer of the group";
  // Back: the inside group is shown, so the outside one returns.
  CCadViewContext(&l.view).SwitchOverlaySide(false);
  t = l.table();
  EXPECT_EQ(t->shown[print], 1);
  EXPECT_EQ(t->shown[inside1], 0);
  EXPECT_EQ(l.current(), print);
  // A current layer whose group shows nothing on the side left: layer 0.
  l.view.SwitchToLayer(varnish);
  CCadViewContext(&l.view).SwitchOverlaySide(true);
  EXPECT_EQ(l.current(), 0);
  EXPECT_EQ(l.table()->shown[coat], 0);
}

TEST(OverlaySide, PrintItemsLimitTheLayersTouched) {
  CKMApp app;
  Layers l;
  const int a = l.add("A", 7), b = l.add("B", 7), inside = l.add("IN", 16);
  l.show(a, true);
  l.show(b, true);
  l.show(inside, false);
  // One print item listing the positions of A and the inside layer; IN is
  // last in the layer order, its position one past the layer count.
  zprintitem* item = inewpritem();
  std::strcpy(item->name, "FRONT");
  item->id = 1;
  std::snprintf(item->overlay, sizeof item->overlay, "%d %d", a + 1, inside + 1);
  ASSERT_EQ(isetprintitems_impl(l.design, item), 1);
  idelpritem(&item);
  isetcurrentprintitemid(l.design, 1);
  CCadViewContext(&l.view).SwitchOverlaySide(true);
  auto t = l.table();
  EXPECT_EQ(t->shown[a], 0);
  EXPECT_EQ(t->shown[b], 1) << "not listed by the print item";
  EXPECT_EQ(t->shown[inside], 1);
}

TEST(OverlaySide, PrintItemPositionsReadOnlyIntegersInRange) {
  zprintitem item{};
  item.id = 4;
  std::strcpy(item.overlay, "  3 x 2.5 -1 7 12 0 5");
  int positions[kPrintItemOverlayPositions];
  int count = -1;
  CCadViewContext::GetPrintItemOverlays(&item, 7, 4, positions, &count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(positions[0], 3);
  EXPECT_EQ(positions[1], 7);
  EXPECT_EQ(positions[2], 0);
  EXPECT_EQ(positions[3], 5);
  CCadViewContext::GetPrintItemOverlays(&item, 7, 9, positions, &count);
  EXPECT_EQ(count, 0) << "no such print item";
}

}  // namespace
