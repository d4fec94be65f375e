/*
 * Builds the item pattern of a rule type, with x along the rule and y across it. Each builder
 * reads the type's dimensions, appends its line and arc items in order to the pattern list and
 * sets patternlen. Builders add to whatever the list holds, so it has to be empty beforehand if
 * only the new pattern is wanted. Dimensions that allow no geometry go through failpattern, which
 * leaves no items behind.
 */
#include "core/style/rulepatterns.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTol = 0.005f;

zlineitem* newpatternitem(int code) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  // Pattern items carry 1 in the word before their code.
  l->itemnum = 1;
  l->typecode = static_cast<int16_t>(code);
  return l;
}

void append(zruletype* r, zitem* item) {
  // The tail is looked up on every call, so items end up in the order in which they are appended.
  zitem* tail = nullptr;
  lastitem(r->pattern, &tail);
  appenditemtail(item, &r->pattern, &tail);
}

zgeomline& geomof(zitem* item) { return asline(item)->geom; }

// The arc through three points as a pattern item.
zitem* arcthrough(zcoord_tag a, zcoord_tag m, zcoord_tag b, int code) {
  zlineitem* l = newpatternitem(code);
  // The callee takes start, end and then the middle point, unlike this function's own order.
  arc3pointscapped(&a, &b, &m, l);
  return l;
}

// Shifts by dx along x and mirrors across the axis (start, end, centre),
// turning the sweep.
void shiftmirror(zgeomline* g, float dx) {
  // Half a repeat of shift plus the mirroring turns a crest into the following trough. Radius and
  // length are unaffected by either.
  g->startx += dx;
  g->endx += dx;
  g->centrex += dx;
  g->starty = -g->starty;
  g->endy = -g->endy;
  g->centrey = -g->centrey;
  g->sweep = -g->sweep;
}

void mirrory(zgeomline* g) {
  g->starty = -g->starty;
  g->endy = -g->endy;
  g->centrey = -g->centrey;
  g->sweep = -g->sweep;
}

// Moves an end of an arc or line onto a point and repairs its geometry.
void setends(zgeomline* g, zcoord_tag start, zcoord_tag end) {
  g->startx = start.x;
  g->starty = start.y;
  g->endx = end.x;
  g->endy = end.y;
  // A line only needs its length renewed; an arc also needs its centre fitted to the new ends.
  if (g->radius < 0.0f) {
    g->length = pointdistance(start, end);
  } else {
    fixarccentre(g);
  }
}

zgeomline straight(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  const zcoord_tag a{x0, y0}, b{x1, y1};
  makegeomline(&a, &b, &g);
  return g;
}

// The kind records the failure. The length alone cannot, since buildwavepattern also leaves 0 on
// success.
void failpattern(zruletype* r) {
  idelitemlist_impl(&r->pattern);
  r->kind = RKIND_INCOMPLETE;
  r->patternlen = 0.0f;
}

bool isreal(double v) { return std::isfinite(v); }

}  // namespace

zitem* patternline(float x0, float y0, float x1, float y1, int code) {
  zlineitem* l = newpatternitem(code);
  l->geom = straight(x0, y0, x1, y1);
  return l;
}

zitem* patternarc(zcoord_tag start, zcoord_tag end, zcoord_tag centre, float sweep, int code) {
  zlineitem* l = newpatternitem(code);
  zgeomline& g = l->geom;
  g.startx = start.x;
  g.starty = start.y;
  g.endx = end.x;
  g.endy = end.y;
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.sweep = sweep;
  // Radius comes from the start point only; end must already fit the centre and sweep, as it is
  // not checked.
  g.radius = pointdistance(start, centre);
  g.length = std::fabs(sweep) * g.radius;
  return l;
}

void buildplainpattern(zruletype* r) {
  const float cut = rulecut(r);
  const float gap = rulegap(r);
  int code = r->gentype;
  // Reduces the generic type to the code the drawn item carries; types not listed keep their own
  // number.
  switch (r->gentype) {
    case 3: case 5: case 6: case 254:
      code = 1;
      break;
    case 7: case 15: case 251: case 253: case 255:
      code = 4;
      break;
    case 252: case 256:
      code = 9;
      break;
    default:
      break;
  }
  append(r, patternline(0.0f, 0.0f, cut, 0.0f, code));
  // A gap becomes an item, and counts in the length, only when it has a type: cut 5 and gap 3 give
  // length 8 with a gap type and 5 without.
  if (rulegaptype(r) > 0) {
    append(r, patternline(cut, 0.0f, cut + gap, 0.0f, rulegaptype(r)));
    r->patternlen = cut + gap;
  } else {
    r->patternlen = cut;
  }
}

void buildsperfpattern(zruletype* r) {
  const float rep = r->repeatlen;
  const float h = rep / 2.0f;
  // Each half repeat holds one cut, centred in it, alternating between the two sides. Repeat 20,
  // cut 6 and width 4 give a = 2: cuts from 2 to 8 at y = -2 and from 12 to 18 at y = 2.
  const float a = (h - rulecutlen(r)) / 2.0f;
  const float w = r->width / 2.0f;
  append(r, patternline(a, -w, h - a, -w, 1));
  append(r, patternline(a + h, w, rep - a, w, 1));
  // The length ends with the second cut, 18 in that example, and leaves out the blank a behind it.
  r->patternlen = rep - a;
}

void buildeperfpattern(zruletype* r) {
  const double c = r->width / 2.0;
  const double d = rulecutlen(r) / 2.0;
  // The cut is the hypotenuse over the width: width 6 and cut length 10 give e = sqrt(25 - 9) = 4,
  // a slant from (0, -4) to (6, 4) at offset 0.
  const double radicand = d * d - c * c;
  // A cut shorter than the width it must span has no real slant.
  if (radicand < 0.0) {
    failpattern(r);
    return;
  }
  const float e = static_cast<float>(std::sqrt(radicand));
  const float offset = ruleoffset(r);
  float y0 = offset - e, y1 = offset + e;
  // A negative width mirrors the slant together with its offset, while x still runs forwards.
  if (r->width < 0.0f) {
    y0 = -y0;
    y1 = -y1;
  }
  const float w = std::fabs(r->width);
  zitem* item = patternline(0.0f, y0, w, y1, 1);
  // Stores the given cut length in place of the one recomputed from rounded end points.
  geomof(item).length = rulecutlen(r);
  append(r, item);
  r->patternlen = w;
}

void buildsrulepattern(zruletype* r) {
  const double s = ruleslen(r);
  const double w = r->width;
  // Angle of the straight line between the ends of the S; each arc sweeps twice this angle. When
  // both sizes vanish a right angle stands in, and the sine test below then rejects the pattern.
  double theta = std::sqrt(s * s + w * w) < 1e-6 ? 1.5707963267948966 : std::atan2(w, s);
  if (theta <= -3.141592653589793) theta += 6.283185307179586;
  const double phi = 2.0 * theta;
  const double sinphi = std::sin(static_cast<float>(phi));
  // A zero width or a zero length ends here, since no finite radius fits.
  if (std::fabs(sinphi) < 1e-7) {
    failpattern(r);
    return;
  }
  // For s = 8 and w = 4, sinphi is 0.8 and R = 4 / 0.8 = 5. The first arc's centre is then (0, 3),
  // which is 5 away from both (0, -2) and (4, 0).
  const double R = (s / 2.0) / sinphi;
  if (!isreal(R)) {
    failpattern(r);
    return;
  }
  const float fs = static_cast<float>(s), fw = static_cast<float>(w), fR = static_cast<float>(R);
  const float fphi = static_cast<float>(phi);
  zitem* first = patternarc(zcoord_tag{0.0f, -fw / 2.0f}, zcoord_tag{fs / 2.0f, 0.0f},
                            zcoord_tag{0.0f, fR - fw / 2.0f}, fphi, 1);
  // fR is negative for a negative width, whereas a negative radius would mark a straight line.
  geomof(first).radius = std::fabs(fR);
  geomof(first).length = std::fabs(fphi) * std::fabs(fR);
  // The copy keeps radius and length; its points are those of the first arc turned half round
  // about (s / 2, 0), and its sweep is opposite.
  zitem* second = icopyitem_impl(first);
  zgeomline& g = geomof(second);
  g.startx = fs / 2.0f;
  g.starty = 0.0f;
  g.endx = fs;
  g.endy = fw / 2.0f;
  g.centrex = fs;
  g.centrey = fw / 2.0f - fR;
  g.sweep = -fphi;
  append(r, first);
  append(r, second);
  r->patternlen = fs;
}

void buildscaloppattern(zruletype* r) {
  const double rep = r->repeatlen;
  const double h = rep / 2.0;
  const double w = std::fabs(r->width);
  const double b = r->blend;
  if (w < 1e-6) {
    failpattern(r);
    return;
  }
  // Chosen so that the centres (0, b) and (h, w - d) are b + d apart and the two circles touch.
  // With h = 8, w = 4 and b = 2, d is 8 and the centres (0, 2) and (8, -4) are 10 apart.
  const double d = (h * h + w * w - 2.0 * b * w) / (2.0 * w);
  if (std::fabs(b + d) < 1e-6) {
    failpattern(r);
    return;
  }
  // The contact point divides the line between the centres; the same numbers give x1 = 1.6 and y1
  // = 2 - 1.2 = 0.8.
  const double x1 = b * h / (b + d);
  const double rad = b * b - x1 * x1;
  double y1 = rad < 0.0 ? b : b - std::sqrt(rad);
  const double s = std::atan(h / (d + b));
  if (!isreal(x1) || !isreal(y1) || !isreal(s)) {
    failpattern(r);
    return;
  }
  // The shape is worked out for a positive width; the sign then flips heights and sweeps together.
  const float sign = r->width < 0.0f ? -1.0f : 1.0f;
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1) * sign;
  const float fb = static_cast<float>(b) * sign, fs = static_cast<float>(s) * sign;
  const float frep = static_cast<float>(rep), fh = static_cast<float>(h);
  zitem* a = patternarc(zcoord_tag{0.0f, 0.0f}, zcoord_tag{fx1, fy1}, zcoord_tag{0.0f, fb}, fs, 1);
  geomof(a).radius = static_cast<float>(std::fabs(b));
  geomof(a).length = static_cast<float>(std::fabs(b * s));
  zitem* m = patternarc(zcoord_tag{fx1, fy1}, zcoord_tag{frep - fx1, fy1},
                        zcoord_tag{fh, static_cast<float>(w - d) * sign}, -2.0f * fs, 1);
  geomof(m).radius = static_cast<float>(std::fabs(d));
  geomof(m).length = static_cast<float>(2.0 * std::fabs(s) * std::fabs(d));
  zitem* c = patternarc(zcoord_tag{frep - fx1, fy1}, zcoord_tag{frep, 0.0f}, zcoord_tag{frep, fb}, fs, 1);
  geomof(c).radius = static_cast<float>(std::fabs(b));
  geomof(c).length = static_cast<float>(std::fabs(b * s));
  append(r, a);
  append(r, m);
  append(r, c);
  r->patternlen = frep;
}

void buildwavepattern(zruletype* r) {
  const float rep = r->repeatlen;
  const float w = r->width;
  float n = rulenickwidth(r);
  if (n >= -kTol) {
    // The nick takes the sign of the width so that the cutting line lies on the crest's side of
    // the axis.
    if (w < 0.0f) n = -n;
    zitem* arc = arcthrough(zcoord_tag{0.0f, 0.0f}, zcoord_tag{rep / 4.0f, w / 2.0f},
                            zcoord_tag{rep / 2.0f, 0.0f}, 1);
    if (std::fabs(n) > kTol) {
      // Only the crest beyond the line y = n / 2 is cut.
      const zgeomline cutline = straight(-rep / 4.0f, n / 2.0f, 3.0f * rep / 4.0f, n / 2.0f);
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&geomof(arc), &cutline, &count, &p1, &p2);
      // With fewer than two crossings the arc stays whole.
      if (count == 2) {
        if (p2.x < p1.x) std::swap(p1, p2);
        setends(&geomof(arc), p1, p2);
      }
    }
    // Copied after the trimming, so crest and trough lose the same amount.
    zitem* second = icopyitem_impl(arc);
    shiftmirror(&geomof(second), rep / 2.0f);
    append(r, arc);
    append(r, second);
  } else {
    // A gap of width |n| on the crest.
    const float an = std::fabs(n);
    const float aw = std::fabs(w);
    zitem* whole = arcthrough(zcoord_tag{0.0f, 0.0f}, zcoord_tag{rep / 4.0f, aw / 2.0f},
                              zcoord_tag{rep / 2.0f, 0.0f}, 1);
    // Left edge of the gap: repeat 20 and a gap of 2 give 4, and the right part resumes at 6. The
    // crest is symmetric, so both edges share the height p1.y.
    const float x = rep / 4.0f - an / 2.0f;
    const zgeomline vertical = straight(x, -aw / 2.0f, x, aw / 2.0f + 1.0f);
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&geomof(whole), &vertical, &count, &p1, &p2);
    // Taken from the whole arc, so the trough gets no gap.
    zitem* second = icopyitem_impl(whole);
    shiftmirror(&geomof(second), rep / 2.0f);
    if (count > 0) {
      zitem* left = icopyitem_impl(whole);
      zitem* right = icopyitem_impl(whole);
      setends(&geomof(left), zcoord_tag{0.0f, 0.0f}, p1);
      setends(&geomof(right), zcoord_tag{rep / 4.0f + an / 2.0f, p1.y}, zcoord_tag{rep / 2.0f, 0.0f});
      ideleteitem_impl(&whole);
      if (w < 0.0f) {
        mirrory(&geomof(left));
        mirrory(&geomof(right));
        mirrory(&geomof(second));
      }
      append(r, left);
      append(r, right);
    } else {
      if (w < 0.0f) {
        mirrory(&geomof(whole));
        mirrory(&geomof(second));
      }
      append(r, whole);
    }
    append(r, second);
  }
  if (rulepartialcut(r)) {
    // Runs after all arcs are appended, replacing the code 1 they were built with.
    for (zitem* i = r->pattern; i != nullptr; i = i->next) ashdr(i)->typecode = 4;
  }
  r->patternlen = 0.0f;
}

void buildzigzagpattern(zruletype* r) {
  const float rep = r->repeatlen;
  const float q = rep / 4.0f, h = rep / 2.0f;
  const float w = r->width;
  const float hw = w / 2.0f;
  const float b = r->blend;
  const float n = rulenickwidth(r);
  if (q < 1e-6f) {
    failpattern(r);
    return;
  }
  // Squared length of the tangent from the origin to the rounding circle about (q, |hw| - b).
  // Repeat 8, width 4 and blend 1 give 4 + 4 - 4 = 4, so s = 2.
  const double radicand = static_cast<double>(q) * q + static_cast<double>(hw) * hw - std::fabs(w) * b;
  const float s = radicand > 0.0 ? static_cast<float>(std::sqrt(radicand)) : 0.0f;
  const float g = (std::fabs(hw) - b) / q;
  // Without a blend, or when no tangent exists, the peaks stay sharp at (q, hw).
  const bool rounded = b > kTol && s > 0.0f;
  zcoord_tag e{q, hw};
  if (rounded) {
    // f and t are the tangent formula for a sum of two angles: the one up to the circle's centre
    // and the one from there to the tangent. The same example has g = 0.5, f = 0.75 and t = 4/3,
    // which puts e at (1.2, 1.6), exactly 1 from the centre (2, 1).
    const float f = 1.0f - (b / s) * g;
    // The tangent would be vertical or lean backwards, so the flank is set upright at x = 0.
    if (f <= 1e-5f) {
      e = zcoord_tag{0.0f, std::fabs(hw) - b};
    } else {
      const float t = (b / s + g) / f;
      const float root = std::sqrt(t * t + 1.0f);
      e = zcoord_tag{s / root, t * s / root};
    }
    if (w < 0.0f) e.y = -e.y;
  }
  zitem* item1 = patternline(0.0f, 0.0f, e.x, e.y, 1);
  zitem* item2 = nullptr;
  zcoord_tag end = e;
  if (rounded) {
    item2 = arcthrough(e, zcoord_tag{q, hw}, zcoord_tag{h - e.x, e.y}, 1);
    end = zcoord_tag{h - e.x, e.y};
  }
  // Falls from the peak to the trough and crosses the axis at half the repeat; in the example from
  // (2.8, 1.6) to (5.2, -1.6).
  zitem* item3 = patternline(end.x, end.y, rep - end.x, -end.y, 1);
  zitem* item4 = nullptr;
  zcoord_tag end4{rep - end.x, -end.y};
  if (rounded) {
    // Copied before a gap can split or remove the peak's arc, so the trough stays complete.
    item4 = icopyitem_impl(item2);
    shiftmirror(&geomof(item4), h);
    end4 = zcoord_tag{geomof(item4).endx, geomof(item4).endy};
  }
  zitem* item5 = patternline(end4.x, end4.y, rep, 0.0f, 1);
  zitem* item3b = nullptr;
  zitem* item2b = nullptr;
  if (std::fabs(n) > kTol) {
    if (n >= 0.0f) {
      // A nick of height |n| where the rule crosses the axis.
      const float y = hw < 0.0f ? -std::fabs(n) / 2.0f : std::fabs(n) / 2.0f;
      const zgeomline across = straight(0.0f, y, h, y);
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&geomof(item3), &across, &count, &p1, &p2);
      if (count > 0) {
        // The original ends are saved because item3 is cut before its far end is needed for
        // item3b.
        const zgeomline g3 = geomof(item3);
        item3b = icopyitem_impl(item3);
        // One crossing serves all four cuts by symmetry. With a nick of 0.4 in the example p1 is
        // (3.85, 0.2): item1 starts at x = 0.15, item3 pauses from 3.85 to 4.15 and item5 ends at
        // 7.85.
        setends(&geomof(item3), zcoord_tag{g3.startx, g3.starty}, p1);
        setends(&geomof(item3b), zcoord_tag{rep - p1.x, -p1.y}, zcoord_tag{g3.endx, g3.endy});
        const zgeomline g1 = geomof(item1);
        setends(&geomof(item1), zcoord_tag{h - p1.x, p1.y}, zcoord_tag{g1.endx, g1.endy});
        const zgeomline g5 = geomof(item5);
        setends(&geomof(item5), zcoord_tag{g5.startx, g5.starty}, zcoord_tag{h + p1.x, -p1.y});
      }
    } else {
      // A gap of width |n| centred on the peak.
      const float x = q - std::fabs(n) / 2.0f;
      const zgeomline vertical = straight(x, -std::fabs(w), x, std::fabs(w));
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      // A sharp peak loses the tips of its two flanks, a rounded one the middle of its arc. A gap
      // that leaves less than kTol of the arc, or misses it, takes the whole arc away.
      if (!rounded) {
        iintersect_impl(&geomof(item1), &vertical, &count, &p1, &p2);
        if (count > 0) {
          const zgeomline g1 = geomof(item1);
          setends(&geomof(item1), zcoord_tag{g1.startx, g1.starty}, p1);
          const zgeomline g3 = geomof(item3);
          setends(&geomof(item3), zcoord_tag{h - p1.x, p1.y}, zcoord_tag{g3.endx, g3.endy});
        }
      } else {
        iintersect_impl(&geomof(item2), &vertical, &count, &p1, &p2);
        const zgeomline g2 = geomof(item2);
        if (count > 0 && pointdistance(p1, zcoord_tag{g2.startx, g2.starty}) >= kTol) {
          item2b = icopyitem_impl(item2);
          setends(&geomof(item2), zcoord_tag{g2.startx, g2.starty}, p1);
          setends(&geomof(item2b), zcoord_tag{h - p1.x, p1.y}, zcoord_tag{g2.endx, g2.endy});
        } else {
          ideleteitem_impl(&item2);
        }
      }
    }
  }
  // Appended in the order of travel, with each split part right after its first half.
  append(r, item1);
  if (item2 != nullptr) append(r, item2);
  if (item2b != nullptr) append(r, item2b);
  append(r, item3);
  if (item3b != nullptr) append(r, item3b);
  if (item4 != nullptr) append(r, item4);
  append(r, item5);
  r->patternlen = rep;
}

void buildflatpattern(zruletype* r, float y) {
  // Line and pattern length agree, so repeats join into an unbroken cut at height y.
  append(r, patternline(0.0f, y, 100.0f, y, 1));
  r->patternlen = 100.0f;
}
