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
    return l1;
  }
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

}  // namespace
