// The base-face, bend and reference variables the fold-state writer keeps
// in the flat design for each 3D design.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../ws/oldwsfixture.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldvars.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// A missing variable reads as -999, so a check against 0 also proves that the variable was
// written.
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

// The tests build a small 3D design, save its fold state into the variables of flat_, an old-style
// flat document, and read single variables back by name. Copy 1 is saved under the prefix FOLDA.
// and copy 3 under FOLDA.D3.; animation frames go under ANIM. The numbers in the saved texts are
// those given by the save, not the ones the folds carry.
class FoldStateVars : public FoldDocTest {
 protected:
  // A strip of n 10 x 10 panels joined by named folds.
  zfolddesign* strip(int n) {
    // Face k covers x from 10k to 10k + 10, and fold k lies on x = 10k between faces k and k + 1
    // of the list. So strip(4) has four faces and three folds, named "(,1.00)" to "(,3.00)".
    zfolddesign* d = design({foldtest::square(0, 0, 10)});
    zfoldface* last = d->facelist;
    for (int k = 1; k < n; ++k) {
      zfoldface* f = newfoldface();
      f->outlineitems = foldtest::square(10.0f * k, 0, 10);
      last->next = f;
      zfold* g = fold(d, last, f, 10.0f * k, 0, 10.0f * k, 10, kPi / 2);
      // The name is a heap copy because the tests release it with free().
      g->name = strdup(("(," + std::to_string(k) + ".00)").c_str());
      last = f;
    }
    // Faces were linked in by hand, so the design is counted again before a test uses it.
    countfoldsfaces(d);
    d->basefacep = d->facelist;
    return d;
  }
  olddoc flat_;
};

TEST_F(FoldStateVars, OneFoldWritesBaseFnAndMarksItsFirstFace) {
  zfolddesign* d = strip(2);
  d->facelist->bendshaped = 1;
  definevarbyname(flat_.doc, "FOLDA.");
  // Stale angle values of an earlier save.
  setrealvarbyname(flat_.doc, "FOLDA.BE1B", 1.0f);
  setrealvarbyname(flat_.doc, "FOLDA.BE1E", 1.0f);
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  EXPECT_EQ(real(flat_.doc, "FOLDA.BASEFN"), 1.0f);
  // With one fold both faces touch fold 1 only, so the number alone could not tell them apart. The
  // F says that the first face is meant.
  EXPECT_EQ(text(flat_.doc, "FOLDA.BE1$"), "1F");
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.BE1A"), 3.1415927f);
  // This face was given no bend record, so BE1A is pi and the old BE1B and BE1E must be gone, not
  // merely left unwritten.
  for (const char* gone : {"FOLDA.BE1B", "FOLDA.BE1C", "FOLDA.BE1D", "FOLDA.BE1E"}) EXPECT_FALSE(has(flat_.doc, gone));
  EXPECT_EQ(real(flat_.doc, "FOLDA.NLONG"), 0.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.NMATE"), 0.0f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.LI1$"));
  EXPECT_TRUE(msgok());
}

TEST_F(FoldStateVars, TheFoldsKeepTheirOwnNumbersOnceWritten) {
  zfolddesign* d = strip(4);
  int16_t own = 40;
  // The folds get 40, 39 and 38, numbers that cannot be mistaken for the 1, 2 and 3 of the save.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->number = own--;
  definevarbyname(flat_.doc, "FOLDA.");
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  // Written under the numbers of the save, in list order.
  EXPECT_EQ(real(flat_.doc, "FOLDA.NFOLDS"), 3.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.O1"), 1.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.O3"), 3.0f);
  own = 40;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_EQ(f->number, own--);
  clearmsg();
}

TEST_F(FoldStateVars, AnimationFramesNameTheFoldsByTheirSavedNumbers) {
  // A restore numbers the folds by O<n>; the frames saved beside them must
  // name the same folds.
  zfolddesign* d = strip(4);
  int16_t own = 40;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->number = own--;
  zfold* third = d->foldlist->masterlink->masterlink;
  z3danimation* a = newanimation(doc_, 0);
  a->ahead = newchange();
  addfoldchange(a->ahead, d, third, 1.5f, 0, 0);
  // The other tests of this fixture pass no view. Here the ANIM. variables are checked, and the
  // save gets one.
  auto* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  view->camera.viewangle = 0.5f;
  savedesignfoldvars(doc_, view, d, flat_.doc, 1);
  std::free(view);
  EXPECT_EQ(text(flat_.doc, "FOLDA.I3$"), third->name);
  // Design 1, fold 3, then the angle. The fold carries 38 before and after the save, so 3 can only
  // come from the save's own numbering.
  EXPECT_EQ(text(flat_.doc, "ANIM.R1.F1$"), "1 3 1.500000");
  EXPECT_EQ(third->number, 38);
  clearmsg();
}

TEST_F(FoldStateVars, BendFacesListTheirSavedFoldsAndAngles) {
  zfolddesign* d = strip(4);
  zfoldface* middle = d->facelist->next;
  middle->bendshaped = 1;
  middle->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  // The record starts with D and E, so BE1A is element 2 (2.0) and BE1D is element 0 (0.5).
  const float rec[5] = {0.5f, 1.5f, 2.0f, 2.5f, 3.0f};  // D, E, A, B, C
  std::memcpy(middle->bendrecord, rec, sizeof rec);
  // The second fold has no identity: never saved, never listed.
  std::free(d->foldlist->masterlink->name);
  d->foldlist->masterlink->name = nullptr;
  // A 7 in BE1$ would show that the nameless fold had been listed. The middle face touches folds 1
  // and 2, and only "1" may remain.
  d->foldlist->masterlink->number = 7;
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 3);
  EXPECT_EQ(real(flat_.doc, "FOLDA.D3.NFOLDS"), 2.0f);
  EXPECT_EQ(text(flat_.doc, "FOLDA.D3.BE1$"), "1");
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.D3.BE1A"), 2.0f);
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.D3.BE1B"), 2.5f);
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.D3.BE1C"), 3.0f);
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.D3.BE1D"), 0.5f);
  EXPECT_FLOAT_EQ(real(flat_.doc, "FOLDA.D3.BE1E"), 1.5f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.D3.BASEFN"));
  EXPECT_EQ(real(flat_.doc, "FOLDA.D3.BS1.X1"), 1.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.D3.BS1.SHIFTZ"), 0.0f);
  // The placement belongs to the copy, so saving copy 3 must not write the one of copy 1.
  EXPECT_FALSE(has(flat_.doc, "FOLDA.BS1.X1"));
}

TEST_F(FoldStateVars, RestoredBendEdgesAreWrittenByTheNextSave) {
  zfolddesign* d = strip(3);
  zfoldface* middle = d->facelist->next;
  middle->bendshaped = 1;
  middle->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  const float rec[5] = {0.5f, 1.5f, 2.0f, 2.5f, 3.0f};  // D, E, A, B, C
  std::memcpy(middle->bendrecord, rec, sizeof rec);
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  ASSERT_EQ(text(flat_.doc, "FOLDA.BE1$"), "1 2");
  // The design read back in a later session, then saved again elsewhere.
  zfolddesign* again = strip(3);
  // This strip has neither bendshaped nor a bend record set by the test. The save below can write
  // BE1 only from what the restore puts on the face.
  restorebendedges(doc_, flat_.doc, again, again);
  zfoldface* back = again->facelist->next;
  ASSERT_NE(back->bendrecord, nullptr);
  // A fresh document holds nothing from the first save, so each value found in it was written by
  // the second one.
  olddoc next;
  savedesignfoldvars(doc_, nullptr, again, next.doc, 1);
  EXPECT_EQ(text(next.doc, "FOLDA.BE1$"), "1 2");
  const char* const members[5] = {"D", "E", "A", "B", "C"};
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(real(next.doc, std::string("FOLDA.BE1") + members[i]), rec[i]) << members[i];
  EXPECT_FALSE(has(next.doc, "FOLDA.BE2$"));
  EXPECT_TRUE(msgok());
}

TEST_F(FoldStateVars, NoSavedFoldsStillWritesThePlacement) {
  zfolddesign* d = strip(2);
  // Without its name the only fold has no saved entry. NFOLDS is 0 and no base-face list can be
  // made, but the placement and BASEFN are still written.
  std::free(d->foldlist->name);
  d->foldlist->name = nullptr;
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  EXPECT_EQ(real(flat_.doc, "FOLDA.NFOLDS"), 0.0f);
  EXPECT_FALSE(has(flat_.doc, "FOLDA.BASEF$"));
  EXPECT_EQ(real(flat_.doc, "FOLDA.BS1.Y2"), 1.0f);
  EXPECT_EQ(real(flat_.doc, "FOLDA.BASEFN"), 1.0f);
}

TEST_F(FoldStateVars, ABendFaceTouchedByManyFoldsKeepsTheWholeList) {
  // A hub face with 80 flaps folded onto it: far more than a short buffer holds.
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfoldface* hub = d->facelist;
  hub->bendshaped = 1;
  zfoldface* last = hub;
  std::string expected;
  for (int k = 1; k <= 80; ++k) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::square(100.0f + k, 0, 1);
    last->next = f;
    last = f;
    zfold* g = fold(d, hub, f, 100, 0, 100, 1, kPi);
    g->name = strdup(("(," + std::to_string(k) + ".00)").c_str());
    // Numbers 1 to 80 take 9 + 2 * 71 = 151 digits and 79 spaces, a text of 230 characters.
    expected += (k == 1 ? "" : " ") + std::to_string(k);
  }
  countfoldsfaces(d);
  d->basefacep = hub;
  savedesignfoldvars(doc_, nullptr, d, flat_.doc, 1);
  EXPECT_EQ(text(flat_.doc, "FOLDA.BE1$"), expected);
  // The hub is also the base face, so BASEF$ has to carry the same full list as BE1$.
  EXPECT_EQ(text(flat_.doc, "FOLDA.BASEF$"), expected);
  EXPECT_TRUE(msgok());
}

}  // namespace
