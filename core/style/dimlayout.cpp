// Layout of distance, angle, radius and diameter dimensions.
#include "core/style/dimlayout.h"

#include <cmath>

#include "core/geom/autodim.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/lang/dimtext.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimsettings.h"
#include "korvid/viewmarkers.h"

namespace {

// Works out a dimension's geometry in place, rewriting its end points, feet, text position and
// drawn piece lengths on the item passed in. The plain placement calls turn command keywords into
// flags and hand over to a core routine for the kind, which edits, relayouts and fallbacks call
// directly with flags of their own. The distance and angle cores settle the dimension line first,
// then test the text against it, move text that does not fit outside, and trim the extension lines
// last. The shared message state steers this flow: a pending message means the last step failed,
// so it is cleared before a fallback and checked before going on.
zcoord_tag add(zcoord_tag a, zcoord_tag b, float s = 1.0f) { return {a.x + s * b.x, a.y + s * b.y}; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

bool resizing(const zdoc_tag* doc) { return doc != nullptr && doc->resizing != 0; }

// The offending point of a layout that falls back while a design is resized.
void markpoint(zcoord_tag p) { addtemppoint(3, &p); }

// Text justified this way is offset by the arrow clearance alone; other justifications also need
// half the text box's reach, so that the box and not its reference point clears the arrow.
bool cornerjust(const zdimitem* dim) {
  const int j = textjustbyangle(dim);
  return j == 0 || j == 2 || j == 6 || j == 8;
}

float angleof(zcoord_tag u) {
  float d, a;
  distangle({0.0f, 0.0f}, u, &d, &a);
  return a;
}

// Extension mode: 1 shortens to the length, 2 sets it, 2 and 3 fit afterwards.
int extensionmode(int kind, int mode, bool a, const zdimlayoutflags& f) {
  // For a distance dimension in mode 2 without a, the result is 0, so a plain refresh leaves its
  // feet where they are.
  int d;
  if (kind == ITEM_DIM1) d = mode == 1 ? 1 : (mode != 2 || a) ? 2 : 0;
  else d = mode == 1 ? 1 : 2;
  // A zero length overrides the mode: there is nothing to set or shorten, so the feet are only
  // fitted (3) when a gap was asked for and otherwise left alone (0).
  if (f.extlen == 0.0f) d = f.extgap ? 3 : 0;
  return d;
}

void fitfeet(zdoc_tag* doc, zdimitem* dim) { fitextlines(doc, dim, dimextgap(doc, dim->cell.size), 0); }

// An angle's legs are fitted whatever the sign of the length; a distance
// dimension's only for a length of 0 or more.
void extensionlines(zdoc_tag* doc, zdimitem* dim, int d, float length, bool b, bool c, zcoord_tag n1,
                    zcoord_tag n2) {
  if (!msgok()) return;
  const float deflen = defaultdimextlen(doc);
  // A length equal to a document default above 0.005 counts as not specially asked for, so it
  // neither sets nor shortens the lines.
  const bool apply = !(deflen > 0.005f && length == deflen);
  const float half = dim->cell.size / 2;
  // A suppressed extension line is not removed but cut to a stub of half the cell size, which is
  // why the callers must supply a usable direction even when foot and end coincide.
  if (b) dim->pts.g = add(dim->pts.a, n1, half);
  else if ((d == 1 || d == 2) && apply) limitextension(dim, 1, d, length);
  if (c) dim->pts.h = add(dim->pts.b, n2, half);
  else if ((d == 1 || d == 2) && apply) limitextension(dim, 2, d, length);
  if ((d == 2 || d == 3) && (length >= 0.0f || dim->type == ITEM_DIM2)) fitfeet(doc, dim);
}

}  // namespace

// Projects the text onto the radial line and derives both visible pieces, which the caller
// compares with the arrow room to decide whether the text fits. With o 20, cell size 4, an
// ITEM_DIM3 item, the text 8 inside the circle (e = -8) and half its reach 3, b is 18, e1 is 18 -
// 8 - 3 = 7 and e2 is 8 - 3 = 5. A negative result means that the text box runs past that end.
void setinsideradius(zdimitem* dim, zcoord_tag r, float o) {
  const zcoord_tag p2 = dim->pts.b;
  const float e = dot(sub(dimtextpos(dim), p2), r);
  setdimtextpos(dim, add(p2, r, e));
  const float f = dimpostype(dim) == 1 ? 0.0f : textboxreach(r, dim) / 2;
  const float b = dim->type == ITEM_DIM3 ? o - dim->cell.size / 2 : 2 * o;
  dim->pts.a = add(p2, r, -b);
  dim->pts.e1 = b + e - f;
  dim->pts.e2 = -e - f;
}

// A null document gives 0, which extensionmode treats as no extension length at all. Otherwise the
// unit scale picks between two stored defaults, with 10 itself falling to extl.
float defaultdimextlen(const zdoc_tag* doc) {
  if (doc == nullptr) return 0.0f;
  return doc->unitscale < 10.0f ? doc->propdefaults.dim.mextl : doc->propdefaults.dim.extl;
}

void readdimlayoutflags(zdoc_tag* doc, const zdimitem* dim, int mode, zdimlayoutflags* f) {
  *f = zdimlayoutflags{};
  // Set before the early return, so that a mode that reads no keywords still has the document's
  // length; EXTLEN replaces it below.
  f->extlen = defaultdimextlen(doc);
  if (mode == 2 || (dim->type == ITEM_DIM1 && gwork->printing != 0)) return;
  f->extend = haskey(KEY_EXTEND);
  // Modes 3 and 4 never take a position from the command, even when the keyword is present.
  f->posgiven = haskey(KEY_POSITION) && mode <= 2;
  f->reverse = haskey(KEY_REVERSE);
  f->postype = haskey(KEY_POSTYPE);
  f->at = haskey(KEY_AT);
  f->extgap = haskey(KEY_EXTGAP);
  if (haskey(KEY_EXTLEN)) getkeylength(KEY_EXTLEN, getdocunitscale(), &f->extlen);
}

void limitextension(zdimitem* dim, int which, int d, float length) {
  const zcoord_tag end = which == 1 ? dim->pts.a : dim->pts.b;
  zcoord_tag& foot = which == 1 ? dim->pts.g : dim->pts.h;
  zcoord_tag u;
  float l;
  unitvecdist(end, foot, &u, &l);
  // With the foot 12 from its end and a length of 5, both modes move it to 5; with the foot only 3
  // away, d 1 leaves it and d 2 stretches it to 5. Lengths within 0.005 of zero are ignored, since
  // they would collapse the foot onto its end. A negative length puts the foot on the other side.
  if ((d == 2 || length < l) && std::fabs(length) > 0.005f) foot = add(end, u, length);
}

void placedistdim(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free, bool a, bool b,
                  bool c) {
  zdimlayoutflags f;
  readdimlayoutflags(doc, dim, mode, &f);
  if (!msgok()) return;
  placedistdimcore(doc, anchor, dim, mode, free, f, a, b, c);
}

void placedistdimcore(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free,
                      const zdimlayoutflags& f, bool a, bool b, bool c) {
  clearmsg();
  zdimpoints& p = dim->pts;
  zcoord_tag dir;
  float len;
  unitvecdist(p.a, p.b, &dir, &len);
  zcoord_tag n;
  // Coinciding ends give no measuring direction, so the normal is taken from the first extension
  // line instead.
  if (len < 0.005f) {
    float l;
    unitvecdist(p.a, p.g, &n, &l);
  } else {
    n = {-dir.y, dir.x};
  }
  if (f.extend || f.posgiven) {
    // Only the anchor's distance across the line counts. For ends (0,0) and (10,0) and an anchor
    // at (4,7), n is (0,1) and g is 7, so both ends move to y = 7 and keep their x. The text
    // follows unless its position was given.
    const float g = dot(sub(anchor, p.a), n);
    p.a = add(p.a, n, g);
    p.b = add(p.b, n, g);
    if (!f.posgiven) setdimtextpos(dim, add(dimtextpos(dim), n, g));
  } else if (f.postype) {
    free = true;
  }
  // Taken before the text is recentred below, because the old text position decides at which end
  // text that does not fit is placed.
  const zcoord_tag ref = f.extend ? anchor : dimtextpos(dim);
  if (free && mode != 2) {
    setdimtextpos(dim, dimpostype(dim) == 2 ? p.b : zcoord_tag{(p.a.x + p.b.x) / 2, (p.a.y + p.b.y) / 2});
  }
  const int fit = textfitcheck(doc, dim, mode, {0.0f, 0.0f}, -1.0f, 0.0f, 0.0f);
  // Mode 2 leaves no message, so the return value has to be tested as well. A given position is
  // never replaced: its message stays and ends the layout below.
  if (!f.posgiven && (fit == 1 || !msgok())) {
    clearmsg();
    float j = dimclearance(dim);
    if (!cornerjust(dim)) j += textboxreach(dir, dim) / 2;
    const float s = f.reverse ? -1.0f : 1.0f;
    const float dist = pointdistance(p.a, p.b);
    if (dist * 0.5f + 0.005f > s * dot(sub(ref, p.a), dir)) setdimtextpos(dim, add(p.a, dir, -j));
    else setdimtextpos(dim, add(p.b, dir, j));
    p.e1 = p.e2 = -dimclearance(dim);
  }
  if (!msgok()) return;
  // Extension lines run from the dimension line towards the feet.
  zcoord_tag n1, n2;
  float l;
  unitvecdist(p.a, p.g, &n1, &l);
  // A foot lying on its end gives no direction, so the side opposite the normal is used.
  if (l < 0.005f) n1 = {-n.x, -n.y};
  unitvecdist(p.b, p.h, &n2, &l);
  if (l < 0.005f) n2 = {-n.x, -n.y};
  extensionlines(doc, dim, extensionmode(ITEM_DIM1, mode, a, f), f.extlen, b, c, n1, n2);
}

void setarcends(zdimitem* dim, zcoord_tag v, float radius, zcoord_tag u1, zcoord_tag u2, float* a1, float* a2) {
  zdimpoints& p = dim->pts;
  // The ends must be on the arc before the feet are measured against them. With cell size 4 and
  // radius 50, a foot at 49 along its leg is moved to 48 and one at 50.5 to 52, so each keeps its
  // side; one exactly on the arc goes outward.
  p.a = add(v, u1, radius);
  p.b = add(v, u2, radius);
  const float half = dim->cell.size / 2;
  const float d1 = dot(sub(p.g, p.a), u1);
  if (std::fabs(d1) < half) p.g = add(p.a, u1, d1 < 0 ? -half : half);
  const float d2 = dot(sub(p.h, p.b), u2);
  if (std::fabs(d2) < half) p.h = add(p.b, u2, d2 < 0 ? -half : half);
  *a1 = angleof(u1);
  *a2 = angleof(u2);
}

void placeangledim(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free, bool b, bool c) {
  zdimlayoutflags f;
  readdimlayoutflags(doc, dim, mode, &f);
  if (!msgok()) return;
  placeangledimcore(doc, anchor, dim, mode, free, f, b, c);
}

void placeangledimcore(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free,
                       const zdimlayoutflags& f, bool b, bool c) {
  zdimpoints& p = dim->pts;
  bool posgiven = f.posgiven;
  // Cross product of the two leg directions, in double because nearly parallel legs leave a small
  // difference of large products. At 1e-10 or less no intersection is sought and P1 stands in for
  // the vertex.
  const double den = (static_cast<double>(p.g.x) - p.a.x) * (static_cast<double>(p.h.y) - p.b.y) -
                     (static_cast<double>(p.g.y) - p.a.y) * (static_cast<double>(p.h.x) - p.b.x);
  zcoord_tag v = p.a;
  if (std::fabs(den) > 1e-10) {
    const zcoord_tag pts[4] = {p.a, p.b, p.g, p.h};
    lineintersect(pts, &v);
  }
  zcoord_tag u1, u2;
  float r1, h;
  unitvecdist(v, p.a, &u1, &r1);
  unitvecdist(v, p.b, &u2, &h);
  const float half = dim->cell.size / 2 + 0.005f;
  // Done after the vertex is found: a foot snapped onto its end leaves a leg without a direction,
  // which could no longer be intersected.
  if (pointdistance(p.g, p.a) < half) p.g = p.a;
  if (pointdistance(p.h, p.b) < half) p.h = p.b;
  // Without an anchor in play, h is still the distance from the vertex to P2, which therefore sets
  // the arc radius.
  if (f.extend || posgiven) h = pointdistance(anchor, v);
  const float room = dimarrowroom(dim);
  // An arc too small for its arrows is widened while resizing or refreshing, and the given
  // position is dropped because it belonged to the smaller arc. In other cases it is an error.
  if (h < room) {
    if (resizing(doc)) {
      markpoint(anchor);
      h = room;
      posgiven = false;
    } else if (mode == 2) {
      h = room;
      posgiven = false;
    } else {
      setmsg("UIRCEN");
      return;
    }
  }
  float a1, a2;
  setarcends(dim, v, h, u1, u2, &a1, &a2);
  if (mode == 1 || posgiven || f.extend) {
    const float e = normangle(static_cast<double>(a2) - a1);
    // Widens the range that counts as inside the angle, or narrows it when the angle is beyond a
    // right angle, so that the neighbouring ranges share the circle. For legs at 0 and 60 degrees,
    // l is 30/6 + 30 = 35, so anchors from -35 to 95 keep the angle; for a 120 degree angle l is
    // -35 and the range is 35 to 85.
    float l = std::fabs(HALFPI_F - std::fabs(e)) / 6 + PI_F / 6;
    if (e < 0) l = -l;
    if (std::fabs(e) > 1.5708064f) l = -l;
    float span = e + 2 * l;
    float t = normangle(static_cast<double>(angleof(sub(anchor, v))) - (a1 - l));
    if (span < 0) {
      span = -span;
      t = -t;
    }
    // Picks which of the four angles at the vertex holds the anchor. With legs at 0 and 60
    // degrees, span is 130: an anchor at 120 gives t = 155 and turns leg 1, one at -60 gives t =
    // -25 and turns leg 2, and one at -120 gives t = -85, past 180 - 130 = 50, and turns both.
    if (!(t > 0 && t < span)) {
      bool flip1 = false, flip2 = false;
      if (t > 0) flip1 = true;
      else if (-t > PI_F - span) flip1 = flip2 = true;
      else flip2 = true;
      if (flip1) {
        p.a = {2 * v.x - p.a.x, 2 * v.y - p.a.y};
        a1 = angleof({-u1.x, -u1.y});
        u1 = {-u1.x, -u1.y};
      }
      if (flip2) {
        p.b = {2 * v.x - p.b.x, 2 * v.y - p.b.y};
        a2 = angleof({-u2.x, -u2.y});
        u2 = {-u2.x, -u2.y};
      }
      // Turning one leg gives the supplementary angle, so 60 degrees becomes 120 and the new text
      // must be measured before its fit is tested. Turning both gives the opposite angle, whose
      // value is unchanged.
      if (flip1 != flip2) {
        dim->value = std::fabs(normangle(static_cast<double>(a1) - a2)) / 0.017453290f;
        remeasuredimtext(doc, dim);
        if (!msgok()) return;
      }
    }
  }
  const zcoord_tag ref = f.extend ? anchor : dimtextpos(dim);
  if (free || f.extend) {
    zcoord_tag bis;
    float l;
    unitvecdist({0.0f, 0.0f}, add(u1, u2), &bis, &l);
    setdimtextpos(dim, add(v, bis, h));
  }
  // Called with mode 0 even during a refresh, because the message it leaves, not its return value,
  // is what the steps below test.
  textfitcheck(doc, dim, 0, v, h, a1, a2);
  if (!msgok() && resizing(doc) && posgiven) {
    markpoint(dimtextpos(dim));
    posgiven = false;
  }
  if (!msgok() && !posgiven) {
    clearmsg();
    const float sweep = normangle(static_cast<double>(a2) - a1);
    // Converts the clearance along the arc into an angle, signed like the sweep so that it leads
    // past the chosen end. A clearance of 5 on radius 50 is 0.1 radian.
    float u = dimclearance(dim) / h;
    if (sweep < 0) u = -u;
    const bool nearp1 = pointdistance(p.a, ref) < pointdistance(p.b, ref) + 0.005f;
    const float at = nearp1 ? a1 - u : a2 + u;
    const zcoord_tag onarc{v.x + h * std::cos(at), v.y + h * std::sin(at)};
    // Away from the arc along its tangent.
    zcoord_tag tan{-std::sin(at), std::cos(at)};
    if ((sweep < 0) == nearp1) tan = {-tan.x, -tan.y};
    float shift = 0.0f;
    if (!cornerjust(dim)) shift = textboxreach(tan, dim) / 2;
    setdimtextpos(dim, add(onarc, tan, shift));
    p.e1 = p.e2 = -dimclearance(dim);
  }
  if (!msgok()) return;
  extensionlines(doc, dim, extensionmode(ITEM_DIM2, mode, false, f), f.extlen, b, c, u1, u2);
}

void placeradiusdim(zdoc_tag* doc, zcoord_tag anchor, int mode, zdimitem* dim) {
  zdimlayoutflags f;
  readdimlayoutflags(doc, dim, mode, &f);
  if (!msgok()) return;
  placeradiusdimcore(doc, anchor, mode, dim, f.at || f.extend, f.posgiven);
}

void placeradiusdimcore(zdoc_tag* doc, zcoord_tag anchor, int mode, zdimitem* dim, bool anchorflag,
                        bool posgiven) {
  (void)mode;
  zdimpoints& p = dim->pts;
  const zcoord_tag z = p.h;
  zcoord_tag r;
  float o;
  unitvecdist(z, p.b, &r, &o);
  const float t = dimclearance(dim), u = dimarrowroom(dim);
  const bool resize = resizing(doc);
  // An elbow P3 lying on the centre P4 marks a dimension with no separate leader; every other
  // layout bends at P3.
  bool centred = std::fabs(p.g.x - z.x) < 0.005f && std::fabs(p.g.y - z.y) < 0.005f;
  // The circle is too small to hold text that lies within it. While resizing, the layout with a
  // leader is used instead of failing.
  if (centred && o < t && pointdistance(dimtextpos(dim), z) < o) {
    if (resize) {
      markpoint(p.b);
      centred = false;
    } else {
      setmsg("UIRSML");
      return;
    }
  }
  // Text given well away from the centre also turns the radial line towards the anchor; nearer
  // than the arrow room, its direction would be too unsteady to follow.
  if (centred && posgiven && !anchorflag) anchorflag = pointdistance(dimtextpos(dim), z) > u;
  zcoord_tag ldir{0.0f, 0.0f};
  float llen = 0.0f;
  if (!centred) unitvecdist(p.g, p.a, &ldir, &llen);
  float fdist = 0.0f;
  if (!anchorflag) {
    // Signed distance of the elbow from the centre along the radial line, negative when it lies on
    // the far side.
    fdist = dot(sub(p.g, z), r);
  } else {
    zcoord_tag adir;
    unitvecdist(z, anchor, &adir, &fdist);
    if (fdist < 0.1f) {
      if (!resize) {
        setmsg("UIRCEN");
        return;
      }
      markpoint(anchor);
      anchorflag = false;
      posgiven = false;
      fdist = u;
    } else {
      // Keeps the arrow on the same side of the centre when the anchor is on the far side.
      if (!centred && dot(adir, r) < 0) adir = {-adir.x, -adir.y};
      p.b = add(z, adir, o);
      r = adir;
      // Makes the leader run inward from an elbow inside the circle and outward from one outside
      // it.
      if (!centred && ((o > fdist) != (dot(ldir, adir) < 0))) ldir = {-ldir.x, -ldir.y};
    }
  }
  if (centred) {
    setinsideradius(dim, r, o);
    // Both pieces must hold an arrow for the text to stay inside; otherwise it moves just outside
    // the circle point, unless its position was given.
    if (p.e1 >= u && p.e2 >= u) return;
    p.e1 = 0.0f;
    p.e2 = -t;
    if (posgiven) {
      if (!resize) {
        p.e2 = 0.0f;
        setmsg("UITOVL");
        return;
      }
      // While resizing the given position is dropped: the text goes
      // outside as if none had been given.
      markpoint(dimtextpos(dim));
    }
    setdimtextpos(dim, add(p.b, r, t));
    return;
  }
  if (posgiven) {
    // The elbow lies where the leader through the text meets the radial line.
    const zcoord_tag tp = dimtextpos(dim);
    const double den = static_cast<double>(r.x) * ldir.y - static_cast<double>(r.y) * ldir.x;
    double s = 1e20;
    if (std::fabs(den) > 0.005) {
      // With the centre at (0,0), r (1,0), ldir (0,1), radius 20 and text at (30,12), s is 30, so
      // the elbow falls at (30,0), 10 beyond the circle. Nearly parallel lines keep the huge s and
      // end in the message below.
      const zcoord_tag w = sub(tp, z);
      s = (static_cast<double>(w.x) * ldir.y - static_cast<double>(w.y) * ldir.x) / den;
    }
    float big = static_cast<float>(std::fabs(s - o) >= 1e10 ? 1e10 : s - o);
    if (std::fabs(big) >= 1e10f) {
      setmsg("UIAOVL");
      return;
    }
    float elbow = big;
    if (std::fabs(elbow) < u) {
      if (!resize) {
        setmsg("UIAOVL");
        return;
      }
      markpoint(tp);
      elbow = u;
    }
    // An elbow on the centre would be read by the next layout as a dimension without a leader.
    if (std::fabs(elbow + o) < 0.1f) {
      if (!resize) {
        setmsg("UIRCEN");
        return;
      }
      markpoint(tp);
      elbow = u;
    }
    p.g = add(z, r, elbow + o);
    fdist = elbow + o;
    zcoord_tag lead;
    unitvecdist(p.g, tp, &lead, &llen);
    const float half = dimpostype(dim) == 1 ? 0.0f : textboxreach(lead, dim) / 2;
    // When the text box would reach back over the elbow, the leader ends at the given point and
    // the text is pushed on by half its reach; otherwise the leader stops at the edge of the box.
    if (half > llen) {
      p.a = tp;
      setdimtextpos(dim, add(tp, lead, half));
    } else {
      p.a = add(tp, lead, -half);
    }
    p.e1 = pointdistance(p.g, p.a);
    p.e2 = fdist - o;
    return;
  }
  // Moves an elbow too close to the circle for an arrow, keeping its side. With o 20, t 6 and u 4,
  // an elbow at 22 goes to 26 and one at 18 to 14. If o - t would land on the centre, u is used
  // instead of t.
  if (std::fabs(fdist - o) < u || fdist < 0.1f) {
    float nd;
    if (o < fdist) {
      nd = o + t;
    } else {
      nd = o - t;
      if (fdist > 0 && std::fabs(o - t) < 0.1f) nd = o - u;
      else if (fdist <= 0 && fdist <= o - t) nd = fdist;
    }
    fdist = nd;
  }
  p.g = add(z, r, fdist);
  // The leader keeps its direction and length, so leader and text shift along with the elbow.
  p.a = add(p.g, ldir, llen);
  const float half = dimpostype(dim) == 1 ? 0.0f : textboxreach(ldir, dim) / 2;
  setdimtextpos(dim, add(p.a, ldir, half));
  p.e1 = llen;
  p.e2 = fdist - o;
}

void relayoutdim(zdoc_tag* doc, zdimitem* dim) {
  const zdimlayoutflags none{};
  zdimlayoutflags f = none;
  f.extlen = defaultdimextlen(doc);
  // The zero anchor does not affect the placement, since neither extend nor posgiven is set and
  // the mode is 0.
  if (dim->type == ITEM_DIM1) placedistdimcore(doc, {0.0f, 0.0f}, dim, 0, false, f, false, false, false);
  else if (dim->type == ITEM_DIM2) placeangledimcore(doc, {0.0f, 0.0f}, dim, 0, false, f, false, false);
}

// Expects unit normals, since projections onto the derived directions are used as distances. On
// success P1 and P2 are moved onto the arc, and the value is set in degrees; the text is not
// remeasured here.
void angledimfromlines(zcoord_tag n1, zcoord_tag n2, float size, bool radiustop2, bool shortlegs, bool acute,
                       zdimitem* dim) {
  zdimpoints& p = dim->pts;
  zcoord_tag d1{n1.y, -n1.x}, d2{n2.y, -n2.x};
  const float cross = d1.x * d2.y - d1.y * d2.x;
  if (std::fabs(cross) < 0.005f) {
    setmsg("UIDZER");
    return;
  }
  // Vertex: P1 + s d1 = P2 + q d2.
  const zcoord_tag w = sub(p.b, p.a);
  const float s = (w.x * d2.y - w.y * d2.x) / cross;
  const zcoord_tag v = add(p.a, d1, s);
  float bdist = dot(sub(p.a, v), d1);
  if (bdist < 0) {
    d1 = {-d1.x, -d1.y};
    bdist = -bdist;
  }
  float cdist = dot(sub(p.b, v), d2);
  // With acute set, leg 2 is turned to make at most a right angle with leg 1, even if it then
  // points away from P2; otherwise it points towards P2.
  if (acute ? dot(d1, d2) <= 0 : cdist < 0) {
    d2 = {-d2.x, -d2.y};
    cdist = -cdist;
  }
  if (radiustop2 && !shortlegs) bdist = cdist;
  // Keeps the arc large enough for the text size: at size 5 the least radius is 22, and the legs
  // then start at the vertex. Otherwise the original points become the feet, and must be copied
  // before setarcends overwrites P1 and P2.
  if (bdist < 4.4f * size) {
    bdist = 4.4f * size;
    p.g = v;
    p.h = v;
  } else {
    p.g = p.a;
    p.h = p.b;
  }
  zcoord_tag bis;
  float l;
  unitvecdist({0.0f, 0.0f}, add(d1, d2), &bis, &l);
  setdimtextpos(dim, add(v, bis, bdist));
  float a1, a2;
  setarcends(dim, v, bdist, d1, d2, &a1, &a2);
  dim->value = std::fabs(normangle(static_cast<double>(a1) - a2)) / 0.017453290f;
  p.e1 = 0.0f;
}

// A true result only says that the segments were long enough; parallel legs still return true with
// a message pending. With a reference, b1 is the point it passes through and b2 is not used.
bool angledimfrompoints(zcoord_tag a1, zcoord_tag a2, float size, zcoord_tag b1, zcoord_tag b2, int reference,
                        zdimitem* dim) {
  if (pointdistance(a1, a2) < 0.1f) return false;
  if (reference < 0 && pointdistance(b1, b2) < 0.1f) return false;
  zdimpoints& p = dim->pts;
  p.a = p.g = {(a1.x + a2.x) / 2, (a1.y + a2.y) / 2};
  zcoord_tag da;
  float l;
  unitvecdist(a1, a2, &da, &l);
  zcoord_tag db;
  if (reference >= 0) {
    p.b = p.h = b1;
    db = reference == 1 ? zcoord_tag{0.0f, 1.0f} : zcoord_tag{1.0f, 0.0f};
  } else {
    p.b = p.h = {(b1.x + b2.x) / 2, (b1.y + b2.y) / 2};
    unitvecdist(b1, b2, &db, &l);
  }
  angledimfromlines({-da.y, da.x}, {-db.y, db.x}, size, false, false, false, dim);
  return true;
}

void aligndistdim(zdimitem* dim, bool keeptext, float angle) {
  const zcoord_tag d{static_cast<float>(std::cos(static_cast<double>(angle))),
                     static_cast<float>(std::sin(static_cast<double>(angle)))};
  zdimpoints& p = dim->pts;
  // P1 stays fixed and P2 is projected onto the new direction. From (0,0) to (30,40) at angle 0, h
  // is 30, P2 becomes (30,0) and recentred text lands at (15,0).
  const float h = dot(sub(p.b, p.a), d);
  p.b = add(p.a, d, h);
  p.e1 = 0.0f;
  if (!keeptext) setdimtextpos(dim, add(p.a, d, h / 2));
}

// --- The layout under the names the item edits call it by.

void placedimtext(zdimitem* dim, zdoc_tag* doc, zcoord_tag textpoint, int /*flags*/) {
  setdimtextpos(dim, textpoint);
  if (dim->type == ITEM_DIM2) {
    const zdimpoints& p = dim->pts;
    const zcoord_tag pts[4] = {p.a, p.b, p.g, p.h};
    zcoord_tag v;
    lineintersect(pts, &v);
    float r, a1, a2;
    distangle(v, p.a, &r, &a1);
    distangle(v, p.b, &r, &a2);
    textfitcheck(doc, dim, 0, v, r, a1, a2);
  } else if (dim->type == ITEM_DIM1) {
    textfitcheck(doc, dim, 0, {0.0f, 0.0f}, -1.0f, 0.0f, 0.0f);
  } else {
    placeradiusdimcore(doc, textpoint, 0, dim, false, true);
  }
}

// Discards the message of a failed placement and lays the dimension out without a given position.
// Distance and angle text returns to its default place, or goes outside if it does not fit there
// either.
void placedimtextfallback(zdoc_tag* doc, zcoord_tag point, zdimitem* dim, int mode, int /*zero*/) {
  clearmsg();
  zdimlayoutflags f;
  f.extlen = defaultdimextlen(doc);
  if (dim->type == ITEM_DIM1) placedistdimcore(doc, point, dim, mode, true, f, false, false, false);
  else if (dim->type == ITEM_DIM2) placeangledimcore(doc, point, dim, mode, true, f, false, false);
  else placeradiusdimcore(doc, point, mode, dim, false, false);
}
