// The crease-end tool: picking an end, dragging it and its preview.
#include "core/mfg/creaseends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "tests/core/model/designfixture.h"

namespace {

class CreaseEndTool : public DesignTest {
 protected:
  zlineitem* crease(zitemtree* s, float x1, float y1, float x2, float y2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = 100;
    l->typecode = 2;
    l->pointage = 2;
    additemnode(&doc, l, s, nullptr);
    return l;
  }
};

TEST_F(CreaseEndTool, PickDragAndPreview) {
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  zgaplists ends;
  ends.nicks = {{99.5f, 1.0f}};
  storegaplists(c, ends);
  zcreaseend rec{};
  rec.editmode = 1;
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 0.5f}, &rec), 1);
  EXPECT_EQ(rec.end, 0);
  EXPECT_EQ(rec.crease, c);
  EXPECT_FLOAT_EQ(rec.nickgap, 0.0f);
  EXPECT_EQ(rec.editmode, 1) << "kept by the pick";
  EXPECT_EQ(std::string(rec.creasetext), "(:,1.00)");
  EXPECT_EQ(selectcreaseend(&doc, &view, {97, -0.5f}, &rec), 1);
  EXPECT_EQ(rec.end, 1);
  EXPECT_FLOAT_EQ(rec.nickgap, 1.0f);
  // Drags: the distance from the edited end, at most 0.6 of the length.
  EXPECT_FLOAT_EQ(dragcreaseend1(&doc, &view, {90, 3}, &rec), 10.0f);
  EXPECT_FLOAT_EQ(dragcreaseend1(&doc, &view, {5, 3}, &rec), 60.0f);
  zitem* preview = dragcreaseend2(&doc, 1, 4.0f, &rec);
  ASSERT_NE(preview, nullptr);
  EXPECT_NEAR(asline(preview)->geom.endx, 96.0f, 1e-4f);
  EXPECT_NEAR(asline(preview)->geom.startx, 0.0f, 1e-4f);
  idelitemlist_impl(&preview);
  EXPECT_EQ(dragcreaseend2(&doc, 0, 4.0f, &rec), nullptr) << "no preview without the flag";
  EXPECT_FLOAT_EQ(rec.lastgap, 4.0f);
  // Nothing near: no pick, the record as it was.
  EXPECT_EQ(selectcreaseend(&doc, &view, {50, 40}, &rec), 0);
  EXPECT_EQ(rec.end, 1);
}

TEST_F(CreaseEndTool, AChannelThatStopsShortOfTheEnd) {
  crease(doc.rootsection, 0, 0, 100, 0);
  zitemtree* ch = addsection(doc.rootsection, "CH", 300);
  const float p[4][2] = {{30, -1}, {95, -1}, {95, 1}, {30, 1}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1]);
    l->itemnum = static_cast<uint16_t>(100 * (i + 1));
    l->typecode = 100;
    additemnode(&doc, l, ch, nullptr);
  }
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {20, 0.5f}, &rec), 1);
  if (rec.channelenv.node != nullptr) {
    EXPECT_EQ(rec.end, 0);
    EXPECT_EQ(rec.editable, 0) << "the channel stops 30 short of this end";
    EXPECT_EQ(std::string(rec.channeltext), "(:CH,3.00)");
    ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.5f}, &rec), 1);
    EXPECT_EQ(rec.end, 1);
    EXPECT_EQ(rec.editable, 1);
    zitem* dragged = dragcreaseend2(&doc, 1, 2, &rec);
    EXPECT_NE(dragged, nullptr);
    idelitemlist_impl(&dragged);
  } else {
    ADD_FAILURE() << "the channel round the crease was not found";
  }
}

TEST_F(CreaseEndTool, AReferenceTooLongForTheRecordIsRefused) {
  // Fifteen levels of ten-character names fit; thirty do not.
  zitemtree* s = doc.rootsection;
  for (int i = 0; i < 15; ++i) s = addsection(s, ("DEEPNAME" + std::to_string(10 + i)).c_str(), 100);
  crease(s, 0, 0, 100, 0);
  zcreaseend fits{};
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 0}, &fits), 1);
  EXPECT_GT(std::strlen(fits.creasetext), 160u);
  zitemtree* deep = doc.rootsection;
  for (int i = 0; i < 30; ++i) deep = addsection(deep, ("LONGERNAME" + std::to_string(i % 10)).c_str(), 200);
  crease(deep, 0, 50, 100, 50);
  zcreaseend rec{};
  rec.end = 7;
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 50}, &rec), 0);
  EXPECT_EQ(rec.end, 7) << "the record is left as it was";
  EXPECT_EQ(rec.crease, nullptr);
}

}  // namespace
