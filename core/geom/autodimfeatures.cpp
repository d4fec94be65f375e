// Feature collection of automatic dimensioning.
#include <cmath>

#include "core/geom/autodim.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/work.h"
#include "core/style/fonts.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Half turns are compared in single precision: an arc swept by exactly the
// float half turn is a half circle, not a large arc.
constexpr float kHalfTurn = 3.14159265f;

bool whole(double v) { return std::fabs(std::round(v) - v) < 0.005; }

// Keeps the positions of a node in ascending order, with one entry per 0.005. The covered flag of
// an entry speaks for the stretch from it to the next entry, so a new entry takes the flag of its
// predecessor: with 0 (covered) and 10 present, inserting 4 leaves both 0 to 4 and 4 to 10
// covered. An entry already there is handed back unchanged.
void insertpos(zdimaxis* node, float pos, bool covered, zdimpos** at) {
  zdimpos** link = &node->positions;
  zdimpos* before = nullptr;
  while (*link != nullptr && (*link)->pos < pos - 0.005f) {
    before = *link;
    link = &(*link)->next;
  }
  if (*link != nullptr && std::fabs((*link)->pos - pos) <= 0.005f) {
    if (at != nullptr) *at = *link;
    return;
  }
  zdimpos* p = new zdimpos{pos, static_cast<uint8_t>(before != nullptr ? before->covered : 0), *link};
  (void)covered;
  *link = p;
  if (at != nullptr) *at = p;
}

// Returns the node for a coordinate, creating it in ascending place when none lies within 0.005.
// Later values that near share the node and do not alter its value.
zdimaxis* findnode(zdimaxis** list, float value) {
  zdimaxis** link = list;
  while (*link != nullptr && (*link)->value < value - 0.005f) link = &(*link)->next;
  if (*link != nullptr && std::fabs((*link)->value - value) <= 0.005f) return *link;
  zdimaxis* n = new zdimaxis{value, nullptr, 0.0f, *link};
  *link = n;
  return n;
}

// Only the coordinate a list is keyed by is tested, borders included; a point may thus enter one
// list and be kept out of the other.
bool outsidewindow(const zautodim* ad, bool xaxis, float value) {
  if (!ad->windowflag) return false;
  return xaxis ? (value < ad->window.xmin || value > ad->window.xmax)
               : (value < ad->window.ymin || value > ad->window.ymax);
}

// A point feature: the x list gets (x, y), the y list (y, x).
void addpoint(zautodim* ad, bool xaxis, float value, float pos) {
  if (outsidewindow(ad, xaxis, value)) return;
  insertpos(findnode(xaxis ? &ad->xlist : &ad->ylist, value), pos, false, nullptr);
}

}  // namespace

void adddimfeature(zautodim* ad, bool xaxis, float value, float pos) { addpoint(ad, xaxis, value, pos); }

namespace {

void addboth(zautodim* ad, float x, float y) {
  addpoint(ad, true, x, y);
  addpoint(ad, false, y, x);
}

// An edge on the coordinate, covered from a to b.
void addstretch(zautodim* ad, bool xaxis, float value, float a, float b) {
  if (outsidewindow(ad, xaxis, value)) return;
  zdimaxis* n = findnode(xaxis ? &ad->xlist : &ad->ylist, value);
  const float lo = std::fmin(a, b), hi = std::fmax(a, b);
  zdimpos* first = nullptr;
  zdimpos* second = nullptr;
  // Both ends go in before any flag is set, so the loop below also marks entries that already lay
  // between them. The far end is not marked here, because its flag would speak for the stretch
  // beyond it. When both ends fall on one entry, nothing is marked.
  insertpos(n, lo, false, &first);
  insertpos(n, hi, false, &second);
  for (zdimpos* p = first; p != nullptr && p != second; p = p->next) p->covered = 1;
}

// Gives the unit direction of travel at one end of a segment. A negative radius marks a straight
// segment, whose direction is the same at both ends; for an arc it is the radius vector turned a
// quarter left, and reversed when the sweep is negative.
void tangentend(const zgeomline& g, bool atend, double* tx, double* ty) {
  if (g.radius < 0) {
    const double dx = (double)g.endx - g.startx, dy = (double)g.endy - g.starty;
    const double l = std::sqrt(dx * dx + dy * dy);
    *tx = l > 0 ? dx / l : 0;
    *ty = l > 0 ? dy / l : 0;
    return;
  }
  const double px = atend ? g.endx : g.startx, py = atend ? g.endy : g.starty;
  double rx = px - g.centrex, ry = py - g.centrey;
  const double l = std::sqrt(rx * rx + ry * ry);
  if (l > 0) {
    rx /= l;
    ry /= l;
  }
  *tx = -ry;
  *ty = rx;
  if (g.sweep < 0) {
    *tx = -*tx;
    *ty = -*ty;
  }
}

// Reads the segment in the older slot, by which time collectarc has had the chance to move its
// ends or to set the flags that keep an end point out of the lists.
void collectline(zautodim* ad) {
  const zgeomline& g = ad->older;
  const bool sx = ad->olderstartex != 0, ex = ad->olderendex != 0;
  if (std::fabs(g.starty - g.endy) <= 0.005f) {
    ++ad->hcount;
    // A horizontal edge is a coordinate of the y list, covered along x; its ends count as points
    // of the x list only. The vertical case below mirrors this.
    addstretch(ad, false, g.starty, g.startx, g.endx);
    if (!sx) addpoint(ad, true, g.startx, g.starty);
    if (!ex) addpoint(ad, true, g.endx, g.endy);
    return;
  }
  if (std::fabs(g.startx - g.endx) <= 0.005f) {
    ++ad->vcount;
    addstretch(ad, true, g.startx, g.starty, g.endy);
    if (!sx) addpoint(ad, false, g.starty, g.startx);
    if (!ex) addpoint(ad, false, g.endy, g.endx);
    return;
  }
  if (!sx) addboth(ad, g.startx, g.starty);
  if (!ex) addboth(ad, g.endx, g.endy);
  zdimslant* s = new zdimslant{};
  s->sx = g.startx;
  s->sy = g.starty;
  s->ex = g.endx;
  s->ey = g.endy;
  s->xmin = std::fmin(g.startx, g.endx);
  s->xmax = std::fmax(g.startx, g.endx);
  s->ymin = std::fmin(g.starty, g.endy);
  s->ymax = std::fmax(g.starty, g.endy);
  const float dx = s->xmax - s->xmin, dy = s->ymax - s->ymin;
  // Class 1 is measured from the horizontal and class 0 from the vertical, so the angle stays at
  // about 45 degrees or less: extents of 1 by 1.732 give 60, stored as class 0 with 30.
  s->cls = dy <= dx + 0.005f ? 1 : 0;
  double a = std::atan2((double)dy, (double)dx) * 57.29577951308232;
  if (s->cls == 0) a = 90 - a;
  // Only angles on a half degree keep their value. 30.25 doubles to 60.5 and becomes class 2 with
  // angle 0, while the slant still stays in the list as an obstacle for dimcollides.
  if (std::fabs(std::round(2 * a) - 2 * a) > 0.0005729578) {
    s->cls = 2;
    a = 0;
  }
  s->angle = (float)a;
  s->next = ad->slants;
  ad->slants = s;
}

int bestscore(float a, float b, float scale) { return std::max(roundnessscore(a, scale), roundnessscore(b, scale)); }

// Classifies the arc in the prev slot from its joints with older and cur, then enters the points
// its class calls for. It may change both neighbours, so it has to run before older is collected
// and before cur is shifted into prev.
void collectarc(zdoc_tag* doc, zautodim* ad) {
  const float scale = doc != nullptr ? doc->unitscale : 1.0f;
  zgeomline& g = ad->prev;
  zdimarc* a = new zdimarc{};
  a->cx = g.centrex;
  a->cy = g.centrey;
  a->radius = pointdistance({g.centrex, g.centrey}, {g.startx, g.starty});
  double st = a->radius < 1e-6f ? kTwoPi / 4 : std::atan2((double)g.starty - g.centrey, (double)g.startx - g.centrex);
  if (st < 0) st += kTwoPi;
  a->start = (float)st;
  a->sweep = g.sweep;
  const bool atstart = ad->prevsmooth != 0, atend = ad->cursmooth != 0;
  const bool olderarc = ad->slots >= 2 && ad->older.radius >= 0;
  const bool curarc = ad->cur.radius >= 0;
  const double step = ad->step;
  if (std::fabs(g.sweep) > kHalfTurn) {
    a->cls = 5;
  } else if (!atstart && !atend) {
    // Angles are doubled, so a whole number here means a multiple of half a degree.
    double da = 2 * st * 57.29577951308232, db = 2 * (st + g.sweep) * 57.29577951308232;
    const bool ra = std::fabs(std::round(da) - da) < 0.001, rb = std::fabs(std::round(db) - db) < 0.001;
    if (ra || rb) {
      // Folds a doubled angle to its distance from the nearest axis, in half degrees: 150 (75
      // degrees) becomes -30 and then 30, which is 15 degrees off the vertical.
      auto fold = [](double v) {
        v = std::fmod(v, 180.0);
        if (v > 90) v -= 180;
        if (v < -90) v += 180;
        return std::fabs(v);
      };
      const double fa = ra ? fold(da) : 1e9, fb = rb ? fold(db) : 1e9;
      double chosen = fa;
      // When the end is the better angle, the record is turned round so that start holds it: 37.3
      // degrees swept by 52.7 becomes 90 swept by -52.7. The list entries below still use g, which
      // keeps its direction.
      if ((rb && !ra) || (ra && rb && fb < fa)) {
        double ns = st + g.sweep;
        ns = std::fmod(ns, kTwoPi);
        if (ns < 0) ns += kTwoPi;
        a->start = (float)ns;
        a->sweep = -g.sweep;
        chosen = fb;
      }
      // The end is round-angled: its folded value lies within 0.001 of a
      // whole number, and the radius lies along an axis when that is 0.
      a->cls = chosen < 0.5 ? 1 : 2;
    } else {
      // Neither end has a round angle, so the centre is entered on the axis where its offsets to
      // the ends score rounder; a tie goes to y, class 4.
      const float xs = bestscore(std::fabs(g.startx - g.centrex), std::fabs(g.endx - g.centrex), scale);
      const float ys = bestscore(std::fabs(g.starty - g.centrey), std::fabs(g.endy - g.centrey), scale);
      a->cls = xs <= ys ? 4 : 3;
    }
  } else if (g.length > 5 * step) {
    a->cls = 5;
  } else {
    a->cls = 0;
    const bool nexttoarc = (atstart && olderarc) || (atend && curarc);
    if (a->radius < step && std::fabs(g.sweep) < 2.513274f && !nexttoarc) {
      // A fillet: the corner of its end tangents stands for both tangent
      // points, and the arc itself adds nothing.
      zcoord_tag corner;
      tangentapex(&g, &corner);
      // Only neighbours joined smoothly are stretched to the corner, and both are straight at this
      // point because nexttoarc is false. Their lengths are renewed to match the moved ends.
      if (atstart && ad->slots >= 2) {
        ad->older.endx = corner.x;
        ad->older.endy = corner.y;
        ad->older.length = pointdistance({ad->older.startx, ad->older.starty}, corner);
      }
      if (atend) {
        ad->cur.startx = corner.x;
        ad->cur.starty = corner.y;
        ad->cur.length = pointdistance(corner, {ad->cur.endx, ad->cur.endy});
      }
      // The record is not linked into the arc list yet, so it must be released before leaving.
      delete a;
      return;
    }
    if (atstart && atend && olderarc && curarc && a->radius > ad->older.radius && a->radius > ad->cur.radius)
      a->cls = 5;
  }
  switch (a->cls) {
    case 5:
      addboth(ad, a->cx, a->cy);
      break;
    case 4:
      addpoint(ad, false, a->cy, a->cx);
      addboth(ad, g.startx, g.starty);
      addboth(ad, g.endx, g.endy);
      break;
    case 3:
      addpoint(ad, true, a->cx, a->cy);
      addboth(ad, g.startx, g.starty);
      addboth(ad, g.endx, g.endy);
      break;
    case 1:
    case 2:
      addboth(ad, g.startx, g.starty);
      addboth(ad, g.endx, g.endy);
      break;
    default:
      break;
  }
  // Between one arc and one straight neighbour, the tangent point is no feature of its own. The
  // flag makes collectline skip that end; curstartex travels along with its segment through
  // prevstartex to olderstartex.
  if (atstart && atend && (olderarc != curarc)) {
    if (curarc) {
      ad->olderendex = 1;
    } else {
      ad->curstartex = 1;
    }
  }
  if (a->cls == 5) ++ad->largearcs;
  segmentextent(&g, &a->extent);
  a->next = ad->arcs;
  ad->arcs = a;
}

void freeaxis(zdimaxis** list) {
  while (*list != nullptr) {
    zdimaxis* n = *list;
    *list = n->next;
    while (n->positions != nullptr) {
      zdimpos* p = n->positions;
      n->positions = p->next;
      delete p;
    }
    delete n;
  }
}

}  // namespace

// Rates how round a length is, higher being rounder. Up to a unit scale of 10 the first matching
// test wins: 12.5 fails 10, 5 and 1 but is whole when doubled, so it scores 8.
int roundnessscore(float length, float unitscale) {
  const double l = length;
  if (unitscale <= 10) {
    if (whole(l / 10)) return 25;
    if (whole(l / 5)) return 20;
    if (whole(l)) return 15;
    if (whole(2 * l)) return 8;
    if (whole(4 * l)) return 6;
    return 0;
  }
  // Counts 64ths of an inch, with 4 points for each halving that stays whole: 12.7 is 32, which
  // passes 32, 16, 8, 4, 2 and 1 and scores 24, while 3/64 scores 4.
  double e = l * 64 / 25.4;
  if (e > 0.1 && e < 32767 && whole(e)) {
    e = std::round(e);
    int score = 0;
    for (;;) {
      score += 4;
      e /= 2;
      if (!whole(e)) break;
      e = std::round(e);
    }
    if (score != 0) return score;
  }
  // Last resort: a length within 0.2 of a whole thousandth of an inch still gets 1.
  const double t = l * 1000 / 25.4;
  return std::fabs(std::round(t) - t) <= 0.2 ? 1 : 0;
}

zautodimcontext gautodimcontext{};

// Starts by dropping the lists without freeing them, so a used target must go through freeautodim
// first. A null document leaves text height and step at 0.
void initautodimtarget(zdoc_tag* doc, zautodim* ad, bool command) {
  clearautodim(ad);
  ad->font = nullptr;
  ad->unitwidths = 0;
  if (doc != nullptr) {
    const zdimprops& d = doc->propdefaults.dim;
    const bool metric = doc->unitscale < 10;
    // A size never set would give texts of no height and no spacing: the
    // metric size falls back to the general one, and that to the document's
    // text size.
    ad->textheight = metric && d.msize > 0 ? d.msize : d.size;
    if (!(ad->textheight > 0)) ad->textheight = doc->drawdefaults.textsize;
    // 999 stands for text along the dimension: read as unturned here.
    ad->textangle = d.rot >= 999 ? 0.0f : d.rot * 0.01745329f;
    ad->formatletter = d.format;
    ad->decimals = metric ? d.mmdec : d.ndec;
    if (guirunning || command) {
      int16_t type = 20;
      findfontnumber(doc, d.fontname, nullptr, &type);
      ad->fontnum = type;
      ad->headtype = d.headtype;
      ad->strokewidth = metric ? d.mwidth : d.width;
    } else {
      ad->fontnum = 20;
      ad->headtype = 0;
      ad->strokewidth = 0;
    }
  }
  ad->text3 = 0;
  // Values from the shared context come after the document's style so that they override it.
  if (doc != nullptr && gautodimcontext.fontgiven) ad->fontnum = gautodimcontext.fontnum;
  if (doc != nullptr && gautodimcontext.slantgiven) ad->text3 = gautodimcontext.slant;
  ad->step = 2.2f * ad->textheight;
  ad->pointflag = gautodimcontext.pointflag;
  ad->point = gautodimcontext.point;
  ad->windowflag = gautodimcontext.windowflag;
  ad->window = gautodimcontext.window;
}

zautodim* clearautodim(zautodim* ad) {
  ad->ylist = ad->xlist = nullptr;
  ad->slants = nullptr;
  ad->arcs = nullptr;
  ad->groups = nullptr;
  ad->depth = 0;
  ad->count = 0;
  ad->prevsmooth = ad->cursmooth = 0;
  ad->olderstartex = ad->prevstartex = 0;
  ad->slots = 0;
  ad->step = 0;
  ad->textheight = 0;
  ad->windowflag = 0;
  ad->pointflag = 0;
  ad->hcount = ad->vcount = ad->largearcs = 0;
  ad->done = 0;
  ad->older.radius = ad->prev.radius = ad->cur.radius = -1;
  return ad;
}

// Fed the items in outline order. Three slots slide along the outline, so that a segment is
// collected only when its successor is known: arcs while in prev, straight segments one step later
// in older.
void autodimitem(zdoc_tag* doc, zautodim* ad, const zitem* item) {
  if (item->type == ITEM_SECTION) {
    ++ad->depth;
    return;
  }
  if (item->type == ITEM_SECEND) {
    const int was = ad->depth--;
    // Only the end of the outermost section flushes the slots; nested ends just lower the depth.
    if (was != 1) return;
    if (ad->count > 1 && ad->slots >= 2 && ad->older.radius < 0) collectline(ad);
    if (ad->count > 0 && ad->slots >= 1) {
      if (ad->prev.radius < 0) {
        // collectline reads only the older slot, so the last straight segment is moved there.
        ad->older = ad->prev;
        ad->olderstartex = ad->prevstartex;
        ad->olderendex = 0;
        collectline(ad);
      } else {
        // Nothing follows the last arc, so its end is treated as an unsmooth joint to a straight
        // segment.
        ad->cursmooth = 0;
        ad->cur.radius = -1;
        collectarc(doc, ad);
      }
    }
    ad->done = 1;
    return;
  }
  if (item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  if (g.length <= 0.005f) return;
  ++ad->count;
  // Segments above 0.005 and up to 0.1 long are counted but never reach the slots.
  if (g.length <= 0.1f) return;
  ad->cur = g;
  ad->cursmooth = 0;
  if (ad->slots >= 1 && std::fabs(g.startx - ad->prev.endx) < 0.005f && std::fabs(g.starty - ad->prev.endy) < 0.005f) {
    double ax, ay, bx, by;
    tangentend(ad->prev, true, &ax, &ay);
    tangentend(g, false, &bx, &by);
    // The cross product of unit directions is the sine of the angle between them, so 5e-4 allows a
    // bend of about 0.03 degrees.
    ad->cursmooth = std::fabs(ax * by - ay * bx) < 5e-4 ? 1 : 0;
  }
  ad->olderendex = 0;
  ad->curstartex = 0;
  // The arc goes first because it may move the end of older or suppress its end point, which
  // collectline reads next. An arc in older was collected while it was in prev.
  if (ad->slots >= 1 && ad->prev.radius >= 0) collectarc(doc, ad);
  if (ad->slots >= 2 && ad->older.radius < 0) collectline(ad);
  ad->prevsmooth = ad->cursmooth;
  if (ad->slots >= 1) {
    ad->older = ad->prev;
    ad->olderstartex = ad->prevstartex;
  }
  // Copied after collectarc, so a start moved to a fillet corner is carried along.
  ad->prev = ad->cur;
  ad->prevstartex = ad->curstartex;
  if (ad->slots < 2) ++ad->slots;
}

// Releases the nodes but not the target itself. Each list head ends up null, so a second call does
// nothing.
void freeautodim(zautodim* ad) {
  freeaxis(&ad->xlist);
  freeaxis(&ad->ylist);
  while (ad->slants != nullptr) {
    zdimslant* s = ad->slants;
    ad->slants = s->next;
    delete s;
  }
  while (ad->arcs != nullptr) {
    zdimarc* a = ad->arcs;
    ad->arcs = a->next;
    delete a;
  }
  while (ad->groups != nullptr) {
    zdimgroup* g = ad->groups;
    ad->groups = g->next;
    while (g->first != nullptr) {
      zdimmember* m = g->first;
      g->first = m->next;
      delete m;
    }
    delete g;
  }
}
