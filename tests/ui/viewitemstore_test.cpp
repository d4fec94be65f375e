// The view's store of items shown over the design.
#include "ui/common/util/viewitemstore.h"

#include <gtest/gtest.h>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "core/model/selitems.h"
#include "iface/documents.h"
#include "iface/drags.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"

namespace {

// A temporary design holding a closed box of 100 by 50, with a view on it. The fixture owns the
// outline list, and tests that give a list away use copy() so that the outline remains whole.
struct StoreOverABox : ::testing::Test {
  StoreOverABox() {
    design = inewtemporarydesign();
    view.SetCoreDocument(design);
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"})
      EXPECT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line));
    float a = 0, n = 0;
    // The call is made for the item list it leaves in outline. The two numbers it also returns are
    // not used.
    icalcareah(view.GetZDoc(), view.GetZView(), 0, &a, &n, &outline);
  }
  ~StoreOverABox() override {
    idelitemlist(&outline);
    iclosetemporarydesign(design);
  }
  // The store keeps the pointer it is given and frees it later, so each SetList needs a list of
  // its own.
  zitem* copy() {
    zitem* c = nullptr;
    icopyitemlist(outline, &c);
    return c;
  }
  CKMApp app;
  zdoc_tag* design = nullptr;
  CKMView view;
  zitem* outline = nullptr;
};

TEST_F(StoreOverABox, KindFiveClearsTheToolLists) {
  ASSERT_NE(outline, nullptr);
  CViewItemStore store(&view);
  // Kind 3 is filled beside 0, 6 and 7 to show that clearing 5 reaches only the tool lists.
  for (int kind : {0, 6, 7, 3}) store.SetList(kind, copy(), 0, 0);
  store.ClearKind(5);
  for (int kind : {0, 6, 7}) EXPECT_EQ(store.GetList(kind, 0), nullptr) << kind;
  EXPECT_NE(store.GetList(3, 0), nullptr);
  EXPECT_EQ(store.GetList(5, 0), nullptr);
  store.ClearKind(3);
  EXPECT_EQ(store.GetList(3, 0), nullptr);
}

// A template, because the nodes for kinds 14 and 15 are separate types. It needs nothing but their
// next link.
template <typename Node>
int nodes(const Node* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

TEST_F(StoreOverABox, KeyedListsGrowPerKey) {
  CViewItemStore store(&view);
  const int one = count(outline);
  store.AddItems(14, nullptr, false, 5);
  EXPECT_EQ(store.GetKeyed14(14), nullptr) << "nothing added, no node";
  store.AddItems(14, outline, false, 7);
  // The same key again extends the list already there, so one node ends up holding the outline
  // twice. The outline is passed in repeatedly, so the store must add copies of its items.
  store.AddItems(14, outline, false, 7);
  ASSERT_EQ(nodes(store.GetKeyed14(14)), 1);
  EXPECT_EQ(count(store.GetList(14, 7)), 2 * one);
  zitem* first = store.GetList(14, 7);
  // SetList with width 2 adds a second node for key 7 instead of replacing the first. GetList
  // returns the first match from the front, so the older list is now hidden behind it.
  store.SetList(14, copy(), 7, 2);
  EXPECT_EQ(nodes(store.GetKeyed14(14)), 2);
  EXPECT_NE(store.GetList(14, 7), first) << "the new node stands in front";
  EXPECT_EQ(store.GetKeyed14(14)->width, 2);
  // With the third argument true, only one item of the outline is stored.
  store.AddItems(12, outline, true, 0);
  EXPECT_EQ(count(store.GetList(12, 0)), 1);
  store.ClearKind(14);
  EXPECT_EQ(store.GetKeyed14(14), nullptr);
  EXPECT_EQ(store.GetKeyed14(15), nullptr);
}

TEST_F(StoreOverABox, CircleListsAreKeyedByColourAlone) {
  CViewItemStore store(&view);
  zitem* a = copy();
  zitem* b = copy();
  store.SetList(15, a, 0x00FF00, 1);
  // Another width, the same colour: the list is replaced, not added.
  store.SetList(15, b, 0x00FF00, 3);
  idelitemlist(&a);  // a replaced list stays its giver's
  ASSERT_EQ(nodes(store.GetKeyed15(15)), 1);
  EXPECT_EQ(store.GetList(15, 0x00FF00), b);
  store.AddItems(15, outline, false, 0x0000FF);
  EXPECT_EQ(nodes(store.GetKeyed15(15)), 2);
  EXPECT_EQ(store.GetKeyed15(15)->color, 0x0000FFu) << "a new key stands in front";
  EXPECT_EQ(count(store.GetList(15, 0x0000FF)), count(outline));
  EXPECT_EQ(store.GetList(15, 0x123456), nullptr);
  EXPECT_EQ(store.GetKeyed15(14), nullptr);
  // Other kinds take nothing; the store frees what is left.
  zitem* c = copy();
  // An unsupported kind gets its list handed back. The caller still owns it and has to free it, as
  // is done below.
  EXPECT_EQ(store.SetList(16, c, 0, 0), c);
  EXPECT_EQ(store.GetList(16, 0), nullptr);
  idelitemlist(&c);
}

TEST_F(StoreOverABox, MarkersByKindAndGroup) {
  CViewItemStore store(&view);
  store.AddMarker(1, CCoord{1, 2}, 0);
  store.AddMarker(1, CCoord{3, 4}, 5);
  // Three markers under two group numbers: the two with group 0 share a list, so there are two
  // groups.
  store.AddMarker(1, CCoord{5, 6}, 0);
  ASSERT_NE(store.GetMarkers(1), nullptr);
  EXPECT_EQ(store.GetMarkers(1)->size(), 2u);
  EXPECT_EQ(store.GetMarkerGroups(1)->size(), 2u);
  // Clearing kind 1 removes the group with number 5 as well, leaving no groups at all.
  EXPECT_EQ(store.ClearMarkers(1, nullptr), 1);
  EXPECT_TRUE(store.GetMarkerGroups(1)->empty());
  store.AddMarker(0, CCoord{1, 1}, 0);
  EXPECT_EQ(store.GetMarkers(0)->size(), 1u);
  store.ClearMarkers(0, nullptr);
  EXPECT_TRUE(store.GetMarkers(0)->empty());
  store.SetFlagWord(9);
  EXPECT_EQ(store.GetFlagWord(), 9);
}

TEST_F(StoreOverABox, AMarkersRedrawSquareFollowsTheViewsScale) {
  CViewItemStore store(&view);
  // The marker size is in device units, so its reach in the world is size / scale: at scale 4 a
  // quarter of it, at 0.5 twice as much.
  const float size = igetmarkersize(view.GetWndData());
  for (float scale : {1.0f, 4.0f, 0.5f}) {
    ztransform_tag& t = view.GetWndData()->transform;
    t.m11 = t.m22 = scale;
    // The cross terms are zeroed so that the scale alone decides the size.
    t.m12 = t.m21 = 0.0f;
    // A new hint for each scale keeps the squares of earlier rounds out of the extents.
    CKMPlotHint hint(&view);
    store.AddMarkerSquare(CCoord{10, 20}, &hint);
    const zboxnode* box = hint.GetHintRecord()->extents;
    ASSERT_NE(box, nullptr) << scale;
    EXPECT_NEAR(box->box.xmax - 10.0f, size / scale, 1e-4f) << scale;
    EXPECT_NEAR(20.0f - box->box.ymin, size / scale, 1e-4f) << scale;
  }
}

}  // namespace

namespace {

TEST_F(StoreOverABox, TheViewsListsLiveInItsStore) {
  zitem* list = copy();
  view.SetItemList(6, list, 0, 0);
  ASSERT_NE(view.GetItemStore(), nullptr);
  // The same pointer comes back, so the view has passed the list on without copying it. Clearing
  // it through the store must then show in the view as well.
  EXPECT_EQ(view.GetItemStore()->GetList(6, 0), list);
  view.GetItemStore()->ClearKind(5);
  EXPECT_EQ(view.GetItemList(6, 0), nullptr);
  // The pen and circle lists the view's paint and tools walk are the store's.
  zitem* pen = copy();
  view.SetItemList(14, pen, 0x8000, 2);
  view.SetItemList(15, copy(), 0x00FF00, 1);
  EXPECT_EQ(view.GetPenLists(14), view.GetItemStore()->GetKeyed14(14));
  EXPECT_EQ(view.GetItemList(14, 0x8000), pen);
  EXPECT_EQ(view.GetCircleLists(15), view.GetItemStore()->GetKeyed15(15));
  EXPECT_EQ(view.GetPenLists(15), nullptr);
  // Clearing the circle lists must leave the pen lists of kind 14 in place.
  view.GetItemStore()->ClearKind(15);
  EXPECT_EQ(view.GetCircleLists(15), nullptr);
  EXPECT_NE(view.GetPenLists(14), nullptr) << "the view frees it when it goes";
}

}  // namespace
