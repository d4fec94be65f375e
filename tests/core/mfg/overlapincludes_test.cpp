// Overlap tests across an include: only the layers the include's print item
// shows take part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/overlaps.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

class OverlapIncludes : public DesignTest {
 protected:
  static void define(zdoc_tag* d, const std::string& name) {
    for (size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1))
      definevarbyname(d, name.substr(0, at + 1).c_str());
    definevarbyname(d, name.c_str());
    clearmsg();
  }
  // A design with a rule on layer 3 (section 300) and one on layer 5
  // (section 500), placed in place on the host's ":L1" under print item 1;
  // the print item shows the layers named.
  zitemtree* placeoneup(const char* overlays) {
    zdoc_tag* up = addembeddoc(&doc, "UP.DES");
    up->rootsection = newnamedtreenode("");
    up->loaded = 1;
    additemnode(up, line(100, 0, 0, 10, 0), addsection(up->rootsection, "A", 300), nullptr);
    additemnode(up, line(100, 0, 5, 10, 5), addsection(up->rootsection, "B", 500), nullptr);
    define(up, "TYPES.NITEMS");
    setrealvarbyname(up, "TYPES.NITEMS", 1);
    define(up, "TYPES.I1.ID");
    setrealvarbyname(up, "TYPES.I1.ID", 1);
    if (overlays != nullptr) {
      define(up, "TYPES.I1.OV$");
      settextvarbyname(up, "TYPES.I1.OV$", overlays);
    }
    EXPECT_TRUE(overlays == nullptr || varexists(up, "TYPES.I1.OV$"));
    clearmsg();
    zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
    const ztransform_tag none{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* inc = newtreenode();
    inc->kind = TREE_INCLUDE;
    makeincludeplacement(inc, "UP.DES", &none, &doc);
    inc->header->classcode = 1;
    inc->firstnum = inc->lastnum = 500;
    ijointree_impl(inc, l1);
    include_ = inc;
    return l1;
  }
  // The test of two prepared sets, without repair.
  uint8_t runtest(const zenviron& first, const zenviron& second, bool printranges = false, bool skip = false) {
    static zoverlaptest rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.first = first;
    rec.second = second;
    rec.doc = &doc;
    rec.skipincludes = skip ? 1 : 0;
    iinitseldata_impl(&rec.filter);
    goverlap.tolerance = 0.005f;
    goverlap.repair = 0;
    goverlap.crossflag = 0;
    goverlap.marker = 32767;
    const uint8_t r = overlaptest(printranges, &rec);
    idelseldata_impl(&rec.filter);
    return r;
  }
  zitemtree* include_ = nullptr;
  // The host's own rules on ":D" against the one-up.
  uint8_t overlapwith(zitemtree* l1, float y) {
    zitemtree* d = addsection(doc.rootsection, "D", 200);
    addline(d, 100, 2, y, 8, y);
    static zoverlaptest rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    initenviron(&doc, l1, &rec.first);
    initenviron(&doc, d, &rec.second);
    rec.doc = &doc;
    iinitseldata_impl(&rec.filter);
    goverlap.tolerance = 0.005f;
    goverlap.repair = 0;
    goverlap.crossflag = 0;
    goverlap.marker = 32767;
    const uint8_t r = overlaptest(false, &rec);
    idelseldata_impl(&rec.filter);
    return r;
  }
};

TEST_F(OverlapIncludes, OnlyTheLayersOfThePrintItemCount) {
  struct Case {
    const char* overlays;
    float y;
    uint8_t result;
  } cases[] = {
      {"3", 0.0f, 1},     // on the shown layer
      {"3", 5.0f, 0},     // on a layer the print item leaves out
      {"3 5", 5.0f, 1},
      {nullptr, 5.0f, 1},  // no overlays: the whole design
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.overlays != nullptr ? c.overlays : "-") + " " + std::to_string(c.y));
    TearDown();
    SetUp();
    zitemtree* l1 = placeoneup(c.overlays);
    EXPECT_EQ(overlapwith(l1, c.y), c.result);
    EXPECT_TRUE(msgok());
  }
}

// A set whose section lies inside the include itself is limited to the
// layers of that include's print item as well.
TEST_F(OverlapIncludes, ASetInsideAnIncludeTakesItsPrintItemsLayers) {
  struct Case {
    const char* overlays;
    uint8_t result;
  } cases[] = {{"3", 0}, {"3 5", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlays);
    TearDown();
    SetUp();
    zitemtree* l1 = placeoneup(c.overlays);
    zenviron inside{};
    initenviron(&doc, l1, &inside);
    ASSERT_TRUE(enterenvinclude(&inside, include_));
    zitemtree* d = addsection(doc.rootsection, "D", 200);
    addline(d, 100, 2, 5, 8, 5);  // along the rule of layer 5
    zenviron host{};
    initenviron(&doc, d, &host);
    EXPECT_EQ(runtest(inside, host), c.result);
    EXPECT_TRUE(msgok());
  }
}

// Sections are taken as print items of their class: with the skip flag the
// classes 11, 99 and 991 stay out, and a stroked or filled graphics object
// always does.
TEST_F(OverlapIncludes, SectionsAreTakenAsPrintItemsOfTheirClass) {
  struct Case {
    int16_t classcode;
    int16_t stroke;
    bool skip;
    uint8_t result;
  } cases[] = {
      {99, 0, true, 0},   {99, 0, false, 1},    {991, 0, true, 0}, {11, 0, true, 0},
      {1001, 1, false, 0}, {1001, 10, false, 0}, {1001, 0, true, 1}, {12, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.classcode) + " " + std::to_string(c.stroke) + (c.skip ? " skip" : ""));
    TearDown();
    SetUp();
    zitemtree* a = addsection(doc.rootsection, "A", 100);
    zitemtree* inner = addsection(a, "G", 100, c.classcode, c.stroke);
    addline(inner, 100, 0, 0, 10, 0);
    zitemtree* d = addsection(doc.rootsection, "D", 200);
    addline(d, 100, 2, 0, 8, 0);
    zenviron first{}, second{};
    initenviron(&doc, a, &first);
    initenviron(&doc, d, &second);
    EXPECT_EQ(runtest(first, second, false, c.skip), c.result);
  }
}

// With the print-item ranges flag the layers of a placed design below the
// first level are those the document's current print item shows.
TEST_F(OverlapIncludes, PrintItemRangesLimitTheLayersOfAPlacedDesign) {
  struct Case {
    bool printranges;
    float y;
    uint8_t result;
  } cases[] = {{true, 0.0f, 1}, {true, 5.0f, 0}, {false, 5.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printranges ? "ranges " : "") + std::to_string(c.y));
    TearDown();
    SetUp();
    zitemtree* l1 = placeoneup(nullptr);
    define(&doc, "TYPES.NITEMS");
    setrealvarbyname(&doc, "TYPES.NITEMS", 1);
    define(&doc, "TYPES.I1.ID");
    setrealvarbyname(&doc, "TYPES.I1.ID", 1);
    define(&doc, "TYPES.I1.OV$");
    settextvarbyname(&doc, "TYPES.I1.OV$", "3");
    clearmsg();
    doc.curprintitem = 1;
    zitemtree* d = addsection(doc.rootsection, "D", 200);
    addline(d, 100, 2, c.y, 8, c.y);
    zenviron first{}, second{};
    initenviron(&doc, l1, &first);
    first.hastransform = 1;  // placed in place: the test starts one include level down
    initenviron(&doc, d, &second);
    EXPECT_EQ(runtest(first, second, c.printranges), c.result);
    EXPECT_TRUE(msgok());
  }
}

}  // namespace
