#include "korvid/autodimcmds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/func/anchors.h"
#include "core/geom/autodim.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

void initcore();
void latedefaults();

namespace {

// The reference search answers by the measured point's x: the result and
// its text; the commands run are recorded.
std::map<int, std::pair<int, std::string>> gfakerefs;
std::vector<std::string> gruns;

int fakepointref(const zseldata*, int, zcoord_tag p, zcoord_tag, float, char* out) {
  const auto it = gfakerefs.find(static_cast<int>(p.x));
  if (it == gfakerefs.end()) {
    out[0] = '\0';
    return 0;
  }
  std::snprintf(out, 256, "%s", it->second.second.c_str());
  return it->second.first;
}

int fakerun(const char* command) {
  gruns.emplace_back(command);
  return 1;
}

// The anchor builder writes gfakeanchor when it is set.
std::string gfakeanchor;
int fakeanchor(const zseldata* filter, int mode, const zsize_tag* box, zcoord_tag point, char* out, int boardsize) {
  if (gfakeanchor.empty()) return anchorexpression(filter, mode, box, point, out, boardsize);
  std::snprintf(out, kAnchorTextSize, "%s", gfakeanchor.c_str());
  return 1;
}

const zautodimservices kFake{fakepointref, fakeanchor, fakerun};

class AutoDimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    iinitview_impl(&view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    bindviewtodoc(&doc_, &view_);
    zdimprops& d = doc_.propdefaults.dim;
    std::strcpy(d.fontfile, "HELVET.FT");
    std::strcpy(d.fontname, "Helvetica");
    d.rot = 999.0f;
    d.postype = 2;
    d.mextl = 0.004f;
    d.mmdec = 1;
    gfakerefs.clear();
    gruns.clear();
    gfakeanchor.clear();
    setautodimservices(&kFake);
    iinitseldata_impl(&filter_);
    clearmsg();
  }
  void TearDown() override {
    setautodimservices(nullptr);
    idelseldata_impl(&filter_);
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    freedoc(&doc_);
    freeview(&view_);
    clearmsg();
  }
  // A proposal of that kind whose four points start at x = p1, p2, e1, e2.
  zitem* proposal(int kind, float p1, float p2, float e1, float e2, float ay = 0.0f, zitem* next = nullptr) {
    zitem* it = nullptr;
    allocitem(&it, kind);
    zdimitem* d = asdim(it);
    d->pts.kind = static_cast<int16_t>(kind);
    d->pts.a = {p1, 0};
    d->pts.b = {p2, ay};
    d->pts.g = {e1, 0};
    d->pts.h = {e2, 0};
    d->cell.size = 2.5f;
    it->next = next;
    return it;
  }
  void ref(int x, int result, const char* text) { gfakerefs[x] = {result, text}; }

  zdoc_tag doc_{};
  zview_tag view_{};
  zseldata filter_{};
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};

TEST_F(AutoDimTest, ProposalsBecomeDimensionCommands) {
  ref(1, 3, "END(:S:U,1)");   // an item end on a horizontal side
  ref(2, 1, "(:S:U,2)");      // a plain reference
  ref(3, 2, "END(:S:U,3)");
  ref(4, 2, "START(:S:U,4)");
  ref(5, 1, "(:S:U,5)");
  zitem* list = proposal(6, 1, 2, 0, 0);                          // plain first, HOR
  list = proposal(6, 3, 4, 0, 0, 0, list);                        // two item ends: none
  list = proposal(5, 3, 4, 0, 0, 0, list);                        // item ends on a level line: AT 0
  list = proposal(5, 3, 4, 0, 0, 7, list);                        // on a slant: none
  list = proposal(7, 0, 5, 9, 9, 0, list);                        // radius to the centre
  list = proposal(7, 0, 3, 9, 8, 0, list);                        // an item end: none
  EXPECT_EQ(autodimcommands(0, kAutoDimAdd, &filter_, list), 3);
  ASSERT_EQ(gruns.size(), 3u);
  EXPECT_EQ(gruns[0].rfind("LOGGEOM \"RADIUS (:S:U,5) CENTER EXTEND ", 0), 0u) << gruns[0];
  EXPECT_NE(gruns[0].find(" RDSUFFIX 0"), std::string::npos) << gruns[0];
  EXPECT_EQ(gruns[1].rfind("LOGGEOM \"DISTANCE END(:S:U,3) START(:S:U,4) AT 0 EXTEND ", 0), 0u) << gruns[1];
  EXPECT_EQ(gruns[2].rfind("LOGGEOM \"ANGLE (:S:U,2) HOR END(:S:U,1) EXTEND ", 0), 0u) << gruns[2];
  // The settings of the document: parallel text, position type 2 written as
  // 0, no extension length of 0.005 or less, the metric format last.
  const std::string& c = gruns[2];
  EXPECT_NE(c.find(" FONT `HELVET.FT` `Helvetica` SIZE DSIZE PARALLEL HEADTYPE 0 SWIDTH 0 POSTYPE 0"),
            std::string::npos)
      << c;
  EXPECT_EQ(c.find("EXTLEN"), std::string::npos) << c;
  EXPECT_NE(c.find(" POSTYPE 0 FORMAT 2 CP ITEMREF "), std::string::npos) << c;
  EXPECT_NE(gruns[1].find(" POSTYPE 0 FORMAT 1 CP ITEMREF "), std::string::npos) << gruns[1];
  EXPECT_EQ(c.back(), '"');
  EXPECT_EQ(doc_.undo.stepopen, 0);
}

TEST_F(AutoDimTest, ModesAndSettings) {
  ref(5, 1, "(:S:U,5)");
  doc_.propdefaults.dim.rot = 45.0f;
  doc_.propdefaults.dim.mextl = 3.0f;
  // Replacing deletes the one-up section's dimensions only once a command
  // is made.
  EXPECT_EQ(autodimcommands(2, kAutoDimReplace, &filter_, proposal(7, 0, 3, 9, 8)), 0);
  EXPECT_TRUE(gruns.empty());
  EXPECT_EQ(autodimcommands(2, kAutoDimReplace, &filter_, proposal(7, 0, 5, 9, 8)), 1);
  ASSERT_EQ(gruns.size(), 2u);
  EXPECT_EQ(gruns[0], "LOGGEOM \"DELETE SEC :O2 LEVEL ALL DIM\"");
  EXPECT_NE(gruns[1].find(" ORIENT 45 "), std::string::npos) << gruns[1];
  EXPECT_NE(gruns[1].find(" EXTLEN 3 "), std::string::npos) << gruns[1];
  EXPECT_EQ(gruns[1].find("CENTER"), std::string::npos) << gruns[1];
  // Keeping: no logging, no item reference.
  gruns.clear();
  EXPECT_EQ(autodimcommands(0, kAutoDimKeep, &filter_, proposal(7, 0, 5, 9, 9)), 1);
  ASSERT_EQ(gruns.size(), 1u);
  EXPECT_EQ(gruns[0].rfind("RADIUS (:S:U,5) CENTER EXTEND ", 0), 0u) << gruns[0];
  EXPECT_EQ(gruns[0].substr(gruns[0].size() - 5), " KEEP");
}

TEST_F(AutoDimTest, ACommandThatWouldNotFitIsDropped) {
  // Long settings: an inch design with a rounding and two formats.
  doc_.unitscale = 25.4f;
  zdimprops& d = doc_.propdefaults.dim;
  std::memset(d.fontname, 'N', sizeof d.fontname - 1);
  std::memset(d.fontfile, 'F', sizeof d.fontfile - 1);
  d.unittype = 3;
  d.rndval = 4;
  d.extl = 1.0f;
  ref(5, 1, ("(" + std::string(250, 'S') + ")").c_str());
  ref(4, 1, ("(" + std::string(250, 'R') + ")").c_str());
  // The longest anchor with which the command still fits unlogged.
  size_t fitting = 0;
  for (int n = 500; n > 0 && fitting == 0; --n) {
    gfakeanchor = "VECADD(" + std::string(static_cast<size_t>(n), 'A') + ")";
    gruns.clear();
    if (autodimcommands(0, kAutoDimKeep, &filter_, proposal(5, 4, 5, 0, 0)) == 1) fitting = gruns[0].size();
  }
  ASSERT_GT(fitting, static_cast<size_t>(kAutoDimCommandSize) - 20) << "the settings are too short";
  EXPECT_LT(fitting, static_cast<size_t>(kAutoDimCommandSize));
  // Logged, the same command no longer fits: it is dropped and not counted.
  gruns.clear();
  zitem* list = proposal(5, 4, 5, 0, 0);
  list = proposal(5, 4, 5, 0, 0, 0, list);
  EXPECT_EQ(autodimcommands(0, kAutoDimAdd, &filter_, list), 0);
  EXPECT_TRUE(gruns.empty());
  EXPECT_TRUE(msgok());
}

TEST_F(AutoDimTest, TheRealReferenceSearchFindsNothingInAnEmptyDesign) {
  setautodimservices(nullptr);
  zitem* list = proposal(5, 3, 4, 0, 0);
  list = proposal(7, 0, 5, 9, 9, 0, list);
  EXPECT_EQ(autodimcommands(0, kAutoDimAdd, &filter_, list), 0);
  EXPECT_TRUE(msgok());
  clearmsg();
  // An empty design proposes nothing.
  EXPECT_EQ(iAutoDimension_impl(0, kAutoDimAdd, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(AutoDimTest, TheWindowAndPointStayWithTheCommand) {
  // A dimensioning copy made later reads the same record: it must find no
  // window or point of this command there.
  const zcoord_tag c1{0, 0}, c2{10, 10};
  const float point[2] = {5, 5};
  EXPECT_EQ(iAutoDimension_impl(0, kAutoDimAdd, &c1, &c2, point), 0);
  EXPECT_EQ(gautodimcontext.windowflag, 0);
  EXPECT_EQ(gautodimcontext.pointflag, 0);
  clearmsg();
}

}  // namespace
