// Manufacturing questions of the front end: counter type, knife chopping,
// rule paths of a design without them, rubber sheets of the last output and
// the design-wide grain and side settings.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "iface/designvars.h"
#include "core/mfg/congruentsections.h"
#include "iface/mfgtooling.h"
#include "iface/selectionqueries.h"
#include "iface/outputsections.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"
#include "tests/core/model/designfixture.h"

namespace {

// Puts small designs together from sections, lines and variables and checks what the manufacturing
// exports read out of them: calipers, double knives, rubber sheets, layers, old type codes, areas
// and congruent sections. Most tests use the doc and view of DesignTest through fixtures that only
// give a group its name. Output arguments are often filled beforehand to show whether a call
// writes them. The message record is shared by the calls, so msgok after a group tells whether an
// empty answer was taken as normal or as an error. The library file test needs no design but swaps
// the global search list, which it must put back.
class IfaceMfgTooling : public DesignTest {};

TEST_F(IfaceMfgTooling, CounterCaliperInDrawingUnits) {
  // An inch drawing: the board caliper in inches, the counter's in mm.
  const float saved = doc.unitscale;
  doc.unitscale = 25.4f;
  definevarbyname(&doc, "CNTP.");
  setrealvarbyname(&doc, "CAL", 0.016f);
  // 0.016 inch is 0.4064 mm. The two variables hold different numbers for the same thickness, so a
  // comparison without the unit scale would report a change.
  setrealvarbyname(&doc, "CNTP.CAL", 0.016f * 25.4f);
  float current = 0, stored = 0;
  EXPECT_EQ(iCounterCaliperChanged(&doc, &current, &stored), 0) << "the same caliper in two units";
  EXPECT_FLOAT_EQ(current, 0.016f);
  // Both results are in drawing units: the stored 0.4064 mm is divided by 25.4 and comes back as
  // 0.016.
  EXPECT_NEAR(stored, 0.016f, 1e-6);
  setrealvarbyname(&doc, "CAL", 0.0165f);  // 0.0127 mm more: beyond 0.005 mm
  EXPECT_EQ(iCounterCaliperChanged(&doc, &current, &stored), 1);
  setrealvarbyname(&doc, "CAL", 0.01615f);  // 0.0038 mm more: within
  EXPECT_EQ(iCounterCaliperChanged(&doc, nullptr, nullptr), 0);
  doc.unitscale = saved;
}

TEST_F(IfaceMfgTooling, EmptyAnswersWithoutTheirData) {
  EXPECT_EQ(igetcountertype(&doc), 0);
  definevarbyname(&doc, "CNTP.");
  setrealvarbyname(&doc, "CNTP.TYPE", 2.0f);
  EXPECT_EQ(igetcountertype(&doc), 2);
  for (float v : {1.7f, 1.2f}) {
    setrealvarbyname(&doc, "CNTP.TYPE", v);
    EXPECT_EQ(igetcountertype(&doc), 1) << v << " is cut, not rounded";
  }
  setrealvarbyname(&doc, "CNTP.TYPE", 2.0f);
  float current = 9, stored = 9;
  setrealvarbyname(&doc, "CAL", 0.5f);
  EXPECT_EQ(iCounterCaliperChanged(&doc, &current, &stored), 0) << "no counter caliper yet";
  EXPECT_FLOAT_EQ(current, 0.5f);
  EXPECT_EQ(stored, 0) << "a missing counter caliper reads 0";
  setrealvarbyname(&doc, "CNTP.CAL", 0.4f);
  EXPECT_EQ(iCounterCaliperChanged(&doc, &current, &stored), 1);
  EXPECT_FLOAT_EQ(current, 0.5f);
  EXPECT_FLOAT_EQ(stored, 0.4f);
  // Off by 0.004 from the counter's 0.4, which is within the 0.005 allowed, so this is no change;
  // the 0.5 above was off by 0.1.
  setrealvarbyname(&doc, "CAL", 0.404f);
  EXPECT_EQ(iCounterCaliperChanged(&doc, &current, &stored), 0);
  EXPECT_TRUE(msgok());

  zchoprecord chop{};
  // Plants a leftover code, so the msgok below shows that the call itself blanks the record and
  // doesn't merely leave it alone.
  std::memcpy(gwork->messagecode, "UIVUND", 6);
  EXPECT_FALSE(ichop_knives(&doc, &view, &chop));
  EXPECT_TRUE(msgok()) << "nothing to chop leaves a blank code";

  // The sevens show that an answer of 0 leaves the caller's array as it was.
  int16_t numbers[4] = {7, 7, 7, 7};
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 0);
  EXPECT_EQ(numbers[0], 7);
  float width = 9;
  // Here -1 stands for no such path, since 0 could be read as a width.
  EXPECT_EQ(igetrulepathbriwidth(&doc, 1, &width), -1);
  EXPECT_EQ(irulepathcongruence1(&doc, 1, 1, nullptr), 0);
  EXPECT_TRUE(msgok()) << "a design without rule paths is an empty answer";
  EXPECT_EQ(iIsStretchBothSides(&doc, nullptr, nullptr), 1);

  EXPECT_EQ(icheckdoubleknives(&doc), 0);
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10.004f, 0, 0, 0);  // the same rule run back
  // Ends 0.02 away from rule 100, more than the 0.004 of rule 200 but still inside the 0.03 used
  // for the double line check below.
  addline(doc.rootsection, 300, 0, 0, 10, 0.02f);
  addline(doc.rootsection, 400, 0, 0, 10, 0);
  EXPECT_EQ(icheckdoubleknives(&doc), 0) << "only superseded rules count";
  {
    // Superseded rules left in the layout are double knives, unless
    // negligible or inside a tool group.
    zitemtree* group = newnamedtreenode("BLK");
    group->firstnum = group->lastnum = 900;
    // This class makes BLK a tool group, and rules inside such a group are left out of the double
    // knife check.
    group->header->classcode = 950;
    ijointree_impl(group, doc.rootsection);
    zitem* a = line(500, 0, 5, 10, 5, 99);
    zitem* b = line(600, 0, 6, 0.004f, 6, 99);
    zitem* c = line(100, 0, 7, 10, 7, 99);
    additemnode(&doc, a, doc.rootsection, nullptr);
    additemnode(&doc, b, doc.rootsection, nullptr);
    additemnode(&doc, c, findsection(&doc, doc.rootsection, "BLK"), nullptr);
    // Only rule 500 brings the answer to 1: rule 600 is just 0.004 long, and the third rule lies
    // inside BLK.
    EXPECT_EQ(icheckdoubleknives(&doc), 1);
    // The added rules go away again, with 900 taking the group and its content, so the double line
    // check sees only rules 100 to 400.
    deleteitembynum(doc.rootsection, 500);
    deleteitembynum(doc.rootsection, 600);
    deleteitembynum(doc.rootsection, 900);
  }
  EXPECT_EQ(icheckdoublelines(&doc, 0.03f), 1) << "a yes or no, not a count";
  char pathname[16] = "x";
  EXPECT_EQ(igetrulepathsecname(&doc, 1, pathname), 0);
  EXPECT_STREQ(pathname, "");
  // Ends with the fixture's document and view current, whatever the calls above have left there.
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceMfgTooling, RubberSheetNamesCarryTheSheetCount) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  zitemtree* two = addsection(out, "S1RT3", 100);
  // Drawn before the sister sections are added, because section nodes can move when their parent
  // grows and the pointer would then be stale.
  addline(two, 100, 0, 0, 10, 0);
  addsection(out, "S2RT4", 200);
  addsection(out, "PAGE1", 300);
  addsection(out, "PAGE2", 400);
  definevarbyname(&doc, "RUBS.");
  definevarbyname(&doc, "RUBS.S1.");
  // The section name leads to the variables: S1RT3 takes its sheet count from RUBS.S1 and its name
  // and code from RUBT.R3. With a count of 2 the texts become "Soft x2" and "R3x2".
  setrealvarbyname(&doc, "RUBS.S1.NSHEET", 2.0f);
  definevarbyname(&doc, "RUBT.");
  definevarbyname(&doc, "RUBT.R3.");
  settextvarbyname(&doc, "RUBT.R3.NAME$", "Soft");
  settextvarbyname(&doc, "RUBT.R3.CODE$", "R3");
  clearmsg();

  EXPECT_EQ(igetnumoutputrubbersheets(&doc), 2);
  EXPECT_EQ(igetnumoutputpages(&doc), 2);
  zrubbersheetinfo info[2];
  // The array has to hold as many records as igetnumoutputrubbersheets reports, here 2; the pages
  // under the same section are not among them.
  ASSERT_EQ(igetoutputrubbersheetinfo(&doc, 0, info), 2);
  EXPECT_EQ(info[0].rubbertype, 3);
  EXPECT_STREQ(info[0].name, "Soft x2");
  EXPECT_STREQ(info[0].code, "R3x2");
  EXPECT_EQ(info[0].sheets, 2);
  EXPECT_STREQ(info[0].section, "S1RT3");
  // The extent is measured from what the section holds, here a single line from 0 to 10.
  EXPECT_FLOAT_EQ(info[0].extent.xmax, 10.0f);
  EXPECT_STREQ(info[1].name, "$") << "a rubber type without a name";
  EXPECT_STREQ(info[1].code, "$");
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceMfgTooling, GrainSidesAndRectangleSides) {
  EXPECT_EQ(iIsGrainVarDef(&doc), 0);
  iSetDesGrain(&doc, 2);
  EXPECT_EQ(iIsGrainVarDef(&doc), 1);
  EXPECT_EQ(iGetDesGrain(&doc), 2);
  EXPECT_EQ(iSetDieSide(&doc, -1), 1);
  // A side of -1 is an ordinary value here and not a sign of failure; iIsDSideVarDef tells whether
  // one was set.
  EXPECT_EQ(iGetDieSide(&doc), -1);
  EXPECT_EQ(iIsDSideVarDef(&doc), 1);
  EXPECT_STREQ(iGetDSideVarName(), "DSIDE");
  zlineitem* l = newlinexy(0, 0, 10, 0);
  zcoord_tag start{}, end{};
  // Side 2 of the rectangle 5 wide on this line is the one opposite it, running the same way: (0,
  // 5) to (10, 5).
  igetrectcoords(&l->geom, 2, 5, &start, &end);
  EXPECT_NEAR(start.x, 0, 1e-5);
  EXPECT_NEAR(start.y, 5, 1e-5);
  EXPECT_NEAR(end.x, 10, 1e-5);
  EXPECT_NEAR(end.y, 5, 1e-5);
  // The delete call takes the address of a zitem pointer, and a pointer to the derived line type
  // can't be passed that way, so a base pointer is needed.
  zitem* item = l;
  ideleteitem_impl(&item);
  char name[260];
  EXPECT_EQ(igettempname(name), 1);
  EXPECT_NE(std::strstr(name, "/~DGEOM"), nullptr);
}

}  // namespace

namespace {

class IfaceMfgLayers : public DesignTest {};

// The names of the top-level sections a view shows lose every control
// character, not only blanks; sections the top-level block leaves out are
// not listed.
TEST_F(IfaceMfgLayers, LayersOnTextListsTheShownSections) {
  addsection(doc.rootsection, "S", 100);
  addsection(doc.rootsection, "O1", 200);
  addsection(doc.rootsection, "T\tX\x01", 300);
  // Sections 100, 200 and 300 are listed as 1, 2 and 3, while this one at 50 gets no entry
  // although no filter is given.
  addsection(doc.rootsection, "LOW", 50);
  char names[64], numbers[64];
  EXPECT_STREQ(igetlayersontext(&doc, nullptr, names, numbers), "1,2,3");
  EXPECT_STREQ(names, "S O1 TX");
  zseldata filter{};
  iinitseldata_impl(&filter);
  appendselrange(&filter, SELK_ITEMS, 100, 100);
  appendselrange(&filter, SELK_ITEMS, 300, 300);
  // Layers keep their numbers when others are filtered out: leaving out O1 gives 1,3 and not 1,2.
  EXPECT_STREQ(igetlayersontext(&doc, &filter, names, numbers), "1,3");
  EXPECT_STREQ(names, "S TX");
  idelseldata_impl(&filter);
}

TEST_F(IfaceMfgLayers, LayerContentsOrderAndCurrentLayer) {
  // Section nodes move as their parent grows: each is found anew.
  addsection(doc.rootsection, "S", 300);
  addsection(doc.rootsection, "O1", 100);
  addsection(doc.rootsection, "O2", 200);
  addsection(sec(":O2"), "G1", 100, 906);
  addline(sec(":S"), 100, 0, 0, 1, 0);
  addline(sec(":O2:G1"), 100, 0, 0, 1, 0);
  // The two overlays O1 and O2; the value is raised to 3 further down to ask for one that doesn't
  // exist.
  setrealvarbyname(&doc, "ZNOL", 2.0f);
  clearmsg();

  struct {
    const char* what;
    // The calls run while the table is being filled, before the loop, so they must not depend on
    // one another; the loop only compares and names the case that failed.
    int got, want;
  } cases[] = {
      {"lines in S", iCheckLayerHasItemType(&doc, 0, 1, 1), 1},
      {"texts in S", iCheckLayerHasItemType(&doc, 0, 3, 3), 0},
      {"empty O1", iCheckLayerHasItemType(&doc, 1, 0, 13), 0},
      {"group of O2 is a section item", iCheckLayerHasItemType(&doc, 2, 2, 2), 1},
      {"no section item in S", iCheckLayerHasItemType(&doc, 0, 2, 2), 0},
      {"line in a group of O2", iCheckLayerHasLinetype(&doc, 2, 1), 1},
      {"rule 2 nowhere", iCheckLayerHasLinetype(&doc, 2, 2), 0},
      {"group class", iCheckLayerHasSecClass(&doc, 2, 906), 1},
      {"missing layer", iCheckLayerHasItemType(&doc, 7, 0, 13), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  char names[64], numbers[64];
  EXPECT_STREQ(igetlayersontext(&doc, nullptr, names, numbers), "1,2,3");
  EXPECT_STREQ(names, "O1 O2 S");

  int order[3] = {-1, -1, -1};
  // The answer is the number of overlays, 2, but three entries are written, since S takes a place
  // as well. The caller's array needs one entry more than the answer.
  EXPECT_EQ(igetoverlayorder(&doc, order), 2);
  EXPECT_EQ(order[0], 1);
  // Entries follow the tree's number order: O1 at 100, O2 at 200, then S at 300 as layer 0.
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  setrealvarbyname(&doc, "ZNOL", 3.0f);
  EXPECT_EQ(igetoverlayorder(&doc, order), 0) << "layer 3 is missing";

  zenviron genv{};
  initenviron(&doc, sec(":O2:G1"), &genv);
  zselitemref* ref = makeselitemref(&genv, 100);
  // Gives the layer of the selected item when it differs from the current one passed last, and -1
  // when they are the same: 2 against 0, then -1 against 2. The item lies in group G1, so the
  // layer is that of the section above it.
  EXPECT_EQ(icheckcurlayer(&doc, &view, ref, 0), 2);
  EXPECT_EQ(icheckcurlayer(&doc, &view, ref, 2), -1);
  {
    // Whole top-level sections selected from the root: each its own layer.
    zenviron root{};
    initenviron(&doc, doc.rootsection, &root);
    // Number 100 in the root's environment means the section O1 itself, whereas 100 in the
    // environment of G1 above meant a line.
    zselitemref* whole = makeselitemref(&root, sec(":O1")->firstnum);
    EXPECT_EQ(icheckcurlayer(&doc, &view, whole, 0), 1);
    EXPECT_EQ(icheckcurlayer(&doc, &view, whole, 1), -1);
    idelselitemlst_impl(&whole);
  }
  // The selection only points at ref, which is freed once, after the flags have been read.
  zselection sel{1, ref};
  uint8_t layers[kLayerFlags];
  iGetOverlaysInSel(&doc, &view, &sel, layers);
  EXPECT_EQ(layers[2], 1);
  EXPECT_EQ(layers[0] + layers[1], 0);
  idelselitemlst_impl(&ref);
  setcurdoc(&doc);
  setcurview(&view);
}

}  // namespace

namespace {

class IfaceOldTypes : public DesignTest {};

TEST_F(IfaceOldTypes, TypesAndHeaderCodesForOlderVersions) {
  const struct {
    int version;
    int16_t from;
    // True when the code is the class of a section header, false when it is the type of a line; 14
    // to 18 are tried as section classes and 185 and 187 as line types.
    bool section;
    int16_t want;
  } cases[] = {
      {3, 187, false, 92}, {3, 185, false, 95}, {4, 187, false, 187}, {2, 5, false, 5},
      {5, 16, true, 7},    {5, 17, true, 8},    {5, 18, true, 10},    {4, 14, true, 10},
      {4, 15, true, 10},   {5, 14, true, 14},   {3, 906, true, 906},
  };
  // Each case gets a section of its own: what earlier cases left is not
  // looked at again.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " code " << c.from);
    const std::string path = ":G" + std::to_string(++n);
    addsection(doc.rootsection, path.c_str() + 1, 100 * n, c.section ? c.from : 0);
    // The tree takes over this very item, so l still shows the converted type after the call and
    // must not be deleted here.
    zlineitem* l = newlinexy(0, 0, 1, 0);
    l->itemnum = 100;
    l->typecode = c.section ? 1 : c.from;
    additemnode(&doc, l, sec(path.c_str()), nullptr);
    const int result = iConvertToOldTypes(c.version, &doc);
    // A case that changes nothing makes no claim on the result, because the conversion covers the
    // whole document. The 187 left by the version 4 case, for one, is still there when version 2
    // runs.
    if (c.want != c.from) {
      EXPECT_EQ(result, 1);
    }
    if (c.section) {
      EXPECT_EQ(sec(path.c_str())->header->classcode, c.want);
      EXPECT_EQ(l->typecode, 1);
    } else {
      EXPECT_EQ(l->typecode, c.want);
      if (c.want != c.from) {
        // A converted line also gets a pointage of 2, so the conversion touches more than the type
        // code.
        EXPECT_EQ(l->pointage, 2);
      }
    }
  }
  // An arc of the newer type runs 0.3556 further in.
  addsection(doc.rootsection, "ARC", 9000);
  zlineitem* arc = newlinexy(0, 0, 1, 0);
  arc->itemnum = 100;
  arc->typecode = 185;
  arc->geom.radius = 5.0f;
  arc->geom.centrex = 0.0f;
  arc->geom.centrey = 0.0f;
  arc->geom.startx = 5.0f;
  arc->geom.starty = 0.0f;
  arc->geom.endx = 0.0f;
  arc->geom.endy = 5.0f;
  // A quarter turn about the origin, from (5, 0) to (0, 5). Centre, ends, radius and sweep are set
  // by hand and have to agree with each other.
  arc->geom.sweep = 1.5707964f;
  additemnode(&doc, arc, sec(":ARC"), nullptr);
  EXPECT_EQ(iConvertToOldTypes(2, &doc), 1);
  EXPECT_EQ(arc->typecode, 95);
  // 5 - 0.3556 = 4.6444. The end point moves in with the radius, so the arc still ends on its own
  // circle.
  EXPECT_NEAR(arc->geom.radius, 4.6444f, 1e-4);
  EXPECT_NEAR(arc->geom.endy, 4.6444f, 1e-4);
  EXPECT_EQ(iConvertToOldTypes(9, &doc), 0) << "nothing left to convert";
}

}  // namespace

namespace {

// Text and workspace files are sought only in the search-list entries of
// their own kind.
TEST(IfaceLibFiles, TextAndWorkspaceFilesOnTheSearchList) {
  // The search list is global, so the former one is kept here and put back at the end for the
  // tests that follow.
  zsearchentry* saved = getsearchlist();
  setsearchlist(nullptr);
  char tmpl[] = "/tmp/libfilesXXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directories(dir + "/text");
  std::filesystem::create_directories(dir + "/ws");
  std::ofstream(dir + "/text/RULES.CMD") << "x";
  std::ofstream(dir + "/ws/NEWDESDOC.QRD") << "x";
  zsearchentry* list = nullptr;
  // The entries use the program's own path form with a closing backslash, to which the file name
  // is joined directly, as the expected paths below show.
  addsearchentry((qb::fromsyspath(dir + "/text") + "\\").c_str(), "", kSearchText, &list, false);
  addsearchentry((qb::fromsyspath(dir + "/ws") + "\\").c_str(), "", kSearchSkip, &list, false);
  setsearchlist(list);

  char path[kHelperPathSize];
  EXPECT_EQ(itextfileexists("RULES.CMD", path), 1);
  EXPECT_EQ(std::string(path), qb::fromsyspath(dir + "/text") + "\\RULES.CMD");
  EXPECT_EQ(iwspaceexists("NEWDESDOC.QRD", path), 1);
  EXPECT_EQ(std::string(path), qb::fromsyspath(dir + "/ws") + "\\NEWDESDOC.QRD");
  // The file exists, but only in the folder of the other kind. On failure the path isn't cleared:
  // it holds the last name tried, and is empty only when no folder of that kind was on the list.
  EXPECT_EQ(itextfileexists("NEWDESDOC.QRD", path), 0) << "a workspace file is not a text file";
  EXPECT_EQ(std::string(path), qb::fromsyspath(dir + "/text") + "\\NEWDESDOC.QRD") << "the last place tried";
  setsearchlist(nullptr);
  EXPECT_EQ(iwspaceexists("NEWDESDOC.QRD", path), 0);
  EXPECT_STREQ(path, "") << "no folder of the kind to try";
  setsearchlist(list);
  EXPECT_EQ(iwspaceexists(nullptr, path), 0);
  {
    // The current folder on the list is searched like any other folder.
    zsearchentry* here = nullptr;
    addsearchentry(".\\", "", kSearchSkip, &here, false);
    setsearchlist(here);
    // With a null buffer getcwd allocates the text, so it is released with free after the way
    // back.
    char* was = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir((dir + "/ws").c_str()), 0);
    EXPECT_EQ(iwspaceexists("NEWDESDOC.QRD", path), 1);
    EXPECT_EQ(::chdir(was), 0);
    std::free(was);
    // The global list is switched away from here before that entry is released, so it doesn't
    // point at freed memory.
    setsearchlist(list);
    iclearsearch_impl(&here);
  }

  // The saved list goes back first for the same reason: list is still the global one until this
  // call.
  setsearchlist(saved);
  iclearsearch_impl(&list);
  std::filesystem::remove_all(dir);
  clearmsg();
}

}  // namespace

namespace {

class IfaceDesignArea : public DesignTest {
 protected:
  // Draws the sides anticlockwise from the lower left corner as items first to first + 3. With
  // open set the left side is left out, so the outline doesn't close.
  void square(int first, float x0, float y0, float side, bool open = false) {
    addline(doc.rootsection, first, x0, y0, x0 + side, y0);
    addline(doc.rootsection, first + 1, x0 + side, y0, x0 + side, y0 + side);
    addline(doc.rootsection, first + 2, x0 + side, y0 + side, x0, y0 + side);
    if (!open) addline(doc.rootsection, first + 3, x0, y0 + side, x0, y0);
  }
};

TEST_F(IfaceDesignArea, GrossAndNetAreaOfTheLoops) {
  square(100, 0, 0, 10);
  square(200, 4, 4, 2);
  float gross = 0, net = 0;
  zitem* outlines = nullptr;
  EXPECT_EQ(icalcareah(&doc, &view, 0, &gross, &net, &outlines), 1);
  // The small square lies inside the large one and counts as a hole: gross is 10 * 10 = 100 and
  // net is 100 - 2 * 2 = 96.
  EXPECT_NEAR(gross, 100.0f, 1e-3);
  EXPECT_NEAR(net, 96.0f, 1e-3);
  EXPECT_EQ(countlist(outlines), 8) << "both loops' items";
  // The outlines are handed to the caller, who has to free them; a null pointer in their place, as
  // below, means they aren't wanted.
  idelitemlist_impl(&outlines);
  EXPECT_EQ(numbers(doc.rootsection).size(), 8u) << "the design is only read";
  EXPECT_EQ(icalcareah(&doc, &view, 2, &gross, &net, nullptr), 0) << "no overlay of print item 2";
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceDesignArea, NoGapWhenTheRulesClose) {
  zselitemref entry{};
  const auto closes = [&] {
    // Set up afresh before each question, since lines are added to the section between the calls.
    initenviron(&doc, doc.rootsection, &entry.env);
    return inogapexists(&doc, &view, nullptr, &entry);
  };
  EXPECT_EQ(closes(), 0) << "nothing to close";
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  EXPECT_EQ(closes(), 0) << "a single open line";
  square(200, 20, 0, 10);
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(numbers(doc.rootsection).size(), 5u) << "the design is only read";
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceDesignArea, AnOpenSideAnswersZero) {
  square(100, 0, 0, 10, true);
  float gross = 0, net = 0;
  // Three sides enclose nothing, so the answer is 0 and no area is claimed; the next call shows
  // that the outputs may be null in that case.
  EXPECT_EQ(icalcareah(&doc, &view, 0, &gross, &net, nullptr), 0);
  EXPECT_EQ(icalcareah(&doc, &view, 0, nullptr, nullptr, nullptr), 0);
}

// Two triangles, the second the first turned by a quarter turn, under a
// section of their own: one class when turned members count, two when not.
TEST_F(IfaceMfgTooling, CongruentSubSectionsAsAsked) {
  zitemtree* w = addsection(doc.rootsection, "W", 100);
  // The second triangle is the first with (x, y) sent to (100 - y, x): (10, 0) becomes (100, 10)
  // and (0, 5) becomes (95, 0). It is turned but not mirrored.
  const float tri[2][3][2] = {{{0, 0}, {10, 0}, {0, 5}}, {{100, 0}, {100, 10}, {95, 0}}};
  for (int k = 0; k < 2; ++k) {
    zitemtree* s = addsection(w, k == 0 ? "P" : "Q", 100 * (k + 1));
    // The end point index wraps with % 3, so the third line runs back to the first point and
    // closes the triangle.
    for (int j = 0; j < 3; ++j)
      addline(s, 100 * (j + 1), tri[k][j][0], tri[k][j][1], tri[k][(j + 1) % 3][0], tri[k][(j + 1) % 3][1]);
  }
  const struct {
    int rotate;
    int classes;
  } cases[] = {{1, 1}, {0, 2}};
  for (const auto& c : cases) {
    zrepeatgroup* classes = nullptr;
    EXPECT_EQ(ifindcongsubsecs(&doc, &view, ":W", c.rotate, 0, 0.0254f, &classes), c.classes) << c.rotate;
    ASSERT_NE(classes, nullptr);
    // Two triangles in one class give a count of 2, and in two classes a count of 1 each, which is
    // 3 minus the number of classes.
    EXPECT_EQ(classes->count, 3 - c.classes);
    freerepeatlist(&classes);
  }
  // An address that isn't null and is not meant to be read through; it only shows that a failed
  // search sets the result to null.
  zrepeatgroup* none = reinterpret_cast<zrepeatgroup*>(&doc);
  EXPECT_EQ(ifindcongsubsecs(&doc, &view, ":NOSUCH", 1, 1, 0.0254f, &none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(code(), "      ") << "the lookup's message stays";
}

}  // namespace
