// Snap directions of the geometry through a point, named by their items.
#include <cmath>
#include <string>

#include "../core/model/designfixture.h"
#include "korvid/snapangles.h"

namespace {

constexpr float kPi = 3.1415927f;

class SnapAnglesTest : public DesignTest {
 protected:
  // A counter-clockwise quarter arc of radius 10 about the origin, item 1.00.
  void addarc(zitemtree* section) {
    zlineitem* arc = newlinexy(10, 0, 0, 10);
    arc->itemnum = 100;
    arc->typecode = 1;
    arc->geom.radius = 10;
    arc->geom.centrex = 0;
    arc->geom.centrey = 0;
    arc->geom.sweep = kPi / 2;
    arc->geom.length = 10 * kPi / 2;
    additemnode(&doc, arc, section, nullptr);
  }
  int snap(zcoord_tag p, int capacity = 16, const char* text = "") {
    return igetsnapangletangents_impl(p, entries_, capacity, text);
  }
  zsnapangle entries_[16];
};

TEST_F(SnapAnglesTest, ArcReferencesByWhereThePointLies) {
  addarc(doc.rootsection);
  ASSERT_EQ(snap({10, 0}), 4);
  EXPECT_EQ(std::string(entries_[0].text), "AT(,1.00)");
  EXPECT_EQ(entries_[0].kind, 1);
  EXPECT_NEAR(entries_[0].angle, kPi / 2, 1e-5);
  EXPECT_EQ(std::string(entries_[1].text), "AT(,1.00)+90");
  EXPECT_NEAR(entries_[1].angle, kPi, 1e-5);
  EXPECT_EQ(std::string(entries_[3].text), "AT(,1.00)-90");
  EXPECT_NEAR(entries_[3].angle, 0.0f, 1e-5);

  ASSERT_EQ(snap({0, 10}), 4);
  EXPECT_EQ(std::string(entries_[0].text), "FIN(,1.00)");

  const zcoord_tag middle{10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4)};
  ASSERT_EQ(snap(middle), 4);
  EXPECT_EQ(std::string(entries_[0].text), "ANGLE(CEN(,1.00),(#X,#Y))");
  EXPECT_EQ(entries_[0].kind, 2);
  EXPECT_NEAR(entries_[0].angle, kPi / 4, 1e-5);
  EXPECT_EQ(entries_[3].kind, 1);
  ASSERT_EQ(snap(middle, 16, "#PT"), 4);
  EXPECT_EQ(std::string(entries_[2].text), "ANGLE(CEN(,1.00),#PT)+180");
  // Off the arc: nothing.
  EXPECT_EQ(snap({3, 3}), 0);
}

TEST_F(SnapAnglesTest, RoomForFourEntriesPerItem) {
  addline(doc.rootsection, 200, 0, 0, 20, 0);
  EXPECT_EQ(snap({5, 0}, 4), 4);
  EXPECT_EQ(snap({5, 0}, 3), 0);
  // A second line along the same directions adds none.
  addline(doc.rootsection, 300, -10, 0, 30, 0);
  EXPECT_EQ(snap({5, 0}, 16), 4);
  // One across it adds its own (the diagonal ones).
  addline(doc.rootsection, 400, 0, -5, 10, 5);
  EXPECT_EQ(snap({5, 0}, 16), 8);
}

TEST_F(SnapAnglesTest, ReferencesTooLongForAnEntryAreLeftOut) {
  // A shallow section is named in the reference.
  zitemtree* shallow = addsection(addsection(doc.rootsection, "A", 200), "B", 100);
  addline(shallow, 100, 0, 50, 20, 50);
  ASSERT_EQ(snap({5, 50}), 4);
  EXPECT_NE(std::string(entries_[0].text).find("B,1.00)"), std::string::npos) << entries_[0].text;
  // Sections nested deep enough that the path alone nearly or wholly fills
  // an entry: 9 levels fit, 13 do not.
  addline(doc.rootsection, 5000, 0, -5, 10, 5);
  zitemtree* section = doc.rootsection;
  for (int i = 0; i < 13; ++i) {
    section = addsection(section, ("LEVEL" + std::to_string(10000 + i)).c_str(), 100 + i);
    if (i == 8) addline(section, 100, 0, 0, 20, 0);
  }
  EXPECT_EQ(snap({5, 0}), 8);
  addline(section, 100, 0, -10, 10, 10);  // a direction of its own
  const int n = snap({5, 0});
  EXPECT_EQ(n, 8) << "the deep references are left out";
  for (int i = 0; i < n; ++i) EXPECT_LT(std::strlen(entries_[i].text), static_cast<size_t>(kSnapTextSize));
}

}  // namespace
