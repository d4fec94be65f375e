// Distances of points to items, the nearest-item search and picking.
#include "core/model/nearitem.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

inline float sq(float v) { return v * v; }
inline float distsq(zcoord_tag a, zcoord_tag b) { return sq(a.x - b.x) + sq(a.y - b.y); }
inline zcoord_tag startof(const zgeomline& g) { return zcoord_tag{g.startx, g.starty}; }
inline zcoord_tag endof(const zgeomline& g) { return zcoord_tag{g.endx, g.endy}; }

// The Bezier accuracy of distances and division factors.
constexpr float kBezierAccuracy = 0.0635f;

}  // namespace

// Squared distance to a bounded line or arc; a negative radius marks a straight line. For the line
// (0,0) to (10,0), the point (5,4) projects inside and gives 16, while (13,4) lies past the end
// and gives 9 + 16 = 25.
float pointlinedistsq(zcoord_tag p, const zgeomline* g) {
  const float ds = distsq(p, startof(*g));
  const float de = distsq(p, endof(*g));
  if (g->radius < 0.0f) {
    zcoord_tag foot;
    float t = 0;
    float h = 0;
    iprojpoint_impl(p, g, &foot, &t, &h);
    if (t < 0.0f) return ds;
    if (t > g->length) return de;
    return h * h;
  }
  const zcoord_tag o{g->centrex, g->centrey};
  const zcoord_tag so{g->startx - o.x, g->starty - o.y};
  const zcoord_tag po{p.x - o.x, p.y - o.y};
  const zcoord_tag eo{g->endx - o.x, g->endy - o.y};
  // The signs of the two cross products tell on which side of the start and end radii the point
  // lies; a negative sweep mirrors the arc, so both are flipped.
  float a = icross_prod_impl(so, po);
  float b = icross_prod_impl(po, eo);
  if (g->sweep < 0.0f) {
    a = -a;
    b = -b;
  }
  // Below a half turn the point must be inside both radii, from there on inside either is enough.
  // For the quarter arc from (1,0) to (0,1), the point (1,1) gives a = b = 1 and is measured
  // radially; (-1,-1) gives -1 twice and falls back to the nearer end.
  const bool insector = std::fabs(g->sweep) < PI_F ? (a > 0.0f && b > 0.0f) : (a > 0.0f || b > 0.0f);
  if (insector) return sq(g->radius - realsqrt(sq(po.x) + sq(po.y)));
  return ds < de ? ds : de;
}

// Squared distance to an unbounded construction line. Kind 0 is a straight line through point
// along vector; any other kind is a circle about point whose radius is the vector's length. A
// circle about (0,0) with vector (3,4) has radius 5, so (0,8) gives 9.
float conlinedistsq(const zconline* con, zcoord_tag p) {
  if (con->kind == 0) {
    float dx = con->vector.x;
    float dy = con->vector.y;
    const float len = realsqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
      dx /= len;
      dy /= len;
    }
    return sq(dy * (p.x - con->point.x) - dx * (p.y - con->point.y));
  }
  const float radius = realsqrt(sq(con->vector.x) + sq(con->vector.y));
  return sq(realsqrt(distsq(p, con->point)) - radius);
}

// Squared distance to the rotated text box, 0 inside it. The point is turned into the text's own
// axes and shifted from the anchor to the box centre according to justify: its remainder by 3 is
// the column, its quotient the row. With justify 0, angle 0, width 20 and height 4, a point 3
// right of and 1 above the anchor gives v = 3 - 2 = 1 and u = 7 - 10 = -3, hence 1.
float textcelldistsq(zcoord_tag p, const ztextcell* cell, int justify) {
  const int column = justify % 3;
  const int row = justify / 3;
  const double c = std::cos(static_cast<double>(cell->angle));
  const double s = std::sin(static_cast<double>(cell->angle));
  const double dx = static_cast<double>(p.x) - cell->anchorx;
  const double dy = static_cast<double>(p.y) - cell->anchory;
  const double w = cell->width;
  const double h = cell->height;
  const float v = static_cast<float>(std::fabs(dy * c - dx * s + (1 - row) * h / 2) - h / 2);
  const float u = static_cast<float>(std::fabs(dy * s + dx * c + (column - 1) * w / 2) - w / 2);
  float d = 0.0f;
  if (v > 0.0f) d += v * v;
  if (u > 0.0f) d += u * u;
  return d;
}

// A dimension is measured by its text box alone; its lines do not count for the distance.
float dimtextdistsq(zcoord_tag p, const zdimitem* dim) {
  return textcelldistsq(p, &dim->cell, textjustbyangle(dim));
}

// Squared distance to a rotated rectangle centred on pos, 0 inside. With length 10, width 4 and
// direction (1,0), a point offset by (8,3) lies 3 beyond the length and 1 beyond the width, which
// gives 10.
float maskdistsq(zcoord_tag p, const zmaskitem* m) {
  float dx = m->dir.x;
  float dy = m->dir.y;
  const float len = realsqrt(dx * dx + dy * dy);
  if (len > 0.0f) {
    dx /= len;
    dy /= len;
  } else {
    // A mask without a direction is treated as lying along the x axis.
    dx = 1.0f;
    dy = 0.0f;
  }
  const float rx = p.x - m->pos.x;
  const float ry = p.y - m->pos.y;
  const float along = std::fabs(rx * dx + ry * dy) - m->length / 2;
  const float across = std::fabs(dx * ry - dy * rx) - m->width / 2;
  float d = 0.0f;
  if (along > 0.0f) d += along * along;
  if (across > 0.0f) d += across * across;
  return d;
}

// Plain distance, not squared, unlike the functions above. The ends are the starting value, and
// the perpendicular counts only when its foot falls strictly between them. A segment within
// GEOMTOL is measured by its ends alone, which also avoids dividing by a tiny length.
float pointsegdist(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const float da = pointdistance(p, a);
  const float db = pointdistance(p, b);
  float best = da < db ? da : db;
  const float ab = pointdistance(a, b);
  if (ab > GEOMTOL) {
    const float ux = (b.x - a.x) / ab;
    const float uy = (b.y - a.y) / ab;
    const float t = (p.x - a.x) * ux + (p.y - a.y) * uy;
    const float h = std::fabs((p.y - a.y) * ux - (p.x - a.x) * uy);
    if (t > 0.0f && t < ab && h < best) best = h;
  }
  return best;
}

// Only the four edges count, so a point in the middle of a 100 by 60 image is 30 away from it, not
// 0.
float imageedgedist(const zimageitem* image, zcoord_tag p) {
  float best = kFarDistance;
  for (int i = 0; i < 4; ++i) {
    const float d = pointsegdist(p, image->corners[i], image->corners[(i + 1) % 4]);
    if (d < best) best = d;
  }
  return best;
}

float filewindowdist(const zfilewinitem* w, zcoord_tag p) {
  auto rectangle = [&](float x0, float y0, float x1, float y1) {
    const zcoord_tag c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    float best = kFarDistance;
    for (int i = 0; i < 4; ++i) {
      const float d = pointsegdist(p, c[i], c[(i + 1) % 4]);
      if (d < best) best = d;
    }
    return best;
  };
  const float x0 = std::fmin(w->corner1.x, w->corner2.x);
  const float x1 = std::fmax(w->corner1.x, w->corner2.x);
  const float y0 = std::fmin(w->corner1.y, w->corner2.y);
  const float y1 = std::fmax(w->corner1.y, w->corner2.y);
  float best = rectangle(x0, y0, x1, y1);
  // The inner frame set in by the margin is a pick target as well. In a 100 by 60 window with
  // margin 10, the centre is 30 from the outer frame but 20 from the inner one.
  if (w->margin > GEOMTOL) {
    const float inner = rectangle(x0 + w->margin, y0 + w->margin, x1 - w->margin, y1 - w->margin);
    if (inner < best) best = inner;
  }
  return best;
}

// Callers compare the result with a squared tolerance, so the plain edge distances of images and
// file windows are squared here. Null and types without a measure give kFarDistance.
float iitemdistsq_impl(const zitem* item, zcoord_tag p) {
  if (item == nullptr) return kFarDistance;
  switch (item->type) {
    case ITEM_LINE:
      return pointlinedistsq(p, &asline(item)->geom);
    case ITEM_TEXT: {
      const ztextitem* t = static_cast<const ztextitem*>(item);
      return textcelldistsq(p, &t->cell, t->justify);
    }
    case ITEM_ARROW: {
      zgeomline g;
      curvetogeomline(static_cast<const zarrowitem*>(item), &g);
      return pointlinedistsq(p, &g);
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      return dimtextdistsq(p, static_cast<const zdimitem*>(item));
    case ITEM_CONLINE: {
      const zconline con = conlineofitem(static_cast<const zconitem*>(item));
      return conlinedistsq(&con, p);
    }
    case ITEM_MASK:
      return maskdistsq(p, static_cast<const zmaskitem*>(item));
    case ITEM_BEZIER: {
      float t = 0;
      zcoord_tag near{};
      return projpointbezier(&p, kBezierAccuracy, item, &t, &near);
    }
    case ITEM_IMAGE:
      return sq(imageedgedist(static_cast<const zimageitem*>(item), p));
    case ITEM_FILEWIN:
      return sq(filewindowdist(static_cast<const zfilewinitem*>(item), p));
    default:
      return kFarDistance;
  }
}

// Splits the item types a mode accepts into line candidates, which take part in the tie rules, and
// others, which compete by distance alone. Modes 0, 3 and 4 accept the same types and differ in
// the tie rules only. An unknown mode accepts nothing.
void pickclasses(int mode, int type, bool* line, bool* other) {
  const bool isline = type == ITEM_LINE;
  const bool iscon = type == ITEM_CONLINE;
  const bool isdim = type >= ITEM_DIM1 && type <= ITEM_DIM4;
  *line = false;
  *other = false;
  switch (mode) {
    case 0:
    case 3:
    case 4:
      *line = isline || iscon;
      break;
    case 1:
      *line = isline;
      break;
    case 2:
      *line = iscon;
      break;
    case 5:
      *line = isline || iscon;
      *other = type == ITEM_BEZIER;
      break;
    case 6:
      *line = isline;
      *other = type == ITEM_BEZIER;
      break;
    case 7:
      *other = type == ITEM_TEXT;
      break;
    case 8:
      *other = isdim;
      break;
    case 9:
      *other = type == ITEM_ARROW;
      break;
    case 10:
      *other = type == ITEM_TEXT || type == ITEM_ARROW;
      break;
    case 11:
      *other = type == ITEM_TEXT || isdim;
      break;
    case 12:
      *other = type == ITEM_IMAGE;
      break;
    case 13:
      *other = type == ITEM_FILEWIN;
      break;
    case 14:
    case 15:
      *line = isline || (mode == 15 && iscon);
      *other = type == ITEM_TEXT || type == ITEM_ARROW || isdim || type == ITEM_BEZIER ||
               type == ITEM_IMAGE || type == ITEM_FILEWIN;
      break;
    default:
      break;
  }
}

// ---- Nearest and second items ------------------------------------------

namespace {

// The current view's working section takes precedence over the document's; null when neither a
// view nor a document is current.
const zenviron* workingenvironment() {
  if (zview_tag* view = getcurview()) return &view->workenv;
  if (zdoc_tag* doc = getcurdoc()) return &doc->workenv;
  return nullptr;
}

void notepath(const zsearch* state, char* path, int16_t* len) {
  pathfromworking(state, path, kRefPathSize);
  *len = static_cast<int16_t>(std::strlen(path));
}

}  // namespace

// Finds the nearest and second nearest items within c of the point. The kept items belong to the
// result and the rejected ones are freed on the spot. With requiretwo, a single hit counts as
// nothing found.
void nearitemsearch(const zenviron* env, const zseldata* filter, zcoord_tag point, float c, int requiretwo,
                    int rejectambiguous, zpickresult* r) {
  clearpickresult(r);
  r->groupmode = 0;
  r->point = point;
  if (env == nullptr || env->node == nullptr) return;
  const float limit = c * c;
  float best = kFarDistance;
  float second = kFarDistance;
  const zsize_tag box{point.x - c, point.x + c, point.y - c, point.y + c};
  zitem* mask = windowitemfromextent(&box);
  zsearch* state = nullptr;
  startnearsearch(env, mask, c, filter, 0, nullptr, 1, &state);
  zitem* item = nullptr;
  // Where the second item lies, so that it can take the nearest slot whole.
  zenviron env2{};
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    float e = kFarDistance;
    // Section starts and ends keep kFarDistance and are dropped by the limit test below.
    if (item->type != ITEM_SECEND && item->type != ITEM_SECTION) {
      e = iitemdistsq_impl(item, point);
      if (item->type == ITEM_LINE) {
        const float length = asline(item)->geom.length;
        // Very short lines would be hard to hit beside longer ones.
        if (length < 0.6f * c) e -= sq((0.6f * c - length) * 0.3f);
      }
    }
    if (e >= limit) {
      ideleteitem_impl(&item);
    } else if (r->item == nullptr || e < best) {
      if (r->item2 != nullptr) ideleteitem_impl(&r->item2);
      // The former nearest item moves to second place with its path, node and environment before
      // its fields are overwritten; the former second has just been freed.
      r->item2 = r->item;
      std::memcpy(r->path2, r->path, sizeof r->path);
      r->path2len = r->pathlen;
      r->node2 = r->node;
      icopyenviron_impl(&r->env, &env2);
      second = best;
      r->item = item;
      best = e;
      r->node = searchsectionnode(state);
      icopyenviron_impl(&state->environment, &r->env);
      notepath(state, r->path, &r->pathlen);
    } else if (r->item2 == nullptr || e < second) {
      if (r->item2 != nullptr) ideleteitem_impl(&r->item2);
      r->item2 = item;
      second = e;
      r->node2 = searchsectionnode(state);
      icopyenviron_impl(&state->environment, &env2);
      notepath(state, r->path2, &r->path2len);
    } else {
      ideleteitem_impl(&item);
    }
  }
  ideleteitem_impl(&mask);
  if (r->item == nullptr) return;
  if (requiretwo && r->item2 == nullptr) {
    clearpickresult(r);
    r->point = point;
    return;
  }
  // The distances are squared, so half of second means a ratio of about 1.41 in length. With c =
  // 5, squares of 4 and 6 are ambiguous, while 4 and 9 are not, since 4.0025 is below 4.5.
  if (rejectambiguous && r->item2 != nullptr && best + 1e-4f * limit > second / 2) {
    const bool firstcon = r->item->type == ITEM_CONLINE;
    const bool secondcon = r->item2->type == ITEM_CONLINE;
    // Between a construction line and a real item the real one wins. Two of the same sort cannot
    // be told apart, and nothing is picked.
    if (firstcon != secondcon) {
      if (firstcon) {
        // The real line stays as the nearest item.
        ideleteitem_impl(&r->item);
        r->item = r->item2;
        // The item has changed slots; clearing the old pointer keeps it from having two owners.
        r->item2 = nullptr;
        std::memcpy(r->path, r->path2, sizeof r->path);
        r->pathlen = r->path2len;
        r->node = r->node2;
        icopyenviron_impl(&env2, &r->env);
      } else {
        ideleteitem_impl(&r->item2);
      }
      r->path2len = 0;
      r->path2[0] = '\0';
      r->node2 = nullptr;
    } else {
      clearpickresult(r);
      r->point = point;
    }
  }
}

// ---- Picking -----------------------------------------------------------

namespace {

// An item kept as best or second, with what is needed to report it and to settle ties. The slot
// owns the item. An empty slot has a null item and kFarDistance, so in plain distance comparisons
// it loses to real candidates.
struct zpickslot {
  zitem* item = nullptr;
  char path[kRefPathSize] = {};
  int16_t pathlen = 0;
  zgeomline line{};
  zitemtree* node = nullptr;
  zenviron env{};
  float dist = kFarDistance;
  bool construct = false;
  // Set when the pick is the centre of a construction circle and not its outline.
  bool exact = false;
};

// The state of one pickitemnear call. Each item passes through the candidate fields, which measure
// or considerextensions fill and considercandidate judges; the two slots hold the survivors. The
// distances are squared, to match limit.
struct zpicker {
  zcoord_tag point;
  bool snap;
  bool divmode;
  int mode;
  float c;
  float limit;             // c squared
  float margin;            // 0.001 c squared
  zpickresult* result;
  bool ends;
  bool midpoints;
  bool divdistance;        // the document's division-distance option
  float divdistancevalue;
  zdoc_tag* doc;
  zsearch* search = nullptr;
  // The candidate.
  zitem* candidate = nullptr;
  zgeomline line{};
  float distance = kFarDistance;
  bool construct = false;
  bool exact = false;
  bool other = false;
  // Set while the candidate comes from the view's extension list. Its item then belongs to the
  // view, and takeinto must copy it instead of taking it over.
  const zextendrec* extension = nullptr;
  zpickslot best;
  zpickslot second;
};

void freeslot(zpickslot* s) {
  if (s->item != nullptr) ideleteitem_impl(&s->item);
  s->dist = kFarDistance;
}

// Moves ownership as well: what the target held is freed and the source is left empty, with its
// distance reset so that it no longer wins a comparison.
void moveslot(zpickslot* from, zpickslot* to) {
  freeslot(to);
  to->item = from->item;
  from->item = nullptr;
  std::memcpy(to->path, from->path, static_cast<size_t>(from->pathlen) + 1);
  to->pathlen = from->pathlen;
  to->line = from->line;
  to->node = from->node;
  icopyenviron_impl(&from->env, &to->env);
  to->dist = from->dist;
  to->construct = from->construct;
  to->exact = from->exact;
  from->dist = kFarDistance;
}

// The candidate into a slot: its path, node and environment from the search
// (or, for an extension record, from the record's reference). False with
// nothing changed when the reference does not resolve.
bool takeinto(zpicker* k, zpickslot* slot) {
  zitem* item = k->candidate;
  char path[kRefPathSize];
  int16_t pathlen = 0;
  zitemtree* node = nullptr;
  zenviron env{};
  if (k->extension != nullptr) {
    char text[kRefPathSize];
    int16_t len = 0;
    // A reference longer than any path cannot name a section.
    if (longstrlen(k->extension->text) >= kRefPathSize) return false;
    igettextstr_impl(k->extension->text, text, &len);
    const zenviron* working = workingenvironment();
    if (working == nullptr) return false;
    char code[6];
    lookupsection(len, text, working, &env, code);
    if (code[0] != ' ') return false;
    zitem* copy = nullptr;
    copysectionitem(&env, k->extension->number, &copy);
    // A reference that no longer leads to an item only disqualifies this candidate; its message is
    // cleared so that the pick as a whole goes on.
    if (!msgok() || copy == nullptr) {
      clearmsg();
      if (copy != nullptr) ideleteitem_impl(&copy);
      return false;
    }
    item = copy;
    std::memcpy(path, text, static_cast<size_t>(len));
    path[len] = '\0';
    pathlen = len;
    node = env.node;
  } else {
    pathfromworking(k->search, path, kRefPathSize);
    pathlen = static_cast<int16_t>(std::strlen(path));
    node = searchsectionnode(k->search);
    icopyenviron_impl(&k->search->environment, &env);
    k->candidate = nullptr;  // the slot owns it now
  }
  // The old content goes only now, when nothing can fail any more; takebest relies on an unchanged
  // slot after a false return.
  freeslot(slot);
  slot->item = item;
  std::memcpy(slot->path, path, static_cast<size_t>(pathlen) + 1);
  slot->pathlen = pathlen;
  slot->node = node;
  icopyenviron_impl(&env, &slot->env);
  slot->line = k->line;
  slot->dist = k->distance;
  slot->construct = k->construct;
  slot->exact = k->exact;
  return true;
}

// Puts the candidate into the best slot. The former best becomes second if it was nearer than the
// present second, otherwise it is dropped. With best 4, second 9 and a candidate at 1, the slots
// end as 1 and 4, and the 9 waits in saved until the candidate is accepted.
bool takebest(zpicker* k) {
  zpickslot saved;
  const bool shift = k->best.item != nullptr && k->best.dist < k->second.dist;
  if (shift) {
    moveslot(&k->second, &saved);
    moveslot(&k->best, &k->second);
  }
  if (takeinto(k, &k->best)) {
    freeslot(&saved);
    return true;
  }
  // The candidate could not be resolved, so the two moves are undone in reverse order.
  if (shift) {
    moveslot(&k->second, &k->best);
    moveslot(&saved, &k->second);
  }
  return false;
}

void takesecond(zpicker* k) { takeinto(k, &k->second); }

// Both ends of a lie on the unbounded line or circle b, and the two are of
// one kind and radius.
bool sameline(const zgeomline& a, const zgeomline& b) {
  if ((a.radius < 0.0f) != (b.radius < 0.0f)) return false;
  if (std::fabs(a.radius - b.radius) >= GEOMTOL) return false;
  for (zcoord_tag p : {startof(a), endof(a)}) {
    zcoord_tag foot;
    float t = 0;
    float h = 0;
    iprojpoint_impl(p, &b, &foot, &t, &h);
    // Only the perpendicular offset matters, so two segments apart from each other on one line
    // count as the same line.
    if (std::fabs(h) >= GEOMTOL) return false;
  }
  return true;
}

// With a positive group mode: the candidate wins when only it lies in a
// group, or both do and its flag is greater; otherwise the shorter line.
bool candidatewinsbygroup(zpicker* k) {
  zitemtree* outa = nullptr;
  zitemtree* outb = nullptr;
  int groupa = 0, groupb = 0, flaga = 0, flagb = 0;
  strokegroupof(searchsectionnode(k->search), k->result->groupmode, &outa, &groupa, &flaga);
  strokegroupof(k->best.node, k->result->groupmode, &outb, &groupb, &flagb);
  const bool ina = outa != nullptr;
  const bool inb = outb != nullptr;
  if (ina != inb) return ina;
  if (ina && inb && flaga > flagb) return true;
  return k->best.line.length > k->line.length;
}

bool nearend(const zpicker* k, const zgeomline& g) {
  return distsq(k->point, startof(g)) < k->limit || distsq(k->point, endof(g)) < k->limit;
}

// True when the tie rules settled the candidate.
bool tiebreak(zpicker* k) {
  if (k->other || k->best.item == nullptr || k->best.dist >= k->limit) return false;
  const float d = k->distance;
  // A circle centre displaces a construction line outright, but a real line only if the centre is
  // nearer than both of its ends. Dividing adds a bound: with limit 4 and a centre at 3.5, the
  // best item must be farther than 0.5. If this does not settle it, the plain distance comparison
  // decides.
  if (k->exact) {
    bool settled = k->best.construct || (d < distsq(k->point, startof(k->best.line)) &&
                                         d < distsq(k->point, endof(k->best.line)));
    if (settled && k->divmode) settled = k->best.dist > d - 0.75f * k->limit;
    if (settled) takebest(k);
    return settled;
  }
  if (sameline(k->line, k->best.line)) {
    if (k->construct != k->best.construct) {
      const zgeomline& real = k->construct ? k->best.line : k->line;
      // For a construction line on top of a real one, these modes prefer the real line, and so
      // does snapping close to one of its ends. Otherwise the construction line wins. The
      // candidate is taken only if it is of the preferred sort.
      const bool lineswin = k->mode == 3 || k->mode == 5 || k->mode == 14 || k->mode == 15 ||
                            (k->snap && nearend(k, real));
      if (lineswin != k->construct) takebest(k);
      return true;
    }
    // Of two coinciding construction lines the one already held stays.
    if (k->construct) return true;
    if (k->result->groupmode > 0) {
      if (candidatewinsbygroup(k)) takebest(k);
      return true;
    }
    if (d < k->limit && k->best.dist < k->limit) {
      // The shorter of two coinciding lines wins, since the longer one can still be picked where
      // the shorter does not reach.
      if (k->best.line.length > k->line.length) takebest(k);
      return true;
    }
    return false;
  }
  // A candidate on the second item's line is settled here unless it is clearly nearer than the
  // best: with best 1.0, one at 0.97 is, since 0.95 is below it. This keeps doubles from being
  // swapped in by tiny differences; only modes 3 and 4 let their preferred sort replace the
  // second.
  if (k->second.item != nullptr && k->second.dist <= 9e19f &&
      k->best.dist * 0.95f - k->margin <= d && sameline(k->line, k->second.line)) {
    if (k->construct != k->second.construct) {
      if ((k->mode == 3 && k->second.construct) || (k->mode == 4 && k->construct)) takesecond(k);
    }
    return true;
  }
  return false;
}

void considercandidate(zpicker* k) {
  const float d = k->distance;
  // The slack of five per cent lets a slightly farther item reach the tie rules. With best 1.0 and
  // limit 4 the bound is 1.054, so 1.03 is still compared as a tie, while 1.1 can only become
  // second.
  const bool worse = k->exact ? d > k->limit : d > k->best.dist * 1.05f + k->margin;
  if (worse) {
    if (d < k->second.dist) takesecond(k);
    return;
  }
  if (tiebreak(k)) return;
  if (d < k->best.dist) {
    takebest(k);
  } else if (d < k->second.dist) {
    takesecond(k);
  }
}

// The end points of a slot's item: its line, or a Bezier's ends.
void slotends(const zpickslot& s, zcoord_tag* a, zcoord_tag* b) {
  if (s.item != nullptr && s.item->type == ITEM_BEZIER) {
    *a = asbezier(s.item)->p[0];
    *b = asbezier(s.item)->p[3];
    return;
  }
  *a = startof(s.line);
  *b = endof(s.line);
}

bool isbezier(const zpickslot& s) { return s.item != nullptr && s.item->type == ITEM_BEZIER; }

// Fills the candidate fields from one item of the search and resets what the previous one left
// behind. k->other must be set beforehand, as it selects the way of measuring.
void measure(zpicker* k, zitem* item) {
  k->candidate = item;
  k->extension = nullptr;
  k->exact = false;
  k->construct = false;
  k->line = zgeomline{};
  if (k->other) {
    if (item->type == ITEM_BEZIER) {
      float t = 0;
      zcoord_tag near{};
      k->distance = projpointbezier(&k->point, k->c, item, &t, &near);
      // The chord stands in as the line of a Bezier, so that the slot has end points and a length
      // to report.
      makegeomline(&asbezier(item)->p[0], &asbezier(item)->p[3], &k->line);
    } else {
      k->distance = iitemdistsq_impl(item, k->point);
    }
    return;
  }
  if (item->type == ITEM_CONLINE) {
    const zconline con = conlineofitem(static_cast<const zconitem*>(item));
    k->distance = conlinedistsq(&con, k->point);
    icongeomline_impl(&con, &k->line);
    k->construct = true;
    return;
  }
  k->line = asline(item)->geom;
  // Slots take only strictly smaller distances, so kFarDistance keeps a line of type code 99 from
  // being picked.
  k->distance = asline(item)->typecode == 99 ? kFarDistance : pointlinedistsq(k->point, &k->line);
}

// The view's labelled construction lines (and circle centres) as candidates.
void considerextensions(zpicker* k) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->extlist1 == nullptr) return;
  // Modes whose classes leave out real lines get no extension lines either.
  if (k->mode == 2 || (k->mode >= 7 && k->mode <= 13)) return;
  for (const zextendrec* rec = view->extlist1; rec != nullptr; rec = rec->next) {
    if (rec->text == nullptr || rec->item == nullptr || rec->item->type != ITEM_CONLINE) continue;
    const zconline con = conlineofitem(static_cast<const zconitem*>(rec->item));
    k->candidate = rec->item;
    k->extension = rec;
    k->other = false;
    k->construct = true;
    k->exact = false;
    icongeomline_impl(&con, &k->line);
    k->distance = conlinedistsq(&con, k->point);
    considercandidate(k);
    // A circle is offered twice, first by its outline and then by its centre. The centre needs the
    // ends option and is left out when dividing without snapping.
    if (con.kind != 0 && k->ends && (!k->divmode || k->divmode == k->snap)) {
      k->construct = true;
      k->exact = true;
      k->distance = distsq(k->point, con.point);
      considercandidate(k);
    }
  }
  // The pointers lead into the view's list, so they are dropped, not deleted.
  k->candidate = nullptr;
  k->extension = nullptr;
}

// Snapping to ends, the midpoint and an intersection (modes 0 to 6).
void snap(zpicker* k, bool* swapslots) {
  zpickresult* r = k->result;
  float sofar = kFarDistance;
  zcoord_tag chosen{};
  bool endchosen = false;
  // Dividing without snapping leaves the ends alone, so that a position close to an end can still
  // be given as a fraction.
  if (!(k->divmode && k->divmode != k->snap) && !k->best.construct && !k->best.exact && k->ends) {
    zcoord_tag a, b;
    slotends(k->best, &a, &b);
    const float da = distsq(k->point, a);
    const float db = distsq(k->point, b);
    const float d = da <= db ? da : db;
    if (d < k->limit) {
      r->snapped = 1;
      r->startorleft = da <= db ? 1 : 0;
      chosen = da <= db ? a : b;
      endchosen = true;
      sofar = d;
      if (k->second.item != nullptr && k->second.dist < k->limit && !k->second.construct && !k->second.exact) {
        zcoord_tag a2, b2;
        slotends(k->second, &a2, &b2);
        const float da2 = distsq(k->point, a2);
        const float db2 = distsq(k->point, b2);
        const float d2 = da2 <= db2 ? da2 : db2;
        // A nearer end of the second item wins only if the best item is not much closer to the
        // point. With c = 1 and the second at 0.5 the bound is 0.25 - 0.1 = 0.15: a best item at
        // 0.2 gives way, one at 0.1 does not. The slots themselves are exchanged later, by
        // pickitemnear.
        if (d2 < d && d2 < k->limit &&
            std::sqrt(k->best.dist) > std::sqrt(k->second.dist) / 2 - 0.1f * k->c) {
          r->startorleft = da2 <= db2 ? 1 : 0;
          chosen = da2 <= db2 ? a2 : b2;
          sofar = d2;
          *swapslots = true;
        }
      }
    }
  }
  // A line shorter than the point tolerance counts as not picked here.
  const bool bestcounts = !(k->best.item != nullptr && k->best.item->type == ITEM_LINE &&
                            k->best.line.length < GEOMTOL);
  const bool secondcounts = k->second.item != nullptr &&
                            !(k->second.item->type == ITEM_LINE && k->second.line.length < GEOMTOL);
  if (bestcounts && k->best.item != nullptr && k->best.item->type == ITEM_LINE && !k->best.exact &&
      (!k->divmode || k->divmode == k->snap) && k->midpoints) {
    zcoord_tag mid;
    ipointonline_impl(&k->best.line, k->best.line.length / 2, &mid);
    const float v = distsq(k->point, mid);
    // The midpoint has to beat the end found above. It lies on the best item, so a pending
    // exchange of the slots is called off.
    if (v < sofar && v < k->limit) {
      r->snapped = 1;
      r->midpoint = 1;
      sofar = v;
      r->point = mid;
      *swapslots = false;
    }
  }
  // An intersection is tried only if the end or midpoint found so far lies farther away than both
  // lines themselves. The lines are taken as unbounded, so a crossing on their extensions counts
  // too.
  if (bestcounts && secondcounts && k->second.dist < k->limit && k->snap && !k->best.exact &&
      !k->second.exact && sofar > k->best.dist && sofar > k->second.dist && k->ends &&
      !isbezier(k->best) && !isbezier(k->second)) {
    // intstage is shared storage for the input and output of intstaged. intersectionside reads its
    // positions as well, so no other intersection may be computed in between.
    intstage.linea = k->best.line;
    intstage.lineb = k->second.line;
    intstage.tol = GEOMTOL;
    intstage.unbounda = 1;
    intstage.unboundb = 1;
    intstaged();
    if (intstage.count == 1 || intstage.count == 2) {
      int which = 0;
      float n = distsq(k->point, intstage.pta1);
      if (intstage.count == 2) {
        const float n2 = distsq(k->point, intstage.pta2);
        if (n2 < n) {
          n = n2;
          which = 1;
        }
      }
      // The intersection must be at least one per cent nearer in squared distance: against 1.0, a
      // value of 0.98 wins and 0.995 does not.
      if (sofar * 0.99f > n && n < k->limit) {
        r->startorleft = static_cast<uint8_t>(intersectionside(which, &k->best.line, &k->second.line));
        r->snapped = 1;
        r->intersection = 1;
        r->point = which == 0 ? intstage.pta1 : intstage.pta2;
        r->midpoint = 0;
        *swapslots = false;
      }
    }
  }
  // The end point is written last and only when neither better snap took its place; until here
  // r->point has kept the picked point or the midpoint.
  if (!r->intersection && !r->midpoint && endchosen) r->point = chosen;
}

void divide(zpicker* k) {
  zpickresult* r = k->result;
  if (k->mode <= 6 && !isbezier(k->best)) {
    const zgeomline& g = k->best.line;
    float position = 0;
    float h = 0;
    zcoord_tag foot = k->point;
    // On a line shorter than the tolerance nothing is projected, and position and h stay 0.
    if (g.length >= GEOMTOL) iprojpoint_impl(k->point, &g, &foot, &position, &h);
    if (!r->snapped) r->division = std::fabs(h) < k->c ? 1 : 0;
    if (k->best.construct && r->intersection) r->division = 0;
    if (!r->division) return;
    // A straight construction line has no length to take a fraction of, so the distance along it
    // is given in the document's units instead.
    if (k->best.construct && g.radius < 0.0f) {
      r->fraction = position / (k->doc != nullptr ? k->doc->unitscale : 1.0f);
    } else if (g.length < GEOMTOL) {
      r->fraction = 0;
    } else if (k->divdistance) {
      const float d = k->divdistancevalue;
      // The fixed distance is measured from the nearer end: with length 100 and distance 20,
      // position 30 gives 0.2 and position 70 gives 0.8. If the distance exceeds half the length,
      // here say 60, there is no division.
      if (g.length / 2 > d - GEOMTOL) {
        r->fraction = position <= g.length / 2 ? d / g.length : 1.0f - d / g.length;
        r->snapped = 1;
      } else {
        r->division = 0;
        r->snapped = 0;
      }
    } else {
      r->fraction = position / g.length;
    }
    if (r->division && k->snap && r->snapped && pointdistance(r->point, foot) < std::fabs(h) / 2 + 0.3f * k->c)
      r->division = 0;
    if (r->division && !k->divdistance) r->snapped = 1;
    return;
  }
  if (isbezier(k->best)) {
    // An end already snapped to takes precedence over a position along the curve.
    if (r->snapped) return;
    r->division = 1;
    r->snapped = 1;
    float fraction = 0;
    icalcdivfac_impl(k->point, k->best.item, kBezierAccuracy, &fraction);
    r->fraction = fraction;
    return;
  }
  r->division = 1;
  r->snapped = 1;
}

// The label nearest the point gives its text as the literal reference.
void picklabel(zpicker* k) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->labels == nullptr) return;
  // Labels, like end points, are left out when dividing without snapping.
  if (k->divmode && k->divmode != k->snap) return;
  const ztextitem* nearest = nullptr;
  float nearestd = k->limit;
  for (const zitem* i = view->labels; i != nullptr; i = i->next) {
    if (i->type != ITEM_TEXT) continue;
    const ztextitem* t = static_cast<const ztextitem*>(i);
    const float d = distsq(k->point, zcoord_tag{t->cell.anchorx, t->cell.anchory});
    if (d < nearestd) {
      nearestd = d;
      nearest = t;
    }
  }
  if (nearest == nullptr) return;
  zpickresult* r = k->result;
  // A label text may be as long as a long string gets; the literal takes
  // its start.
  static char text[32768];
  int16_t len = 0;
  igettextstr_impl(nearest->text, text, &len);
  // The literal is described by its length, and no NUL is added when the text is cut.
  if (len > kLiteralSize) len = kLiteralSize;
  if (len < 0) len = 0;
  std::memcpy(r->literal, text, static_cast<size_t>(len));
  r->literallen = len;
  r->snapped = 1;
  // With no item found the label itself becomes the pick. It is copied because the original stays
  // in the view's list; an item already found is kept beside the literal.
  if (k->best.item == nullptr) {
    k->best.item = icopyitem_impl(nearest);
    k->best.node = k->doc != nullptr ? k->doc->workenv.node : nullptr;
    k->best.dist = nearestd;
  }
}

// The item pointer passes to the result here, so the slot must not be freed afterwards.
void writeslot(const zpickslot& s, zitem** item, char* path, int16_t* pathlen, zgeomline* line, zitemtree** node) {
  *item = s.item;
  std::memcpy(path, s.path, static_cast<size_t>(s.pathlen) + 1);
  *pathlen = s.pathlen;
  *line = s.line;
  *node = s.node;
}

}  // namespace

// Picks in stages: the search fills the best and second slots, extension lines compete next, then
// the point is snapped or the line divided, and labels come last. Returns 1 when an item is
// reported. An item farther away than the tolerance can still be reported, but gets no snapping,
// centre or division.
int pickitemnear(const zenviron* root, const zseldata* filter, zcoord_tag point, int snapflag, int divmode,
                 int mode, float tolerance, zpickresult* result, int usedocoptions, const zseldata* viewfilter) {
  zpicker k{};
  k.point = point;
  k.snap = snapflag != 0;
  k.divmode = divmode != 0;
  k.mode = mode;
  k.c = tolerance;
  k.limit = tolerance * tolerance;
  k.margin = 0.001f * k.limit;
  k.result = result;
  k.doc = root != nullptr && root->document != nullptr ? root->document : getcurdoc();
  k.ends = true;
  k.midpoints = false;
  k.divdistance = false;
  if (usedocoptions && k.doc != nullptr) {
    k.ends = k.doc->pickends != 0;
    k.midpoints = k.doc->pickmidpoints != 0;
    k.divdistance = k.doc->pickdivdistswitch != 0;
    k.divdistancevalue = k.doc->pickdivdistance;
    // Either division option of the document turns dividing on, even if the caller did not ask for
    // it.
    if (k.doc->pickdivisions != 0 || k.doc->pickdivdistswitch != 0) k.divmode = true;
  }
  clearpickresult(result);
  result->point = point;
  result->startorleft = 1;
  result->line.length = 1e10f;
  k.best.line.length = 1e10f;
  if (root == nullptr || root->node == nullptr) return 0;

  const zsize_tag box{point.x - tolerance, point.x + tolerance, point.y - tolerance, point.y + tolerance};
  zitem* mask = windowitemfromextent(&box);
  startnearsearch(root, mask, 0.0f, filter, 0, nullptr, 1, &k.search);
  ideleteitem_impl(&mask);
  if (k.search != nullptr && haskey(KEY_NOGRAPHICS)) k.search->graphicsmode = 2;
  zitem* item = nullptr;
  while (k.search != nullptr) {
    nextnearitem(&k.search, &item);
    if (item == nullptr) break;
    bool line = false;
    bool other = false;
    pickclasses(mode, item->type, &line, &other);
    if ((!line && !other) ||
        (viewfilter != nullptr && !itempassesselfilter(k.doc, *viewfilter, item))) {
      ideleteitem_impl(&item);
      continue;
    }
    k.other = other && !line;
    measure(&k, item);
    if (!msgok()) {
      ideleteitem_impl(&item);
      endsearch(&k.search);
      break;
    }
    considercandidate(&k);
    // A slot that accepts the candidate clears this pointer, so whatever is left here was rejected
    // and must be freed.
    if (k.candidate != nullptr) ideleteitem_impl(&k.candidate);
  }
  if (!msgok()) {
    freeslot(&k.best);
    freeslot(&k.second);
    return 0;
  }
  considerextensions(&k);

  bool swapslots = false;
  if (mode <= 6 && k.best.item != nullptr && k.best.dist < k.limit) snap(&k, &swapslots);
  if (k.best.item != nullptr && k.best.dist < k.limit) {
    // A midpoint rules out both centre and division, and a centre rules out division.
    if (result->midpoint) {
      result->division = 0;
    } else if (k.best.exact) {
      result->centre = 1;
      result->snapped = 1;
      result->point = zcoord_tag{k.best.line.centrex, k.best.line.centrey};
    } else if (k.divmode) {
      divide(&k);
    }
  }
  picklabel(&k);
  // The exchange waits until divide and picklabel are done, as both work on the original best
  // slot. After it, the reported first item is the one whose end was snapped to.
  if (swapslots) {
    zpickslot t;
    moveslot(&k.best, &t);
    moveslot(&k.second, &k.best);
    moveslot(&t, &k.second);
  }
  writeslot(k.best, &result->item, result->path, &result->pathlen, &result->line, &result->node);
  icopyenviron_impl(&k.best.env, &result->env);
  writeslot(k.second, &result->item2, result->path2, &result->path2len, &result->line2, &result->node2);
  return result->item != nullptr ? 1 : 0;
}

int finditemnear(const zenviron* root, const zseldata* filter, zcoord_tag point, int snapflag, int divmode,
                 int mode, float tolerance, zpickresult* result) {
  // The document's pick options apply only while a prompt asks for a point; other commands get the
  // default of ends on, midpoints off.
  zview_tag* view = getcurview();
  const bool pointsel = gwork->parsedcmd.cmdcode == VERB_PROMPT && haskey(KEY_POINTSEL);
  return pickitemnear(root, filter, point, snapflag, divmode, mode, tolerance, result, pointsel ? 1 : 0,
                      view != nullptr ? view->pickfilter : nullptr);
}

// Must follow intstaged for the same two lines, since it reads the positions left in intstage. k
// is 0 for the first point and 1 for the second. Two arcs of equal sweep direction give 0 for the
// first and 1 for the second, arcs of opposite direction the reverse; two straight lines give 1.
int intersectionside(int k, const zgeomline* a, const zgeomline* b) {
  const bool astraight = a->radius < 0.0f;
  const bool bstraight = b->radius < 0.0f;
  const bool second = k == 1;
  if (astraight && bstraight) return 1;
  if (astraight) return (b->sweep < 0.0f) == (second == (intstage.posa1 > intstage.posa2)) ? 1 : 0;
  if (bstraight) return (a->sweep > 0.0f) == (second == (intstage.posb1 > intstage.posb2)) ? 1 : 0;
  return ((a->sweep > 0.0f) == (b->sweep > 0.0f)) == second ? 1 : 0;
}

// ---- The group under a point -------------------------------------------

namespace {

// The first filled group section of env's section whose loops hold the
// point (in that section's coordinates): its number, and its node.
int findgroupatpoint(const zenviron* env, zcoord_tag point, zitemtree** groupnode) {
  *groupnode = nullptr;
  zsearch* state = nullptr;
  // No window is passed, because the inside test needs the group's whole loops and not just the
  // parts near the point.
  startnearsearch(env, nullptr, 0.005f, nullptr, 0, nullptr, 1, &state);
  int depth = 0;
  int groupdepth = 0;
  int group = 0;
  zitemtree* node = nullptr;
  zitem* collected = nullptr;
  zitem* item = nullptr;
  int found = 0;
  while (state != nullptr && found == 0) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      ++depth;
      const zsectionitem* s = assection(item);
      const int stroke = s->include != 0 ? 0 : s->u.sub.strokecode;
      // Only the outermost group is tracked; lines of sections nested in it are collected with its
      // own. Includes count as stroke 0 and so never start a group. Type code 1012 gives group 12.
      if (groupdepth == 0 && s->typecode >= 1001 && s->typecode <= 1999 && stroke >= 10) {
        groupdepth = depth;
        group = s->typecode % 1000;
        // The section whose reference was just handed out is on top of the walk.
        node = state->nodes[static_cast<size_t>(state->top)];
      }
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      // The end marker at the depth where the group began closes it. Only then are its loops
      // complete and can be tested.
      if (depth == groupdepth && groupdepth != 0) {
        zitemtree* loops = nullptr;
        treefromchain(env->document, collected, &loops);
        // treefromchain has used up the chain; without this the next group or the cleanup below
        // would touch items that are no longer there.
        collected = nullptr;
        // A group without lines yields no tree, and the value 2 makes it fail the test below.
        const int inside = loops != nullptr ? pointinlooptest(point, loops, 0.005f) : 2;
        if (loops != nullptr) ideletetree_impl(&loops);
        if (!msgok()) break;
        if (inside == 1 || inside == 0) {
          found = group;
          *groupnode = node;
        }
        groupdepth = 0;
      }
      --depth;
      continue;
    }
    if (groupdepth != 0 && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
      pushitem(&collected, item);
    } else {
      ideleteitem_impl(&item);
    }
  }
  // The walk may have been left early by a hit or an error, with the search still open and part of
  // a group collected.
  if (state != nullptr) endsearch(&state);
  idelitemlist_impl(&collected);
  return found;
}

}  // namespace

// Looks through the sections around the point for group sections and has findgroupatpoint test the
// loops inside each. The first group found ends the search; with none, *group is 0 and out is not
// written.
void findgroupinsection(const zenviron* env, zcoord_tag point, zenviron* out, int* group) {
  *group = 0;
  if (env == nullptr || env->node == nullptr) return;
  const zsize_tag box{point.x - 0.0025f, point.x + 0.0025f, point.y - 0.0025f, point.y + 0.0025f};
  zitem* mask = windowitemfromextent(&box);
  zview_tag* view = getcurview();
  zsearch* state = nullptr;
  startnearsearch(env, mask, 0.0f, view != nullptr ? &view->viewfilter : nullptr, 0, nullptr, 1, &state);
  ideleteitem_impl(&mask);
  zitem* item = nullptr;
  bool first = true;
  while (state != nullptr && *group == 0) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const bool start = first;
    first = false;
    if (item->type == ITEM_SECTION && !start) {
      const zsectionitem* s = assection(item);
      const int stroke = s->include != 0 ? 0 : s->u.sub.strokecode;
      // Code 1000 is let in as well, though it has no number of its own: 0 means nothing found,
      // and findgroupatpoint starts at 1001.
      if (s->typecode >= 1000 && s->typecode <= 1999 && stroke > 9) {
        zitemtree* node = state->nodes[static_cast<size_t>(state->top)];
        zenviron sectionenv;
        icopyenviron_impl(&state->environment, &sectionenv);
        sectionenv.node = node;
        // The point is taken into the section's own coordinates below, so its
        // items must be searched there too, not mapped to the top level.
        sectionenv.hastransform = 0;
        sectionenv.transform = identitytrans;
        zcoord_tag local = point;
        if (state->environment.hastransform) {
          const ztransform_tag& t = state->environment.transform;
          ztransform_tag inverse;
          // The inverse takes the point from the top level into the section: with a plain shift of
          // (100,50), the point (130,60) becomes (30,10).
          inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
          local = zcoord_tag{inverse.tx + inverse.m11 * point.x + inverse.m12 * point.y,
                             inverse.ty + inverse.m21 * point.x + inverse.m22 * point.y};
        }
        // The section is searched separately below, so the outer walk passes over it. Its node and
        // environment were copied before, as the skip moves the walk on.
        skipsearchnode(state);
        zitemtree* groupnode = nullptr;
        const int found = findgroupatpoint(&sectionenv, local, &groupnode);
        if (found != 0) {
          *group = found;
          icopyenviron_impl(&state->environment, out);
          out->node = groupnode;
        }
        if (!msgok()) {
          ideleteitem_impl(&item);
          break;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
}
