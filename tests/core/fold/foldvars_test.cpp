// The fold state of 3D designs in variables: written into the flat design
// documents and the 3D document, read back when designs are made again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "buildpaths.h"
#include "../ws/oldwsfixture.h"
#include "core/fold/conlines3d.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldvars.h"
#include "core/fold/measure3d.h"
#include "core/fold/sourcedocs3d.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "foldfixture.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
// A build that sets no output directory writes below the working directory. FoldStateShowcase puts
// its files there.
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

constexpr float kPi = 3.14159265f;

// The value -999 stands for a missing variable, so a stored 0 can be told from none.
float real(zdoc_tag* d, const std::string& name) {
  float v = -999.0f;
  if (getrealvarbyname(d, name.c_str(), &v) == 0) return -999.0f;
  return v;
}
std::string text(zdoc_tag* d, const std::string& name) {
  char b[4097];
  if (gettextvarbyname(d, name.c_str(), b, 4096) == 0) return "<none>";
  return b;
}
bool has(zdoc_tag* d, const std::string& name) { return varexists(d, name.c_str()); }

// The tests pass fold state through variables in both directions: a design from panels() is saved
// into flat_, its folds are reset, and the restore has to bring the angles back. Folds are matched
// by their identity text, not by their place in the list, so both sides must use the same name.
// Other tests write the variables by hand to reach entries that a save would not make.
class FoldVars : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    // The zeroed view counts as one whose camera was never set; setcamera() fills it for the tests
    // that need a set one.
    view_ = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  }
  void TearDown() override {
    std::free(view_);
    FoldDocTest::TearDown();
  }
  // Two 10 x 10 panels joined by one fold named by the identity text.
  zfolddesign* panels(const std::string& identity, float angle, int copy = 1) {
    // The squares share the edge x = 10, where the fold lies, and the first one is the base face.
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d->basefacep = d->facelist;
    // The restore gets only the document and the design, so the copy number has to lead it to
    // FOLDA. or to FOLDA.D2. and so on. The save is told the copy as an argument.
    d->copynumber = static_cast<int16_t>(copy);
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, angle);
    f->name = strdup(identity.c_str());
    return d;
  }
  // Angles are in radians here and in degrees in the variables: 0.5235988 is saved as 30 and
  // 0.7853982 as 45.
  void setcamera() {
    view_->camera.distance = 100.0f;
    view_->camera.viewangle = 0.5f;
    view_->camera.azimuth = 0.5235988f;
    view_->camera.elevation = 0.7853982f;
  }
  zview_tag* view_ = nullptr;
  olddoc flat_;
};

TEST_F(FoldVars, SectionsOfANew3dDocument) {
  auto found = [&](zdoc_tag* d, const char* path) {
    const bool r = findsection(d, d->rootsection, path) != nullptr;
    // A failed search may leave a message behind, which would upset the msgok() check at the end
    // of the test.
    clearmsg();
    return r;
  };
  EXPECT_TRUE(found(doc_, "FOLDED"));
  EXPECT_TRUE(found(doc_, "UNFOLDED"));
  EXPECT_FALSE(found(doc_, "UNFOLDED:D1"));
  EXPECT_TRUE(has(doc_, "FOLD."));
  EXPECT_TRUE(has(doc_, "FOLD.NBASES"));
  EXPECT_EQ(iinit3ddoc_impl(doc_, 1), 1);
  EXPECT_TRUE(found(doc_, "UNFOLDED:D1"));
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, EntryTextsOfFrames) {
  struct c {
    float angle, v2, v3;
    const char* want;
  };
  // The angle has six decimals, or eight when it is as small as 0.000003. The other two values are
  // left out when both are negligible, as 0.00009 is. If either counts, both are written so that
  // their places stay fixed: 0 and 0.25 give "0 0.25".
  const c cases[] = {
      {0.000003f, 0, 0, "1 2 0.00000300"},
      {1.5f, 0, 0, "1 2 1.500000"},
      {1.5f, 0, 0.25f, "1 2 1.500000 0 0.25"},
      {1.5f, 0.5f, -2.0f, "1 2 1.500000 0.5 -2"},
      {1.5f, 0.12346f, 0, "1 2 1.500000 0.1235 0"},
      {1.5f, 0.00009f, 0, "1 2 1.500000"},
  };
  for (const c& k : cases) EXPECT_EQ(foldentrytext(1, 2, k.angle, k.v2, k.v3), k.want);
  // Element 2 is written first and is enough when the others are close to their plain values, as
  // 0.005 and 1 are here. Otherwise elements 0, 1, 3 and 4 follow it: 2.0, then 0.5, 2.0, 0.000001
  // and 3.0.
  const float plain[5] = {0.005f, 1, 2.0f, 1, 1};
  EXPECT_EQ(curveentrytext(1, 3, plain), "1 3 2.000000");
  const float bent[5] = {0.5f, 2.0f, 2.0f, 0.000001f, 3.0f};
  EXPECT_EQ(curveentrytext(1, 3, bent), "1 3 2.000000 0.5000 2.0000 0.00000100 3.000000");
}

TEST_F(FoldVars, AnimationsInVariables) {
  zfolddesign* d = panels("(U1,0.12)", kPi);
  // Left over from an earlier save: gone when there is no animation.
  definevarbyname(flat_.doc, "ANIM.");
  setrealvarbyname(flat_.doc, "ANIM.FTIME", 2.0f);
  definevarbyname(flat_.doc, "ANIMC.");
  saveanimvars(doc_, flat_.doc);
  // Removing the root variable has to take its members along, so FTIME is checked as well as ANIM.
  // itself.
  EXPECT_FALSE(has(flat_.doc, "ANIM."));
  EXPECT_FALSE(has(flat_.doc, "ANIM.FTIME"));
  EXPECT_FALSE(has(flat_.doc, "ANIMC."));
  // Only the configurations record: it is current.
  z3danimation* k = newanimation(doc_, 1);
  saveanimvars(doc_, flat_.doc);
  EXPECT_FALSE(has(flat_.doc, "ANIM."));
  // For the configurations record FTIME tells whether it is the current one: 1 here, and 0 below
  // once the ordinary animation is current.
  EXPECT_EQ(real(flat_.doc, "ANIMC.FTIME"), 1.0f);
  // An ordinary animation: one frame behind, one ahead, frame 1 scaled to
  // fit and frame 3 not.
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 3;
  a->firstduration = 2.5f;
  // The frame behind is saved as U1 and the one ahead as R1; with the present pose they make up
  // the three frames.
  a->behind = newchange();
  a->behind->duration = 3.0f;
  addfoldchange(a->behind, d, d->foldlist, 0.000003f, 0, 0);
  a->ahead = newchange();
  addfoldchange(a->ahead, d, d->foldlist, 1.5f, 0, 0.25f);
  // Element 9 is the shift along x. It comes out as 1.2500 in T1$, after the design number and the
  // nine numbers of the rotation.
  adddesignchange(a->ahead, d)->placement.m[9] = 1.25f;
  frametable(a)[1].scaletofit = 1;
  state()->curanim = a;
  saveanimvars(doc_, flat_.doc);
  EXPECT_EQ(real(flat_.doc, "ANIM.FTIME"), 2.5f);
  EXPECT_EQ(real(flat_.doc, "ANIM.U1.TIME"), 3.0f);
  EXPECT_EQ(text(flat_.doc, "ANIM.U1.F1$"), "1 1 0.00000300");
  EXPECT_EQ(text(flat_.doc, "ANIM.R1.F1$"), "1 1 1.500000 0 0.25");
  EXPECT_EQ(text(flat_.doc, "ANIM.R1.T1$"),
            "1 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 1.2500 0.0000 "
            "0.0000 0");
  EXPECT_EQ(real(flat_.doc, "ANIM.SF1"), 1.0f);
  // A frame that is not scaled to fit gets no variable at all instead of a 0.
  EXPECT_FALSE(has(flat_.doc, "ANIM.SF2"));
  EXPECT_FALSE(has(flat_.doc, "ANIM.SF3"));
  EXPECT_EQ(real(flat_.doc, "ANIMC.FTIME"), 0.0f);
  // The save also writes the flag into the record in memory, not only into the document.
  EXPECT_EQ(k->firstduration, 0.0f);
  EXPECT_FALSE(has(flat_.doc, "ANIMC.SF1"));
  // Only fold angles in the frames: animation save level 1.
  EXPECT_EQ(animsavelevel(doc_), 2);
  // This is the 0.25 given to addfoldchange above. With it gone the level drops from 2 to 1,
  // though the frame still holds a moved design.
  a->ahead->folds->values[2] = 0;
  EXPECT_EQ(animsavelevel(doc_), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, ViewSettingsInVariables) {
  // A camera never set: the angles only where missing.
  definevarbyname(flat_.doc, "FOLDA.");
  // These two values differ from the default of 30, so the checks below can tell a kept angle from
  // a filled-in one.
  setrealvarbyname(flat_.doc, "FOLDA.VANGLE", 45.0f);
  setrealvarbyname(flat_.doc, "FOLDA.VELEV", 10.0f);
  state()->graphflag = 7;
  saveviewvars(doc_, flat_.doc, view_);
  EXPECT_EQ(real(flat_.doc, "FOLDA.VANGLE"), 45.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.VELEV"), 10.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.LANGLE"), 30.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.LELEV"), 30.0f);
  // The stored number is worked out from graphflag: 7 gives 2.
  EXPECT_EQ(real(flat_.doc, "FOLDA.GRAPH"), 2.0f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.NLIGHT"));
  // Set: three lights, light 1 under its own names.
  setcamera();
  saveviewvars(doc_, flat_.doc, view_);
  // The angles are now overwritten, 45 by 30 and 10 by 45. The small tolerance is for the
  // conversion from radians to degrees.
  EXPECT_NEAR(real(flat_.doc, "FOLDA.VANGLE"), 30.0f, 1e-4f);
  EXPECT_NEAR(real(flat_.doc, "FOLDA.VELEV"), 45.0f, 1e-4f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.NLIGHT"), 3.0f);
  // The value is below 2^24, so a float holds it exactly and can be compared without a tolerance.
  EXPECT_EQ(real(flat_.doc, "FOLDA.L1COL"), 15132390.0f);
  for (const char* n : {"FOLDA.L2ANG", "FOLDA.L2ELE", "FOLDA.L2COL", "FOLDA.L3ANG", "FOLDA.L3ELE", "FOLDA.L3COL"})
    EXPECT_TRUE(has(flat_.doc, n)) << n;
  // Light 1 uses LANGLE and LELEV, so only lights 2 and 3 have numbered angle variables.
  EXPECT_FALSE(has(flat_.doc, "FOLDA.L1ANG"));
  EXPECT_FALSE(has(flat_.doc, "FOLDA.L4ANG"));
  // The 3D document's own copy has the "FOLD." flags and the eye only with
  // the background flag.
  view_->camera.transparency = 1;
  zfolddesign* focus = panels("(U1,0.12)", kPi);
  state()->focusdesign = focus;
  state()->backgroundflag = 1;
  // Source and target are the same document here, and that selects the prefix FOLD. in place of
  // FOLDA.
  saveviewvars(doc_, doc_, view_);
  EXPECT_EQ(real(doc_, "FOLD.TRANSP"), 0.0f);
  EXPECT_EQ(real(doc_, "FOLD.SHADWI"), 40.0f);
  EXPECT_TRUE(has(doc_, "FOLD.VPTZ"));
  EXPECT_FALSE(has(doc_, "FOLD.CNTRST"));
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, IdentityTextsAndTheirSuffixes) {
  // The item number becomes the part after the comma, 12 giving 0.12. itemfromidentity goes the
  // other way.
  EXPECT_EQ(foldidentity("S:U:U1:FACE1", 12), "(S:U:U1:FACE1,0.12)");
  zdoc_tag* s = flat_.doc;
  definevarbyname(s, "FOLDA.");
  const std::string id = "(S:U:U1:FACE1,0.12)";
  // An entry is three variables with one index: I<n>$ the identity, A<n> the angle and O<n> the
  // order number.
  auto entry = [&](int i, const std::string& t, float a, float o) {
    settextvarbyname(s, ("FOLDA.I" + std::to_string(i) + "$").c_str(), t.c_str());
    setrealvarbyname(s, ("FOLDA.A" + std::to_string(i)).c_str(), a);
    setrealvarbyname(s, ("FOLDA.O" + std::to_string(i)).c_str(), o);
  };
  entry(1, id + "#2", 1.0f, 1);
  entry(2, "(S:U:U1:FACE2,0.12)", 2.0f, 2);
  entry(3, id + "#2", 1.5f, 3);
  zfold f{};
  // No entry has the plain identity, so the two with "#2" are considered, and entry 3 wins over
  // entry 1.
  ASSERT_EQ(restorefoldentry(s, 1, 3, id.c_str(), static_cast<int>(id.size()), &f), 1);
  EXPECT_EQ(f.angle, 1.5f);  // the later of the two
  EXPECT_EQ(f.number, 3);
  // An order number below 1 keeps the fallback from applying.
  setrealvarbyname(s, "FOLDA.O3", 0.0f);
  zfold g{};
  EXPECT_EQ(restorefoldentry(s, 1, 3, id.c_str(), static_cast<int>(id.size()), &g), 0);
  EXPECT_EQ(g.angle, 3.14159265f);
  // An exact entry wins over any suffixed one.
  entry(4, id, 0.75f, 4);
  zfold h{};
  // The count is raised to 4 so that the scan reaches the new entry.
  EXPECT_EQ(restorefoldentry(s, 1, 4, id.c_str(), static_cast<int>(id.size()), &h), 1);
  EXPECT_EQ(h.angle, 0.75f);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, ADesignRestoresAsEachFoldAlone) {
  // Every fold of a design read back at once chooses the entry its own
  // scan would: exact first (with an angle), else the last suffixed one.
  zdoc_tag* s = flat_.doc;
  definevarbyname(s, "FOLDA.");
  const char* ids[] = {"(A,0.01)", "(A,0.01)#2", "(B,0.02)#3", "(C,0.03)", "(B,0.02)#4", "(A,0.01)", "#(D,0.04)"};
  const float orders[] = {1, 2, 0, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) {
    const std::string n = std::to_string(i + 1);
    settextvarbyname(s, ("FOLDA.I" + n + "$").c_str(), ids[i]);
    // Entry 1 gets no angle, so its exact match for the first fold cannot be used and entry 6 must
    // be found instead.
    if (i != 0) setrealvarbyname(s, ("FOLDA.A" + n).c_str(), 0.1f * static_cast<float>(i + 1));
    setrealvarbyname(s, ("FOLDA.O" + n).c_str(), orders[i]);
  }
  setrealvarbyname(s, "FOLDA.NFOLDS", 7.0f);
  zfolddesign* d = panels("(A,0.01)", kPi);
  for (const char* id : {"(B,0.02)", "(C,0.03)", "(D,0.04)", "#(D,0.04)", "(E,0.05)"})
    fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi)->name = strdup(id);
  // The expected values come from the scan for a single fold, run before the restore of the whole
  // design changes the folds.
  std::vector<zfold> alone;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    zfold a{};
    restorefoldentry(s, 1, 7, f->name, static_cast<int>(std::strlen(f->name)), &a);
    alone.push_back(a);
  }
  // Four folds find an entry: A takes entry 6, B entry 5 as the last suffixed one, C entry 4 and
  // "#(D,0.04)" entry 7. "(D,0.04)" finds none, because a leading # is part of the name and not a
  // suffix, and E has no entry.
  EXPECT_EQ(restoredesignfolds(s, d), 4);
  size_t i = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink, ++i) {
    EXPECT_EQ(f->angle, alone[i].angle) << f->name;
    EXPECT_EQ(f->number, alone[i].number) << f->name;
  }
  EXPECT_FLOAT_EQ(d->foldlist->angle, 0.6f);  // entry 1 has no angle: entry 6
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, SavingCopiesOfADesign) {
  zfolddesign* d1 = panels("(U1,0.12)", kPi / 2);
  zfolddesign* d2 = panels("(U1,0.12)", kPi / 4, 2);
  // Too small to count, so the save leaves out both extra values and neither F1 nor S1 appears.
  d1->foldlist->value3 = 0.00005f;
  d1->ignoreconnected = 0;
  d2->ignoreconnected = 1;
  zfolddesign* d3 = panels("(U1,0.12)", kPi / 3, 3);
  savedesignfoldvars(doc_, nullptr, d1, flat_.doc, 1);
  // TRES is written only once a tolerance is set, as the later save with 0.5 shows.
  EXPECT_FALSE(has(flat_.doc, "FOLDA.TRES"));
  EXPECT_EQ(real(flat_.doc, "FOLDA.NFOLDS"), 1.0f);
  EXPECT_EQ(text(flat_.doc, "FOLDA.I1$"), "(U1,0.12)");
  EXPECT_FALSE(has(flat_.doc, "FOLDA.F1"));
  EXPECT_FALSE(has(flat_.doc, "FOLDA.S1"));
  EXPECT_EQ(text(flat_.doc, "FOLDA.BASEF$"), "1");
  EXPECT_EQ(real(flat_.doc, "FOLDA.BS1.X1"), 1.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.IGNCON"), 0.0f);
  savedesignfoldvars(doc_, nullptr, d2, flat_.doc, 2);
  EXPECT_EQ(real(flat_.doc, "FOLDA.D2.NFOLDS"), 1.0f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.D2.IGNCON"));
  // IGNCON is shared by all copies and stays under FOLDA., so it holds the value of the design
  // saved last: 0 after d1, 1 after d2, 0 after d3.
  EXPECT_EQ(real(flat_.doc, "FOLDA.IGNCON"), 1.0f);
  savedesignfoldvars(doc_, nullptr, d3, flat_.doc, 3);
  EXPECT_EQ(real(flat_.doc, "FOLDA.IGNCON"), 0.0f);
  state()->tolerance = 0.5f;
  savedesignfoldvars(doc_, nullptr, d1, flat_.doc, 1);
  EXPECT_EQ(real(flat_.doc, "FOLDA.TRES"), 0.5f);
  // Read back into fresh folds: both extra values 0.
  for (zfolddesign* d : {d1, d2}) {
    d->foldlist->angle = kPi;
    d->foldlist->number = 0;
    d->foldlist->value3 = 9.0f;
  }
  EXPECT_EQ(restoredesignfolds(flat_.doc, d1), 1);
  EXPECT_EQ(restoredesignfolds(flat_.doc, d2), 1);
  EXPECT_FLOAT_EQ(d1->foldlist->angle, kPi / 2);
  EXPECT_EQ(d1->foldlist->value3, 0.0f);
  EXPECT_FLOAT_EQ(d2->foldlist->angle, kPi / 4);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, ClosureCreasesAndExcludedFoldsAreNotSaved) {
  // The conversion marks a rule-206 crease in foldkind; a crease whose
  // first item is rule 101 has no saved place, nor has an excluded fold.
  struct Case {
    int16_t foldkind, linekind, excluded, code;
    // A fold is left out for its kind only when a 5 in foldkind or linekind meets rule 101. Cases
    // three and four have one without the other and are saved; the last case is left out for its
    // excluded flag alone.
    bool saved;
  } const cases[] = {
      {5, 0, 0, 101, false}, {0, 5, 0, 101, false}, {5, 0, 0, 1, true},
      {0, 0, 0, 101, true},  {0, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    zfolddesign* d = panels("(K1,0.01)", kPi / 2);
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi / 3);
    f->name = strdup("(K2,0.02)");
    f->items = foldtest::outline({{10, 0}, {10, 10}}, c.code);
    f->foldkind = c.foldkind;
    f->linekind = c.linekind;
    f->excluded = c.excluded;
    // Each case starts without variables, so an I2$ from an earlier case cannot pass for a new
    // one.
    deletevarbyname(flat_.doc, "FOLDA.");
    savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
    // The fold K1 is saved in every case, so the count is 2 with the tested fold and 1 without it.
    EXPECT_EQ(real(flat_.doc, "FOLDA.NFOLDS"), c.saved ? 2.0f : 1.0f) << c.foldkind << c.linekind << c.excluded;
    EXPECT_EQ(text(flat_.doc, "FOLDA.I2$"), c.saved ? "(K2,0.02)" : "<none>");
  }
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, ALongSectionPathSavesAndRestores) {
  const std::string path(300, 'S');
  const std::string id = foldidentity(path.c_str(), 12);
  // The identity is 300 + 7 = 307 characters long, so one cut at 256 anywhere on the way would no
  // longer match.
  ASSERT_GT(id.size(), 256u);
  zfolddesign* d = panels(id, 1.25f);
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  d->foldlist->angle = kPi;
  d->foldlist->number = 0;
  EXPECT_EQ(restoredesignfolds(flat_.doc, d), 1);
  EXPECT_EQ(d->foldlist->angle, 1.25f);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, BendEdgesEndAtTheFirstIncompleteMember) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  fold(d, a, b, 10, 0, 10, 10, kPi)->name = strdup("(U1,0.01)");
  fold(d, b, c, 20, 0, 20, 10, kPi)->name = strdup("(U1,0.02)");
  zdoc_tag* s = flat_.doc;
  definevarbyname(s, "FOLDA.");
  settextvarbyname(s, "FOLDA.I1$", "(U1,0.01)");
  settextvarbyname(s, "FOLDA.I2$", "(U1,0.02)");
  // Only the middle face touches both folds, so the list "1 2" picks b.
  settextvarbyname(s, "FOLDA.BE1$", "1 2");
  setrealvarbyname(s, "FOLDA.BE1A", 2.0f);
  setrealvarbyname(s, "FOLDA.BE1D", 0.5f);
  // BE2 has no angle A, and that ends the reading. BE3 is complete and names a face, but it comes
  // after the gap and is not used, so c gets no record.
  settextvarbyname(s, "FOLDA.BE2$", "1");
  settextvarbyname(s, "FOLDA.BE3$", "2");
  setrealvarbyname(s, "FOLDA.BE3A", 1.0f);
  restorebendedges(doc_, s, d, d);
  ASSERT_NE(b->bendrecord, nullptr);
  // The order is D, E, A, B, C. D and A were given; E falls back to 0, B and C to pi.
  const float want[5] = {0.5f, 0, 2.0f, kPi, kPi};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b->bendrecord[i], want[i]) << i;
  EXPECT_EQ(a->bendrecord, nullptr);
  EXPECT_EQ(c->bendrecord, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, TheBaseFaceCheckOfOneFoldMeasuresTheArcsOfTheFirstFace) {
  zitemtree* u1 = flat_.section(flat_.root(), "U1", 100);
  // The bulge reaches y = 15, so this line is 0.05 from the face. Measured to the straight edge at
  // y = 10 it would be 5.05 off and count as away.
  flat_.line(u1, 5, 2, 15.05f, 8, 15.05f);  // just above the first face's bulge
  flat_.line(u1, 6, 2, 20, 8, 20);          // well away from it
  zfolddesign* d = panels("(U1,0.12)", kPi);
  // The first face's top bulges out as a half circle up to y = 15.
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The third side of the outline runs from (10,10) to (0,10) and is turned into an arc about
  // (5,10).
  zlineitem* top = asline(o->next->next);
  top->geom.radius = 5;
  top->geom.centrex = 5;
  top->geom.centrey = 10;
  top->geom.sweep = 3.14159265f;
  // The stored length is still that of the straight side and has to follow the new geometry.
  calcitemlength(top);
  idelitemlist_impl(&d->facelist->outlineitems);
  d->facelist->outlineitems = o;
  zdoc_tag* s = flat_.doc;
  definevarbyname(s, "FOLDA.");
  setrealvarbyname(s, "FOLDA.BASEFN", 1.0f);
  const struct {
    int item, away, swapped;
  } cases[] = {{5, 0, 0}, {6, 1, 1}};
  for (const auto& c : cases) {
    settextvarbyname(s, "FOLDA.LI1$", foldidentity("U1", c.item).c_str());
    // Starting from -1 shows whether the call sets the result, since both 0 and 1 are valid
    // answers.
    int away = -1;
    EXPECT_EQ(basefaceswapped(s, d, "FOLDA.", &away), c.swapped) << c.item;
    EXPECT_EQ(away, c.away) << c.item;
  }
}

TEST_F(FoldVars, DamagedVariablesGiveDefaults) {
  zfolddesign* d = panels("(U1,0.12)", kPi);
  zdoc_tag* s = flat_.doc;
  definevarbyname(s, "FOLDA.");
  settextvarbyname(s, "FOLDA.I1$", "(U1,0.12)");
  // A1$ is a text variable and A1 a real one, so entry 1 matches the fold but has no angle to
  // give.
  settextvarbyname(s, "FOLDA.A1$", "text");
  // A negative, a huge and a not-a-number count must all end with nothing restored and the angle
  // left at pi.
  for (float n : {-1.0f, 1e9f, NAN}) {
    setrealvarbyname(s, "FOLDA.NFOLDS", n);
    d->foldlist->number = 0;
    EXPECT_EQ(restoredesignfolds(s, d), 0) << n;
    EXPECT_EQ(d->foldlist->angle, kPi);
  }
  deletevarbyname(s, "FOLDA.NFOLDS");
  settextvarbyname(s, "FOLDA.NFOLDS$", "x");
  EXPECT_EQ(restoredesignfolds(s, d), 0);
  // Three ways to fail: no brackets, a text that stops early, and a section that does not exist.
  // Each gives null.
  EXPECT_EQ(itemfromidentity(s, "U1,0.12"), nullptr);
  EXPECT_EQ(itemfromidentity(s, "(U1"), nullptr);
  EXPECT_EQ(itemfromidentity(s, "(NOWHERE,0.12)"), nullptr);
  zfold* out[4];
  // The design has no folds numbered 7, 8 or 9, so no entry of the array is filled.
  EXPECT_EQ(foldsfromnumbers(s, d, 1, "7 8 9", out, 4), 0);
  EXPECT_EQ(restorebasetransform(s, "FOLDA.BS", d), 0);
  // A base-face list naming folds that are not there, and no placement.
  settextvarbyname(s, "FOLDA.BASEF$", "7 8 x");
  definevarbyname(s, "FOLDA.BS1.");
  settextvarbyname(s, "FOLDA.BS1.X1$", "x");
  // ibfoldanglesaved_impl takes its designs, their variables and the request to fold from the 3D
  // state, so these three are set before the call.
  state()->newdesigns = d;
  state()->sourcedocument = s;
  state()->refoldrequested = 1;
  zfoldface* base = nullptr;
  EXPECT_EQ(ibfoldanglesaved_impl(doc_, &base), 1);
  EXPECT_EQ(d->basefacep, d->facelist);  // a one-fold design takes its first face
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, EmbeddedNamesAndSourceDocuments) {
  zfolddesign* a = panels("(U1,0.12)", kPi);
  zfolddesign* b = panels("(U1,0.12)", kPi, 2);
  // The two names differ in folder, separator and case but count as one embedded design, because
  // only the file name is compared and case is ignored.
  std::snprintf(a->designname, sizeof a->designname, "C:\\work\\Box.QRD");
  std::snprintf(b->designname, sizeof b->designname, "/other/box.qrd");
  EXPECT_EQ(iget3dNumberEmbed_impl(doc_), 1);
  char name[260];
  // Designs are numbered from 1. Number 0 returns 0 and gives an empty name.
  EXPECT_EQ(iget3dEmbedDesign_impl(doc_, 0, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(iget3dEmbedDesign_impl(doc_, 1, name), 1);
  EXPECT_EQ(iCompareEmbedNames_impl(doc_, "D:\\x\\BOX.qrd"), 1);
  EXPECT_EQ(iCompareEmbedNames_impl(doc_, "tray.qrd"), 0);
  // Both designs carry the old name, so two are changed.
  EXPECT_EQ(iUpdateEmbedNames_impl(doc_, "box.qrd", "/new/tray.qrd"), 2);
  EXPECT_EQ(iCompareEmbedNames_impl(doc_, "tray.qrd"), 1);
  // Source names: a name that would run the text past 258 is skipped,
  // later short ones still come.
  olddoc s1, s2, s3;
  std::snprintf(s1.doc->docfilename, sizeof s1.doc->docfilename, "/a/one.qrd");
  // With ".qrd" this name has 259 characters and cannot fit within 258 even alone.
  std::snprintf(s2.doc->docfilename, sizeof s2.doc->docfilename, "/a/%s.qrd", std::string(255, 'L').c_str());
  std::snprintf(s3.doc->docfilename, sizeof s3.doc->docfilename, "/a/three.qrd");
  zfolddesign* c = panels("(U1,0.12)", kPi);
  a->sourcedoc = s1.doc;
  b->sourcedoc = s2.doc;
  c->sourcedoc = s3.doc;
  state()->nbases = 3;
  char names[300];
  EXPECT_EQ(iGetUnfoldDesNames_impl(doc_, names), 2);
  EXPECT_STREQ(names, "one.qrd,three.qrd");
  // The comma is not counted: a name that brings the text to 258 without it
  // still comes, and then nothing more fits.
  std::snprintf(s2.doc->docfilename, sizeof s2.doc->docfilename, "/a/%s.qrd", std::string(247, 'L').c_str());
  EXPECT_EQ(iGetUnfoldDesNames_impl(doc_, names), 2);
  EXPECT_EQ(std::strlen(names), 259u);
  // Only the design that came from s1 loses its source; the other two sources remain.
  iClearUnfolddocPtr_impl(doc_, s1.doc);
  EXPECT_EQ(a->sourcedoc, nullptr);
  EXPECT_EQ(state()->nsourcedocs, 2);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldVars, FoldAnglesOfSourcesAndStaleCopies) {
  std::snprintf(flat_.doc->docfilename, sizeof flat_.doc->docfilename, "/x/tray.qrd");
  state()->sourcedocument = flat_.doc;
  state()->nbases = 1;
  // One design without folds, its copies where it stands: no fold angles.
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->basefacep = d->facelist;
  d->sourcedoc = flat_.doc;
  std::snprintf(d->designname, sizeof d->designname, "tray.qrd");
  // The names differ only in case, so this design counts as a copy of the first.
  zfolddesign* c = design({foldtest::square(0, 0, 10)});
  c->basefacep = c->facelist;
  std::snprintf(c->designname, sizeof c->designname, "TRAY.QRD");
  EXPECT_EQ(iHasFoldAngles_impl(doc_), 0);
  // Without folds, a face moved by as little as 0.02 is already something to save.
  c->facelist->facetransform.m[9] = 0.02f;
  EXPECT_EQ(iHasFoldAngles_impl(doc_), 1);
  // A design without a name: copy 1 only, stale copies from 1 on removed.
  d->designname[0] = c->designname[0] = '\0';
  // This removes the second design, so one copy is left and FOLDA.D2. and FOLDA.D3. are stale.
  freedesignlist(&d->next, 0);
  for (int k = 2; k <= 3; ++k) {
    const std::string r = "FOLDA.D" + std::to_string(k) + ".";
    definevarbyname(flat_.doc, r.c_str());
    setrealvarbyname(flat_.doc, (r + "NFOLDS").c_str(), 1.0f);
  }
  isavefoldanglesindes_impl(doc_, nullptr);
  EXPECT_EQ(real(flat_.doc, "FOLDA.NFOLDS"), 0.0f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.D2."));
  EXPECT_FALSE(has(flat_.doc, "FOLDA.D3."));
  EXPECT_TRUE(msgok());
  // Save levels of the live designs.
  EXPECT_EQ(threedsavelevel(doc_), 0);
  d->edgecrush = 1;
  EXPECT_EQ(threedsavelevel(doc_), 2);
  d->edgecrush = 0;
  // A reboard face counts though the design was never drawn: the level
  // runs the reboard set-up itself.
  d->reboardstate = 0;
  d->facelist->reboardflag = 1;
  EXPECT_EQ(threedsavelevel(doc_), 2);
  EXPECT_EQ(d->reboardstate, 1);
  d->facelist->reboardflag = 0;
  // The call above left the state at 1, so it is reset along with the flag before the next checks.
  d->reboardstate = 0;
  ASSERT_EQ(threedsavelevel(doc_), 0);
  // A layered board, and the 3D dimensions when no design asks for more.
  d->board.nliners = 1;
  // A liner of 0.006 raises the level and one of 0.005 does not, so the two values stand on either
  // side of the limit.
  d->board.liners[0].caliper = 0.006f;
  EXPECT_EQ(threedsavelevel(doc_), 2);
  d->board.liners[0].caliper = 0.005f;
  EXPECT_EQ(threedsavelevel(doc_), 0);
  struct {
    int16_t twoln, textlen;
    int level;
  } dims[] = {{0, 0, 0}, {0, 4, 1}, {2, 0, 2}, {1, 3, 2}};
  for (const auto& c : dims) {
    auto* m = new z3ddim;
    m->twoln = c.twoln;
    m->textlen = c.textlen;
    state()->dims3d.push_back(m);
    EXPECT_EQ(threedsavelevel(doc_), c.level) << c.twoln << " " << c.textlen;
    delete m;
    // The list holds a bare pointer to the dimension just deleted, so it is emptied before the
    // state is used again.
    state()->dims3d.clear();
  }
  // Construction lines of either list of the editing tools.
  for (int list = 0; list < 2; ++list) {
    state()->conlines[list] = new z3dconlinerec;
    EXPECT_EQ(threedsavelevel(doc_), 2) << list;
    freeconlinelist(&state()->conlines[list]);
  }
  // Back at 0, the level shows that both lists were really emptied and that no earlier step left a
  // mark.
  EXPECT_EQ(threedsavelevel(doc_), 0);
}

TEST_F(FoldVars, ExtentMarksOfDesignsAndRanges) {
  for (int i = 0; i < 4; ++i) panels("(U1,0.12)", kPi);
  zfolddesign* third = designbynumber(state()->designlist, 3);
  // The design may be named with or without brackets.
  for (const char* t : {"D3", "(D3)"}) {
    third->extentflag = 1;
    iclear3dextend1_impl(t);
    EXPECT_EQ(third->extentflag, 0) << t;
  }
  auto* r = new zdesignrange{2, 4, 1, nullptr};
  state()->ranges = r;
  state()->ranges = new zdesignrange{3, 3, 1, r};
  // Design 3 lies in both ranges, and the one from 2 to 4 is returned although the range of design
  // 3 alone stands first in the list.
  EXPECT_EQ(finddesignrange(doc_, 3), r);
  iclear3dextend1_impl("D3");
  // Clearing a single design also clears the range it belongs to.
  EXPECT_EQ(r->extentflag, 0);
  r->extentflag = 1;
  // There are only four designs, "3" lacks the D and "(x)" names nothing, so none of these may
  // touch the flag.
  for (const char* t : {"D9", "3", "(x)"}) iclear3dextend1_impl(t);
  EXPECT_EQ(r->extentflag, 1);
  state()->extents = new zextentnode{third, nullptr};
  iclear3dextend_impl(doc_, 0);
  EXPECT_EQ(r->extentflag, 0);
  EXPECT_EQ(state()->extents, nullptr);
}

TEST_F(FoldVars, RandomPosesSaveAndRestore) {
  // The fixed seed repeats the same poses on each run, so a failure can be reproduced.
  std::mt19937 rng(126);
  // The limits stay short of pi, the value the folds are reset to, so a drawn angle cannot be
  // confused with one that was not restored.
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  const int designs = livefolddesigns(), folds = livechangefolds();
  for (int round = 0; round < 20; ++round) {
    const int copies = 1 + static_cast<int>(rng() % 4);
    std::vector<zfolddesign*> ds;
    std::vector<float> want;
    for (int c = 1; c <= copies; ++c) {
      ds.push_back(panels("(U1,0.12)", angle(rng), c));
      // About half of the designs get no second angle, which covers both the written and the
      // omitted variable.
      ds.back()->foldlist->angle2 = rng() % 2 == 0 ? 0.0f : angle(rng);
      want.push_back(ds.back()->foldlist->angle);
    }
    z3danimation* a = newanimation(doc_, 0);
    a->framecount = 2;
    a->ahead = newchange();
    addfoldchange(a->ahead, ds[0], ds[0]->foldlist, angle(rng), 0, 0);
    setcamera();
    // All copies go into one document, each under its own number; only the first save carries the
    // view.
    for (int c = 0; c < copies; ++c) savedesignfoldvars(doc_, c == 0 ? view_ : nullptr, ds[c], flat_.doc, c + 1);
    for (int c = 0; c < copies; ++c) {
      // The second angle is kept here because the fold is cleared before the restore.
      const float a2 = ds[c]->foldlist->angle2;
      ds[c]->foldlist->angle = kPi;
      ds[c]->foldlist->angle2 = 0;
      ds[c]->foldlist->number = 0;
      ASSERT_EQ(restoredesignfolds(flat_.doc, ds[c]), 1);
      EXPECT_NEAR(ds[c]->foldlist->angle, want[static_cast<size_t>(c)], 1e-6f);
      // Second angles of 0.0001 or less are not saved and come back as 0.
      EXPECT_NEAR(ds[c]->foldlist->angle2, std::fabs(a2) > 1e-4f ? a2 : 0.0f, 1e-6f);
    }
    // The frames were built from pointers to these designs and folds, so they are freed before the
    // designs.
    freeallanimations(doc_);
    freedesignlist(&state()->designlist, 0);
  }
  // The counts taken before the first round must be reached again, or a round has left designs or
  // frame entries behind.
  EXPECT_EQ(livefolddesigns(), designs);
  EXPECT_EQ(livechangefolds(), folds);
  EXPECT_TRUE(msgok());
}

// A flat design of two panels joined by fold line 12, placed twice in a 3D
// document, folded, animated, saved, opened again and folded back from its
// variables.
TEST_F(FoldVars, FoldStateShowcase) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  fs::create_directories(dir);
  const std::string file = (dir / "folded.QRD").string();
  zitemtree* u1 = flat_.section(flat_.root(), "U1", 100);
  const float outline[][4] = {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 0, 10}, {0, 10, 0, 0}};
  for (int i = 0; i < 4; ++i) flat_.line(u1, i + 1, outline[i][0], outline[i][1], outline[i][2], outline[i][3]);
  // The crease lies at x = 10 as item 12 of U1, the same line and identity that panels() gives its
  // fold.
  flat_.line(u1, 12, 10, 0, 10, 10)->typecode = 2;
  std::snprintf(flat_.doc->docfilename, sizeof flat_.doc->docfilename, "%s", file.c_str());
  const std::string id = foldidentity("U1", 12);
  // The identity must lead back to a real item of the flat design before the rest of the test can
  // rely on it.
  ASSERT_NE(itemfromidentity(flat_.doc, id.c_str()), nullptr);

  zfolddesign* c1 = panels(id, kPi / 2);
  zfolddesign* c2 = panels(id, kPi / 4, 2);
  for (zfolddesign* d : {c1, c2}) {
    d->sourcedoc = flat_.doc;
    std::snprintf(d->designname, sizeof d->designname, "%s", file.c_str());
  }
  // Two placements of one flat design: both have the same source and name and differ in copy
  // number and angle.
  state()->nbases = 2;
  setcamera();
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 2;
  a->ahead = newchange();
  addfoldchange(a->ahead, c1, c1->foldlist, 1.5f, 0, 0);
  a->ahead->duration = 3.0f;
  state()->curanim = a;
  EXPECT_EQ(isavefoldanglesindes_impl(doc_, view_), 0);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(savedesignfile(flat_.doc, file.c_str(), 0), 1) << std::string(gwork->messagecode, 6);

  olddoc back;
  ASSERT_EQ(restoredesignfile(back.doc, file.c_str()), 1) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(real(back.doc, "FOLDA.NFOLDS"), 1.0f);
  EXPECT_EQ(real(back.doc, "FOLDA.D2.NFOLDS"), 1.0f);
  EXPECT_EQ(text(back.doc, "ANIM.R1.F1$"), "1 1 1.500000");
  // There was no configurations record, so its group must not appear in the file either.
  EXPECT_FALSE(has(back.doc, "ANIMC."));

  // A new 3D document over the opened design: its designs are made again
  // flat, and their fold builder reads each fold's saved values.
  zdoc_tag* doc2 = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc2);
  newfolddocument(doc2, false);
  new3dstate(&doc2->foldmodel);
  zdoc_tag* keep = doc_;
  // The fixture's helpers work through doc_, so it is switched to the new document before panels()
  // is called. Up to the switch back the checks use EXPECT, which does not leave the function; an
  // ASSERT could return with doc_ still pointing at doc2.
  doc_ = doc2;
  zfolddesign* r1 = panels(id, kPi);
  zfolddesign* r2 = panels(id, kPi, 2);
  // With no base face set, the call below has to find it from the saved variables.
  r1->basefacep = r2->basefacep = nullptr;
  state()->newdesigns = r1;
  state()->sourcedocument = back.doc;
  state()->refoldrequested = 1;
  // The angles are read here, each copy from its own variables; the base faces follow in the next
  // call.
  for (zfolddesign* d : {r1, r2}) restoredesignfolds(back.doc, d);
  zfoldface* base = nullptr;
  EXPECT_EQ(ibfoldanglesaved_impl(doc2, &base), 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(base, r1->facelist);
  EXPECT_EQ(r1->basefacep, r1->facelist);
  EXPECT_EQ(r2->basefacep, r2->facelist);
  char out[128];
  std::snprintf(out, sizeof out, "angles\t%.6f %.6f\n", static_cast<double>(r1->foldlist->angle),
                static_cast<double>(r2->foldlist->angle));
  std::ofstream((dir / "restored.txt").string()) << out;
  EXPECT_NEAR(r1->foldlist->angle, kPi / 2, 1e-6f);
  EXPECT_NEAR(r2->foldlist->angle, kPi / 4, 1e-6f);
  doc_ = keep;
  // doc2 is about to be freed, so the current document is moved off it first.
  setcurdoc(doc_);
  // This releases what the document holds; the block itself came from calloc and is freed
  // separately.
  freedoc(doc2);
  std::free(doc2);
}

}  // namespace
