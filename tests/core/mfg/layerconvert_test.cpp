// Tooling layers of older files: each section of ":L1" takes the rule type
// of its role; stripping variables move after old bridge tables; files of
// version 10012 are converted on restore and those of 10013 are not.
#include "core/mfg/layerconvert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/outputupkeep.h"
#include "core/model/itemnumbers.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

class LayerConvert : public DesignTest {
 protected:
  // A section below ":L1" (made with its parents) holding one rule item.
  zitem* rule(const std::string& path, int16_t type, int16_t code = 0) {
    zitemtree* at = sec(":L1");
    if (at == nullptr) at = addsection(doc.rootsection, "L1", 100);
    std::string rest = path;
    while (!rest.empty()) {
      const size_t colon = rest.find(':', 1);
      const std::string name = rest.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
      rest = colon == std::string::npos ? "" : rest.substr(colon);
      zitemtree* child = findsubsection(at, name.c_str());
      if (child == nullptr) child = addsection(at, name.c_str(), lastitemnum(at) + 100, rest.empty() ? code : 0);
      at = child;
    }
    zitem* l = line(lastitemnum(at) + 100, 0, 0, 10, 0, type);
    asline(l)->pointage = 2;
    additemnode(&doc, l, at, nullptr);
    return l;
  }
};

TEST_F(LayerConvert, SectionsTakeTheTypesOfTheirRoles) {
  const struct {
    const char* path;
    int16_t type;
    int16_t code;
    int16_t expected;
  } cases[] = {
      {":DIE:BAL", 1, 0, 218},
      {":FINGERS", 21, 0, 219},
      {":FSTRIP", 18, 0, 178},
      {":GUILL", 18, 0, 197},
      {":MSTRIP:A", 18, 0, 193},
      {":MSTRIP:GEOMX", 18, 0, 18},      // a geometry section is passed over
      {":MSTRIP:STRIPOUT:GUL", 0, 0, 189},  // the first rule item decides the section
      {":MSTRIP:STRIPOUT:GUL", 92, 0, 187},
      {":MSTRIP:B", 0, 952, 189},
      {":OTHER", 12, 0, 12},
  };
  std::vector<zitem*> items;
  for (const auto& c : cases) items.push_back(rule(c.path, c.type, c.code));
  EXPECT_TRUE(convertmfglayers(&doc, kLayerConvertVersion));
  EXPECT_TRUE(msgok());
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(ashdr(items[i])->typecode, cases[i].expected) << cases[i].path;
  EXPECT_EQ(asline(items[7])->pointage, 0);
}

TEST_F(LayerConvert, ClosedFixedContoursAreOffsetInwardsEitherWayRound) {
  for (bool ccw : {true, false}) {
    zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
    zitemtree* fixed = addsection(addsection(l1, "DIE", 100), "FIXED", 100);
    zcoord_tag c[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (!ccw) std::swap(c[1], c[3]);
    for (int k = 0; k < 4; ++k) {
      zitem* l = line(100 * (k + 1), c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y, 12);
      asline(l)->pointage = 2;
      additemnode(&doc, l, fixed, nullptr);
    }
    convertmfglayers(&doc, kLayerConvertVersion);
    EXPECT_TRUE(msgok());
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    int n = 0;
    foreachsectionentry(fixed, [&](zitemtree* node) {
      if (node->kind != TREE_LEAF) return;
      EXPECT_EQ(ashdr(node->item)->typecode, 170);
      const zgeomline& h = asline(node->item)->geom;
      for (float x : {h.startx, h.endx}) e.xmin = std::min(e.xmin, x), e.xmax = std::max(e.xmax, x);
      for (float y : {h.starty, h.endy}) e.ymin = std::min(e.ymin, y), e.ymax = std::max(e.ymax, y);
      ++n;
    });
    EXPECT_EQ(n, 4) << ccw;
    EXPECT_NEAR(e.xmin, 0.3556f, 1e-3f) << ccw;
    EXPECT_NEAR(e.xmax, 10 - 0.3556f, 1e-3f) << ccw;
    EXPECT_NEAR(e.ymin, 0.3556f, 1e-3f) << ccw;
    removesectionatpath(":L1");
    clearmsg();
  }
  // An open run is only retyped, with the point value of its decision.
  rule(":DIE:FIXED", 12);
  convertmfglayers(&doc, kLayerConvertVersion);
  zitemtree* fixed = sec(":L1:DIE:FIXED");
  ASSERT_NE(fixed, nullptr);
  std::vector<int> types;
  foreachsectionentry(fixed, [&](zitemtree* node) {
    if (node->kind == TREE_LEAF) types.push_back(ashdr(node->item)->typecode);
  });
  EXPECT_EQ(types, std::vector<int>{170});
}

// A closed run whose converted chain finds no free numbers above the
// section's last item stays as it was read instead of vanishing; the runs
// after it are still converted.
TEST_F(LayerConvert, ARunWithoutRoomForItsNumbersStaysAsItWas) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* fixed = addsection(addsection(l1, "DIE", 100), "FIXED", 100);
  const zcoord_tag c[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < 4; ++k) {
    zitem* l = line(100 * (k + 1), c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y, 12);
    asline(l)->pointage = 2;
    additemnode(&doc, l, fixed, nullptr);
  }
  zitem* last = line(29900, 50, 0, 60, 0, 5);
  additemnode(&doc, last, fixed, nullptr);
  convertmfglayers(&doc, kLayerConvertVersion);
  clearmsg();
  std::vector<int> numbers, types;
  foreachsectionentry(fixed, [&](zitemtree* node) {
    if (node->kind != TREE_LEAF) return;
    numbers.push_back(node->firstnum);
    types.push_back(ashdr(node->item)->typecode);
  });
  EXPECT_EQ(numbers, (std::vector<int>{100, 200, 300, 400, 29900}));
  EXPECT_EQ(types, (std::vector<int>{12, 12, 12, 12, 5}));
}

TEST_F(LayerConvert, StrippingVariablesMoveOnlyAfterOldBridgeTables) {
  rule(":FSTRIP:STRIPIN:H", 95);
  for (const char* r : {"FSTR.", "MSTRP.", "MSTRP.AUTO.", "MSTRP.AUTO.PINS.", "MSTRP.AUTO.PINS.PIN1."})
    definevarbyname(&doc, r);
  for (const char* v : {"FSTR.IOFF", "FSTR.OFF", "MSTRP.AUTO.PINS.PIN1.MALE"}) setrealvarbyname(&doc, v, 1.0f);
  convertmfglayers(&doc, kLayerConvertVersion);
  float v = 0;
  getrealvarbyname(&doc, "FSTR.IOFF", &v);
  EXPECT_EQ(v, 1.0f);
  convertmfglayers(&doc, kLayerConvertBridges);
  getrealvarbyname(&doc, "FSTR.IOFF", &v);
  EXPECT_FLOAT_EQ(v, 1.0f + 2 * 0.1778f);
  getrealvarbyname(&doc, "MSTRP.GLOFF", &v);
  EXPECT_EQ(v, 1.0f);
  getrealvarbyname(&doc, "MSTRP.AUTO.PINS.PIN1.MALE", &v);
  EXPECT_FLOAT_EQ(v, 1.0f + 0.7112f);
}

TEST_F(LayerConvert, NoLayoutLayerNothingConverted) {
  addsection(doc.rootsection, "L2", 100);
  EXPECT_FALSE(convertmfglayers(&doc, kLayerConvertVersion));
  EXPECT_TRUE(msgok());
}

TEST_F(LayerConvert, RestoreConvertsFilesOfVersion10012) {
  zitem* l = rule(":DIE:BAL", 1);
  (void)l;
  const std::string dir = ::testing::TempDir() + "layerconv_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/L.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  for (int version : {10012, 10013}) {
    std::vector<char> bytes;
    {
      std::ifstream f(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bytes[10] = static_cast<char>(version >> 8);
    bytes[11] = static_cast<char>(version & 0xFF);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(d);
    ASSERT_EQ(restoredesignfile(d, file.c_str()), 1);
    zitemtree* bal = findsection(d, d->rootsection, ":L1:DIE:BAL");
    ASSERT_NE(bal, nullptr);
    zitemtree* node = nullptr;
    finditembynum(bal, 100, &node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ashdr(node->item)->typecode, version == 10012 ? 218 : 1) << version;
    freedoc(d);
    std::free(d);
    setcurdoc(&doc);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

TEST_F(LayerConvert, GuillotineRulesDropOnlyTheirShortBridges) {
  zitemtree* guill = addsection(addsection(doc.rootsection, "L1", 100), "GUILL", 100);
  const zcoord_tag c[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < 4; ++k) {
    zitem* l = line(100 * (k + 1), c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y, 95);
    asline(l)->pointage = 2;
    if (k < 3) {
      zbridgedata* b = allocbridgedata(1, k == 0 ? 3 : k == 1 ? 20 : 15, 0, 0);
      b->refcount = 1;
      b->width = 0.2f;
      asline(l)->bridge = b;
      asline(l)->bridgeset = 1;
    }
    additemnode(&doc, l, guill, nullptr);
  }
  convertmfglayers(&doc, kLayerConvertVersion);
  EXPECT_TRUE(msgok());
  std::vector<int> counts;
  foreachsectionentry(guill, [&](zitemtree* node) {
    if (node->kind != TREE_LEAF) return;
    EXPECT_EQ(ashdr(node->item)->typecode, 196);
    const zbridgedata* b = asline(node->item)->bridge;
    counts.push_back(b == nullptr ? -1 : b->count);
  });
  // The offset may add corner pieces; only runs of 15 bridges or more survive.
  EXPECT_GE(counts.size(), 4u);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 20), 1);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 15), 1);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), -1), static_cast<long>(counts.size()) - 2);
}
