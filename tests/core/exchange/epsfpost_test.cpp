// The EPSF post-import: colour sections become attribute sections, one per
// colour and width, with their attribute texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/exchange/importlayout.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

struct epsfdoc {
  zdoc_tag* doc;
  epsfdoc() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    doc->loaded = 1;
    doc->rootsection = newimporttop();
  }
  ~epsfdoc() {
    freedoc(doc);
    std::free(doc);
  }
  zitemtree* colour(int number, int classcode, int stroke, float width, zitemtree* in = nullptr) {
    zitemtree* s = newnamedtreenode("C");
    char name[16];
    std::snprintf(name, sizeof name, "C%-9d", number);
    addsectionnode(s, name, number, in != nullptr ? in : doc->rootsection);
    s->header->classcode = static_cast<int16_t>(classcode);
    s->header->stroke = static_cast<int16_t>(stroke);
    s->header->strokewidth = width;
    return s;
  }
  void line(zitemtree* s, int number, int rule) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    ashdr(item)->typecode = static_cast<int16_t>(rule);
    additemnode(doc, item, s, nullptr);
  }
  std::string text(const char* name) {
    char buf[200] = {};
    if (gettextvarbyname(doc, name, buf, 199) != 1) clearmsg();
    return buf;
  }
  float real(const char* name) {
    float v = 0;
    if (getrealvarbyname(doc, name, &v) == 1) return v;
    clearmsg();
    return -1.0f;
  }
};

// Sections move between nodes as siblings are added: find them by number.
zitemtree* sectionat(zitemtree* parent, int number) {
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* e) {
    if (e->header != nullptr && e->firstnum == number) found = e;
  });
  return found;
}

int leaves(zitemtree* s) {
  int n = 0;
  foreachsectionentry(s, [&](zitemtree* e) { n += e->kind == TREE_LEAF ? 1 : 0; });
  return n;
}

}  // namespace

TEST(EpsfPostImport, ColourAndWidthPairs) {
  epsfdoc d;
  zitemtree* root = d.doc->rootsection;
  d.colour(100, 1005, 1, 0.35f);
  d.colour(200, 1005, 1, 0.352f);
  d.colour(300, 1005, 1, 0.36f);
  d.colour(400, 1007, 2, 0.3527778f);
  d.colour(500, 1003, 10, 0.0f);
  d.colour(1, 1009, 1, 0.2f, sectionat(root, 100));
  zitemtree* image = newnamedtreenode("IMAG1");
  addsectionnode(image, "IMAG1     ", 2, sectionat(root, 100));
  image->header->classcode = 1009;
  image->header->stroke = 1;
  for (int k : {1, 2, 3}) d.line(sectionat(root, 100), k * 10, k == 2 ? 99 : k);
  definevarbyname(d.doc, "TYPES.");
  definevarbyname(d.doc, "TYPES.C5.");
  setrealvarbyname(d.doc, "TYPES.C5.MAGNTA", 100.0f);
  definevarbyname(d.doc, "TYPES.C7.");
  settextvarbyname(d.doc, "TYPES.C7.NAME$", "Gold");
  clearmsg();
  // A section whose only change is its class is seen as edited too.
  zitemtree* plain = sectionat(root, 300);
  const uint32_t before = treeeditstamp(plain);
  const uint32_t nestedbefore = treeeditstamp(sectionat(sectionat(root, 100), 1));
  markedits();
  ipostimportepsf_impl(d.doc, 0);
  EXPECT_TRUE(msgok());
  EXPECT_NE(treeeditstamp(plain), before);
  EXPECT_NE(treeeditstamp(sectionat(sectionat(root, 100), 1)), nestedbefore);
  auto classof = [&](int n) { return sectionat(root, n)->header->classcode; };
  EXPECT_EQ(classof(100), 901);
  EXPECT_EQ(classof(200), 901);
  EXPECT_EQ(classof(300), 902);
  EXPECT_EQ(classof(400), 903);
  EXPECT_EQ(sectionat(root, 100)->header->stroke, 0);
  EXPECT_EQ(classof(500), 1000);  // painted, not stroked
  EXPECT_EQ(sectionat(sectionat(root, 100), 1)->header->classcode, 0);
  // A picture inside a colour section keeps how it is drawn.
  EXPECT_EQ(sectionat(sectionat(root, 100), 2)->header->classcode, 1009);
  EXPECT_EQ(sectionat(sectionat(root, 100), 2)->header->stroke, 1);
  EXPECT_EQ(leaves(sectionat(root, 100)), 2);  // the rule 99 line is gone
  EXPECT_EQ(d.real("EPSF.NATTR"), 3.0f);
  const std::string one = d.text("EPSF.L1$");
  ASSERT_EQ(one.size(), 48u);
  EXPECT_EQ(one.substr(0, 40), std::string("C0 M100 Y0 K0") + std::string(27, ' '));
  EXPECT_EQ(one.substr(40), "    0.99");
  EXPECT_EQ(d.text("EPSF.L3$"), std::string("Gold") + std::string(36, ' ') + "    1.00");
}

TEST(EpsfPostImport, ModesAndFullTable) {
  {
    epsfdoc d;
    zitemtree* root = d.doc->rootsection;
    d.colour(100, 1005, 1, 0.35f);
    d.colour(200, 1003, 10, 0.0f);
    auto classof = [&](int n) { return sectionat(root, n)->header->classcode; };
    ipostimportepsf_impl(d.doc, 3);
    EXPECT_EQ(classof(100), 1005);
    EXPECT_EQ(classof(200), 1003);
    ipostimportepsf_impl(d.doc, 2);
    EXPECT_EQ(classof(100), 1005);
    EXPECT_EQ(classof(200), 1000);
    EXPECT_EQ(d.real("EPSF.NATTR"), -1.0f);
    ipostimportepsf_impl(d.doc, 1);
    EXPECT_EQ(classof(100), 901);
  }
  {
    // The hundredth pair and every one after it take the last index, the
    // plain class 1000; the table holds a hundred texts.
    epsfdoc d;
    zitemtree* root = d.doc->rootsection;
    for (int k = 0; k < 102; ++k) d.colour(100 + k, 1001 + k, 1, 0.35f);
    ipostimportepsf_impl(d.doc, 0);
    EXPECT_TRUE(msgok());
    clearmsg();
    auto classof = [&](int n) { return sectionat(root, n)->header->classcode; };
    EXPECT_EQ(classof(198), 999);
    EXPECT_EQ(classof(199), 1000);
    EXPECT_EQ(classof(201), 1000);
    EXPECT_EQ(sectionat(root, 200)->header->stroke, 0);
    EXPECT_EQ(d.real("EPSF.NATTR"), 100.0f);
    EXPECT_EQ(d.text("EPSF.L100$").size(), 48u);
  }
}

// The preparation follows the painted group: a painted section nested in
// a group painted with the generic fill takes that class, one nested in
// another paint the group's own class with the paint less its fill.
TEST(EpsfPostImport, PaintedSectionsNestedInPaintedGroups) {
  epsfdoc d;
  zitemtree* root = d.doc->rootsection;
  zitemtree* generic = d.colour(100, 1004, 10, 0.0f);
  d.colour(1, 1006, 12, 0.0f, generic);
  zitemtree* other = d.colour(200, 1008, 11, 0.0f);
  d.colour(1, 1006, 12, 0.0f, other);
  ipostimportepsf_impl(d.doc, 2);
  zitemtree* a = sectionat(root, 100);
  zitemtree* b = sectionat(root, 200);
  EXPECT_EQ(a->header->classcode, 1000);
  EXPECT_EQ(b->header->classcode, 0);
  EXPECT_EQ(b->header->stroke, 0);
  EXPECT_EQ(sectionat(a, 1)->header->classcode, 1000);
  EXPECT_EQ(sectionat(a, 1)->header->stroke, 0);
  EXPECT_EQ(sectionat(b, 1)->header->classcode, 1008);
  EXPECT_EQ(sectionat(b, 1)->header->stroke, 2);
}
