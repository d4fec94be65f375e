// Finishing an import: regrouping into layers, the skeletons, scaling,
// flattening and merging of embedded designs, units and balanced trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/exchange/importforeign.h"
#include "core/exchange/importlayout.h"
#include "core/exchange/importtuning.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "tests/core/scratchdir.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
// Applies when the build sets no output directory. The value is a relative path, so it is resolved
// against the directory the test is run from.
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

// Binary mode keeps line ends exactly as given, so "\r\n" in a text reaches the reader unchanged.
// The unnamed stream is closed at the end of its statement, so the file is complete before its
// path is returned. An existing file of the same name is replaced, which lets loops reuse one
// name.
std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("importpost") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One LINE record as pairs of group code and value: 8 is the layer, 10 and 20 the start, 11 and 21
// the end. std::to_string writes six decimals, so finer coordinates would be rounded.
std::string line(const std::string& layer, float x1, float y1, float x2, float y2) {
  return "0\nLINE\n8\n" + layer + "\n10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n11\n" +
         std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n";
}

// The BLOCKS section comes before the entities that insert from it, and is left out entirely when
// no blocks are given.
std::string dxf(const std::string& entities, const std::string& blocks = "") {
  std::string s;
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// The base point is 0,0, so a point of the block lands at its own coordinates plus those of the
// INSERT. Empty `ents` give a valid block with nothing in it.
std::string block(const std::string& name, const std::string& ents) {
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n" + ents + "0\nENDBLK\n";
}

// Group 41 is the x scale, and -1 mirrors the block left to right: a point at x 1 inserted at 50
// lands at 49. The y scale is not written and so stays at the format's default of 1.
std::string insert(const std::string& name, float x, float y, float xscale = 1) {
  return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n41\n" +
         std::to_string(xscale) + "\n";
}

// Owns a design read from a file for the length of a scope. The import must finish without a
// message, and the message state is cleared before and after, so that whatever a test finds later
// comes from its own calls.
struct importdoc {
  zdoc_tag* doc;
  explicit importdoc(const std::string& path) {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    // The path has to be in docfilename before the call, as importforeignfile is not handed it as
    // an argument.
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
    clearmsg();
    importforeignfile(doc, 4, 0, "", 0);
    EXPECT_TRUE(msgok());
    clearmsg();
  }
  // freedoc releases what the design holds, std::free the struct itself, which came from calloc
  // and not from new.
  ~importdoc() {
    freedoc(doc);
    std::free(doc);
  }
};

// Parses a tuning text through a real file, as the reader takes a path. The file is read in the
// constructor, so the next tuning may overwrite "t.tun". A refused text fails the test and prints
// the reader's own error.
struct tuning {
  std::unique_ptr<zimporttune> tune{new zimporttune()};
  tuning(const std::string& text, const char* format, int nattr) {
    char error[200] = {};
    EXPECT_EQ(ireadimporttunefile_impl(writefile("t.tun", text).c_str(), format, nattr, tune.get(), error), 0)
        << error;
    clearmsg();
  }
  // The destructor body runs before the unique_ptr member goes, so the design embedded in the
  // tuning is released while its struct still exists.
  ~tuning() { freedoc(&tune->doc); }
};

std::string nameof(const zitemtree* n) {
  // Section names are ten characters padded with blanks and need no terminator, so the length is
  // given explicitly. "S         " comes back as "S". The node must have a header.
  std::string s(n->header->name, 10);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Names of the direct subsections in tree order. Plain items have no header and are skipped, and
// nothing below the first level is entered.
std::vector<std::string> sectionnames(zitemtree* s) {
  std::vector<std::string> out;
  foreachsectionentry(s, [&](zitemtree* n) {
    if (n->header != nullptr) out.push_back(nameof(n));
  });
  return out;
}

// Items of a section and below (includes not entered).
std::vector<zitem*> itemsof(zitemtree* s) {
  std::vector<zitem*> out;
  // A std::function, because the walk has to call itself for nested sections and a plain lambda
  // cannot name itself.
  std::function<void(zitemtree*)> walk = [&](zitemtree* x) {
    foreachsectionentry(x, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr) out.push_back(n->item);
      else if (n->header != nullptr && n->header->placement == nullptr) walk(n);
    });
  };
  // A null section gives an empty list, so the result of findsection can be passed straight in. A
  // count of 0 therefore does not tell an empty section from one that was not found.
  if (s != nullptr) walk(s);
  return out;
}

// Returns an empty string for a variable that cannot be read and clears the message this leaves,
// so that a later msgok() check is not upset. The zeroed buffer is one longer than the length
// passed, which keeps it terminated.
std::string textvar(zdoc_tag* doc, const char* name) {
  char buf[200] = {};
  if (gettextvarbyname(doc, name, buf, 199) != 1) clearmsg();
  return buf;
}

int depth(const zitemtree* n) {
  if (n == nullptr || n->kind == TREE_LEAF || (n->header != nullptr && n->parent != nullptr)) return 0;
  return 1 + std::max(depth(n->left), depth(n->right));
}

}  // namespace

// Runs the whole chain: import, tuning, unit, post-import, save. The order matters, because
// iapplyimporttune1_impl fills the attribute list that ipostimporttune_impl then uses to sort the
// drawing into the new sections.
TEST(ImportPost, TunedDrawingBecomesADesign) {
  importdoc im(std::string(QB_SOURCE_DIR) + "/tests/core/exchange/data/two-layers.dxf");
  zdoc_tag* doc = im.doc;
  // The first row holds the options. Then come pairs of rows: a pattern for the layer, and the
  // target for what it matches. The "2 2" in the target row is what CUT's lines are checked for
  // below, as typecode and pointage.
  tuning t("0\nCUT * *\n0 2 2\n", "DXF", 3);
  zimpattrlist list;
  iapplyimporttune1_impl(doc, 4, "DXF.", t.tune.get(), &list);
  iSetImportDocSideGrainUnit_impl(doc, 4, 1.0f, 0, 0, 0, 0, 1);
  EXPECT_EQ(ipostimporttune_impl(doc, "DXF", t.tune.get(), &list, 0, 0, 1.0f), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(sectionnames(doc->rootsection), std::vector<std::string>({"S"}));
  zitemtree* u1 = findsection(doc, doc->rootsection, "S:U:U1");
  ASSERT_NE(u1, nullptr);
  // The four lines of CUT and, with no text layer in the tuning, its text.
  std::vector<zitem*> moved;
  int texts = 0;
  for (zitem* i : itemsof(u1)) {
    if (i->type == ITEM_TEXT) ++texts;
    else moved.push_back(i);
  }
  EXPECT_EQ(texts, 1);
  ASSERT_EQ(moved.size(), 4u);
  float xmax = 0, ymax = 0;
  for (zitem* i : moved) {
    ASSERT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(asline(i)->typecode, 2);
    EXPECT_EQ(asline(i)->pointage, 2);
  }
  // The section's own extent is read rather than one computed from the items, so this also checks
  // that the extents were brought up to date after the move.
  xmax = u1->extent.xmax;
  ymax = u1->extent.ymax;
  EXPECT_FLOAT_EQ(xmax, 100.0f);
  EXPECT_FLOAT_EQ(ymax, 50.0f);
  // Nothing but CUT's rectangle and text and the two axis lines is left.
  EXPECT_EQ(itemsof(doc->rootsection).size(), 7u);
  EXPECT_EQ(textvar(doc, "UNI$"), "M");
  float n = 0;
  // The attribute count read from the file is still stored in the design after the regrouping.
  EXPECT_EQ(getrealvarbyname(doc, "DXF.NATTR", &n), 1);
  EXPECT_EQ(n, 2.0f);
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "exchange";
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "tuned.QRD").string();
  // A file left by an earlier run would satisfy the exists() check below, so it is removed first.
  std::filesystem::remove(out);
  savedesignfile(doc, out.c_str(), 0);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_TRUE(std::filesystem::exists(out));
  freeimpattrs(&list);
}

// Three entities come in and two are found again: CUT's line in the unit section and its text in a
// new layer "O1" named "DXF Text". SCRAP's line matches no row and is in neither place.
TEST(ImportPost, TextAndDimensionLayers) {
  const std::string ents =
      line("CUT", 0, 0, 10, 0) + "0\nTEXT\n8\nCUT\n10\n1\n20\n1\n40\n2\n1\nA\n" + line("SCRAP", 0, 5, 10, 5);
  const std::string path = writefile("texts.dxf", dxf(ents));
  {
    importdoc im(path);
    tuning t("0\nCUT * *\n0 1 2\n* [TEXT] *\nNL * *\n", "DXF", 3);
    zimpattrlist list;
    iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
    // The return value is not looked at here; the sections found afterwards are what counts.
    ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, 0, 0, 1.0f);
    zitemtree* o1 = findsection(im.doc, im.doc->rootsection, "O1:U1");
    ASSERT_NE(o1, nullptr);
    const std::vector<zitem*> texts = itemsof(o1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->type, ITEM_TEXT);
    // Numbered in the core's steps after the layer's last item, from 100.
    EXPECT_EQ(ashdr(texts[0])->itemnum, 100);
    EXPECT_EQ(textvar(im.doc, "O1N$"), "DXF Text");
    EXPECT_EQ(itemsof(findsection(im.doc, im.doc->rootsection, "S:U:U1")).size(), 1u);
    clearmsg();
    freeimpattrs(&list);
  }
  {
    // No tuning list: every record takes entry 0; with no text layer the
    // text goes with its attribute.
    importdoc im(path);
    tuning t("0\nZZZ * *\n0 3 2\n", "DXF", 3);
    EXPECT_EQ(regroupimport(4, im.doc, t.tune.get(), nullptr, 0, false), 0);
    // Both lines and the text arrive, although the only row names a layer that the drawing does
    // not have. With a list given, entities without a matching row would be left out, as SCRAP is
    // above.
    EXPECT_EQ(itemsof(findsection(im.doc, im.doc->rootsection, "S:U:U1")).size(), 3u);
    clearmsg();
  }
}

TEST(ImportPost, MovedSectionsTakeTheNextNumber) {
  // Seven layers into one: the seventh group, renamed OUTER12, arrives
  // where the highest number is 6.
  std::string ents, tune = "0\n";
  // Each layer gets a line at its own height and a pair of tuning rows with the same target, so
  // all seven groups compete for numbers in one section.
  for (int k = 1; k <= 7; ++k) {
    ents += line("L" + std::to_string(k), 0, static_cast<float>(k), 1, static_cast<float>(k));
    tune += "L" + std::to_string(k) + " * *\n0 * *\n";
  }
  importdoc im(writefile("outer.dxf", dxf(ents)));
  zdoc_tag* doc = im.doc;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    // The imported groups are numbered in steps of 100, so 700 is the seventh. Exactly ten bytes
    // are copied, blanks included, because the name field has a fixed width and a terminator would
    // spoil it.
    if (n->header != nullptr && n->firstnum == 700) std::memcpy(n->header->name, "OUTER12   ", 10);
  });
  tuning t(tune, "DXF", 3);
  zimpattrlist list;
  iapplyimporttune1_impl(doc, 4, "DXF.", t.tune.get(), &list);
  EXPECT_EQ(regroupimport(4, doc, t.tune.get(), &list, 0, false), 0);
  zitemtree* u1 = findsection(doc, doc->rootsection, "S:U:U1");
  ASSERT_NE(u1, nullptr);
  const std::vector<std::string> names = sectionnames(u1);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[0], "D1");
  // The letters of the name are kept and its number is replaced: six groups are already there, so
  // OUTER12 becomes OUTER7. The section's place number follows the same count.
  EXPECT_EQ(names[6], "OUTER7");
  zitemtree* outer = findsubsection(u1, "OUTER7");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->firstnum, 7);
  EXPECT_EQ(outer->header->classcode, 1000);
  freeimpattrs(&list);
  clearmsg();
}

TEST(ImportPost, FullUnitSectionsSpillIntoTheNext) {
  // 29,600 texts of one layer fill "U1"; the rest go to a new unit section.
  std::string ents;
  // 29,700 texts against a limit of 29,600 leave exactly 100 for the second section.
  for (int i = 0; i < 29700; ++i)
    ents += "0\nTEXT\n8\nT\n10\n" + std::to_string(i) + "\n20\n0\n40\n1\n1\nx\n";
  importdoc im(writefile("many.dxf", dxf(ents)));
  tuning t("0\n* [TEXT] *\n0 * *\n", "DXF", 3);
  zimpattrlist list;
  iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
  ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, 0, 0, 1.0f);
  zitemtree* u = findsection(im.doc, im.doc->rootsection, "S:U");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(sectionnames(u), std::vector<std::string>({"U1", "U2"}));
  zitemtree* u1 = findsection(im.doc, im.doc->rootsection, "S:U:U1");
  zitemtree* u2 = findsection(im.doc, im.doc->rootsection, "S:U:U2");
  EXPECT_EQ(lastitemnum(u1), 29600);
  EXPECT_EQ(itemsof(u2).size(), 100u);
  // The first unit section is numbered 15000, as the skeleton test shows, and the next one follows
  // 100 later.
  EXPECT_EQ(u2->firstnum, 15100);
  // Both were rebuilt balanced.
  EXPECT_LE(depth(u1), 17);
  clearmsg();
  freeimpattrs(&list);
}

// Builds the two starting trees without any import: the one for a single design and, with the last
// argument true, the one for a layout.
TEST(ImportPost, Skeletons) {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  // No file is read here, so the test marks the design as loaded itself.
  doc->loaded = 1;
  zitemtree* top = newimporttop();
  addaxisconstructionlines(doc, top);
  adddefaultsections(doc, top, false);
  std::vector<int> numbers;
  foreachsectionentry(top, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
  // This walk does not filter on headers, so the items count too: 10 and 20 are the two axis
  // lines, 100 is the section "S".
  EXPECT_EQ(numbers, std::vector<int>({10, 20, 100}));
  EXPECT_NE(findsection(doc, top, "S:D"), nullptr);
  zitemtree* u1 = findsection(doc, top, "S:U:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->firstnum, 15000);
  // The tree is not attached to the design, so freedoc would not reach it. It has to be deleted
  // before `top` is pointed at the next one.
  ideletetree_impl(&top);
  top = newimporttop();
  adddefaultsections(doc, top, true);
  EXPECT_EQ(sectionnames(top), std::vector<std::string>({"SHEET", "L1", "DIE"}));
  float csht = 0;
  // The layout skeleton also stores a variable in the design, even though the tree it fills stands
  // on its own.
  EXPECT_EQ(getrealvarbyname(doc, "LAY.CSHT", &csht), 1);
  EXPECT_EQ(csht, 1.0f);
  ideletetree_impl(&top);
  freedoc(doc);
  std::free(doc);
  clearmsg();
}

TEST(ImportPost, UnitsAndScales) {
  struct unitcase {
    float unit;
    const char* letter;
  };
  // A unit slightly above 1 still gives the letter M, while 10 gives I. The scale itself is stored
  // as passed, without rounding 1.004 to 1.
  for (const unitcase& c : {unitcase{1.004f, "M"}, unitcase{10.0f, "I"}, unitcase{1.0f, "M"}}) {
    importdoc im(writefile("u.dxf", dxf(line("A", 0, 0, 1, 0))));
    iSetImportDocSideGrainUnit_impl(im.doc, 5, c.unit, 1, 0, 0, 0, 0);
    EXPECT_EQ(textvar(im.doc, "UNI$"), c.letter) << c.unit;
    EXPECT_FLOAT_EQ(im.doc->unitscale, c.unit);
    // Starts at 0, so a variable that was not set would fail the check for -1.
    float side = 0;
    getrealvarbyname(im.doc, "SIDE", &side);
    EXPECT_EQ(side, -1.0f);
  }
  // HPGL scales by 40 over the option scale.
  for (const auto& c : {std::make_pair(40.0f, 10.0f), std::make_pair(0.025f, 16000.0f)}) {
    // The line is 10 long. With option scale 40 the factor is 40 / 40 = 1 and it stays 10; with
    // 0.025 it is 40 / 0.025 = 1600 and it becomes 16000.
    importdoc im(writefile("h.dxf", dxf(line("A", 0, 0, 10, 0))));
    tuning t("0\n* * *\n0 * *\n", "DXF", 3);
    ipostimporttune_impl(im.doc, "HPGL", t.tune.get(), nullptr, 0, 1, c.first);
    std::vector<zitem*> items = itemsof(im.doc->rootsection);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(im.doc->rootsection->extent.xmax, c.second, 0.01f);
    clearmsg();
  }
}

// With the sixth argument set, nothing is moved. Both layers stay where the import put them and
// get class code 1000, even B, which no row matches and which a regrouping would leave out.
TEST(ImportPost, KeepStructureOnlyMarksAttributeSections) {
  importdoc im(writefile("k.dxf", dxf(line("A", 0, 0, 1, 0) + line("B", 0, 1, 1, 1))));
  tuning t("0\nA * *\n0 1 2\n", "DXF", 3);
  zimpattrlist list;
  iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
  EXPECT_EQ(ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, 0, 1, 1.0f), 0);
  std::vector<int> classes;
  foreachsectionentry(im.doc->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr) classes.push_back(n->header->classcode);
  });
  EXPECT_EQ(classes, std::vector<int>({1000, 1000}));
  EXPECT_EQ(sectionnames(im.doc->rootsection), std::vector<std::string>({"D1", "D2"}));
  float n = 0;
  EXPECT_EQ(getrealvarbyname(im.doc, "DXF.NATTR", &n), 1);
  clearmsg();
  freeimpattrs(&list);
}

// The two counts sit on either side of the limit: 1500 entries are left alone, 1501 are rebuilt.
TEST(ImportPost, BalancingStartsAbove1500Entries) {
  for (int count : {1500, 1501}) {
    zitemtree* top = newimporttop();
    zitemtree* s = newnamedtreenode("X");
    addsectionnode(s, "X         ", 100, top);
    // Inserted one by one in rising order: a lopsided tree.
    for (int k = 1; k <= count; ++k) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_LINE);
      // The number is set before the insertion, since additemnode is not given one to place the
      // item by.
      ashdr(item)->itemnum = static_cast<uint16_t>(k);
      additemnode(nullptr, item, s, nullptr);
    }
    const int before = depth(s);
    balanceimporttree(top);
    const int after = depth(s);
    if (count == 1500) EXPECT_EQ(after, before);
    else EXPECT_LE(after, 12);
    // Whether or not the tree was rebuilt, no item may be lost or renumbered: the highest number
    // and the item count both stay at `count`.
    EXPECT_EQ(lastitemnum(s), count);
    EXPECT_EQ(itemsof(s).size(), static_cast<size_t>(count));
    ideletetree_impl(&top);
  }
}

TEST(ImportPost, EmbeddedDesigns) {
  // A layout placing two one-ups, each with a logo.
  const std::string logo = block("LOGO", line("0", 0, 0, 1, 0));
  // UP refers to LOGO, so LOGO is defined first in the block list. This gives two levels: the
  // layout places UP twice, and UP places LOGO once.
  const std::string up = block("UP", line("0", 0, 0, 20, 0) + insert("LOGO", 5, 5));
  const std::string ents = insert("UP", 0, 0) + insert("UP", 100, 0);
  const std::string path = writefile("layout.dxf", dxf(ents, logo + up));
  // The count includes the design it starts from, so 3 means the layout, UP and LOGO.
  auto chainlength = [](zdoc_tag* d) {
    int n = 0;
    for (; d != nullptr; d = d->docchainnext) ++n;
    return n;
  };
  {
    importdoc im(path);
    ASSERT_EQ(chainlength(im.doc), 3);
    const std::vector<zdocentry> table = builddoctable(im.doc);
    ASSERT_EQ(table.size(), 3u);
    // Entry 0 is the layout itself. UP sits one level down with two placements, LOGO two levels
    // down.
    EXPECT_EQ(table[1].level, 1);
    EXPECT_EQ(table[1].count, 2);
    EXPECT_EQ(table[2].level, 2);
    // UP with its logo spans 20 by 5, which is over the absolute limit of 5 but far below 1e6. The
    // result is the level to keep, 0 meaning that the drawing is not taken for a layout.
    EXPECT_EQ(iautodetectimport_impl(im.doc, 5.0f, 1), 1);
    EXPECT_EQ(iautodetectimport_impl(im.doc, 1e6f, 1), 0);
    // The second argument is the one level whose designs stay separate; the others are drawn into
    // what places them. 1 keeps the one-ups, 2 the logos, 0 none.
    iflattenlayout_impl(im.doc, 1);
    ASSERT_EQ(chainlength(im.doc), 2);  // the logo is inlined into the one-up
    EXPECT_STREQ(im.doc->docchainnext->docfilename, "UP");
    // The one-up's own line and the line of the logo it absorbed.
    EXPECT_EQ(itemsof(im.doc->docchainnext->rootsection).size(), 2u);
    clearmsg();
  }
  {
    importdoc im(path);
    iflattenlayout_impl(im.doc, 2);
    ASSERT_EQ(chainlength(im.doc), 2);  // the one-ups are inlined, the logo stays
    EXPECT_STREQ(im.doc->docchainnext->docfilename, "LOGO");
    // Two lines, one from each inlined one-up. The logos are still placements, and itemsof does
    // not enter those.
    EXPECT_EQ(itemsof(im.doc->rootsection).size(), 2u);
    clearmsg();
  }
  {
    importdoc im(path);
    iflattenlayout_impl(im.doc, 0);
    EXPECT_EQ(chainlength(im.doc), 1);
    // Two one-ups with a line and a logo line each. The second is placed at 100 and is 20 wide, so
    // the extent ends at 120, and scaling by 2 takes it to 240.
    EXPECT_EQ(itemsof(im.doc->rootsection).size(), 4u);
    EXPECT_FLOAT_EQ(im.doc->rootsection->extent.xmax, 120.0f);
    iscalelayout_impl(im.doc, 2.0);
    EXPECT_FLOAT_EQ(im.doc->rootsection->extent.xmax, 240.0f);
    clearmsg();
  }
}

TEST(ImportPost, MirroredOneUpsShowTheOtherSide) {
  const std::string blocks = block("A", line("0", 0, 0, 1, 0)) + block("B", line("0", 0, 1, 1, 1));
  // A's first one-up decides its side; a later mirrored copy does not.
  importdoc im(
      writefile("side.dxf", dxf(insert("A", 0, 0) + insert("B", 50, 0, -1) + insert("A", 100, 0, -1), blocks)));
  iSetImportDocSideGrainUnit_impl(im.doc, 4, 1.0f, 1, 0, 0, 1, 1);
  std::vector<float> sides;
  for (zdoc_tag* d = im.doc; d != nullptr; d = d->docchainnext) {
    float v = 0;
    getrealvarbyname(d, "SIDE", &v);
    sides.push_back(v);
  }
  // In chain order: the layout, A and B. A's first placement is unmirrored and gives -1; B's only
  // placement is mirrored and gives 1.
  EXPECT_EQ(sides, std::vector<float>({-1.0f, -1.0f, 1.0f}));
  float dside = 0;
  EXPECT_EQ(getrealvarbyname(im.doc, "DSIDE", &dside), 1);
  EXPECT_EQ(dside, -1.0f);
  EXPECT_EQ(textvar(im.doc, "LAY.UNIT$"), "M");
  clearmsg();
}

// B is absorbed by A, because wherever one is placed the other is placed the same way. C shares
// both positions but is mirrored at the second, so it has to remain a design of its own.
TEST(ImportPost, DesignsPlacedTogetherMerge) {
  const std::string blocks = block("A", line("0", 0, 0, 1, 0)) + block("B", line("0", 0, 1, 1, 1)) +
                             block("C", line("0", 0, 2, 1, 2));
  // A and B always together; C once more mirrored.
  const std::string ents = insert("A", 0, 0) + insert("B", 0, 0) + insert("A", 50, 0) + insert("B", 50, 0) +
                           insert("C", 0, 0) + insert("C", 50, 0, -1);
  importdoc im(writefile("merge.dxf", dxf(ents, blocks)));
  mergeplaceddesigns(im.doc);
  std::vector<std::string> names;
  for (zdoc_tag* d = im.doc->docchainnext; d != nullptr; d = d->docchainnext) names.push_back(d->docfilename);
  EXPECT_EQ(names, std::vector<std::string>({"A", "C"}));
  zdoc_tag* a = im.doc->docchainnext;
  const std::vector<std::string> sections = sectionnames(a->rootsection);
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.back().substr(0, 1), "I");
  // A's own line and the one taken over from B. Since itemsof skips placements, B's line must
  // really have been moved in and not merely be referred to.
  EXPECT_EQ(itemsof(a->rootsection).size(), 2u);
  int placements = 0;
  foreachsectionentry(im.doc->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && n->header->placement != nullptr) ++placements;
  });
  // Six insertions less the two of B leave two for A and two for C.
  EXPECT_EQ(placements, 4);
  clearmsg();
}

// The fifth argument of the post-import asks for a layout: one-ups become numbered placements in
// "L1", and what the tuning sends to DE ends up in "DIE".
TEST(ImportPost, LayoutImportPlacesOneUpsInL1) {
  const std::string blocks = block("UPA", line("0", 0, 0, 20, 0) + line("0", 0, 0, 0, 10)) +
                             block("UPB", line("0", 0, 0, 30, 0) + line("0", 0, 0, 0, 15));
  const std::string ents = insert("UPA", 0, 0) + insert("UPB", 100, 0) + line("KNIFE", 0, -5, 200, -5);
  importdoc im(writefile("twoups.dxf", dxf(ents, blocks)));
  // Option 7 keeps the first level of embedded designs.
  tuning t("0 0 0 0 0 0 1\nKNIFE * *\nDE 1 2\n0 * *\nDE 1 2\n", "DXF", 3);
  zimpattrlist list;
  iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
  EXPECT_EQ(ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, 1, 0, 1.0f), 0);
  // An empty sheet goes.
  EXPECT_EQ(sectionnames(im.doc->rootsection), std::vector<std::string>({"L1", "DIE"}));
  zitemtree* l1 = findsubsection(im.doc->rootsection, "L1");
  ASSERT_NE(l1, nullptr);
  std::vector<std::pair<std::string, int>> ups;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->header != nullptr && n->header->placement != nullptr) ups.emplace_back(nameof(n), n->firstnum);
  });
  // One-ups are renamed N1, N2 and so on in the order they were placed, and numbered in steps of
  // 100.
  EXPECT_EQ(ups, (std::vector<std::pair<std::string, int>>{{"N1", 100}, {"N2", 200}}));
  // The die gets the knife and copies of the one-ups' rules where they
  // are placed.
  zitemtree* die = findsection(im.doc, im.doc->rootsection, "DIE:GEOM:U1");
  ASSERT_NE(die, nullptr);
  const std::vector<zitem*> rules = itemsof(die);
  // The knife line plus two rules from each of the two one-ups.
  EXPECT_EQ(rules.size(), 5u);
  int placed = 0;
  for (zitem* i : rules)
    if (i->type == ITEM_LINE && std::fabs(asline(i)->geom.startx - 100.0f) < 0.01f) ++placed;
  EXPECT_EQ(placed, 2);
  float n = 0;
  EXPECT_EQ(getrealvarbyname(im.doc, "LAY.N1UPS", &n), 1);
  EXPECT_EQ(n, 2.0f);
  EXPECT_EQ(textvar(im.doc, "LAY.FIL2.NAME$"), "UPB");
  // A block of the drawing has no file of its own to take a time from.
  EXPECT_EQ(textvar(im.doc, "LAY.FIL2.ONAME$"), "UPB");
  EXPECT_EQ(textvar(im.doc, "LAY.FIL2.TIME$"), "");
  clearmsg();
  freeimpattrs(&list);
}

// What a layout's one-up holds follows the tuning: a die code copies the
// one-up's drawing into the die and leaves the one-up's own design empty,
// a design layer keeps the drawing in the one-up and out of the die; a
// tuning that maps nothing leaves nothing and says so.
TEST(ImportPost, TheTuningDecidesWhetherTheOneUpOrTheDieHoldsItsDrawing) {
  const std::string blocks = block("UP", line("CUT", 0, 0, 100, 0) + line("CUT", 100, 0, 100, 50));
  const std::string ents = insert("UP", 0, 0) + line("KNIFE", 0, -10, 100, -10);
  // Each case gives the tuning rows and the items then expected in the die and in the one-up. The
  // drawing has two CUT lines in the one-up and one knife line outside it, so the first case has 2
  // + 1 = 3 in the die, and the second leaves only the knife there.
  const struct {
    const char* rows;
    size_t die, oneup;
    bool nothing;
  } cases[] = {
      {"CUT * *\nDE 1 2\nKNIFE * *\nDE 1 2\n", 3, 0, false},
      {"CUT * *\n0 1 2\nKNIFE * *\nDE 1 2\n", 1, 2, false},
      {"", 0, 0, true},
  };
  for (const auto& c : cases) {
    importdoc im(writefile("oneup.dxf", dxf(ents, blocks)));
    tuning t(std::string("0 0 0 0 0 0 1\n") + c.rows, "DXF", 3);
    zimpattrlist list;
    iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
    // Cleared just before the call, so the message tested below can only come from the
    // post-import.
    clearmsg();
    EXPECT_EQ(ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, 1, 0, 1.0f), 0) << c.rows;
    // A tuning that maps nothing still returns 0; only the message IMPNON tells the caller.
    // Message codes are six characters without a terminator, hence the explicit length.
    EXPECT_EQ(msgis("IMPNON"), c.nothing) << c.rows << std::string(gwork->messagecode, 6);
    clearmsg();
    EXPECT_EQ(itemsof(findsection(im.doc, im.doc->rootsection, "DIE")).size(), c.die) << c.rows;
    // Looking up a section can leave a message of its own, which must not carry over into the next
    // step.
    clearmsg();
    ASSERT_NE(im.doc->docchainnext, nullptr) << c.rows;
    zdoc_tag* up = im.doc->docchainnext;
    EXPECT_EQ(itemsof(findsection(up, up->rootsection, "S")).size(), c.oneup) << c.rows;
    clearmsg();
    freeimpattrs(&list);
  }
}

// Builds by hand what a PDF import leaves behind: one attribute record per PDF.Lk$ variable and
// one section per record.
TEST(ImportPost, PdfSectionsWithoutEntryKeepTheirColour) {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  doc->loaded = 1;
  // The same format number is passed to regroupimport below.
  doc->fileformat = 13;
  doc->rootsection = newimporttop();
  const char* texts[3] = {"A 1 '' -1 'Cyan' '' '' '' 100 0 0 0", "B -3 '' -1 'Black' '' '' '' 100 0 0 0",
                          "C -2 '' -1 '' '' '' '' 0 0 0 0"};
  definevarbyname(doc, "PDF.");
  // The number of records must agree with the PDF.Lk$ variables that follow, as it tells how many
  // the list gets.
  setrealvarbyname(doc, "PDF.NATTR", 3.0f);
  for (int k = 0; k < 3; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "PDF.L%d$", k + 1);
    settextvarbyname(doc, name, texts[k]);
    zitemtree* s = newnamedtreenode("D");
    // One letter and a number padded to nine places give the ten characters that a section name
    // needs.
    std::snprintf(name, sizeof name, "D%-9d", k + 1);
    addsectionnode(s, name, 100 * (k + 1), doc->rootsection);
    // The class code ties a section to its attribute record: 2001 belongs to PDF.L1$, 2002 to
    // PDF.L2$ and so on.
    s->header->classcode = static_cast<int16_t>(2001 + k);
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    ashdr(item)->itemnum = 1;
    additemnode(doc, item, s, nullptr);
  }
  clearmsg();
  // The eighth option is the one that keeps sections without a matching entry. Only B has a row,
  // so A and C depend on this option.
  tuning t("0 0 0 0 0 0 0 1\n<PDFCOLOR>\n1 Gold\n\n\n<PDFCOLOR>\nB * *\n0 2 2\n", "PDF", 3);
  zimpattrlist list;
  // Loading and matching are called one by one here, so that the match can be checked before
  // anything is moved. Loading must come first, as it fills the records that are matched.
  loadimportattrs(doc, "PDF.", &list);
  ASSERT_EQ(list.count, 3);
  matchallimportattrs(doc, t.tune.get(), &list);
  // `matched` is an index, so 0 means the first entry and not that nothing was found.
  EXPECT_EQ(list.records[1].matched, 0);
  EXPECT_EQ(regroupimport(13, doc, t.tune.get(), &list, 0, false), 0);
  std::vector<std::string> overlays;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    // A layer section such as "O1" has its readable name in the variable "O1N$", so the section's
    // name is turned into a variable name.
    if (n->header != nullptr && n->header->name[0] == 'O') overlays.push_back(textvar(doc, (nameof(n) + "N$").c_str()));
  });
  // Width -3 goes to the clipping layer even though an entry matched it;
  // the others keep their colour in layer "8".
  EXPECT_EQ(overlays, std::vector<std::string>({"8", "untranslatedClipping"}));
  std::vector<zsechead> moved;
  std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      // Tells the moved groups "D1", "D2" from the skeleton's own section "D", whose second
      // character is a blank. A moved group is recorded and not entered; other sections are
      // searched further.
      if (n->header->name[0] == 'D' && n->header->name[1] != ' ') moved.push_back(*n->header);
      else walk(n);
    });
  };
  walk(doc->rootsection);
  ASSERT_EQ(moved.size(), 3u);
  int coloured = 0;
  for (const zsechead& h : moved) {
    if (h.classcode > 1000 && h.classcode < 2000) {
      ++coloured;
      EXPECT_EQ(h.stroke, 8);
      // 0.35277778 is 25.4 / 72, one point in millimetres. A's record gives width 1, and C, whose
      // record has -2, comes out with the same width.
      EXPECT_NEAR(h.strokewidth, 0.35277778f, 1e-5f);
    }
  }
  EXPECT_EQ(coloured, 2);
  freeimpattrs(&list);
  freedoc(doc);
  std::free(doc);
  clearmsg();
}

TEST(ImportPost, LayoutDetection) {
  // A 20 x 10 rectangle: area 200.
  auto rect = [](float w, float h) {
    return line("0", 0, 0, w, 0) + line("0", w, 0, w, h) + line("0", w, h, 0, h) + line("0", 0, h, 0, 0);
  };
  // With `absolute` set, `limit` is an area that the one-up has to exceed. Otherwise the decision
  // rests on how the embedded designs share the whole drawing and on how often they are placed.
  struct row {
    const char* what;
    std::string ents, blocks;
    float limit;
    int absolute, level;
  } rows[] = {
      {"one-up over the absolute limit", insert("UP", 0, 0) + line("0", 0, 0, 100, 100), block("UP", rect(20, 10)),
       165.0f, 1, 1},
      {"one-up under the absolute limit", insert("UP", 0, 0) + line("0", 0, 0, 100, 100), block("UP", rect(20, 10)),
       250.0f, 1, 0},
      {"two distinct one-ups, each a large share", insert("A", 0, 0) + insert("B", 30, 0),
       block("A", rect(20, 10)) + block("B", rect(20, 10)), 0.0f, 0, 1},
      {"one one-up placed four times", insert("UP", 0, 0) + insert("UP", 30, 0) + insert("UP", 60, 0) + insert("UP", 90, 0),
       block("UP", rect(20, 10)), 0.0f, 0, 1},
      {"one large design placed once", insert("UP", 0, 0), block("UP", rect(20, 10)), 0.0f, 0, 0},
      {"a small logo on a large sheet", insert("LOGO", 0, 0) + line("0", 0, 0, 1000, 1000), block("LOGO", rect(2, 1)),
       0.0f, 0, 0},
      {"no embedded designs", rect(20, 10), "", 1.0f, 1, 0},
  };
  // Placed four times, a 20 x 10 one-up covers 800 of the 110 x 10 = 1100 in the drawing and makes
  // it a layout. Placed once it covers everything and still does not, so a large share alone is
  // not enough.
  for (const row& r : rows) {
    importdoc im(writefile("detect.dxf", dxf(r.ents, r.blocks)));
    EXPECT_EQ(iautodetectimport_impl(im.doc, r.limit, r.absolute), r.level) << r.what;
    clearmsg();
  }
}

TEST(ImportPost, DamagedTreesFinish) {
  // Empty designs, a design made only of an empty one, and a layer with
  // nothing in it: the post-import walks them once and finishes.
  const std::string blocks = block("E", "") + block("G", insert("E", 0, 0)) + block("F", line("CUT", 0, 0, 0, 0));
  const std::string ents = insert("G", 0, 0) + insert("E", 10, 10) + insert("F", 5, 5) + line("CUT", 0, 0, 10, 0);
  // The mode is passed on as the layout switch, so the same drawing is finished once as a single
  // design and once as a layout.
  for (int mode = 0; mode < 2; ++mode) {
    importdoc im(writefile("empty.dxf", dxf(ents, blocks)));
    tuning t("0\nCUT * *\n0 2 2\n", "DXF", 3);
    zimpattrlist list;
    iapplyimporttune1_impl(im.doc, 4, "DXF.", t.tune.get(), &list);
    ipostimporttune_impl(im.doc, "DXF", t.tune.get(), &list, mode, 0, 1.0f);
    EXPECT_TRUE(msgok()) << mode << " " << std::string(gwork->messagecode, 6);
    // The drawing's own CUT line has a matching row, so something must be left in either mode.
    EXPECT_FALSE(itemsof(im.doc->rootsection).empty()) << mode;
    clearmsg();
    freeimpattrs(&list);
  }
}

namespace {

// A design built by hand, with the fields set that an import would otherwise fill. The root tree
// is attached to the design here, so the destructor needs only freedoc and no separate delete as
// in the skeleton test.
struct scratchdesign {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  scratchdesign(int format) {
    initdoc(doc);
    doc->loaded = 1;
    doc->fileformat = format;
    doc->unitscale = 1.0f;
    doc->rootsection = newimporttop();
  }
  ~scratchdesign() {
    freedoc(doc);
    std::free(doc);
    clearmsg();
  }
  // Adds a section directly below the root. The name is padded to ten characters, `number` sets
  // its place among the others, and `cls` links it to an attribute record where the format has
  // them, 2001 being the first.
  zitemtree* section(const char* name, int number, int cls) {
    zitemtree* s = newnamedtreenode(name);
    char full[16];
    std::snprintf(full, sizeof full, "%-10s", name);
    addsectionnode(s, full, number, doc->rootsection);
    s->header->classcode = static_cast<int16_t>(cls);
    return s;
  }
  void rect(zitemtree* s, float x0, float y0, float x1, float y1, int rule = 1) {
    // The first corner is repeated at the end, so that each side k runs from point k to point k +
    // 1 and the outline closes exactly.
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->typecode = static_cast<int16_t>(rule);
      // Numbers continue 100 after the section's last item, so a second rectangle in the same
      // section goes behind the first.
      ashdr(l)->itemnum = static_cast<int16_t>(lastitemnum(s) + 100);
      additemnode(doc, l, s, nullptr);
    }
  }
};

// Returns -1 for a variable that cannot be read and clears the message, so a check for 0 can tell
// a stored zero from no variable at all. It cannot confirm a stored -1.
float realvar(zdoc_tag* doc, const char* name) {
  float v = -1.0f;
  if (getrealvarbyname(doc, name, &v) != 1) clearmsg();
  return v;
}

}  // namespace

// Both records have width 0, so their paths are not stroked. The closed rectangle can be turned
// into a filled loop; the two open lines enclose nothing and have to survive as lines.
TEST(ImportPost, UnstrokedPdfPathsBecomeFills) {
  scratchdesign d(13);
  definevarbyname(d.doc, "PDF.");
  setrealvarbyname(d.doc, "PDF.NATTR", 2.0f);
  settextvarbyname(d.doc, "PDF.L1$", "A 0 '' -1 'Cyan' '' '' '' 100 0 0 0");
  settextvarbyname(d.doc, "PDF.L2$", "B 0 '' -1 'Cyan' '' '' '' 100 0 0 0");
  d.rect(d.section("D1", 100, 2001), 0, 0, 20, 10);
  // Two lines that close nothing: kept as they are.
  zitemtree* open = d.section("D2", 200, 2002);
  additemnode(d.doc, newlinexy(0, 0, 5, 0), open, nullptr);
  additemnode(d.doc, newlinexy(5, 0, 5, 5), open, nullptr);
  clearmsg();
  {
    // The seventh value asks for curve conversion only: sections without
    // entry are left out.
    scratchdesign c(13);
    definevarbyname(c.doc, "PDF.");
    setrealvarbyname(c.doc, "PDF.NATTR", 1.0f);
    settextvarbyname(c.doc, "PDF.L1$", "A 0 '' -1 'Cyan' '' '' '' 100 0 0 0");
    c.rect(c.section("D1", 100, 2001), 0, 0, 20, 10);
    clearmsg();
    // With the seventh option alone, the section has no entry and nothing asks to keep it, so no
    // line may be left.
    tuning curves("0 0 0 0 0 0 1\n", "PDF", 2);
    zimpattrlist list;
    loadimportattrs(c.doc, "PDF.", &list);
    matchallimportattrs(c.doc, curves.tune.get(), &list);
    EXPECT_EQ(regroupimport(13, c.doc, curves.tune.get(), &list, 0, false), 0);
    int items = 0;
    for (zitem* i : itemsof(c.doc->rootsection)) items += i->type == ITEM_LINE ? 1 : 0;
    EXPECT_EQ(items, 0);
    freeimpattrs(&list);
  }
  // The same kind of section with the eighth option set is carried over.
  tuning t("0 0 0 0 0 0 0 1\n", "PDF", 2);
  zimpattrlist list;
  loadimportattrs(d.doc, "PDF.", &list);
  matchallimportattrs(d.doc, t.tune.get(), &list);
  EXPECT_EQ(regroupimport(13, d.doc, t.tune.get(), &list, 0, false), 0);
  std::vector<zitemtree*> moved;
  std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      if (n->header->name[0] == 'D' && n->header->name[1] != ' ') moved.push_back(n);
      else walk(n);
    });
  };
  walk(d.doc->rootsection);
  ASSERT_EQ(moved.size(), 2u);
  for (zitemtree* n : moved) {
    EXPECT_GT(n->header->classcode, 1000);
    EXPECT_EQ(n->header->stroke, 10);
    EXPECT_EQ(n->header->strokewidth, 0.0f);
  }
  // The order of the moved groups is not relied on, so the rectangle's section is picked by its
  // name.
  zitemtree* filled = nameof(moved[0]) == "D1" ? moved[0] : moved[1];
  zitemtree* kept = filled == moved[0] ? moved[1] : moved[0];
  // The rectangle is now a loop section of cut rules with the fill colour.
  const std::vector<std::string> subs = sectionnames(filled);
  ASSERT_EQ(subs.size(), 1u);
  const std::vector<zitem*> loopitems = itemsof(filled);
  ASSERT_EQ(loopitems.size(), 4u);
  for (zitem* i : loopitems) {
    ASSERT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(asline(i)->typecode, 14);
  }
  EXPECT_EQ(itemsof(kept).size(), 2u);
  // Without a closed outline no loop section is made, and the two lines stay directly in the
  // group.
  EXPECT_TRUE(sectionnames(kept).empty());
  freeimpattrs(&list);
}

TEST(ImportPost, SheetIsRebuiltFromTheImportedBox) {
  // The flag chooses the box. False takes the SHEET section, x 10 to 110 and y 20 to 70, so 100 x
  // 50. True takes the SSIZE variables, x 5 to 205 and y 10 to 110, so 200 x 100.
  for (const bool ssize : {false, true}) {
    scratchdesign d(8);
    d.rect(d.section("SHEET", 100, 0), 10, 20, 110, 70);
    d.rect(d.section("DIE", 200, 0), 20, 30, 40, 50);
    definevarbyname(d.doc, "SSIZE.");
    setrealvarbyname(d.doc, "SSIZE.MINX", 5.0f);
    setrealvarbyname(d.doc, "SSIZE.MAXX", 205.0f);
    setrealvarbyname(d.doc, "SSIZE.MINY", 10.0f);
    setrealvarbyname(d.doc, "SSIZE.MAXY", 110.0f);
    clearmsg();
    importsheet(d.doc, ssize);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.SIZEX"), ssize ? 200.0f : 100.0f);
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.SIZEY"), ssize ? 100.0f : 50.0f);
    zitemtree* sheet = findsubsection(d.doc->rootsection, "SHEET");
    ASSERT_NE(sheet, nullptr) << ssize;
    // The imported rectangle is replaced by two new subsections, and the sheet now starts at 0.
    EXPECT_EQ(sectionnames(sheet), std::vector<std::string>({"EDGE", "USABLE"}));
    EXPECT_EQ(sheet->extent.xmin, 0.0f);
    EXPECT_EQ(sheet->extent.xmax, ssize ? 200.0f : 100.0f);
    // The design moved with the box's corner.
    zitemtree* die = findsubsection(d.doc->rootsection, "DIE");
    ASSERT_NE(die, nullptr);
    // The box's lower left corner is subtracted. The die starts at 20,30, so the corner 10,20
    // gives 10,10 and the corner 5,10 gives 15,20.
    EXPECT_EQ(die->extent.xmin, ssize ? 15.0f : 10.0f);
    EXPECT_EQ(die->extent.ymin, ssize ? 20.0f : 10.0f);
  }
  // Without sheet edges (rule 97) the margins come from the one-up layer's
  // rules: its rule-99 helper lines do not widen them.
  {
    scratchdesign d(8);
    d.rect(d.section("SHEET", 100, 0), 0, 0, 100, 50);
    zitemtree* l1 = d.section("L1", 110, 0);
    d.rect(l1, 20, 10, 80, 40);
    d.rect(l1, 5, 5, 95, 45, 99);
    clearmsg();
    importsheet(d.doc, false);
    EXPECT_TRUE(msgok());
    // From the one-up rectangle 20 to 80 by 10 to 40 in a 100 x 50 sheet: 20 left, 100 - 80 = 20
    // right, 50 - 40 = 10 top, 10 bottom. Had the rule-99 rectangle counted, each margin would be
    // 5.
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.LEFT"), 20.0f);
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.RIGHT"), 20.0f);
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.TOP"), 10.0f);
    EXPECT_EQ(realvar(d.doc, "LAY.SHT1.BOTTOM"), 10.0f);
  }
  // The CFF2 post-import widens the box by the sixth option value.
  for (const int opt : {0, 1}) {
    scratchdesign d(8);
    adddefaultsections(d.doc, d.doc->rootsection, true);
    d.rect(findsubsection(d.doc->rootsection, "SHEET"), 0, 0, 100, 50);
    definevarbyname(d.doc, "SSIZE.");
    setrealvarbyname(d.doc, "SSIZE.MINX", 0.0f);
    setrealvarbyname(d.doc, "SSIZE.MAXX", 300.0f);
    setrealvarbyname(d.doc, "SSIZE.MINY", 0.0f);
    setrealvarbyname(d.doc, "SSIZE.MAXY", 60.0f);
    clearmsg();
    // The tuning is filled in by hand, as only the options matter here, and no attribute list is
    // passed.
    zimporttune tune{};
    tune.optioncount = 6;
    tune.optints[5] = opt;
    // The fifth option gets the opposite value, so that reading the neighbouring option by mistake
    // would fail in both passes.
    tune.optints[4] = 1 - opt;
    ipostimporttune_impl(d.doc, "CFF2", &tune, nullptr, 1, 0, 1.0f);
    if (opt != 0) EXPECT_EQ(realvar(d.doc, "LAY.SHT1.SIZEX"), 300.0f);
    else EXPECT_NE(realvar(d.doc, "LAY.SHT1.SIZEX"), 300.0f);
  }
}

// The seventh option value of a PDF tuning asks for curves as lines and
// arcs once the import is finished; without it the curves stay.
TEST(ImportPost, CurveConversionReplacesBeziersInTheirSections) {
  for (const char* options : {"0 0 0 0 0 0 0\n* * *\n1 0 2\n", "0 0 0 0 0 0 1\n* * *\n1 0 2\n"}) {
    // Each option takes two characters, a digit and a blank, so index 12 is the seventh.
    const bool convert = options[12] == '1';
    scratchdesign d(13);
    definevarbyname(d.doc, "PDF.");
    setrealvarbyname(d.doc, "PDF.NATTR", 1.0f);
    settextvarbyname(d.doc, "PDF.L1$", "A 0.5 'Cyan' 100 '' '' '' '' 0 0 0 0");
    zitemtree* s = d.section("D1", 100, 2001);
    zitem* b = nullptr;
    allocitem(&b, ITEM_BEZIER);
    // The curve is highest at its middle, where y is (0 + 3 * 20 + 3 * 20 + 0) / 8 = 15. This is
    // the height the converted pieces are checked against, not the 20 of the control points.
    const zcoord_tag p[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = p[k];
    asbezier(b)->typecode = 1;
    ashdr(b)->itemnum = 100;
    additemnode(d.doc, b, s, nullptr);
    // A straight line beside the curve, to show that other items are kept. It counts as a line
    // below, so at least three lines mean at least two pieces from the curve.
    zlineitem* l = newlinexy(0, 0, 40, 0);
    ashdr(l)->itemnum = 200;
    additemnode(d.doc, l, s, nullptr);
    clearmsg();
    tuning t(options, "PDF", 2);
    zimpattrlist list;
    loadimportattrs(d.doc, "PDF.", &list);
    iapplyimporttune1_impl(d.doc, 13, "PDF.", t.tune.get(), &list);
    ipostimporttune_impl(d.doc, "PDF", t.tune.get(), &list, 0, 0, 1.0f);
    EXPECT_TRUE(msgok());
    freeimpattrs(&list);
    int beziers = 0, lines = 0;
    // Starts as an inverted box, so that the first line found replaces the bounds.
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (zitem* i : itemsof(d.doc->rootsection)) {
      beziers += i->type == ITEM_BEZIER ? 1 : 0;
      if (i->type != ITEM_LINE) continue;
      ++lines;
      zsize_tag x;
      segmentextent(&asline(i)->geom, &x);
      e.xmin = std::fmin(e.xmin, x.xmin);
      e.xmax = std::fmax(e.xmax, x.xmax);
      e.ymax = std::fmax(e.ymax, x.ymax);
    }
    EXPECT_EQ(beziers, convert ? 0 : 1) << options;
    if (!convert) continue;
    ASSERT_GE(lines, 3);
    // The pieces still run from one end of the curve to the other.
    EXPECT_NEAR(e.xmin, 0.0f, 1e-3f);
    EXPECT_NEAR(e.xmax, 40.0f, 1e-3f);
    EXPECT_NEAR(e.ymax, 15.0f, 0.1f);
  }
}

// A one-up read from a file of its own gets the file's record: its name
// twice, its time in seconds (not before the file's), versions 0.
TEST(ImportPost, LayoutFileRecordsTakeTheOneUpsFileTimes) {
  scratchdesign d(8);
  const std::string file = writefile("UPA.CF2", "$BOF\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  zdoc_tag* up = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(up);
  std::snprintf(up->docfilename, sizeof up->docfilename, "%s", file.c_str());
  up->docchaintop = d.doc;
  // Linked into the chain by hand as an embedded design would be, with its pointer back to the
  // head set first.
  d.doc->docchainnext = up;
  zimporttune tune{};
  // Structure is kept and the tuning is empty, yet the file records and the number of one-ups are
  // still written.
  ipostimporttune_impl(d.doc, "CFF2", &tune, nullptr, 1, 1, 1.0f);
  EXPECT_EQ(textvar(d.doc, "LAY.FIL1.NAME$"), file);
  EXPECT_EQ(textvar(d.doc, "LAY.FIL1.ONAME$"), file);
  const std::string when = textvar(d.doc, "LAY.FIL1.TIME$");
  ASSERT_FALSE(when.empty());
  EXPECT_EQ(when.find_first_not_of("0123456789"), std::string::npos) << when;
  // Not compared for equality: the recorded time may be later than the file's modification time,
  // but not earlier.
  EXPECT_GE(std::stoll(when), static_cast<long long>(st.st_mtime));
  EXPECT_EQ(textvar(d.doc, "LAY.FIL1.TIMEM$"), when);
  EXPECT_EQ(realvar(d.doc, "LAY.FIL1.VERM"), 0.0f);
  EXPECT_EQ(realvar(d.doc, "LAY.N1UPS"), 1.0f);
  // Unlinked before it is freed, so that the scratch design's own freedoc does not meet a design
  // that is already gone.
  d.doc->docchainnext = nullptr;
  freedoc(up);
  std::free(up);
}

// The keep-structure import consumes the pending code as every call does;
// an import without a SHEET section leaves the SSIZE box alone; a DDES
// unit reaches "LAY.UNIT$" whether or not "LAY." was there.
TEST(ImportPost, KeepStructureConsumesThePendingCodeAndNoSheetKeepsTheBox) {
  {
    scratchdesign d(5);
    // Six bytes without a terminator, the fixed width of a code. The call must return 0 all the
    // same and leave the field blank, and a second call must find nothing there. Neither a tuning
    // nor a list is needed on this path.
    std::memcpy(gwork->pendingcode, "IMERR2", 6);
    EXPECT_EQ(ipostimporttune_impl(d.doc, "DDES", nullptr, nullptr, 0, 1, 1.0f), 0);
    EXPECT_EQ(std::string(gwork->pendingcode, 6), "      ");
    EXPECT_EQ(ipostimporttune_impl(d.doc, "DDES", nullptr, nullptr, 0, 1, 1.0f), 0) << "nothing left over";
  }
  {
    scratchdesign d(8);
    definevarbyname(d.doc, "SSIZE.");
    setrealvarbyname(d.doc, "SSIZE.MINX", 5.0f);
    clearmsg();
    importsheet(d.doc, true);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(realvar(d.doc, "SSIZE.MINX"), 5.0f);
  }
  for (const bool lay : {false, true}) {
    scratchdesign d(5);
    if (lay) definevarbyname(d.doc, "LAY.");
    clearmsg();
    iSetImportDocSideGrainUnit_impl(d.doc, 5, 25.4f, 0, 0, 0, 0, 0);
    EXPECT_EQ(textvar(d.doc, "UNI$"), "I");
    EXPECT_EQ(textvar(d.doc, "LAY.UNIT$"), lay ? "I" : "") << lay;
  }
}
