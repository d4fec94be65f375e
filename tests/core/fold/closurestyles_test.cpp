// Closure ends: the four panels of a carton end recognised by their shapes,
// the flexes their set-up gives, and the panels found from seam folds.
#include "core/fold/closurestyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fold/closureflaps.h"
#include "core/fold/closurepanels.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/mfg/loops.h"
#include "core/fold/overlappanels.h"
#include "core/lang/varstore.h"
#include "core/geom/itemends.h"
#include "tests/core/fold/foldfixture.h"

namespace {

struct corner {
  float x, y;
  int16_t code;  // of the edge to the next corner
};

// A closed outline through the corners moved by dx.
zitem* poly(std::initializer_list<corner> pts, float dx = 0.0f) {
  std::vector<corner> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const corner a = p[i], b = p[(i + 1) % p.size()];
    zlineitem* l = newlinexy(a.x + dx, a.y, b.x + dx, b.y);
    l->typecode = a.code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Caliper 0.5: T = 2. Large panels 100 wide, small ones 40 (d = 20).
zitem* hookpanel(float dx) {
  return poly({{-50, 0, 2}, {50, 0, 1}, {50, 25, 1}, {50, 30, 1}, {30, 30, 1}, {30, 20, 1}, {-30, 20, 1},
               {-30, 30, 1}, {-50, 30, 1}, {-50, 25, 1}},
              dx);
}
zitem* trappanel(float dx) {
  return poly({{-50, 0, 2}, {50, 0, 1}, {30, 20, 1}, {30, 30, 1}, {-30, 30, 1}, {-30, 20, 1}}, dx);
}
zitem* rightpanel(float dx) { return poly({{-20, 0, 2}, {20, 0, 1}, {0, 20, 1}, {-10, 28, 1}, {-20, 20, 1}}, dx); }
zitem* leftpanel(float dx) { return poly({{-20, 0, 2}, {20, 0, 1}, {20, 20, 1}, {10, 28, 1}, {0, 20, 1}}, dx); }
// Flap closures: rectangles 100 x 20 and small panels with a creased
// diagonal and a shaped back edge (mirrored: diagonal on the left).
zitem* rectpanel(float dx) { return poly({{-50, 0, 2}, {50, 0, 1}, {50, 20, 1}, {-50, 20, 1}}, dx); }
zitem* diagpanel(float dx, bool mirrored) {
  if (!mirrored) return poly({{-20, 0, 2}, {20, 0, 2}, {0, 20, 1}, {-10, 10, 1}, {-20, 10, 1}}, dx);
  return poly({{-20, 0, 2}, {20, 0, 1}, {20, 10, 1}, {10, 10, 1}, {0, 20, 2}}, dx);
}

// Tuck closures: large panels with a slanted crease at one end and a
// shaped back edge, small panels with a cut diagonal and a shaped end.
const std::vector<corner> kTuckLarge = {{-50, 0, 2}, {50, 0, 1}, {50, 28, 1}, {10, 28, 1}, {0, 20, 1}, {-30, 20, 2}};
const std::vector<corner> kTuckSmall = {{-20, 0, 2}, {20, 0, 1}, {20, 20, 1}, {0, 20, 1}, {-10, 10, 1}};
// The same shape drawn mirror-wise: x negated, still counter-clockwise.
std::vector<corner> mirrored(const std::vector<corner>& p) {
  const size_t n = p.size();
  std::vector<corner> out(n);
  for (size_t j = 0; j < n; ++j) out[j] = {-p[(n - j) % n].x, p[(n - j) % n].y, p[(n - j - 1 + n) % n].code};
  return out;
}
zitem* polyof(const std::vector<corner>& p, float dx) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const corner a = p[i], b = p[(i + 1) % p.size()];
    zlineitem* l = newlinexy(a.x + dx, a.y, b.x + dx, b.y);
    l->typecode = a.code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

class ClosureStyles : public FoldDocTest {
 protected:
  struct end {
    zfolddesign* d;
    zclosurereq q[kClosurePanels];
    zfoldface* flaps[kClosurePanels];
  };
  // Four panels side by side (hinge middles at x = 0, 200, 400, 500), each
  // hinged on a body face and with a flap across a seam fold.
  end make(std::initializer_list<zitem* (*)(float)> shapes, float caliper = 0.5f) {
    end e{};
    e.d = design({});
    e.d->reals3[1] = caliper;
    const float at[kClosurePanels] = {0, 200, 400, 500};
    int i = 0;
    zfoldface* body = addface(e.d, foldtest::square(0, -100, 50));
    for (auto shape : shapes) {
      zfoldface* face = addface(e.d, shape(at[i]));
      e.flaps[i] = addface(e.d, foldtest::square(at[i], 200, 5));
      zfold* hinge = fold(e.d, face, body, at[i] - 10, 0, at[i] + 10, 0, 3.14159265f);
      hinge->items = newlinexy(at[i] - 10, 0, at[i] + 10, 0);
      asline(hinge->items)->typecode = 2;
      hinge->mid[0] = at[i];
      hinge->mid[1] = 0;
      zfold* seam = fold(e.d, face, e.flaps[i], at[i], 20, at[i] + 5, 20, 3.14159265f);
      seam->items = newlinexy(at[i], 20, at[i] + 5, 20);
      asline(seam->items)->typecode = 101;
      seam->foldkind = 5;
      e.q[i] = {face, e.d, hinge};
      ++i;
    }
    countfoldsfaces(e.d);
    return e;
  }
  zfoldface* addface(zfolddesign* d, zitem* outline) {
    zfoldface* f = newfoldface();
    f->outlineitems = outline;
    zfoldface** slot = &d->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    return f;
  }
};

TEST_F(ClosureStyles, RecognisedStylesInModeZeroChangeNothing) {
  struct stylecase {
    std::vector<zitem* (*)(float)> shapes;
    int style;
    bool swapped;
  };
  auto rect = [](float dx) { return rectpanel(dx); };
  auto diag = [](float dx) { return diagpanel(dx, false); };
  auto mdiag = [](float dx) { return diagpanel(dx, true); };
  const std::vector<stylecase> cases = {
      {{hookpanel, trappanel, rightpanel, leftpanel}, 1, false},
      {{hookpanel, trappanel, leftpanel, rightpanel}, 1, true},
      {{rect, rect, diag, diag}, 2, false},
      {{rect, rect, mdiag, mdiag}, 5, false},
      {{[](float dx) { return polyof(kTuckLarge, dx); }, [](float dx) { return polyof(kTuckLarge, dx); },
        [](float dx) { return polyof(kTuckSmall, dx); }, [](float dx) { return polyof(kTuckSmall, dx); }},
       4, false},
      // Found only on the mirrored pass.
      {{[](float dx) { return polyof(mirrored(kTuckLarge), dx); },
        [](float dx) { return polyof(mirrored(kTuckLarge), dx); },
        [](float dx) { return polyof(mirrored(kTuckSmall), dx); },
        [](float dx) { return polyof(mirrored(kTuckSmall), dx); }},
       7, false},
      // The two large panels differ in width by T: no style.
      {{hookpanel, [](float dx) { return poly({{-51, 0, 2}, {51, 0, 1}, {31, 20, 1}, {31, 30, 1}, {-31, 30, 1},
                                               {-31, 20, 1}}, dx); },
        rightpanel, leftpanel},
       0, false},
  };
  for (const stylecase& c : cases) {
    end e = make({c.shapes[0], c.shapes[1], c.shapes[2], c.shapes[3]});
    zfoldface* third = e.q[2].face;
    const int style = recogniseclosure(doc_, e.q, kClosurePanels, 0, false, nullptr);
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(e.q[2].face != third, c.swapped);
    for (zfoldface* f = e.d->facelist; f != nullptr; f = f->next) EXPECT_EQ(f->bendrecord, nullptr);
    for (zfold* f = e.d->foldlist; f != nullptr; f = f->masterlink) EXPECT_EQ(f->angle2, 0.0f);
  }
  // Not four panels, or a panel without hinge: nothing.
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  EXPECT_EQ(recogniseclosure(doc_, e.q, 3, 1, false, nullptr), 0);
  e.q[1].hinge = nullptr;
  EXPECT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 0);
}

TEST_F(ClosureStyles, LockClosureFlexesItsFlaps) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 1);
  clearmsg();
  const float* r = e.q[1].face->bendrecord;
  ASSERT_NE(r, nullptr);
  const float want1[5] = {2.625f, 5.25f, -3.0834150f, 2.9088821f, 3.1415927f};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[k], want1[k], 1e-6f) << k;
  const float want2[5] = {2.625f, 5.25f, 2.8507047f, -2.8507047f, 3.1415927f};
  for (int i = 2; i < 4; ++i) {
    ASSERT_NE(e.flaps[i]->bendrecord, nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(e.flaps[i]->bendrecord[k], want2[k], 1e-6f) << i << ' ' << k;
    EXPECT_TRUE(faceflexed(e.flaps[i]));
  }
  EXPECT_EQ(e.flaps[0]->bendrecord, nullptr);
  EXPECT_NEAR(e.q[1].hinge->angle, 1.5707964f, 1e-6f);
  const float values[4][2] = {{-0.4f, 0.4f}, {0.5f, -0.5f}, {-0.1f, 0.1f}, {-0.1f, 0.1f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(e.q[i].hinge->angle2, values[i][0]);
    EXPECT_FLOAT_EQ(e.q[i].hinge->value3, values[i][1]);
  }
}

TEST_F(ClosureStyles, LockClosureSplitsItsPanelsInTheSplittingMode) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  auto count = [&] {
    int n = 0;
    for (zfoldface* f = e.d->facelist; f != nullptr; f = f->next) ++n;
    return n;
  };
  const int faces = count();
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 2, false, nullptr), 1);
  clearmsg();
  // The second panel and the two small ones each give a new flexing part.
  EXPECT_EQ(count(), faces + 3);
  EXPECT_TRUE(faceflexed(e.q[1].face));
  int flexed = 0;
  for (zfoldface* f = e.d->facelist; f != nullptr; f = f->next) flexed += faceflexed(f) ? 1 : 0;
  EXPECT_EQ(flexed, 3);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(faceflexed(e.flaps[i]));
}

TEST(ClosureTemplates, EdgeAndVertexCodes) {
  // A 40 x 20 rectangle on its hinge: a straight crease edge passes "2" and
  // fails "1"; a loose vertex tolerates 0.14 of its longer edge.
  zitem* box = poly({{-20, 0, 2}, {20, 0, 1}, {20, 20, 1}, {-20, 20, 1}});
  const zcoord_tag rect[] = {{20, 0}, {20, 20}, {-20, 20}, {-20, 0}};
  zmatchedpoints m;
  EXPECT_EQ(matchpaneltemplate(box, false, 0.5f, rect, "1111", "1112", &m), 1);
  EXPECT_EQ(m.count, 4);
  EXPECT_EQ(matchpaneltemplate(box, false, 0.5f, rect, "1111", "1111", &m), 0);
  const zcoord_tag off[] = {{20, 0}, {20, 26}, {-20, 20}, {-20, 0}};
  EXPECT_EQ(matchpaneltemplate(box, false, 0.5f, off, "1111", "1112", &m), 0);
  // 6 off, tolerance 2 + 0.14 x 40 = 7.6.
  EXPECT_EQ(matchpaneltemplate(box, false, 0.5f, off, "1011", "1112", &m), 1);
  EXPECT_EQ(matchpaneltemplate(nullptr, false, 0.5f, rect, "1111", "1112", &m), 0);
  idelitemlist_impl(&box);
}

TEST_F(ClosureStyles, PanelsFromSeamFolds) {
  // No seam fold, one, or five: no closure, the result style 0.
  for (int seams : {0, 1, 5}) {
    zfolddesign* d = design({});
    d->reals3[1] = 0.5f;
    zfoldface* a = addface(d, foldtest::square(0, 0, 10));
    for (int k = 0; k < seams; ++k) {
      zfoldface* b = addface(d, foldtest::square(20 * (k + 1), 0, 10));
      zfold* f = fold(d, a, b, 0, 0, 10, 0, 3.14159265f);
      f->items = newlinexy(0, 0, 10, 0);
      asline(f->items)->typecode = 101;
      f->foldkind = 5;
      EXPECT_TRUE(isclosurefold(f));
    }
    zclosure c;
    c.style = 9;
    EXPECT_EQ(findclosure(doc_, d, 0, &c), 0);
    EXPECT_EQ(c.style, 0);
  }
  // Four seam folds: four panels ordered by area, none flexed, so 0.
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  zclosure c;
  EXPECT_EQ(findclosure(doc_, e.d, 0, &c), 0);
  EXPECT_EQ(c.npanels, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.panels[i].outline, nullptr);
    EXPECT_NE(c.panels[i].closurefold, nullptr);
    if (i > 0) { EXPECT_GE(c.panels[i - 1].area, c.panels[i].area); }
  }
}

TEST_F(ClosureStyles, FlexedClosureIsStoredUntilItsHingeIsTurnedFlat) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  for (int i = 0; i < 4; ++i) e.q[i].hinge->number = static_cast<int16_t>(i + 1);
  definevarbyname(doc_, "FOLDA.");
  zclosure c;
  EXPECT_EQ(findclosure(doc_, e.d, 0, &c), 0);
  EXPECT_EQ(saveclosurevar(doc_, doc_, e.d, 1), 0);
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 1);
  clearmsg();
  ASSERT_EQ(findclosure(doc_, e.d, 0, &c), 1);
  EXPECT_TRUE(msgok());
  char text[256] = {};
  ASSERT_EQ(saveclosurevar(doc_, doc_, e.d, 1), 1);
  EXPECT_TRUE(msgok());
  ASSERT_GT(gettextvarbyname(doc_, "FOLDA.CLOS$", text, sizeof text), 0);
  // Each panel's hinge by its number (then its side folds, none here), the
  // panels by area.
  std::string want;
  for (int i = 0; i < 4; ++i) want += (i > 0 ? ": " : "") + std::to_string(c.panels[i].hinge->number);
  EXPECT_EQ(std::string(text), want);

  // Turning a fold that is no hinge leaves the flex.
  zselnode3d* n = newselnode();
  n->design = e.d;
  n->fold = c.panels[0].closurefold;
  state()->foldselection = n;
  flattenclosurepanels(doc_);
  EXPECT_EQ(findclosure(doc_, e.d, 0, nullptr), 1);
  // Turning a hinge flattens every panel and its flap.
  n->fold = c.panels[2].hinge;
  flattenclosurepanels(doc_);
  clearmsg();
  freesellist(&state()->foldselection);
  for (zfoldface* f = e.d->facelist; f != nullptr; f = f->next) EXPECT_FALSE(faceflexed(f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.panels[i].hinge->value3, 0.0f);
    EXPECT_EQ(c.panels[i].hinge->angle2, 0.0f);
    // Its values changed under it: it and its faces are due for a pose.
    EXPECT_EQ(c.panels[i].hinge->posedue, 1);
    EXPECT_EQ(c.panels[i].hinge->firstface->changed, 1);
    EXPECT_EQ(c.panels[i].hinge->secondface->changed, 1);
  }
  EXPECT_EQ(findclosure(doc_, e.d, 0, nullptr), 0);
  // The next save drops the stored closure.
  EXPECT_EQ(saveclosurevar(doc_, doc_, e.d, 1), 0);
  EXPECT_LE(gettextvarbyname(doc_, "FOLDA.CLOS$", text, sizeof text), 0);
  clearmsg();
}

TEST_F(ClosureStyles, SettingAHingeAngleLaysTheClosureFlatFirst) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 1);
  clearmsg();
  zclosure c;
  ASSERT_EQ(findclosure(doc_, e.d, 0, &c), 1);
  zselnode3d* n = newselnode();
  n->design = e.d;
  n->fold = c.panels[1].hinge;
  state()->foldselection = n;
  setfoldangles(doc_, 2, 90.0f);
  clearmsg();
  freesellist(&state()->foldselection);
  for (zfoldface* f = e.d->facelist; f != nullptr; f = f->next) EXPECT_FALSE(faceflexed(f));
  EXPECT_EQ(findclosure(doc_, e.d, 0, nullptr), 0);
}

TEST_F(ClosureStyles, PriorityFlexesOnlyWhenARequestNamesAClosureFace) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  zfoldface* body = e.d->facelist;
  zclosure c;
  struct reqcase {
    zfoldface* face;
    int apply;
    int want;
  };
  // Neither flexed nor of a style: nothing, whatever is asked.
  zclosurereq flap[1] = {{e.flaps[3], e.d, nullptr}};
  c.style = 9;
  EXPECT_EQ(closureforpriority(doc_, flap, 1, 1, &c), 0);
  EXPECT_EQ(c.style, 0);
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 1);
  clearmsg();
  const reqcase cases[] = {
      {body, 1, 0},            // no closure face asked for
      {e.flaps[3], 0, 0},      // not applied
      {e.flaps[3], 1, 1},      // a flap of the closure: set up again
      {e.q[0].face, 1, 1},     // a panel of it
  };
  for (const reqcase& k : cases) {
    zclosurereq r[2] = {{nullptr, e.d, nullptr}, {k.face, e.d, nullptr}};
    c.style = 9;
    EXPECT_EQ(closureforpriority(doc_, r, 2, k.apply, &c), k.want) << k.apply;
    clearmsg();
    if (k.want == 0) { EXPECT_EQ(c.style, 0); }
    EXPECT_EQ(c.npanels, 4);
    EXPECT_EQ(findclosure(doc_, e.d, 0, nullptr), 1);
  }
  EXPECT_EQ(closureforpriority(doc_, nullptr, 0, 1, &c), 0);
  EXPECT_EQ(closureforpriority(doc_, e.q, 4, 1, nullptr), 0);
}

TEST_F(ClosureStyles, FlexedClosureLeadsTheOverlapGroups) {
  end e = make({hookpanel, trappanel, rightpanel, leftpanel});
  zfoldface* body = e.d->facelist;
  // Two groups: one holding a flap of the closure, one the body alone.
  zoverlapresult r;
  r.groupcount = 2;
  r.bounds = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
  r.bounds[1] = 2;
  r.bounds[2] = 3;
  r.entries = static_cast<zoverlapgroupentry*>(std::calloc(3, sizeof(zoverlapgroupentry)));
  r.entries[0].face = body;
  r.entries[1].face = e.flaps[1];
  r.entries[2].face = body;
  r.entries[2].design = e.d;
  int n = 3;
  zclosure c;
  // Not flexed yet: nothing changes.
  EXPECT_EQ(addclosureoverlapgroup(doc_, e.d, &r, &n, &c), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r.groupcount, 2);
  ASSERT_EQ(recogniseclosure(doc_, e.q, kClosurePanels, 1, false, nullptr), 1);
  clearmsg();
  EXPECT_EQ(addclosureoverlapgroup(doc_, e.d, &r, &n, &c), 1);
  // Four panels and four flaps in front, then the body's group.
  ASSERT_EQ(n, 9);
  ASSERT_EQ(r.groupcount, 2);
  EXPECT_EQ(r.bounds[0], 0);
  EXPECT_EQ(r.bounds[1], 8);
  EXPECT_EQ(r.bounds[2], 9);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.entries[i].face, c.panels[i].face);
    EXPECT_EQ(r.entries[i].fold, c.panels[i].hinge);
    EXPECT_EQ(r.entries[4 + i].face, c.panels[i].flapface);
    EXPECT_EQ(r.entries[4 + i].fold, c.panels[i].closurefold);
    EXPECT_EQ(r.entries[i].design, e.d);
  }
  const float* g = r.entries[0].normal;
  EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-4f);
  for (int i = 1; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.entries[i].normal[k], g[k]);
  EXPECT_EQ(r.entries[8].face, body);
  EXPECT_EQ(r.entries[8].design, e.d);
  std::free(r.bounds);
  std::free(r.entries);
  // A face's own closure outline, when it has one, gives its point.
  zfoldface* flap = c.panels[0].flapface;
  ASSERT_NE(flap, nullptr);
  flap->savedoutline = foldtest::square(1, 201, 1);
  zcoord_tag in{};
  findinsidepointchain(flap->savedoutline, &in);
  const float at[2] = {in.x, in.y};
  zpt3 want{}, wn{};
  getfacepoint3d(e.d, flap, at, &want, &wn);
  zoverlapresult none;
  none.bounds = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
  n = 0;
  ASSERT_EQ(addclosureoverlapgroup(doc_, e.d, &none, &n, &c), 1);
  ASSERT_EQ(n, 8);
  ASSERT_EQ(none.groupcount, 1);
  EXPECT_EQ(none.entries[4].face, flap);
  EXPECT_NEAR(none.entries[4].point[0], want.x, 1e-3f);
  EXPECT_NEAR(none.entries[4].point[1], want.y, 1e-3f);
  EXPECT_NEAR(none.entries[4].point[2], want.z, 1e-3f);
  std::free(none.bounds);
  std::free(none.entries);
}

TEST_F(ClosureStyles, FlatFacesInTheClosurePlaneCompleteTheClosure) {
  // Two seam panels hinged on y = 0 and y = 30 over x 0 to 10; the two
  // flat faces between them lie in the plane the hinges span.
  struct setup {
    zfolddesign* d;
    zfoldface* c1;
    zfoldface* c2;
  };
  auto make2 = [&](bool joined, bool bent) {
    setup s{design({}), nullptr, nullptr};
    s.d->reals3[1] = 0.5f;
    for (int k = 0; k < 2; ++k) {
      const float y = 30.0f * k;
      zfoldface* a = addface(s.d, foldtest::square(0, k == 0 ? -10 : 30, 10));
      zfoldface* body = addface(s.d, foldtest::square(100, 100 * k, 10));
      zfoldface* flap = addface(s.d, foldtest::square(200, 100 * k, 10));
      zfold* h = fold(s.d, a, body, k == 0 ? 0 : 10, y, k == 0 ? 10 : 0, y, 3.14159265f);
      h->items = newlinexy(h->start[0], y, h->end[0], y);
      asline(h->items)->typecode = 2;
      zfold* seam = fold(s.d, a, flap, 0, y - 10 + 20 * k, 5, y - 10 + 20 * k, 3.14159265f);
      seam->items = newlinexy(0, y - 10 + 20 * k, 5, y - 10 + 20 * k);
      asline(seam->items)->typecode = 101;
      seam->foldkind = 5;
    }
    s.c1 = addface(s.d, foldtest::square(2, 5, 6));
    s.c2 = addface(s.d, foldtest::square(2, 15, 6));
    addface(s.d, foldtest::square(2, 40, 6));  // beyond the hinges
    if (joined) {
      zfold* j = fold(s.d, s.c1, s.c2, 2, 11, 8, 11, 3.14159265f);
      j->items = newlinexy(2, 11, 8, 11);
    }
    if (bent) s.c2->benddata = reinterpret_cast<zbentface*>(s.c1);  // only its presence counts
    countfoldsfaces(s.d);
    return s;
  };
  {
    setup s = make2(false, false);
    zclosure c;
    EXPECT_EQ(findclosure(doc_, s.d, 0, &c), 0);
    ASSERT_EQ(c.npanels, 4);
    int found = 0;
    for (const zclosurepanel& p : c.panels)
      if (p.face == s.c1 || p.face == s.c2) {
        ++found;
        EXPECT_EQ(p.flapface, nullptr);
        EXPECT_EQ(p.closurefold, nullptr);
      }
    EXPECT_EQ(found, 2);
  }
  // Joined by a fold the two make one panel: three, no closure; a face
  // with bend data is never taken.
  for (bool joined : {true, false}) {
    setup s = make2(joined, !joined);
    zclosure c;
    c.npanels = 9;
    EXPECT_EQ(findclosure(doc_, s.d, 0, &c), 0);
    EXPECT_EQ(c.style, 0);
    EXPECT_EQ(c.npanels, 9);  // not filled
    if (!joined) s.c2->benddata = nullptr;
  }
}

TEST(ClosurePanels, SortKeepsEqualAreasInOrder) {
  zclosurepanel p[4];
  const float areas[4] = {5, 9, 5, 9};
  for (int i = 0; i < 4; ++i) {
    p[i].area = areas[i];
    p[i].nside = i;
  }
  sortclosurepanels(p, 4);
  const int order[4] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i].nside, order[i]);
}

}  // namespace
