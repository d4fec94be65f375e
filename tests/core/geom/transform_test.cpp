// Transforms: composition, inversion, tests, and their effect on items.
#include "core/geom/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/geom/points.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Starts from the identity, so the matrix part leaves directions and sizes alone.
ztransform_tag translation(float dx, float dy) {
  ztransform_tag t = identitytrans;
  t.tx = dx;
  t.ty = dy;
  return t;
}

zcoord_tag mapped(const ztransform_tag& t, float x, float y) {
  zcoord_tag p;
  transpoint(x, y, &t, &p);
  return p;
}

zgeomline quarterarc() {
  // Counter-clockwise from (1, 0) to (0, 1) about the origin.
  zgeomline g{};
  // Fields not set here stay zero, which supplies the centre, the start y and the end x. With
  // radius 1 the length, radius times sweep, equals the sweep itself.
  g.radius = 1.0f;
  g.startx = 1.0f;
  g.endy = 1.0f;
  g.sweep = HALFPI_F;
  g.length = HALFPI_F;
  return g;
}

TEST(Transform, CompositionAppliesFirstThenSecond) {
  ztransform_tag rot;
  rottrans(PI_D / 2, &rot);
  ztransform_tag both;
  // The first argument acts first: the origin moves to (1, 0), and the quarter turn then carries
  // it to (0, 1). In the opposite order the turn leaves the origin in place and only the shift
  // shows, giving (1, 0).
  iaddtrans_impl(translation(1, 0), rot, &both);
  zcoord_tag p = mapped(both, 0, 0);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  iaddtrans_impl(rot, translation(1, 0), &both);
  p = mapped(both, 0, 0);
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
}

TEST(Transform, InverseUndoesAndSingularGivesIdentity) {
  ztransform_tag t;
  rotscaleabout({3, 4}, &t, 0.7f, 2.5f);
  ztransform_tag inv;
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inv);
  ztransform_tag round;
  iaddtrans_impl(t, inv, &round);
  // Compared with a tolerance because the product of a matrix and its rounded inverse is rarely
  // the exact identity in float arithmetic.
  EXPECT_TRUE(transisidentitytol(&round));
  // The point p is the fixed point of a rotation and scale about p.
  const zcoord_tag p = mapped(t, 3, 4);
  EXPECT_NEAR(p.x, 3.0f, 1e-5f);
  EXPECT_NEAR(p.y, 4.0f, 1e-5f);

  // det = 1e-9: below the singular limit.
  inverttrans(5, 6, 1e-3f, 0, 0, 1e-6f, &inv);
  // A byte comparison, so the result must be the identity exactly. The variable still held the
  // inverse from above, which shows that the singular case overwrites its output.
  EXPECT_EQ(std::memcmp(&inv, &identitytrans, sizeof inv), 0);
}

TEST(Transform, Tests) {
  ztransform_tag t = identitytrans;
  t.m12 = 5;  // not examined by the exact identity test
  EXPECT_TRUE(transisidentity(&t));
  EXPECT_FALSE(transisidentitytol(&t));
  // Shifts of 0.004 in size still pass as no movement, while 0.005 no longer does, so the limit
  // lies between them.
  t = translation(0.004f, -0.004f);
  EXPECT_TRUE(transisidentity(&t));
  t = translation(0.005f, 0);
  EXPECT_FALSE(transisidentity(&t));

  ztransform_tag m;
  mirrorxtrans(&m);
  EXPECT_TRUE(transismirrorx(&m));
  EXPECT_TRUE(transmirrors(&m));
  mirrortrans(3, &m);  // both axes: a half turn, not a mirror
  EXPECT_FALSE(transmirrors(&m));
  // The scale factor is a size without sign: a half turn has -1 on both diagonal entries and still
  // reports 1.
  EXPECT_FLOAT_EQ(iscalefact_impl(&m), 1.0f);
  scaletransmatrix(3, &m);
  EXPECT_FLOAT_EQ(iscalefact_impl(&m), 3.0f);

  ztransform_tag a = identitytrans, b = identitytrans;
  b.m22 = 7;  // not compared
  EXPECT_TRUE(sametrans(&a, &b));
  // A difference of only 0.0001 in this entry is enough to make the two unequal.
  b.m12 = 1e-4f;
  EXPECT_FALSE(sametrans(&a, &b));
}

TEST(Transform, RotateAndMirrorReadBack) {
  struct Case {
    const char* name;
    ztransform_tag t;
    int mirror;
    float degrees;
    int quadrant;
  };
  ztransform_tag mx, r90, r180, r270;
  mirrorxtrans(&mx);
  rottransdeg(90, &r90);
  rottransdeg(180, &r180);
  rottransdeg(-90, &r270);
  // The quadrant follows where the x axis points, not the rotation read back. Mirroring in x sends
  // that axis to the left, giving quadrant 2 although the angle is 0. Three quarters comes back as
  // -90 degrees rather than 270, yet its quadrant is 3.
  const Case cases[] = {
      {"identity", identitytrans, 0, 0.0f, 0},
      {"mirror x", mx, 1, 0.0f, 2},
      {"quarter turn", r90, 0, 90.0f, 1},
      {"half turn", r180, 0, 180.0f, 2},
      {"three quarters", r270, 0, -90.0f, 3},
  };
  for (const Case& c : cases) {
    // Starts at a value that is neither answer, so a call that failed to write it would show up.
    int mirror = -1;
    float deg = 0;
    igetrotateandmirror_impl(&c.t, &mirror, &deg);
    EXPECT_EQ(mirror, c.mirror) << c.name;
    EXPECT_NEAR(deg, c.degrees, 1e-3f) << c.name;
    EXPECT_EQ(transquadrant(&c.t), c.quadrant) << c.name;
  }
}

TEST(Transform, AnglesAndEllipses) {
  ztransform_tag r90;
  rottransdeg(90, &r90);
  float a = 0.0f;
  // The angle is both input and output: the transform's rotation is added to the value already
  // there, here 0 plus a quarter turn.
  transangle(&r90, &a);
  EXPECT_NEAR(a, HALFPI_F, 1e-5f);
  a = 1e10f;  // unset stays unset
  transangle(&r90, &a);
  EXPECT_EQ(a, 1e10f);

  zellipse e;
  ztransform_tag t = identitytrans;
  scaletransmatrix(2, &t);
  // Describes what the transform makes of a unit circle. Scale 2 gives a circle of radius 2, kind
  // 0; halving only y gives an ellipse with half axes 1 and 0.5, kind 1; flattening y to nothing
  // gives kind 2, where the direction tells which way the remaining segment lies.
  transellipse(&t, &e);
  EXPECT_EQ(e.kind, 0);
  EXPECT_NEAR(e.major, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(e.tolerance, 0.0508f);
  t = identitytrans;
  t.m22 = 0.5f;
  transellipse(&t, &e);
  EXPECT_EQ(e.kind, 1);
  EXPECT_NEAR(e.major, 1.0f, 1e-5f);
  EXPECT_NEAR(e.minor, 0.5f, 1e-5f);
  t.m22 = 0.0f;  // the circle collapses onto the x axis
  transellipse(&t, &e);
  EXPECT_EQ(e.kind, 2);
  EXPECT_NEAR(e.dirx, 1.0f, 1e-6f);
  EXPECT_NEAR(e.diry, 0.0f, 1e-6f);
}

TEST(Transform, MirroringAnArcReversesItsSense) {
  zgeomline g = quarterarc();
  ztransform_tag m;
  mirrorxtrans(&m);
  transgeomline(&m, &g);
  EXPECT_FLOAT_EQ(g.startx, -1.0f);
  EXPECT_FLOAT_EQ(g.endy, 1.0f);
  // Only the sweep carries the sense of an arc, so a mirror changes its sign while radius and
  // length stay positive.
  EXPECT_FLOAT_EQ(g.sweep, -HALFPI_F);
  EXPECT_FLOAT_EQ(g.radius, 1.0f);
  EXPECT_FLOAT_EQ(g.length, HALFPI_F);
  untransgeomline(&m, &g);
  const zgeomline back = quarterarc();
  EXPECT_FLOAT_EQ(g.startx, back.startx);
  EXPECT_FLOAT_EQ(g.sweep, back.sweep);

  // Scaling a straight line sets its length by the distance rule.
  zgeomline line{};
  // A negative radius marks the geometry as straight, so the length comes from the end points: (3,
  // 4) doubles to (6, 8), which is 10 from the origin.
  line.radius = -1;
  line.endx = 3;
  line.endy = 4;
  ztransform_tag s = identitytrans;
  scaletransmatrix(2, &s);
  transgeomline(&s, &line);
  EXPECT_FLOAT_EQ(line.length, 10.0f);
  reversegeomline(&line);
  EXPECT_FLOAT_EQ(line.startx, 6.0f);
  EXPECT_FLOAT_EQ(line.endx, 0.0f);
}

TEST(Transform, ConstructionCircleKindsSwapUnderMirror) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->kind = 1;
  c->point = {1, 1};
  c->vector = {2, 0};
  ztransform_tag m;
  mirrorytrans(&m);
  itranspitem_impl(&m, item);
  // Kinds 1 and 2 are the two senses of a construction circle, so a mirror swaps them and a second
  // mirror restores the first.
  EXPECT_EQ(c->kind, 2);
  EXPECT_FLOAT_EQ(c->point.y, -1.0f);
  itranspitem_impl(&m, item);
  EXPECT_EQ(c->kind, 1);
  // A construction line keeps a unit direction under a scale.
  c->kind = 0;
  // Already of length 1. A plain scale by 5 would turn it into (3, 4), so the transform has to
  // normalise it again.
  c->vector = {0.6f, 0.8f};
  ztransform_tag s = identitytrans;
  scaletransmatrix(5, &s);
  itranspitem_impl(&s, item);
  EXPECT_EQ(c->kind, 0);
  EXPECT_NEAR(std::hypot(c->vector.x, c->vector.y), 1.0f, 1e-6f);
  ideleteitem_impl(&item);
}

TEST(Transform, ItemsOfEveryKind) {
  ztransform_tag t;
  rotscaleabout({0, 0}, &t, 0.0f, 2.0f);
  // Set after the call above, which fills the whole transform. From here on x maps to 2x + 10 and
  // y to 2y, and the expected values below follow from that.
  t.tx = 10;

  zitem* sec = newsectionitem();
  zsectionitem* s = assection(sec);
  s->include = 1;
  s->extent = {0, 1, 0, 1};
  s->placement = translation(1, 0);
  itranspitem_impl(&t, sec);
  EXPECT_FLOAT_EQ(s->extent.xmin, 10.0f);
  EXPECT_FLOAT_EQ(s->extent.xmax, 12.0f);
  // The old shift of 1 goes through the new transform: 2 x 1 + 10 = 12.
  EXPECT_FLOAT_EQ(s->placement.tx, 12.0f);  // old placement first, then t
  EXPECT_FLOAT_EQ(s->placement.m11, 2.0f);
  // With include cleared, the same item is handled through its sub data, where the stroke width
  // scales with the transform: 0.5 becomes 1.
  s->include = 0;
  s->u.sub.strokecode = 11;
  s->u.sub.strokewidth = 0.5f;
  itranspitem_impl(&t, sec);
  EXPECT_FLOAT_EQ(s->u.sub.strokewidth, 1.0f);
  ideleteitem_impl(&sec);

  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* ar = asarrow(item);
  ar->start = {0, 0};
  ar->end = {1, 0};
  ar->headsize = 1;
  ar->width = 0.5f;
  ar->sweep = 0.5f;
  itranspitem_impl(&t, item);
  EXPECT_FLOAT_EQ(ar->end.x, 12.0f);
  // Sizes take the scale factor alone; the shift of 10 applies to points only.
  EXPECT_FLOAT_EQ(ar->headsize, 2.0f);
  EXPECT_FLOAT_EQ(ar->width, 1.0f);
  ztransform_tag m;
  mirrorxtrans(&m);
  itranspitem_impl(&m, item);
  EXPECT_FLOAT_EQ(ar->sweep, -0.5f);  // the curved shaft keeps bulging the mirrored way
  ideleteitem_impl(&item);

  allocitem(&item, ITEM_BEZIER);
  zbezieritem* b = asbezier(item);
  for (int i = 0; i < 4; ++i) b->p[i] = {static_cast<float>(i), 1};
  itranspitem_impl(&t, item);
  EXPECT_FLOAT_EQ(b->p[3].x, 16.0f);
  EXPECT_FLOAT_EQ(b->p[3].y, 2.0f);
  ideleteitem_impl(&item);

  allocitem(&item, ITEM_MASK);
  zmaskitem* mk = asmask(item);
  mk->pos = {1, 1};
  mk->dir = {1, 0};
  mk->width = 1;
  mk->length = 3;
  itranspitem_impl(&t, item);
  // The direction stays a unit vector and the length takes up the scale, 3 becoming 6. Scaling
  // both would count the factor twice.
  EXPECT_FLOAT_EQ(mk->dir.x, 1.0f);
  EXPECT_FLOAT_EQ(mk->length, 6.0f);
  ideleteitem_impl(&item);

  allocitem(&item, ITEM_IMAGE);
  zimageitem* im = asimage(item);
  im->trans = translation(0, 5);
  im->corners[2] = {1, 1};
  itranspitem_impl(&t, item);
  // The image's own shift of (0, 5) is applied first, then the new transform, which gives (10,
  // 10). The stored corners are mapped as well and must stay in step with it.
  EXPECT_FLOAT_EQ(im->trans.ty, 10.0f);
  EXPECT_FLOAT_EQ(im->trans.tx, 10.0f);
  EXPECT_FLOAT_EQ(im->corners[2].x, 12.0f);
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST(Transform, FileWindowAnchorsTurnOnTheRing) {
  struct Case {
    int anchor, rotation, quarter, anchorout, rotationout;
  };
  // Rotation wraps within its group of four: 3 plus one quarter gives 0, and so does 1 plus three
  // quarters. Anchor 4 stays where it is, and a half turn takes anchor 8 to 0.
  const Case cases[] = {
      {1, 0, 1, 3, 1}, {5, 2, 1, 5, 3}, {0, 3, 1, 0, 0}, {4, 5, 1, 4, 6},
      {8, 6, 2, 0, 6}, {3, 1, 3, 1, 0},
  };
  for (const Case& c : cases) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_FILEWIN);
    zfilewinitem* w = asfilewin(item);
    w->anchor = c.anchor;
    w->rotation = c.rotation;
    w->scale = 1;
    w->corner1 = {0, 0};
    w->corner2 = {2, 1};
    ztransform_tag r;
    rottransdeg(90.0f * c.quarter, &r);
    itranspitem_impl(&r, item);
    EXPECT_EQ(w->anchor, c.anchorout) << c.anchor;
    EXPECT_EQ(w->rotation, c.rotationout) << c.rotation;
    // The corners have to be put back in order after the turn. A quarter turn takes (2, 1) to (-1,
    // 2), which lies left of the other corner at the origin.
    EXPECT_LE(w->corner1.x, w->corner2.x);
    EXPECT_LE(w->corner1.y, w->corner2.y);
    ideleteitem_impl(&item);
  }
}

TEST(Transform, TextJustificationUnderMirrorAndUpright) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->cell = {2.0f, 3.0f, 0, 1, 1, 10, 2};
  t->justify = 0;
  ztransform_tag m;
  mirrorxtrans(&m);
  itranspitem_impl(&m, item);
  EXPECT_FLOAT_EQ(t->cell.size, 2.0f);
  // The justification numbers run through a grid three columns wide, so mirroring the columns
  // takes 0 to 2 within the same row.
  EXPECT_EQ(t->justify, 2);  // the column mirrors
  EXPECT_FLOAT_EQ(t->cell.anchorx, -1.0f);

  // The current view is shared state, and the one set below is a local variable. It must be put
  // back before this function returns, or later code would be left with a pointer to a dead
  // object.
  zview_tag* saved = getcurview();
  zview_tag view{};
  view.uprighttext = 1;
  setcurview(&view);
  t->cell.angle = 3.0f;
  t->justify = 0;
  // The identity moves nothing, so whatever changes here comes from the view's upright text
  // setting.
  itranspitem_impl(&identitytrans, item);
  // Turning text half round within its three by three grid takes justification j to 8 - j: here 0
  // becomes 8, and below 1 becomes 7.
  EXPECT_EQ(t->justify, 8);
  EXPECT_NEAR(t->cell.angle, 3.0f, 1e-6f);
  t->cell.angle = PI_F;
  t->justify = 1;
  itranspitem_impl(&identitytrans, item);
  EXPECT_EQ(t->justify, 7);
  EXPECT_EQ(t->cell.angle, 0.0f);
  setcurview(saved);
  ideleteitem_impl(&item);
}

TEST(Transform, LineItemsMovedAndScaled) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->geom = quarterarc();
  ztransform_tag s = identitytrans;
  scaletransmatrix(0.5f, &s);
  transline(&s, l);  // no bridge record: nothing to re-place
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(l->geom.radius, 0.5f);
  EXPECT_FLOAT_EQ(l->geom.length, HALFPI_F * 0.5f);

  translateitems(item, 1, 2);
  // The centre has to move along with the ends, or the arc would no longer fit its radius.
  EXPECT_FLOAT_EQ(l->geom.centrex, 1.0f);
  EXPECT_FLOAT_EQ(l->geom.starty, 2.0f);

  // Fresh geometry, because the calls above changed the item in place.
  l->geom = quarterarc();
  rotatelistorigin(item, PI_F);
  EXPECT_NEAR(l->geom.startx, -1.0f, 1e-6f);
  EXPECT_NEAR(l->geom.endy, -1.0f, 1e-6f);
  // A rotation keeps the sense of an arc, so unlike under a mirror the sweep retains its sign.
  EXPECT_FLOAT_EQ(l->geom.sweep, HALFPI_F);

  // Moving the ends of an arc together makes it straight.
  l->geom = quarterarc();
  setcurveends({0, 0}, {0.001f, 0}, item);
  EXPECT_LT(l->geom.radius, 0.0f);
  // The item is straight by now, so its length is the distance between the new ends, 5 for sides
  // of 3 and 4.
  setcurveends({0, 0}, {3, 4}, item);
  EXPECT_FLOAT_EQ(l->geom.length, 5.0f);

  setitemsattrs(item, 2, 7, 1);
  EXPECT_EQ(l->pointage, 2);
  EXPECT_EQ(l->typecode, 7);
  ideleteitem_impl(&item);
}

TEST(Transform, BridgesArePlacedAgainOnlyWhenTheLengthShrinks) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  // The values start with length and radius, followed by the start and end points: a straight rule
  // 10 long on the x axis.
  l->geom = {10, -1, 0, 0, 10, 0, 0, 0, 0};
  l->bridge = allocbridgedata(1, 2, 0, 0);
  l->bridgekind = 1;
  // Moving keeps the length: the bridges stay where they are.
  const ztransform_tag move = translation(3, 4);
  transline(&move, l);
  EXPECT_TRUE(msgok());
  // Halving the length re-places them: two even bridges still fit.
  ztransform_tag half = identitytrans;
  scaletransmatrix(0.5f, &half);
  transline(&half, l);
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(l->geom.length, 5.0f);
  // Fatal if null, because the next line reads through the pointer.
  ASSERT_NE(l->bridge, nullptr);
  EXPECT_EQ(l->bridge->count, 2);
  ideleteitem_impl(&item);
}

TEST(Transform, PlacementKinds) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* src = asline(item);
  src->geom = quarterarc();
  ztransform_tag t = identitytrans;
  // Together these map x to 5 - 2x and y to 2y, that is, a mirror, a doubling and a shift.
  t.tx = 5;
  t.m11 = -2;
  t.m22 = 2;
  zlineitem out{};
  // Kind 2 applies the whole transform: the start x of 1 becomes 5 - 2 = 3, the sweep turns round,
  // and radius and length double by the factor passed last.
  placelineitem(src, &t, 2, true, &out, 2.0f);
  EXPECT_FLOAT_EQ(out.geom.startx, 3.0f);
  EXPECT_FLOAT_EQ(out.geom.endy, 2.0f);
  EXPECT_FLOAT_EQ(out.geom.radius, 2.0f);
  EXPECT_FLOAT_EQ(out.geom.sweep, -HALFPI_F);
  EXPECT_FLOAT_EQ(out.geom.length, HALFPI_F * 2.0f);
  // Kind 1 applies only the shift, so the start x is 1 + 5 = 6 and the sweep keeps its sign. The
  // source was not altered by the first placement, or this would not hold.
  placelineitem(src, &t, 1, false, &out, 1.0f);
  EXPECT_FLOAT_EQ(out.geom.startx, 6.0f);
  EXPECT_FLOAT_EQ(out.geom.sweep, HALFPI_F);
  EXPECT_TRUE(msgok());
  ideleteitem_impl(&item);
}

// A placed rule keeps its bridges scaled with it: positions, widths, the
// nicks and the own length of a tack style from 30 on, each scaled once.
TEST(Transform, KeptBridgesScaleWithThePlacement) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->geom = {10, -1, 0, 0, 10, 0, 0, 0, 0};
  // The new record is zero-initialised, so fields not filled in below are zero.
  auto rec = std::make_unique<zbridgedata>();
  rec->kind = 3;
  rec->style = 31;
  rec->count = 2;
  rec->width = 1.0f;
  rec->centres[0] = 2.0f;
  rec->centres[1] = 6.0f;
  rec->nickcount = 1;
  rec->nickwidth = 0.5f;
  rec->nickcentres[0] = 4.0f;
  setitembridges(rec.get(), item);
  ASSERT_TRUE(msgok());
  scalebridges(item, 2.0f);
  auto out = std::make_unique<zbridgedata>();
  copybridgedata(l->bridgekind, l->bridge, out.get());
  ASSERT_TRUE(msgok());
  EXPECT_FLOAT_EQ(out->width, 2.0f);
  EXPECT_FLOAT_EQ(out->centres[0], 4.0f);
  // The test leaves the rule 10 long, yet this centre goes from 6 to 12: the factor is applied
  // without limiting positions to the rule.
  EXPECT_FLOAT_EQ(out->centres[1], 12.0f);
  EXPECT_FLOAT_EQ(out->nickwidth, 1.0f);
  EXPECT_FLOAT_EQ(out->nickcentres[0], 8.0f);
  ideleteitem_impl(&item);
}

TEST(Transform, ListChainsAndTextBodiesAreDeepCopies) {
  zitemlistnode* chain = nullptr;
  {
    zitem* a = nullptr;
    allocitem(&a, ITEM_LINE);
    asline(a)->geom = quarterarc();
    zitemlistnode node{};
    node.items = a;
    node.value = 42;
    chain = copylistchain(&node);
    // The source item is freed before the copy is looked at, so a chain that merely shared the
    // item would be reading freed memory below.
    ideleteitem_impl(&node.items);
  }
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->value, 42);
  ASSERT_NE(chain->items, nullptr);
  EXPECT_FLOAT_EQ(asline(chain->items)->geom.radius, 1.0f);
  freelistchain(&chain);
  EXPECT_EQ(chain, nullptr);

  zitem* src = nullptr;
  allocitem(&src, ITEM_TEXT);
  astext(src)->justify = 5;
  astext(src)->cell.size = 3;
  makelongstr("HELLO", 5, &astext(src)->text);
  makelongstr("A+B", 3, &astext(src)->calctext);
  zitem* dst = nullptr;
  allocitem(&dst, ITEM_TEXT);
  copytextbody(astext(src), astext(dst));
  ideleteitem_impl(&src);  // the copy keeps texts of its own
  EXPECT_EQ(astext(dst)->justify, 5);
  EXPECT_EQ(astext(dst)->cell.size, 3.0f);
  char buf[16];
  int16_t len = 0;
  igettextstr_impl(astext(dst)->text, buf, &len);
  // Built from the returned length, so the check does not depend on a terminator in the buffer.
  EXPECT_EQ(std::string(buf, len), "HELLO");
  EXPECT_EQ(astext(dst)->desc, nullptr);
  ideleteitem_impl(&dst);
}

// Reversing a rule turns its bridge and nick positions round with it; a
// paired side style and the nicks' side swap as well.
TEST(Transform, ReversingARuleTurnsItsBridgesRound) {
  struct Case {
    int16_t style;
    int16_t nicks;
    int16_t style_after;
  };
  // Style 12 has a partner, 22, for the other side; 0 and 31 have none and come back unchanged.
  for (const Case c : {Case{0, 0, 0}, Case{12, 1, 22}, Case{31, 0, 31}}) {
    SCOPED_TRACE(c.style);
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->geom = {10, -1, 0, 0, 10, 0, 0, 0, 0};
    auto rec = std::make_unique<zbridgedata>();
    rec->kind = 3;
    rec->style = c.style;
    rec->count = 2;
    rec->width = 1.0f;
    rec->centres[0] = 2.0f;
    rec->centres[1] = 6.0f;
    rec->nickcount = c.nicks;
    rec->nickwidth = 0.5f;
    rec->nickcentres[0] = 3.0f;
    setitembridges(rec.get(), item);
    ASSERT_TRUE(msgok());
    reverseline(l);
    EXPECT_FLOAT_EQ(l->geom.startx, 10.0f);
    auto out = std::make_unique<zbridgedata>();
    copybridgedata(l->bridgekind, l->bridge, out.get());
    ASSERT_TRUE(msgok());
    EXPECT_EQ(out->style, c.style_after);
    // A centre c on a rule of length L moves to L - c, and the array is reversed too so that it
    // stays ascending: from 2 and 6, 10 - 6 = 4 comes first and 10 - 2 = 8 second.
    EXPECT_FLOAT_EQ(out->centres[0], 4.0f);
    EXPECT_FLOAT_EQ(out->centres[1], 8.0f);
    if (c.nicks > 0) {
      EXPECT_FLOAT_EQ(out->nickcentres[0], 7.0f);
      // The attribute began at zero in the cleared record, so 1 means that the nicks changed
      // sides.
      EXPECT_EQ(out->nickattr, 1);
    }
    ideleteitem_impl(&item);
  }
}

}  // namespace
