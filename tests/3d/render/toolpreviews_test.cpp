// What the editing tools show over the scene of a window: the copied
// panel, the chosen tab and slot, the glue flaps and the drag plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "3d/render/toolpreviews.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/glueflaps.h"
#include "3d/scene/selection.h"
#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

constexpr uint32_t kGreen = 0x7F00u;

class ToolPreviews : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = carton();
    window800();
    view_->fitstate = 1;
  }
  void TearDown() override {
    freecopypaneldata(state());
    freetabslottool(&state()->tabslotdata);
    if (state()->planedragdata != nullptr) {
      idelitemlist_impl(&state()->planedragdata->plane.planeoutline);
      delete state()->planedragdata;
      state()->planedragdata = nullptr;
    }
    drag3d() = z3ddrag{};
    clearthicklines();
    iClearStretchByWindow_impl(doc_);
    RenderDocTest::TearDown();
  }
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // The thick lines of a colour a frame queued: a window's, or an image's.
  int queued(uint32_t colour, bool window = true, int timer = 0) {
    renderstate().dragtimer = timer;
    if (window) {
      draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 400, 300, 1);
    } else {
      zimageitem* im = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
      destroyimageitem(&im);
    }
    int n = 0;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == colour ? 1 : 0;
    return n;
  }
  zfoldmate* flap(zfoldface* face, int kind) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, "glue", sizeof m->name - 1);
    m->kind = static_cast<int16_t>(kind);
    m->side = 1;
    m->face = face;
    m->design = d_;
    m->point[0] = 40, m->point[1] = 20;
    m->shape = foldtest::square(30, 10, 20);
    m->next = d_->mates;
    d_->mates = m;
    return m;
  }
  // The queued records of a colour.
  static std::vector<zthickline> records(uint32_t colour) {
    std::vector<zthickline> out;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i)
      if (q.lines[i].colour == colour) out.push_back(q.lines[i]);
    return out;
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(ToolPreviews, PanelPreviewsShowOnceTheirPicksAreMade) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);  // the first frame fits the camera
  auto* c = new zcopypanel{};
  state()->copypaneldata = c;
  c->preview = {0, 0, 0, 50, 0, 0, 50, 0, 0, 50, 0, 40, 50, 0, 40, 0, 0, 40};
  c->state = 1;
  EXPECT_EQ(queued(kGreen), 0);
  c->state = 2;
  EXPECT_EQ(queued(kGreen), 3);
  EXPECT_EQ(queued(kGreen, false), 0);  // never in pictures
  // A new panel being made shows instead: its three outline lines once its
  // line is chosen and it has a length.
  auto* p = new zpaneltool{};
  state()->paneldata = p;
  const float hinge[2][3] = {{0, 0, 0}, {0, 0, 40}}, c1[3] = {0, -30, 0}, c2[3] = {0, -30, 40};
  std::memcpy(p->hinge, hinge, sizeof hinge);
  std::memcpy(p->corner1, c1, sizeof c1);
  std::memcpy(p->corner2, c2, sizeof c2);
  p->length = 30;
  EXPECT_EQ(queued(kGreen), 0);
  p->selected = 1;
  EXPECT_EQ(queued(kGreen), 3);
  c->state = 1;  // a copy waiting for its edge hides it
  EXPECT_EQ(queued(kGreen), 0);
  delete p;
  state()->paneldata = nullptr;
}

TEST_F(ToolPreviews, ANewPanelsOutlineRunsFromItsPickedLine) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  // The picked line's ends, not the hinge the line's selection never sets.
  auto* p = new zpaneltool{};
  state()->paneldata = p;
  p->nlines = 1;
  p->edges[0].design = d_;
  p->edges[0].face = d_->facelist;
  const float a[3] = {10, 5, 0}, b[3] = {10, 5, 40}, c1[3] = {10, -25, 0}, c2[3] = {10, -25, 40};
  std::copy(a, a + 3, p->edges[0].start3d);
  std::copy(b, b + 3, p->edges[0].end3d);
  std::copy(c1, c1 + 3, p->corner1);
  std::copy(c2, c2 + 3, p->corner2);
  p->length = 30;
  p->selected = 1;
  ASSERT_EQ(queued(kGreen), 3);
  const std::vector<zthickline> lines = records(kGreen);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(lines[0].from[i], a[i]);
    EXPECT_FLOAT_EQ(lines[2].to[i], b[i]);
  }
  delete p;
  state()->paneldata = nullptr;
}

TEST_F(ToolPreviews, ThePanelToolsPiecesStandWhereTheToolPutsThem) {
  // The tool's piece on the top edge of a flat face 100 x 60: the edge runs
  // along x, the face's material below it.
  zfolddesign* flat = flatpanels(0);
  zfoldface* f = flat->facelist;
  auto* t = new zpaneltool{};
  state()->paneldata = t;
  t->selected = t->toolmode = t->prepared = t->npanels = t->nlines = 1;
  zpaneledge& e = t->edges[0];
  e.design = flat;
  e.face = f;
  e.start[0] = 0, e.start[1] = 60, e.end[0] = 100, e.end[1] = 60;
  refreshpaneledge(&e);
  t->linemiddle[0][0] = 30, t->linemiddle[0][1] = 60;
  // Wider at its foot than at its top, and leaning: a mirror shows.
  const float piece[4][2] = {{-20, 0}, {20, 0}, {5, 30}, {-20, 30}};
  t->panels[0].lists[0] = foldtest::outline({{-20, 0}, {20, 0}, {5, 30}, {-20, 30}});
  auto onface = [&](float x, float y) {
    zpt3 q{}, n{};
    const float at[2] = {x, y};
    getfacepoint3d(flat, f, at, &q, &n);
    return q;
  };
  // Where each corner goes on the face's plane: (base + sx x, 60 + sy y).
  const struct {
    int16_t mirror, centred;
    float sx, sy, base;
  } flatcases[] = {{0, 0, -1, 1, 50}, {1, 0, 1, -1, 50}, {0, 1, -1, 1, 30}};
  for (const auto& c : flatcases) {
    SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " centred " << c.centred);
    t->mirror = c.mirror;
    t->piececentred[0] = c.centred;
    const std::vector<float> segs = panelpiecesegments(doc_);
    ASSERT_EQ(segs.size(), 24u);
    for (int k = 0; k < 4; ++k) {
      const zpt3 want = onface(c.base + c.sx * piece[k][0], 60 + c.sy * piece[k][1]);
      EXPECT_NEAR(segs[6 * k], want.x, 1e-3f);
      EXPECT_NEAR(segs[6 * k + 1], want.y, 1e-3f);
      EXPECT_NEAR(segs[6 * k + 2], want.z, 1e-3f);
    }
  }
  // At a right angle the piece stands off the face by its height, its foot
  // on the edge.
  t->mirror = 0;
  t->piececentred[0] = 0;
  t->anglemode = 1;
  t->angle = 1.5707964f;
  const std::vector<float> up = panelpiecesegments(doc_);
  ASSERT_EQ(up.size(), 24u);
  for (int k = 0; k < 4; ++k) {
    const zpt3 foot = onface(50 - piece[k][0], 60);
    const float d[3] = {up[6 * k] - foot.x, up[6 * k + 1] - foot.y, up[6 * k + 2] - foot.z};
    EXPECT_NEAR(std::fabs(d[2]), piece[k][1], 1e-3f);
    EXPECT_NEAR(std::hypot(d[0], d[1]), 0.0f, 1e-3f);
  }
  // Nothing before a line is chosen, nor without pieces.
  t->selected = 0;
  EXPECT_TRUE(panelpiecesegments(doc_).empty());
  t->selected = 1;
  t->prepared = 0;
  EXPECT_TRUE(panelpiecesegments(doc_).empty());
  idelitemlist_impl(&t->panels[0].lists[0]);
  delete t;
  state()->paneldata = nullptr;
}

TEST_F(ToolPreviews, ThePanelToolsSnapPointsShowWhileItRuns) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  constexpr uint32_t kSnapGreen = 0x6400u;
  queued(kSnapGreen);
  auto* p = new zpaneltool{};
  p->toolmode = 1;
  state()->paneldata = p;
  const float points[3][3] = {{0, 0, 0}, {50, 0, 0}, {50, 0, 40}};
  for (const auto& q : points) {
    zpanelsnappoint sp;
    std::copy(q, q + 3, sp.point);
    state()->panelsnappoints.push_back(sp);
  }
  EXPECT_EQ(queued(kSnapGreen), 3);
  // Each a marker standing on its point.
  const std::vector<zthickline> marks = records(kSnapGreen);
  ASSERT_EQ(marks.size(), 3u);
  for (size_t k = 0; k < marks.size(); ++k)
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(marks[k].from[i], points[k][i]);
      EXPECT_FLOAT_EQ(marks[k].to[i], points[k][i]);
    }
  EXPECT_EQ(queued(kSnapGreen, false), 0);  // never in pictures
  // A plain panel has none to offer; once the tool has gone the points
  // left behind show no more.
  p->toolmode = 0;
  EXPECT_EQ(queued(kSnapGreen), 0);
  p->toolmode = 1;
  delete p;
  state()->paneldata = nullptr;
  EXPECT_EQ(queued(kSnapGreen), 0);
  state()->panelsnappoints.clear();
}

TEST_F(ToolPreviews, TheChosenTabAndSlotShowTheirRectangles) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  auto* t = new ztabslottool{};
  t->entries = static_cast<ztabslot*>(std::calloc(400, sizeof(ztabslot)));
  t->tab = t->slot = -1;
  state()->tabslotdata = t;
  zfoldface* face = d_->facelist->next;
  for (int index : {0, 200}) {
    ztabslot& e = t->entries[index];
    e.design = d_;
    e.face = face;
    e.kind = 4;
    e.length = 12;
    e.width = 6;
    e.depth = 6;
    e.position[0] = 50 + index / 10.0f;
    e.position[1] = 20;
    e.direction[0] = 1;
  }
  EXPECT_EQ(queued(kGreen), 0);
  t->tab = 0;
  EXPECT_EQ(queued(kGreen), 4);
  t->slot = 0;
  EXPECT_EQ(queued(kGreen), 8);
}

// Flaps show while flaps are shown, coloured by whether they are glued and
// their kind; the flaps of designs being moved are left out.
TEST_F(ToolPreviews, GlueFlapsShowTheirStateAndStayOffMovingDesigns) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  zfoldmate* plain = flap(d_->facelist->next, 0);
  zfoldmate* three = flap(d_->facelist->next->next, 3);
  struct Case {
    zfoldmate* m;
    int16_t engaged;
    uint32_t colour;
  } cases[] = {{plain, 0, 0xFF0000u}, {plain, 1, 0x3F7F00u}, {three, 0, 0x0000BFu},
               {three, 1, 0x00BF00u}, {plain, 2, 0x7FFF00u}, {three, 2, 0x7FFF00u}};
  for (const Case& k : cases) {
    k.m->engaged = k.engaged;
    EXPECT_EQ(glueflapcolour(k.m), k.colour);
  }
  plain->engaged = three->engaged = 0;
  EXPECT_EQ(queued(0xFF0000u), 0);
  state()->showmates = 1;
  EXPECT_EQ(queued(0xFF0000u), 4);
  EXPECT_EQ(queued(0x0000BFu), 4);
  // The selected design being moved.
  toggle3ddesign(doc_, d_);
  drag3d().doc = doc_;
  drag3d().dragmode = 1;
  EXPECT_EQ(queued(0xFF0000u), 0);
  drag3d() = z3ddrag{};
  toggle3ddesign(doc_, d_);
  state()->showmates = 0;
}

// A ribbon label not yet glued shows its band in its own colour on the
// side of the board it lies on; once glued, only its outline.
TEST_F(ToolPreviews, AnUngluedRibbonLabelShowsItsBand) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfoldmate* m = flap(d_->facelist->next, 2);
  m->side = 2;  // the side this view sees
  m->colour = 0x00FF00u;
  m->ribbonvertices = {30, 10, 50, 10, 50, 30, 30, 30};
  state()->showmates = 1;
  auto greenish = [&] {
    const auto dc = windowframe(doc_, view_, 400, 300);
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const uint32_t c = dc->getpixel(x, y) & 0xFFFFFFu;
        const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c >> 16);
        n += g > r + 60 && g > b + 60 ? 1 : 0;
      }
    return n;
  };
  const int none = greenish();
  m->ribbontriangles = {0, 1, 2, 0, 2, 3};
  const int band = greenish();
  EXPECT_GT(band, none + 20) << band << " " << none;
  // Glued: its outline turns green too, but the band goes.
  m->engaged = 1;
  m->colour = 0xFF00FFu;
  const int outline = greenish();
  m->ribbontriangles.clear();
  EXPECT_EQ(greenish(), outline);
  // A vertex off the face: no band, and the frame is drawn all the same.
  m->engaged = 0;
  m->colour = 0x00FF00u;
  m->ribbontriangles = {0, 1, 2, 0, 2, 3};
  m->ribbonvertices[0] = std::nanf("");
  std::vector<float> pts;
  EXPECT_EQ(glueflapribbon(m, &pts), 0);
  EXPECT_EQ(greenish(), none);
  state()->showmates = 0;
}

// The cross section's drag line shows once its timer has run (not while a
// redraw is asked for), its text filled green beside it.
TEST_F(ToolPreviews, TheSectionDragLineAndItsText) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(0x6400u);
  state()->csecactive = 1;
  state()->csecdragthick = 0.0f;
  state()->csecdragstart[0] = 60, state()->csecdragstart[1] = 150;
  state()->csecdragend[0] = 340, state()->csecdragend[1] = 150;
  state()->csecdragpos[0] = 150, state()->csecdragpos[1] = 60;
  state()->csecdragtext = "W 250";
  EXPECT_EQ(queued(0x6400u, true, 0), 0);
  EXPECT_EQ(queued(0x6400u, true, 1), 1);
  renderstate().dragtimer = 1;
  const auto dc = windowframe(doc_, view_, 400, 300);
  int green = 0;
  for (int y = 40; y < 62; ++y)
    for (int x = 148; x < 220; ++x) green += (dc->getpixel(x, y) & 0xFFFFFFu) == 0x00FF00u ? 1 : 0;
  EXPECT_GT(green, 30);
  state()->csecactive = 0;
  state()->csecdragthick = -1.0f;
  renderstate().dragtimer = 0;
}

// The plane a selection slides on tints what lies behind it red.
TEST_F(ToolPreviews, TheDragPlaneIsSeeThroughRed) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  const auto before = windowframe(doc_, view_, 400, 300);
  auto* p = new zplanedrag{};
  state()->planedragdata = p;
  p->active = 2;
  // The plane through the design's middle, square to the line of sight.
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  z3dcamera cam = view_->camera;
  float o[3], right[3], up[3];
  const float centre[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
  float v[3];
  worldtoview3d(&cam, centre, v);
  viewtoworld3d(&cam, v, o);
  const float vr[3] = {v[0] + 1, v[1], v[2]}, vu[3] = {v[0], v[1], v[2] + 1};
  viewtoworld3d(&cam, vr, right);
  viewtoworld3d(&cam, vu, up);
  zmatrix3d& t = p->plane.planexform;
  for (int k = 0; k < 3; ++k) {
    t.m[k] = right[k] - o[k];
    t.m[3 + k] = up[k] - o[k];
    t.m[9 + k] = o[k];
  }
  t.m[6] = t.m[4] * t.m[2] - t.m[5] * t.m[1];
  t.m[7] = t.m[5] * t.m[0] - t.m[3] * t.m[2];
  t.m[8] = t.m[3] * t.m[1] - t.m[4] * t.m[0];
  p->plane.planeoutline = foldtest::square(-30, -30, 60);
  const auto after = windowframe(doc_, view_, 400, 300);
  float px = 0, py = 0;
  viewtopixel3d(&cam, v, &px, &py);
  const uint32_t a = before->getpixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFFu;
  const uint32_t b = after->getpixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFFu;
  const int reda = static_cast<int>(a & 0xFF) - static_cast<int>((a >> 16) & 0xFF);
  const int redb = static_cast<int>(b & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  EXPECT_GT(redb, reda + 30) << std::hex << a << " " << b;
  // Still see-through: not plain red.
  EXPECT_GT(static_cast<int>((b >> 16) & 0xFF) + static_cast<int>((b >> 8) & 0xFF), 40) << std::hex << b;
}

// The stretch's reference point is dropped square onto the plane of the
// face it stretches, once it has been picked.
TEST_F(ToolPreviews, TheStretchReferenceDropsOntoItsFace) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  zfoldface* face = d_->facelist->next;
  const float flat[2] = {30, 20};
  zpt3 on{}, normal{};
  getfacepoint3d(d_, face, flat, &on, &normal);
  on = xformpt3d(on, d_->transform);
  normal = vec3::unit(vec3::rotateonly(normal, d_->transform), 1e-9f);
  state()->stretchdata = new zstretch{};
  auto* set = new zstretchset{};
  state()->stretchdata->set = set;
  set->faces.emplace_back();
  set->faces.back().face = face;
  set->faces.back().design = d_;
  const zpt3 ref = vec3::add(on, vec3::mul(normal, 25.0f));
  set->reference[0] = ref.x, set->reference[1] = ref.y, set->reference[2] = ref.z;
  EXPECT_EQ(queued(kGreen), 0);  // not picked yet
  set->hasreference = 1;
  ASSERT_EQ(queued(kGreen), 1);
  const zthickline l = records(kGreen).front();
  EXPECT_NEAR(l.from[0], ref.x, 1e-3f);
  EXPECT_NEAR(l.from[2], ref.z, 1e-3f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(l.to[k], (&on.x)[k], 0.01f) << k;
  EXPECT_EQ(queued(kGreen, false), 0);
}

// The array shows its corner marker until its plane is chosen; its
// contact groups, and a collision drag's once its region is set and
// contacts are shown, come in green: lines, a marker at each line's middle
// for a collision, a cross inside each region.
TEST_F(ToolPreviews, ArrayAndCollisionGuides) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  constexpr uint32_t kContact = 0x00BF00u;
  const zcontactgroups contacts{{0, 0, 40, 0}, {{0, 0, 20, 0, 20, 20, 0, 20}}};
  auto corners = [&] {
    int n = 0;
    for (uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) n += static_cast<int>(records(c).size());
    return n;
  };
  auto* c = new zcollision{};
  c->plane = kIdentity3d;
  c->contacts = contacts;
  state()->collisiondata = c;
  struct Case {
    const char* what;
    int16_t kind, regionset, shown;
    int corner, contact;
  } cases[] = {{"corner only", 1, 1, 1, 9, 0},
               {"contacts shown", 0, 1, 1, 0, 4},
               {"region not set", 0, 0, 1, 0, 0},
               {"contacts hidden", 0, 1, 0, 0, 0}};
  for (const Case& k : cases) {
    c->kind = k.kind;
    c->regionset = k.regionset;
    state()->showcontacts = k.shown;
    queued(kGreen);
    EXPECT_EQ(corners(), k.corner) << k.what;
    EXPECT_EQ(static_cast<int>(records(kContact).size()), k.contact) << k.what;
  }
  // An array takes over: its corner while it has no plane, its contacts
  // (no middle markers) in both stages, nothing in any other.
  auto* a = new zarraycopy{};
  a->arrayframe = kIdentity3d;
  a->contacts = contacts;
  state()->arraycopydata = a;
  for (const auto& [mode, corner, contact] : {std::tuple{1, 9, 3}, {2, 0, 3}, {0, 0, 0}}) {
    a->dragmode = mode;
    queued(kGreen);
    EXPECT_EQ(corners(), corner) << mode;
    EXPECT_EQ(static_cast<int>(records(kContact).size()), contact) << mode;
  }
  // The region's cross stands inside the region.
  a->dragmode = 2;
  queued(kGreen);
  int crosses = 0;
  for (const zthickline& l : records(kContact)) {
    if (l.from[1] == 0.0f && l.to[1] == 0.0f) continue;  // the contact line
    ++crosses;
    for (int k = 0; k < 2; ++k) {
      EXPECT_GT(l.from[k] + l.to[k], 0.0f) << k;
      EXPECT_LT(l.from[k] + l.to[k], 40.0f) << k;
    }
  }
  EXPECT_EQ(crosses, 2);
  EXPECT_EQ(queued(kContact, false), 0);
}

// The move's guides: long ones as lines, a short one as a marker, and for
// guide kind 3 the move axis in place of the second.
TEST_F(ToolPreviews, DragGuides) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(kGreen);
  constexpr uint32_t kMagenta = 0xFF00FFu;
  const float guides[3][2][3] = {{{0, 0, 0}, {50, 0, 0}}, {{10, 10, 10}, {10, 10, 10}}, {{0, 0, 0}, {0, 0, 30}}};
  std::memcpy(state()->guides, guides, sizeof guides);
  EXPECT_EQ(queued(kMagenta), 0);
  state()->guidecount = 2;
  EXPECT_EQ(queued(kMagenta), 2);
  std::vector<zthickline> r = records(kMagenta);
  EXPECT_FLOAT_EQ(r[1].from[0], r[1].to[0]);  // the short one is a marker
  state()->guidecount = 5;                    // three at most
  EXPECT_EQ(queued(kMagenta), 3);
  state()->guidekind = 3;
  state()->guideaxis = 1;
  state()->axisdir[0] = 0, state()->axisdir[1] = 1, state()->axisdir[2] = 0;
  queued(kMagenta);
  r = records(kMagenta);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[1].to[1] - r[1].from[1], 1.2f * view_->camera.distance, 1e-2f * view_->camera.distance);
  state()->guidecount = 0;
  state()->guidekind = state()->guideaxis = 0;
}

// The bounding box's side drag: its first line always, the second only
// when its ends differ, its text filled green; not while a redraw waits.
TEST_F(ToolPreviews, TheBoxSideDragLineAndItsText) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  queued(0x6400u);
  state()->bboxdrag = 1;
  const int32_t pts[5][2] = {{60, 150}, {340, 150}, {60, 200}, {60, 200}, {150, 60}};
  std::memcpy(state()->bboxpts, pts, sizeof pts);
  std::strcpy(state()->bboxlabel, "H 120");
  EXPECT_EQ(queued(0x6400u), 1);
  state()->bboxpts[3][0] = 340;
  EXPECT_EQ(queued(0x6400u), 2);
  EXPECT_EQ(queued(0x6400u, true, 2), 0);
  renderstate().dragtimer = 0;
  const auto dc = windowframe(doc_, view_, 400, 300);
  int green = 0;
  for (int y = 40; y < 62; ++y)
    for (int x = 148; x < 220; ++x) green += (dc->getpixel(x, y) & 0xFFFFFFu) == 0x00FF00u ? 1 : 0;
  EXPECT_GT(green, 30);
  state()->bboxdrag = 0;
  EXPECT_EQ(queued(0x6400u), 0);
}

}  // namespace
