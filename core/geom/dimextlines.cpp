// Extension lines of distance and angle dimensions stopped a gap short of
// the first design geometry along them.
#include <cmath>
#include <cstring>

#include "core/geom/autodim.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bandoutlines.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Nearest stops found by searchalong, as distances from e along u. 1e10 stands for none, which is
// why the tests elsewhere compare with 9e9.
struct zcands {
  float collinear = 1e10f, parallel = 1e10f, crossing = 1e10f, end = 1e10f;
  bool eongeometry = false;
};

// Both need u as a unit vector. The first is signed, negative behind e; the second is the absolute
// distance from the line.
float along(zcoord_tag e, zcoord_tag u, zcoord_tag p) { return (p.x - e.x) * u.x + (p.y - e.y) * u.y; }
float across(zcoord_tag e, zcoord_tag u, zcoord_tag p) { return std::fabs((p.x - e.x) * u.y - (p.y - e.y) * u.x); }

float pointitemdist(zcoord_tag p, const zgeomline& g) {
  if (g.radius < 0) {
    const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
    zcoord_tag u;
    float l;
    unitvecdist(a, b, &u, &l);
    // Clamping to the segment makes points beyond an end measure to that end.
    float t = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
    t = std::fmax(0.0f, std::fmin(l, t));
    return pointdistance(p, {a.x + u.x * t, a.y + u.y * t});
  }
  zcoord_tag nearp;
  float pos, sd;
  iprojpoint_impl(p, &g, &nearp, &pos, &sd);
  // The projection counts only when it falls on the arc itself; otherwise the nearer end decides.
  if (pos >= 0 && pos <= g.length) return std::fabs(sd);
  return std::fmin(pointdistance(p, {g.startx, g.starty}), pointdistance(p, {g.endx, g.endy}));
}

// Where the line from e along u first enters the band of half width h
// around the item: an item running close beside the line, or crossing it
// at a shallow angle, stops it where its band begins, not at its own end
// or crossing. 1e10 when the line never enters the band ahead of e.
float bandentry(const zgeomline& line, const zitem* item, float h, zcoord_tag e, zcoord_tag u) {
  float best = 1e10f;
  // The band's offsets clear the message code: whatever the caller had
  // pending stays.
  char pending[6];
  std::memcpy(pending, gwork->messagecode, sizeof pending);
  zitem* band = itemoutline(item, false, h);
  std::memcpy(gwork->messagecode, pending, sizeof pending);
  for (const zitem* b = band; b != nullptr; b = b->next) {
    if (b->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&line, &asline(b)->geom, 0.01f, &count, &p1, &p2);
    // Only two points are handed back, so the index is held below 2 whatever the count says.
    for (int k = 0; k < count && k < 2; ++k) {
      const float d = along(e, u, k == 0 ? p1 : p2);
      if (d > 0) best = std::fmin(best, d);
    }
  }
  idelitemlist_impl(&band);
  return best;
}

// Probes from e to reach beyond l0 and sorts what lies near into the fields of c. The result is
// reset first, so without a document it reads as nothing found. Items handed out by the search are
// deleted here on each path.
void searchalong(zdoc_tag* doc, const zseldata* filter, float th, float tol, bool tight, int skipnumber, zcoord_tag e,
                 zcoord_tag u, float reach, float l0, float gap, zcands* c) {
  *c = zcands{};
  if (doc == nullptr || doc->workenv.node == nullptr) return;
  const zcoord_tag far{e.x + u.x * (l0 + reach), e.y + u.y * (l0 + reach)};
  zlineitem* probe = newlineitem(&e, &far);
  zgeomline line = probe->geom;
  zsearch* state = nullptr;
  startnearsearch(&doc->workenv, probe, tol, filter, 0, nullptr, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || asline(item)->itemnum == skipnumber) {
      ideleteitem_impl(&item);
      continue;
    }
    const zgeomline& g = asline(item)->geom;
    const zcoord_tag s{g.startx, g.starty}, t{g.endx, g.endy};
    bool parallelstraight = false;
    if (g.radius < 0 && g.length > 0) {
      const float cosv = std::fabs(((t.x - s.x) * u.x + (t.y - s.y) * u.y) / g.length);
      // Parallel within about 2.6 degrees, with at least one end closer to the line than tol.
      if (cosv > 0.999f && std::fmin(across(e, u, s), across(e, u, t)) < tol) {
        parallelstraight = true;
        if (pointitemdist(e, g) < 0.05f) {
          c->eongeometry = true;
        } else if (across(e, u, s) < 0.05f && across(e, u, t) < 0.05f) {
          // An item in line with the extension line counts only when it lies wholly ahead of e;
          // its nearer end is the stop.
          const float p = std::fmin(along(e, u, s), along(e, u, t));
          if (p > 0) c->collinear = std::fmin(c->collinear, p);
        } else {
          c->parallel = std::fmin(c->parallel, bandentry(line, item, 0.4f * tol, e, u));
        }
      }
    }
    if (!parallelstraight) {
      int16_t count = 0;
      zcoord_tag p1, p2;
      intwithin(&line, &g, gap > 0 ? gap : tol, &count, &p1, &p2);
      bool shallow = false;
      for (int k = 0; k < count && k < 2; ++k) {
        const zcoord_tag p = k == 0 ? p1 : p2;
        zcoord_tag tan;
        itangentvec_impl(&g, &p, &tan);
        // 0.866 is the cosine of 30 degrees: only crossings flatter than that are noted, so a line
        // crossed at a right angle does not stop the extension line here.
        if (std::fabs(tan.x * u.x + tan.y * u.y) > 0.866f) shallow = true;
      }
      if (shallow) c->crossing = std::fmin(c->crossing, bandentry(line, item, 0.4f * tol, e, u));
      if (!tight) {
        for (const zcoord_tag& q : {s, t}) {
          const float d = along(e, u, q);
          if (d > 0.005f && across(e, u, q) < 0.05f) c->end = std::fmin(c->end, d);
        }
        // For a small arc sweeping less than 162 degrees the point from tangentapex is tested just
        // like an end point.
        if (g.radius >= 0 && g.radius < 2 * th && std::fabs(g.sweep) < 2.827433f) {
          zcoord_tag apex;
          tangentapex(&g, &apex);
          const float d = along(e, u, apex);
          if (d > 0.005f && across(e, u, apex) < 0.05f) c->end = std::fmin(c->end, d);
        }
      }
    }
    ideleteitem_impl(&item);
  }
  zitem* p = probe;
  ideleteitem_impl(&p);
}

// Greatest length of an extension line: the EXTLEN key if given, else the document's setting. The
// caller treats values up to 0.005 as no limit.
float extensionlimit(zdoc_tag* doc) {
  if (haskey(KEY_EXTLEN)) {
    float v = 0;
    getkeylength(KEY_EXTLEN, doc != nullptr ? doc->unitscale : 25.4f, &v);
    return v;
  }
  return doc != nullptr ? doc->propdefaults.dim.extl : 0.0f;
}

}  // namespace

// Moves *o along the line from e and returns the distance covered including the gap, or a
// substitute value in the special cases below. kind is 1 for a given gap, 2 for one of about zero
// and 3 for a negative one, as fitextlines sets it.
float fitextline(zdoc_tag* doc, float th, int kind, float gap, int mode, zcoord_tag e, zcoord_tag* o) {
  const zcoord_tag original = *o;
  zcoord_tag u;
  float l0;
  unitvecdist(e, *o, &u, &l0);
  // Starts on the other side of e: *o is put one th behind it, which reverses u.
  if (mode == 1 && kind != 3) {
    *o = {e.x - th * u.x, e.y - th * u.y};
    unitvecdist(e, *o, &u, &l0);
  }
  // The document's setting to draw extension lines close to parallel lines.
  const bool tight = doc != nullptr && doc->propdefaults.dim.drawcl != 0;
  // The smaller of the gap and 0.325 th: with th = 4 and a gap of 1 it is 1, with a gap of 2 it is
  // 1.3.
  const float tol = tight ? 0.01f : std::fmin(gap, 0.325f * th);
  const float allowance = tight ? 0.01f : 0.325f * th;
  const float reach = kind == 2 ? gap : std::fmax(50 * th, 500.0f);
  // In the desktop the view's item filter, when it names items, decides
  // what stops an extension line; otherwise every item but the number kept
  // for the dimension being placed.
  const zview_tag* view = guirunning ? getcurview() : nullptr;
  zseldata viewfilter{};
  const zseldata* filter = nullptr;
  int skip = guirunning ? 99 : 999;
  if (view != nullptr && view->viewfilter.blocks != nullptr) {
    iinitseldata_impl(&viewfilter);
    // The blocks still belong to the view; the local filter only points to them during this call.
    viewfilter.blocks = view->viewfilter.blocks;
    filter = &viewfilter;
    skip = -1;
  }
  zcands c;
  // If the first direction has no collinear item, end or shallow crossing, *o is flipped to the
  // other side of e and searched once more. Parallel items alone do not prevent this, and kind 3
  // keeps its direction.
  for (int search = 0; search < 2; ++search) {
    searchalong(doc, filter, th, tol, tight, skip, e, u, reach, l0, gap, &c);
    if (!msgok()) return 0;
    if (c.collinear < 9e9f || c.end < 9e9f || c.crossing < 9e9f || kind == 3 || search == 1) break;
    *o = {e.x - th * u.x, e.y - th * u.y};
    unitvecdist(e, *o, &u, &l0);
  }
  // With e already on a parallel item there is nothing to reach, so the line shrinks to a short
  // stub, or stays as it is for kind 3.
  if (c.eongeometry) {
    if (kind != 3) *o = {e.x + allowance * u.x, e.y + allowance * u.y};
    return 0;
  }
  l0 = pointdistance(e, *o);
  // How far *o still has to move along u. With l0 = 10, a gap of 1 and a collinear item at 30, w
  // is 19: *o ends up 29 from e, and 20 is returned.
  float w = std::fmin(c.parallel + allowance - l0 - gap, std::fmin(c.end - l0 - gap, c.collinear - l0 - gap));
  const float cw = c.crossing - l0 - gap;
  // A shallow crossing takes over only when it is nearer by less than 2 th. With w = 19 and th =
  // 3, one giving 15 wins, while one giving 10 is passed over.
  if (cw < w && cw > w - 2 * th) w = cw;
  // No stop was found: go back to the origin as passed in, undoing any flip, and leave just the
  // gap there.
  if (w > 9e9f) {
    zcoord_tag back;
    float d;
    unitvecdist(original, e, &back, &d);
    *o = {original.x + back.x * gap, original.y + back.y * gap};
    return gap;
  }
  if (w >= reach + l0) return th / 2;
  const float g = w + l0;
  const float limit = extensionlimit(doc);
  // g is the length from e after the move. With g = 29 and a limit of 25, w drops by 4 and the
  // line ends 25 from e.
  if (limit > 0.005f && g > limit) w -= g - limit;
  // The stop lies too close to e for the gap; the line gets a length of 0.65 th instead of running
  // backwards.
  if (g < 0) w += 0.65f * th - g;
  *o = {o->x + u.x * w, o->y + u.y * w};
  return w + gap;
}

// A too large EXTLEN met while fitting the first extension line stays the
// command's code, and the second line is fitted all the same.
float fitheld(zdoc_tag* doc, float th, int kind, float gap, int mode, zcoord_tag e, zcoord_tag* o) {
  if (!msgis("UILSIZ")) return fitextline(doc, th, kind, gap, mode, e, o);
  // fitextline gives up with 0 after its search when a code is pending, so this one is lifted
  // during the call and put back only if no new one came up.
  clearmsg();
  const float result = fitextline(doc, th, kind, gap, mode, e, o);
  if (msgok()) setmsg("UILSIZ");
  return result;
}

float fitextlines(zdoc_tag* doc, zdimitem* dim, float gap, int mode) {
  const float th = dim->cell.size;
  int kind = 1;
  // Written as a negation so that a gap that is not a number also takes the default.
  if (!(gap > 0.005f)) {
    kind = gap < 0 ? 3 : 2;
    gap = doc != nullptr ? doc->propdefaults.dim.extg : 0.0f;
    if (gap < 0.005f) gap = th / 2;
  }
  zcoord_tag* ends[2] = {&dim->pts.a, &dim->pts.b};
  zcoord_tag* origins[2] = {&dim->pts.g, &dim->pts.h};
  float results[2];
  for (int i = 0; i < 2; ++i) {
    zcoord_tag u;
    float before;
    // Direction and length are taken before fitting, because fitextline may flip the origin to the
    // other side.
    unitvecdist(*ends[i], *origins[i], &u, &before);
    results[i] = doc != nullptr ? fitheld(doc, th, kind, gap, mode, *ends[i], origins[i]) : gap;
    // A line that was shorter than th / 2 to begin with gets exactly that length in its first
    // direction, replacing the fitted origin.
    if (before < th / 2) *origins[i] = {ends[i]->x + u.x * th / 2, ends[i]->y + u.y * th / 2};
  }
  // One common value when both lines moved by nearly the same amount (within 0.305 for th = 3);
  // the tiny negative number tells the caller that they differ.
  if (std::fabs(results[0] - results[1]) <= 0.1f * th + 0.005f) return std::fmin(results[0], results[1]);
  return -1e-6f;
}
