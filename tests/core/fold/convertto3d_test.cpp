// Flat designs drawn by command lines folded into a private 3D document:
// its layout, the conversion defaults, the caliper floor, the base face and
// the result codes.
#include "core/fold/convertto3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "../cmds/cmdfixture.h"
#include "../scratchdir.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"
#include "korvid/settings.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/ws/tempdocs.h"

namespace {

// Reads the name by the size of its array rather than to a terminator and trims the padding
// blanks. A name that is all blanks comes back as a single " ", so it stays distinct from "?",
// which stands for a null node or header and makes a failed lookup show up as a plain mismatch.
std::string secname(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return "?";
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() && n->header->name[0] == ' ' ? " " : s;
}

int countdesigns(const zdoc_tag* doc) {
  int n = 0;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) ++n;
  return n;
}
int countfaces(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}
// Folds of a design are chained through masterlink, not next as designs and faces are.
int countfolds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}

// Holds one conversion at a time: the private document in temp_, its view in tview_ and the code
// in result_. The source stays in the doc_ and view_ of the base fixture.
class ConvertTo3d : public CmdTest {
 protected:
  // The converted document goes first, because release() needs doc_ and view_ still alive to put
  // the context back.
  void TearDown() override {
    release();
    CmdTest::TearDown();
  }
  // A 100 x 50 carton of two panels creased at x = 50.
  void twopanels() {
    for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                          "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 2"})
      ASSERT_EQ(run(l), "      ") << l;
  }
  // Drops the result of an earlier call first, so a test may convert repeatedly, but pointers into
  // the previous document are dead after the next call. The new document stays current until
  // release() runs.
  zdoc_tag* convert(uint8_t raise = 1, uint8_t graphics = 0) {
    release();
    iinitview_impl(&tview_);
    temp_ = convertto3d(&doc_, &tview_, raise, graphics, &result_);
    return temp_;
  }
  void release() {
    if (temp_ == nullptr) return;
    // The conversion leaves the current document, view and 3D state pointing into temp_ and
    // tview_. All three are turned away before anything is freed, or later calls would work on
    // freed memory.
    setcurdoc(&doc_);
    setcurview(&view_);
    setcur3dstate(nullptr);
    // destroydoc empties the document and the struct itself is then given back with free, so the
    // two calls must stay in this order. Clearing temp_ makes a second release() do nothing.
    destroydoc(temp_);
    std::free(temp_);
    temp_ = nullptr;
    freeview(&tview_);
  }
  float real(const char* name) {
    // Starts as NaN, so if the lookup leaves v untouched the comparison in the test fails instead
    // of passing on a chance value.
    float v = std::numeric_limits<float>::quiet_NaN();
    getrealvarbyname(&doc_, name, &v);
    return v;
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
  int result_ = -1;
};

TEST_F(ConvertTo3d, TwoPanelsFoldInAPrivateDocumentWithTheDefaults) {
  twopanels();
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(result_, kTo3dDone);
  ASSERT_NE(t->foldmodel, nullptr);
  EXPECT_FLOAT_EQ(t->foldmodel->fixgap, 1.5625f);
  EXPECT_FLOAT_EQ(t->foldmodel->extendcrease, 8.0f);
  EXPECT_EQ(t->docmode, 1);
  // " " > "FOLDED" (200), "UNFOLDED" (300) > the design's own section.
  EXPECT_EQ(secname(t->rootsection), " ");
  zitemtree* folded = nullptr;
  zitemtree* unfolded = nullptr;
  finditembynum(t->rootsection, 200, &folded);
  finditembynum(t->rootsection, 300, &unfolded);
  EXPECT_EQ(secname(folded), "FOLDED");
  EXPECT_EQ(secname(unfolded), "UNFOLDED");
  EXPECT_EQ(t->workenv.node, t->rootsection);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  EXPECT_EQ(countfaces(d), 2);
  EXPECT_EQ(countfolds(d), 1);
  EXPECT_NE(d->basefacep, nullptr);
  // The context is the private document's, left for the caller to restore.
  EXPECT_EQ(getcurdoc(), t);
  EXPECT_EQ(getcurview(), &tview_);
  EXPECT_EQ(getcur3dstate(), t->foldmodel);
  EXPECT_EQ(std::string(t->docfilename), std::string(doc_.docfilename));
}

// The cut outline is cleaned before the faces are traced: a large arc on
// the carton's edge reaches its corners by 3-unit straight pieces, and the
// crease runs on to the arc.
TEST_F(ConvertTo3d, LargeArcEdgeTakesStraightEndsInTheFaces) {
  // The arc of radius 150 stands off its chord of 100 by 150 - sqrt(150^2 - 50^2), about 8.6, at
  // the middle. That puts it near y = 58.6 or 41.4 at x = 50, so a crease drawn to y = 60 reaches
  // it whichever way it bulges.
  for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 RADIUS 150 TYPE 1",
                        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,60 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(result_, kTo3dDone);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  EXPECT_EQ(countfaces(d), 2);
  EXPECT_EQ(countfolds(d), 1);
  // The faces trace arcs as chords; the straight ends stay whole pieces.
  int straightends = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      // The top edge is traced from right to left, so its right-hand straight piece starts at
      // (100, 50) and its left-hand one ends at (0, 50). The inner choice takes y from whichever
      // end matched. The carton's sides drop out because their y at the tested end is 0.
      const bool atcorner = (std::fabs(g.endx) < 0.01f || std::fabs(g.startx - 100.0f) < 0.01f) &&
                            std::fabs((g.endx < 1.0f ? g.endy : g.starty) - 50.0f) < 0.01f;
      if (atcorner && std::fabs(g.length - 3.0f) < 0.01f) ++straightends;
    }
  // One piece at each corner, and with the crease between them each panel holds one of the two.
  EXPECT_EQ(straightends, 2);
}

// A crease arc whose length is within 1% of its chord folds as a straight
// fold; a deeper one stays curved.
TEST_F(ConvertTo3d, NearlyStraightCreaseArcFoldsStraight) {
  // With radius 145 over a chord of 50 the arc is 2 * 145 * asin(25 / 145), about 50.25 long. That
  // is 0.5% over the chord and so inside the 1% limit.
  for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 RADIUS 145 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  ASSERT_EQ(countfolds(d), 1);
  const zfold* f = d->foldlist;
  ASSERT_NE(f->items, nullptr);
  // A single item without a positive radius, 50 long, shows that the arc was replaced by its chord
  // and not cut into short pieces.
  EXPECT_EQ(f->items->next, nullptr);
  EXPECT_FALSE(asline(f->items)->geom.radius > 0.0f);
  EXPECT_EQ(f->foldkind, 0);
  EXPECT_NEAR(asline(f->items)->geom.length, 50.0f, 0.01f);
}

TEST_F(ConvertTo3d, DeepCreaseArcStaysCurved) {
  // Radius 60 over the same chord gives an arc of about 51.57, some 3% longer than the chord and
  // so past the limit.
  for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 RADIUS 60 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  // Curved folds may be traced in parts; together they keep the arc's length.
  float length = 0.0f;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) length += listlength(f->items);
  // 51 lies between the chord's 50 and the arc's 51.57, so a fold that was flattened fails here
  // while small losses from tracing in parts are allowed.
  EXPECT_GT(length, 51.0f);
}

TEST_F(ConvertTo3d, ParametersComeFromTheFoldVariablesOrTheirDefaults) {
  float p[4] = {};
  conversionparams(&doc_, p);
  EXPECT_FLOAT_EQ(p[0], 1.5625f);
  // The second value has no variable of its own in this test: it follows the fix gap at a distance
  // of 2, here 1.5625 + 2 and further down 0.75 + 2.
  EXPECT_FLOAT_EQ(p[1], 3.5625f);
  EXPECT_FLOAT_EQ(p[2], 8.0f);
  EXPECT_FLOAT_EQ(p[3], 0.5f);
  definevarbyname(&doc_, "FOLDA.");
  setrealvarbyname(&doc_, "FOLDA.FIXGAP", 0.75f);
  setrealvarbyname(&doc_, "FOLDA.EXTCR", 4.0f);
  setrealvarbyname(&doc_, "FOLDA.TRES", 0.25f);
  conversionparams(&doc_, p);
  EXPECT_FLOAT_EQ(p[0], 0.75f);
  EXPECT_FLOAT_EQ(p[1], 2.75f);
  EXPECT_FLOAT_EQ(p[2], 4.0f);
  EXPECT_FLOAT_EQ(p[3], 0.25f);
  twopanels();
  zdoc_tag* t = convert();
  // The same variables must reach the fold model through a whole conversion, not just through
  // conversionparams.
  EXPECT_FLOAT_EQ(t->foldmodel->fixgap, 0.75f);
  EXPECT_FLOAT_EQ(t->foldmodel->extendcrease, 4.0f);
}

TEST_F(ConvertTo3d, CaliperFloorRaisesOnlyThinBoardAndOnlyWhenAsked) {
  struct Case {
    bool inch;
    float cal;
    uint8_t raise;
    double expected;
  };
  // The floor is 0.3 mm, taken in the document's unit. In inches it is 0.3 / 25.4, about 0.0118,
  // so 0.005 is raised to it and 0.02 is left alone. A caliper exactly on the floor stays, and
  // with raise 0 even 0.1 is kept.
  const Case cases[] = {
      {false, 0.1f, 1, 0.3}, {false, 0.3f, 1, 0.3}, {false, 0.1f, 0, 0.1},
      {true, 0.005f, 1, 0.3 / 25.4}, {true, 0.02f, 1, 0.02}, {false, 1.0f, 1, 1.0},
  };
  twopanels();
  for (const Case& c : cases) {
    if (c.inch) {
      ASSERT_EQ(run("SET UNI$ = 'INCH'"), "      ");
    } else {
      // The last case is metric again after two in inches, so both the unit variable and the scale
      // it led to have to be taken back by hand.
      deletevarbyname(&doc_, "UNI$");
      doc_.unitscale = 1.0f;
    }
    setrealvarbyname(&doc_, "CAL", c.cal);
    convert(c.raise);
    EXPECT_TRUE(msgok());
    EXPECT_FLOAT_EQ(doc_.unitscale, c.inch ? 25.4f : 1.0f);
    // real() reads from doc_, so this checks that the raised caliper is written to the source
    // document and not just to the private one.
    EXPECT_FLOAT_EQ(real("CAL"), static_cast<float>(c.expected)) << c.cal << " inch " << c.inch;
  }
}

TEST_F(ConvertTo3d, AnOpenLineGivesNoDesignButTheDocumentStillComesBack) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0 TYPE 1"), "      ");
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(result_, kTo3dNoDesign);
  // The context moves to the new document even when nothing folds, so a caller has to restore it
  // and free the document for this code as well.
  EXPECT_EQ(getcurdoc(), t);
  EXPECT_EQ(getcur3dstate(), t->foldmodel);
  EXPECT_EQ(countdesigns(t), 0);
}

TEST_F(ConvertTo3d, WithoutSavedStateTheFaceWithMostFoldLengthIsTheBase) {
  // Three panels: the middle one carries both folds.
  for (const char* l : {"FROM 0,0 TO 150,0 TYPE 1", "FROM 150,0 TO 150,50 TYPE 1", "FROM 150,50 TO 0,50 TYPE 1",
                        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 2", "FROM 100,0 TO 100,50 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zdoc_tag* t = convert();
  ASSERT_EQ(result_, kTo3dDone);
  zfolddesign* d = t->foldmodel->designlist;
  ASSERT_EQ(countfaces(d), 3);
  // Each crease is 50 long and counts for the faces on both sides of it. The outer panels reach 50
  // each and the middle one 100, which makes it the base.
  EXPECT_EQ(d->basefacep, longestfoldface(d));
  int folds = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == d->basefacep || f->secondface == d->basefacep) ++folds;
  EXPECT_EQ(folds, 2);
}

TEST_F(ConvertTo3d, AFaultWhileFoldingGives100AndOneCrashLogEntry) {
  const std::string dir = scratchdir("convertto3d");
  std::filesystem::create_directories(dir + "/plenor/Common/logs");
  const std::string logpath = dir + "/plenor/Common/logs/QXPExceptionLog.txt";
  // An old log in the scratch directory would add to the count below. Resetting the log path as
  // well makes the next entry look up its place under the overridden PLENORDIR.
  std::filesystem::remove(logpath);
  resetcrashlogpath();
  setsettingoverride("PLENORDIR", (dir + "/plenor").c_str());
  twopanels();
  // A saved fold angle that is no number stops the fold step.
  zitem* crease = item(500);
  ASSERT_NE(crease, nullptr);
  ASSERT_EQ(ashdr(crease)->typecode, 2);
  definevarbyname(&doc_, "FOLDA.");
  setrealvarbyname(&doc_, "FOLDA.NFOLDS", 1.0f);
  // The identity ties entry 1 to the crease. The NaN in A1 can upset the fold step only when that
  // entry is matched to a fold of the design.
  settextvarbyname(&doc_, "FOLDA.I1$", foldidentity("", 500).c_str());
  setrealvarbyname(&doc_, "FOLDA.A1", std::numeric_limits<float>::quiet_NaN());
  setrealvarbyname(&doc_, "FOLDA.O1", 1.0f);
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(result_, kTo3dFault);
  EXPECT_EQ(getcurdoc(), t);
  std::ifstream in(logpath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  size_t entries = 0;
  // Counts the marker line through the whole text. Exactly one is wanted: none would mean the
  // fault went unrecorded, two that it was reported at more than one level.
  for (size_t at = log.find("Caught In: convertto3d()"); at != std::string::npos;
       at = log.find("Caught In: convertto3d()", at + 1))
    ++entries;
  EXPECT_EQ(entries, 1u) << log;
  // The override and the log path outlast this test's documents, so they are put back for the
  // tests that follow.
  clearsettingoverrides();
  resetcrashlogpath();
}

TEST(LongestFoldFace, FirstFaceWithoutFoldsAndFirstOnTies) {
  EXPECT_EQ(longestfoldface(nullptr), nullptr);
  zfolddesign d;
  zfoldface a, b;
  a.next = &b;
  d.facelist = &a;
  EXPECT_EQ(longestfoldface(&d), &a);
  // The fold runs 10 along x and joins both faces, so a and b have the same fold length and the
  // earlier one in the list wins.
  zfold f;
  f.firstface = &a;
  f.secondface = &b;
  f.end[0] = 10.0f;
  d.foldlist = &f;
  EXPECT_EQ(longestfoldface(&d), &a);
  // The links are taken apart before the local objects go out of scope, so nothing that runs at
  // their end can follow a pointer from one to another.
  d.facelist = nullptr;
  a.next = nullptr;
  d.foldlist = nullptr;
}

}  // namespace

namespace {

// Damaged designs: whatever the items, the conversion ends with a code
// and leaves the source's items as they were.
class ConvertTo3dBadInput : public ConvertTo3d {
 protected:
  // Puts a line straight into the root section without the command parser, which lets zero
  // lengths, NaN and huge coordinates into the document.
  void add(float x0, float y0, float x1, float y1, int16_t code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    // Item numbers run from 1 to 29999 and then start again at 1, so the 30,000th item of the
    // large test shares its number with the first.
    next_ = next_ >= 29999 ? 1 : next_ + 1;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  }
  // A fingerprint of the source's items.
  std::string fingerprint() {
    std::string s;
    zitem* list = nullptr;
    gettreeitems(doc_.rootsection, &list);
    int n = 0;
    for (zitem* i = list; i != nullptr; i = i->next, ++n) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      char b[96];
      // Hexadecimal floats print the exact value, so even a change in the last bit shows. NaN
      // becomes text and compares equal to itself, which a float comparison would not allow.
      std::snprintf(b, sizeof b, "%d:%a,%a,%a,%a;", asline(i)->typecode, g.startx, g.starty, g.endx, g.endy);
      s += b;
    }
    return std::to_string(n) + s;
  }
  // Takes the fingerprint, converts, and takes it again. It can be called repeatedly on a growing
  // document, since convert() frees the previous result.
  void expectsafe(const char* what) {
    const std::string before = fingerprint();
    zdoc_tag* t = convert();
    ASSERT_NE(t, nullptr) << what;
    EXPECT_TRUE(result_ == kTo3dDone || result_ == kTo3dNoDesign || result_ == kTo3dFault) << what << " " << result_;
    if (result_ != kTo3dDone) {
      EXPECT_TRUE(result_ == kTo3dNoDesign || result_ == kTo3dFault) << what;
    }
    setcurdoc(&doc_);
    EXPECT_EQ(fingerprint(), before) << what;
    // A damaged design may leave a message behind, which is cleared so that it does not carry over
    // into the next conversion.
    clearmsg();
  }
  int next_ = 1;
};

TEST_F(ConvertTo3dBadInput, DegenerateAndHugeItemsEndWithACode) {
  add(0, 0, 0, 0, 1);  // zero length
  add(0, 0, 100, 0, 1);
  add(0, 0, 100, 0, 1);  // doubled
  add(100, 0, 0, 0, 1);  // retraced
  add(100, 0, 100, 50, 1);
  add(100, 50, 0, 50, 1);
  add(0, 50, 0, 0, 1);
  add(50, 0, 50, 50, 2);
  expectsafe("degenerate");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // These two join the eight items already in the document, so the second conversion has to cope
  // with both kinds of damage at once.
  add(nan, 0, 10, nan, 1);
  add(1e30f, 1e30f, -1e30f, 1e30f, 2);
  expectsafe("nan and 1e30");
}

TEST_F(ConvertTo3dBadInput, OnlyCreasesGiveNoDesign) {
  for (int k = 0; k < 5; ++k) add(10.0f * k, 0, 10.0f * k, 50, 2);
  expectsafe("creases");
  EXPECT_EQ(result_, kTo3dNoDesign);
}

TEST_F(ConvertTo3dBadInput, RandomDesignsFromAFixedSeed) {
  // The standard fixes the engine's sequence for a seed but not how the distributions use it, so a
  // failing round is repeatable with the same library and may differ with another.
  std::mt19937 random(137);
  std::uniform_real_distribution<float> coord(-50.0f, 150.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  const float specials[] = {0.0f, 50.0f, 100.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f};
  for (int round = 0; round < 12; ++round) {
    // Each round starts from an empty tree. The work section is reset after the new root is in
    // place, so that it does not keep pointing into the deleted one.
    ideletetree_impl(&doc_.rootsection);
    doc_.rootsection = newnamedtreenode("");
    resetdocworksection(&doc_, &view_);
    next_ = 1;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) {
      float v[4];
      // One coordinate in ten is a special value, so about a third of the lines carry at least one
      // (1 - 0.9^4 = 0.34).
      for (float& c : v) c = pick(random) == 0 ? specials[random() % 6] : coord(random);
      const int16_t rules[] = {1, 1, 1, 2, 8, 3, 105, 99};
      add(v[0], v[1], v[2], v[3], rules[random() % 8]);
    }
    expectsafe(("round " + std::to_string(round)).c_str());
  }
}

TEST_F(ConvertTo3dBadInput, ThirtyThousandItemsEndWithACode) {
  // Parallel strokes 0.01 apart that never touch, so there is a great deal to search and no closed
  // outline to find.
  for (int k = 0; k < 30000; ++k) add(0.01f * k, 0, 0.01f * k + 0.005f, 1, 1);
  expectsafe("30,000 items");
  EXPECT_EQ(result_, kTo3dNoDesign);
}

}  // namespace

namespace {

// A crease interrupted by a slot across it: the two pieces join the same
// two panels and fold as one fold the length of the panel, the slot kept
// beside it.
TEST_F(ConvertTo3d, ACreaseBrokenByASlotFoldsAsOne) {
  for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,20 TYPE 2", "FROM 50,30 TO 50,50 TYPE 2",
                        "FROM 48,20 TO 52,20 TYPE 1", "FROM 52,20 TO 52,30 TYPE 1", "FROM 52,30 TO 48,30 TYPE 1",
                        "FROM 48,30 TO 48,20 TYPE 1"})
    ASSERT_EQ(run(l), "      ") << l;
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(result_, kTo3dDone);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  EXPECT_EQ(countfaces(d), 2);
  ASSERT_EQ(countfolds(d), 1);
  const zfold* f = d->foldlist;
  zcoord_tag s{}, e{};
  // The chain may run either way, hence the min and max. Ends at 0 and 50 show that the gap from
  // 20 to 30 was bridged; one piece alone would end at 20 or start at 30.
  chainends(f->items, &s, &e);
  EXPECT_NEAR(std::min(s.y, e.y), 0.0f, 1e-3f);
  EXPECT_NEAR(std::max(s.y, e.y), 50.0f, 1e-3f);
  // The slot may be kept on either side of the fold, so the test does not tie itself to one.
  EXPECT_TRUE(f->sideloops[0] != nullptr || f->sideloops[1] != nullptr);
}

}  // namespace

namespace {

// The cuts reach the face tracer cleaned: a crease that stops short of the
// carton's edge is joined to it by a gap cut when it is close (the two
// panels part), and a cut end drawn a hair off a crease end meets it.
struct zgapcase {
  const char* name;
  // A case fills as many entries as it needs. The rest are null and are skipped when the lines are
  // run.
  const char* lines[4];
  int faces;
  int folds;
};

class ConvertTo3dCleanedCuts : public ConvertTo3d, public ::testing::WithParamInterface<zgapcase> {};

TEST_P(ConvertTo3dCleanedCuts, PanelsPartWhereTheCreaseComesCloseEnough) {
  const zgapcase& c = GetParam();
  // Creases are not lengthened onto the cuts here: only the gap closing
  // can join them.
  definevarbyname(&doc_, "FOLDA.");
  setrealvarbyname(&doc_, "FOLDA.EXTCR", 0.001f);
  // Three sides are common to every case. The top edge at y = 50 is left to the case, since one of
  // them breaks it.
  for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 0,50 TO 0,0 TYPE 1"})
    ASSERT_EQ(run(l), "      ") << l;
  for (const char* l : c.lines)
    if (l != nullptr) { ASSERT_EQ(run(l), "      ") << l; }
  zdoc_tag* t = convert();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(countdesigns(t), 1);
  const zfolddesign* d = t->foldmodel->designlist;
  EXPECT_EQ(countfaces(d), c.faces);
  EXPECT_EQ(countfolds(d), c.folds);
}

// The fix gap keeps its default of 1.5625 here. A crease ending at 49 is 1 short and gets joined,
// one ending at 47.5 is 2.5 short and leaves a single face without folds. In the last case the top
// cut stops 0.01 to each side of the crease's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertTo3dCleanedCuts,
    ::testing::Values(
        zgapcase{"OneShort", {"FROM 100,50 TO 0,50 TYPE 1", "FROM 50,0 TO 50,49 TYPE 2"}, 2, 1},
        zgapcase{"FarShort", {"FROM 100,50 TO 0,50 TYPE 1", "FROM 50,0 TO 50,47.5 TYPE 2"}, 1, 0},
        zgapcase{"CutEndsAHairOff",
                 {"FROM 100,50 TO 50.01,50 TYPE 1", "FROM 49.99,50 TO 0,50 TYPE 1", "FROM 50,0 TO 50,50 TYPE 2"},
                 2,
                 1}),
    [](const ::testing::TestParamInfo<zgapcase>& i) { return std::string(i.param.name); });

}  // namespace
