// The output tree in its section-mirroring modes: group classes, the
// guillotine choice and empty sections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/textitems.h"
#include "core/style/dimfields.h"
#include "core/style/doccolours.h"
#include "core/style/graphicsconvert.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

// Places small sets of sections and items in the fixture's document, runs makeoutputtree over them
// and checks the sections, class codes, items and paths that come out. Tests use build() for the
// common request and fill a zoutputtreerequest themselves when they need other fields. The results
// are looked up by section name, with children() and firstdim() as helpers. The returned tree
// belongs to the test, which deletes it with ideletetree_impl before building the next one; a path
// list, where one is requested, is freed separately.
class OutputTree : public DesignTest {
 protected:
  // The settings live on this function's stack, so the request is good for this one call only. The
  // null second argument means that no path list is handed back.
  zitemtree* build(int mode, int guillotine, int kind = 3, void* graphics2 = nullptr) {
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.guillotine = guillotine;
    zoutputtreerequest req;
    req.mode = mode;
    req.settings = &settings;
    req.kind = kind;
    req.graphics2 = graphics2;
    return makeoutputtree(req, nullptr, nullptr);
  }
  // A distance dimension in millimetres.
  void adddim(zitemtree* section, int number, float value) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    zdimitem* d = asdim(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    d->pts.b = {value, 0};
    d->pts.h = {value, -5};
    d->value = value;
    d->cell.size = 2;
    // Unit 2 goes with a value in millimetres; the style test relies on this when it expects a
    // converted value.
    dimunits(d) = 2;
    additemnode(&doc, d, section, nullptr);
  }
  // Searches depth first, left before right, and returns the first ITEM_DIM1 leaf or null.
  // Includes are not entered. The pointer refers into the tree, so it must not be used after the
  // tree is deleted.
  static const zdimitem* firstdim(const zitemtree* n) {
    if (n == nullptr) return nullptr;
    if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_DIM1 ? asdim(n->item) : nullptr;
    if (n->kind == TREE_INCLUDE) return nullptr;
    const zdimitem* d = firstdim(n->left);
    return d != nullptr ? d : firstdim(n->right);
  }
  static std::vector<std::string> children(zitemtree* n) {
    std::vector<std::string> out;
    foreachsectionentry(n, [&](zitemtree* c) {
      // Entries without a header have no section name and are passed over, so loose items never
      // appear in the list.
      if (c->header != nullptr) out.push_back(name(c));
    });
    return out;
  }
};

TEST_F(OutputTree, GroupsNeedAStrokeInClassThousand) {
  zitemtree* layer = addsection(doc.rootsection, "ART", 100);
  // The two groups differ only in their stroke, 0 against 1, so the stroke alone decides which one
  // is left out.
  addline(addsection(layer, "PLAIN", 100, 1000, 0), 100, 0, 0, 10, 0);
  addline(addsection(layer, "STROKED", 200, 1000, 1), 100, 0, 0, 10, 0);
  zitemtree* root = build(3, 0);
  ASSERT_NE(root, nullptr);
  zitemtree* art = findsubsection(root, "ART");
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(children(art), std::vector<std::string>{"STROKED"});
  zitemtree* stroked = findsubsection(art, "STROKED");
  EXPECT_EQ(stroked->header->classcode, 1000);
  EXPECT_EQ(stroked->header->stroke, 1);
  // The line was added as number 100 but is listed as 1 in the output section.
  EXPECT_EQ(numbers(stroked), std::vector<int>{1});
  ideletetree_impl(&root);
}

TEST_F(OutputTree, GuillotineChoiceKeepsOneSide) {
  zitemtree* guill = addsection(doc.rootsection, "GUILL", 100);
  addline(addsection(guill, "UPPER", 100), 100, 0, 0, 10, 0);
  addline(addsection(guill, "LOWER", 200), 100, 0, 5, 10, 5);
  // Indexed by the guillotine choice: 0 keeps both sections, 1 only UPPER and 2 only LOWER.
  const std::vector<std::vector<std::string>> expect{{"UPPER", "LOWER"}, {"UPPER"}, {"LOWER"}};
  for (int choice : {0, 1, 2}) {
    zitemtree* root = build(0, choice);
    ASSERT_NE(root, nullptr);
    zitemtree* g = findsubsection(root, "GUILL");
    ASSERT_NE(g, nullptr) << choice;
    EXPECT_EQ(children(g), expect[choice]) << choice;
    ideletetree_impl(&root);
  }
}

TEST_F(OutputTree, EmptySectionsDisappear) {
  zitemtree* layer = addsection(doc.rootsection, "DIE", 100);
  addsection(layer, "EMPTY", 100);
  addline(addsection(layer, "FULL", 200), 100, 0, 0, 10, 0);
  // This covers an empty section directly under the root, while EMPTY above lies inside a layer
  // that survives because of FULL.
  addsection(doc.rootsection, "NOTHING", 200);
  zitemtree* root = build(0, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(children(root), std::vector<std::string>{"DIE"});
  EXPECT_EQ(children(findsubsection(root, "DIE")), std::vector<std::string>{"FULL"});
  ideletetree_impl(&root);
}

TEST_F(OutputTree, DimensionsTakeTheOutputDimensionStyle) {
  zoutdimstyle style{};
  style.size = sizeof style;
  style.format = zdimplotformat{1, 'D', 3, 2, 0, 0};
  style.headtype = 2;
  style.headclass = -1;
  // Kind 4 keeps dimensions as dimensions: in a group of the section modes,
  // and among the other items of a die output (styled in "T").
  zitemtree* layer = addsection(doc.rootsection, "ART", 100);
  adddim(addsection(layer, "G", 100, 1000, 1), 100, 50.8f);
  adddim(addsection(doc.rootsection, "DIE", 200), 100, 50.8f);
  for (const int mode : {3, 2}) {
    SCOPED_TRACE(mode);
    for (const bool styled : {false, true}) {
      zitemtree* root = build(mode, 0, 4, styled ? &style : nullptr);
      ASSERT_NE(root, nullptr);
      // Mode 3 mirrors the sections, so the dimension is found under its layer ART; mode 2
      // collects it in "T".
      const zdimitem* d = firstdim(mode == 3 ? findsubsection(root, "ART") : findsubsection(root, "T"));
      ASSERT_NE(d, nullptr);
      // The style turns millimetres into inches: 50.8 / 25.4 = 2.0, with the unit going from 2 to
      // 1. Without a style the value, unit and head type stay as adddim left them.
      EXPECT_NEAR(d->value, styled ? 2.0f : 50.8f, 1e-4);
      EXPECT_EQ(dimunits(d), styled ? 1 : 2);
      EXPECT_EQ(dimheadtype(d), styled ? 2 : 0);
      ideletetree_impl(&root);
    }
  }
}

}  // namespace

namespace {

// The paths of the other items take the class of the request: the layer's
// output class with a tooling record, the sample record's class word (none
// past kind 7), the counter's 107, else 20.
TEST_F(OutputTree, OtherItemsGoOutInTheClassOfTheRequest) {
  zitemtree* fstrip = addsection(doc.rootsection, "FSTRIP", 100);
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "AB", 2, zcoord_tag{0, 0}, ztextsas{5.0f, 0.0f, 0.0f}, 20, &text);
  ASSERT_NE(text, nullptr);
  ashdr(text)->itemnum = 100;
  additemnode(&doc, text, fstrip, nullptr);
  zoutputtooling tooling{};
  zsampleparams sample{};
  int counter[4] = {1, 0, 0, 0};
  struct Case {
    const char* what;
    zoutputtooling* tooling;
    int linetype13;  // -1: no sample record
    void* counter;
    int expect;      // 0: no "T"
  };
  // Each row sets at most one source of the class and leaves the others null, so the expected
  // number can only come from that source. The row with 8 lies past the last kind, 7, and expects
  // no "T" section at all.
  const Case cases[] = {{"tooling", &tooling, -1, nullptr, 178}, {"sample", nullptr, 3, nullptr, 128},
                        {"sample past 7", nullptr, 8, nullptr, 0}, {"counter", nullptr, -1, counter, 107},
                        {"plain", nullptr, -1, nullptr, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zoutputsettings settings{};
    settings.pathmode = 3;
    // Rows without a sample write -1 here, which has no effect because req.sample is then null.
    sample.LineType[13] = c.linetype13;
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = 3;
    req.diepass = 1;
    req.tooling = c.tooling;
    req.sample = c.linetype13 >= 0 ? &sample : nullptr;
    req.counter = c.counter;
    zitemtree* root = makeoutputtree(req, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    zitemtree* t = findsubsection(root, "T");
    clearmsg();
    if (c.expect == 0) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      std::vector<int> types;
      // A std::function is used because the lambda has to call itself by name.
      std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
        if (n == nullptr) return;
        if (n->kind == TREE_LEAF) {
          // The type code is read only from ITEM_LINE upwards; leaves of lower item types are
          // ignored.
          if (n->item != nullptr && n->item->type >= ITEM_LINE) types.push_back(ashdr(n->item)->typecode);
          return;
        }
        walk(n->left);
        walk(n->right);
      };
      walk(t);
      // Without this check an empty "T" would pass, as the loop below would compare nothing.
      ASSERT_FALSE(types.empty());
      for (int type : types) EXPECT_EQ(type, c.expect);
    }
    ideletetree_impl(&root);
  }
}

}  // namespace

namespace {

// A text of a text layer goes out in a section of its own, classed by the
// document's pure black.
TEST_F(OutputTree, TextSectionsTakeTheClassOfBlack) {
  // Class 8 makes this a text layer.
  zitemtree* layer = addsection(doc.rootsection, "NOTES", 100, 8, 0);
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "AB", 2, zcoord_tag{0, 0}, ztextsas{5.0f, 0.0f, 0.0f}, 20, &text);
  ASSERT_NE(text, nullptr);
  ashdr(text)->itemnum = 300;
  additemnode(&doc, text, layer, nullptr);
  zitemtree* root = build(1, 0);
  ASSERT_NE(root, nullptr);
  zitemtree* notes = findsubsection(root, "NOTES");
  ASSERT_NE(notes, nullptr);
  // The section name is built from the text's item number, 300.
  zitemtree* t = findsubsection(notes, "TEXT300");
  ASSERT_NE(t, nullptr);
  const int black = igetcmykcolor_impl(&doc, 0, 0, 0, 100);
  EXPECT_GT(black, 0);
  // The remainder keeps the class between 1000 and 1999: a colour number of 7 gives 1007, and so
  // would 1007. The check above rules out zero and negative results of the colour lookup.
  EXPECT_EQ(t->header->classcode, 1000 + black % 1000);
  EXPECT_EQ(outputtextclass(&doc), 1000 + black % 1000);
  clearmsg();
  ideletetree_impl(&root);
}

}  // namespace

namespace {

// A rule of a station section takes the station's pen, and the strip
// output names its chain by that station; the rule's pointage stays.
TEST_F(OutputTree, StationRulesGoOutNamedByTheirStation) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  addline(addsection(die, "S3A2C1", 100), 100, 0, 0, 10, 0);
  zitemtree* leaf = nullptr;
  // The leaf is fetched back from the document so that the rule's pointage can be changed in place
  // before any output is built.
  finditembynum(sec(":DIE:S3A2C1"), 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  // A value other than zero shows that the pointage is carried through to the output and not
  // merely left at a default.
  asline(leaf->item)->pointage = 2;
  for (int kind : {4, 3}) {
    SCOPED_TRACE(kind);
    zoutputsettings settings{};
    settings.pathmode = 3;
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = kind;
    req.diepass = 1;
    zitemtree* root = makeoutputtree(req, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    zitemtree* strip = findsubsection(root, "STRIP");
    clearmsg();
    ASSERT_NE(strip, nullptr);
    const std::vector<std::string> names = children(strip);
    ASSERT_EQ(names.size(), 1u);
    // Kind 4 names the chain after its station section, while kind 3 uses the running name "G1".
    // The single rule must give exactly one chain in either case.
    EXPECT_EQ(names[0], kind == 4 ? "S3A2C1" : "G1");
    zitemtree* chain = findsubsection(strip, names[0].c_str());
    clearmsg();
    ASSERT_NE(chain, nullptr);
    foreachsectionentry(chain, [&](zitemtree* n) {
      // The callback sees every entry of the chain, so anything but a line leaf is skipped before
      // asline is used.
      if (n->kind != TREE_LEAF || n->item->type != ITEM_LINE) return;
      EXPECT_EQ(asline(n->item)->pointage, 2);
      EXPECT_EQ(asline(n->item)->bridgeset, 0);  // the station's pen went into the name
    });
    ideletetree_impl(&root);
  }
}

}  // namespace

// The check for tiny items follows its own flag: a plain die output without
// tooling reports them too.
TEST_F(OutputTree, TinyItemsAreReportedWithoutTooling) {
  zitemtree* layer = addsection(doc.rootsection, "DIE", 100);
  addline(layer, 100, 0, 0, 10, 0);
  // This line is only 0.001 long, against 10 for the one before it.
  addline(layer, 100, 20, 0, 20.001f, 0);
  for (int flag : {0, 1}) {
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.tinycheck = flag;
    zlaserprocesserrors errors;
    // The report is initialised and freed in each pass, so an entry from one pass cannot be
    // counted in the next.
    initlaserprocesserrors(&errors);
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = 3;
    req.errors = &errors;
    zitemtree* root = makeoutputtree(req, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    // The flag doubles as the expected count: none when it is 0, and one when it is 1, which also
    // shows that the line of length 10 is not reported.
    ASSERT_EQ(laserreportcount(&errors), flag) << flag;
    if (flag != 0) {
      EXPECT_EQ(laserreportcode(&errors, 0), 41);
      const zitem* tiny = laserreportchain(&errors, 0);
      ASSERT_NE(tiny, nullptr);
      // The start at x = 20 identifies the short line; the other one starts at 0.
      EXPECT_FLOAT_EQ(asline(tiny)->geom.startx, 20.0f);
    }
    freelaserprocesserrors(&errors);
    ideletetree_impl(&root);
  }
}

// A report template whose scaled view shows the printed side mirrored gives
// the output its mirrored side: the template's window is judged against the
// document being output.
TEST_F(OutputTree, ReportTemplateMirrorsByTheOutputDocument) {
  // The process number in the name keeps test processes running at the same time out of each
  // other's directory.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("outtree_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  zitem* i = nullptr;
  allocitem(&i, ITEM_FILEWIN);
  zfilewinitem* w = asfilewin(i);
  w->filetype = 2;
  w->filenum = 1;
  w->sideup = 1;
  w->corner2 = {100, 100};
  w->itemnum = 100;
  additemnode(&doc, w, page, nullptr);
  const std::string report = (dir / "MIRROR.QRD").string();
  // The document is saved as the template while it holds nothing but the page with the file
  // window.
  ASSERT_EQ(savedesignfile(&doc, report.c_str(), 0), 1);
  // The page is unlinked before it is deleted so that the root keeps no pointer to freed memory.
  // From here on the window exists only in the saved template, and the document gets a die of its
  // own.
  unlinktreenode(page);
  ideletetree_impl(&page);
  addline(addsection(doc.rootsection, "DIE", 100), 100, 0, 0, 50, 0);
  for (float side : {1.0f, -1.5f}) {
    // SIDE is set in the document being output, not in the template, so a change in the result
    // shows which document the window was judged by.
    isetirealvar_impl(&doc, "SIDE", side);
    clearmsg();
    zoutputsettings settings{};
    settings.pathmode = 3;
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = 3;
    req.infotext = report.c_str();
    zitemtree* root = makeoutputtree(req, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    // The sign of SIDE decides: 1.0 gives side 1 and -1.5 gives side 2. The value belongs to the
    // latest output, so it is read before the next pass builds another tree.
    EXPECT_EQ(lastoutputside(), side < 0 ? 2 : 1) << side;
    ideletetree_impl(&root);
  }
  std::filesystem::remove_all(dir);
}

namespace {

// In a group of the section modes every dimension of a kind that takes
// geometry goes out as the lines of a "DIM%d" section, angles included.
TEST_F(OutputTree, GroupDimensionsOfEveryKindBecomeGeometry) {
  zitemtree* layer = addsection(doc.rootsection, "ART", 100);
  // Class 1000 with stroke 1 is needed for the group to reach the output at all.
  zitemtree* group = addsection(layer, "G", 100, 1000, 1);
  adddim(group, 100, 50.8f);
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM2);
  zdimitem* angle = asdim(item);
  angle->itemnum = 200;
  angle->typecode = 20;
  angle->pts.kind = ITEM_DIM2;
  // The points lie on the positive x and y axes, which agrees with the angle value of 90 set
  // below.
  angle->pts.a = {10, 0};
  angle->pts.g = {5, 0};
  angle->pts.b = {0, 10};
  angle->pts.h = {0, 5};
  angle->pts.e1 = angle->pts.e2 = 3;
  angle->value = 90;
  angle->cell.size = 2;
  additemnode(&doc, angle, group, nullptr);
  zitemtree* root = build(3, 0, 3);
  ASSERT_NE(root, nullptr);
  zitemtree* g = findsubsection(findsubsection(root, "ART"), "G");
  ASSERT_NE(g, nullptr);
  // Each section is named after the item number of its dimension, 100 for the distance and 200 for
  // the angle.
  EXPECT_EQ(children(g), (std::vector<std::string>{"DIM100", "DIM200"}));
  // No distance dimension may be left beside the geometry made from it.
  EXPECT_EQ(firstdim(g), nullptr);
  clearmsg();
  ideletetree_impl(&root);
}

// The chain conversion keeps the paths apart for the path orderer exactly
// when the settings name an order.
TEST_F(OutputTree, AnOrderReferenceMarksThePathsForOrdering) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  addline(die, 100, 0, 0, 10, 0);
  int order = 1;
  for (const bool ordered : {false, true}) {
    SCOPED_TRACE(ordered);
    zoutputsettings settings{};
    settings.pathmode = 3;
    // The two passes differ only in whether this pointer is null; the number it points to stays
    // the same.
    settings.orderref = ordered ? &order : nullptr;
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = 3;
    req.diepass = 1;
    zpathnode* paths = nullptr;
    // Passing the address of paths asks for the path list as well. The list starts as null and is
    // released with freepathnodes, apart from the tree.
    zitemtree* root = makeoutputtree(req, &paths, nullptr);
    ASSERT_NE(root, nullptr);
    // An empty list would let the loop below succeed without checking a single path.
    ASSERT_NE(paths, nullptr);
    for (zpathnode* p = paths; p != nullptr; p = p->next) EXPECT_EQ(p->orderflag != 0, ordered);
    freepathnodes(&paths);
    ideletetree_impl(&root);
  }
}

}  // namespace

namespace {

// For the upper stripping board (strip board 1) a size-only rule that goes
// on from a cut stays in the cut's path; for the die and the lower board it
// is a path of its own.
TEST_F(OutputTree, TheStripBoardDecidesWhetherSizeOnlyRulesJoinTheirCut) {
  zitemtree* strip = addsection(doc.rootsection, "FSTRIP", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), strip, nullptr);
  // The size-only rule of type 215 starts at (10, 0), exactly where the cut of type 1 ends, so the
  // two can form one continuous path.
  additemnode(&doc, line(200, 10, 0, 20, 0, 215), strip, nullptr);
  // Each pair holds the strip board and the expected number of paths: board 1 joins cut and rule
  // into one, boards 0 and 2 give two.
  for (const auto& [board, runs] : {std::pair{0, 2}, {1, 1}, {2, 2}}) {
    SCOPED_TRACE(board);
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.stripboard = board;
    zoutputtreerequest req;
    req.mode = 2;
    req.settings = &settings;
    req.kind = 3;
    req.diepass = 1;
    zpathnode* paths = nullptr;
    zitemtree* root = makeoutputtree(req, &paths, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(countpathlist(paths), runs);
    freepathnodes(&paths);
    ideletetree_impl(&root);
  }
}

}  // namespace
