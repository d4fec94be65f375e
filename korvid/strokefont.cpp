/*
 * Turns packed stroke entries into line and arc items on a caller's list. drawstrokechar picks a
 * glyph and its cell origin and hands them to strokeglyph, which decodes entry after entry, each
 * stroke starting where the previous one ended. Arcs pass through tangentof and arcgeom and become
 * a plain line when arcgeom refuses them.
 */
#include "korvid/strokefont.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Half a turn of directions as multiples of advance and up; tangentof negates them for codes 8 to
// 15, so code 10 is (-1, -1).
const int kTangents[8][2] = {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {-1, 2}, {-1, 1}, {-2, 1}};

zcoord_tag tangentof(int code, zcoord_tag advance, zcoord_tag up) {
  code &= 15;
  int a = kTangents[code & 7][0], u = kTangents[code & 7][1];
  if (code >= 8) {
    a = -a;
    u = -u;
  }
  return {advance.x * (float)a + up.x * (float)u, advance.y * (float)a + up.y * (float)u};
}

void addline(zcoord_tag from, zcoord_tag to, zitem** list) {
  appenditem(list, newlineitem(&from, &to));
}

// The arc from a to b whose tangent at a is t; false when the chord runs
// along the tangent (drawn straight instead).
bool arcgeom(zcoord_tag a, zcoord_tag b, zcoord_tag t, zgeomline* g) {
  double tl = std::sqrt((double)t.x * t.x + (double)t.y * t.y);
  if (tl == 0) return false;
  double nx = -t.y / tl, ny = t.x / tl;
  double cx = (double)b.x - a.x, cy = (double)b.y - a.y;
  double nc = nx * cx + ny * cy;
  if (std::fabs(nc) < 2.5e-5) return false;
  // r is signed: a positive value puts the centre left of the tangent and makes the sweep
  // counterclockwise. From (0,0) to (1,1) with tangent (1,0), nc is 1, r is 1, the centre is (0,1)
  // and the sweep a quarter turn.
  double r = (cx * cx + cy * cy) / (2 * nc);
  double ox = a.x + nx * r, oy = a.y + ny * r;
  double a0 = std::atan2(a.y - oy, a.x - ox), a1 = std::atan2(b.y - oy, b.x - ox);
  double sweep = a1 - a0;
  const double twopi = 6.283185307179586;
  if (r > 0) {
    while (sweep <= 0) sweep += twopi;
  } else {
    while (sweep >= 0) sweep -= twopi;
  }
  g->startx = a.x;
  g->starty = a.y;
  g->endx = b.x;
  g->endy = b.y;
  g->centrex = (float)ox;
  g->centrey = (float)oy;
  g->radius = (float)std::fabs(r);
  g->sweep = (float)sweep;
  g->length = (float)(std::fabs(r) * std::fabs(sweep));
  return true;
}

}  // namespace

void strokecharaxes(float height, float angle, float slant, zcoord_tag* advance, zcoord_tag* up) {
  advance->x = height * std::cos(angle);
  advance->y = height * std::sin(angle);
  float t = slant == 0 ? 0.0f : std::tan(slant);
  up->x = advance->x * t - advance->y;
  up->y = advance->y * t + advance->x;
}

void strokeglyph(const zstrokeentry* entries, zcoord_tag o, zcoord_tag advance, zcoord_tag up,
                 zitem** list) {
  zcoord_tag current = o;
  for (const zstrokeentry* e = entries;; ++e) {
    int y = e->w1 & 31;
    int pen = (e->w1 >> 5) & 3;
    int x = e->w2 >> 4;
    int tangent = e->w2 & 15;
    // Grid y 16 lies on the cell origin, so y 24 gives 0.5 and values under 16 go below it.
    float fx = (float)x / 16.0f, fy = (float)(y - 16) / 16.0f;
    zcoord_tag p{o.x + advance.x * fx + up.x * fy, o.y + advance.y * fx + up.y * fy};
    if (pen == 1) {
      addline(current, p, list);
    } else if (pen >= 2) {
      zgeomline g{};
      bool ok;
      if (pen == 2) {
        ok = arcgeom(current, p, tangentof(tangent, advance, up), &g);
      } else {
        // The tangent belongs to the end point here, so the arc is built backwards from p with the
        // direction reversed, then its ends and sweep are turned round.
        ok = arcgeom(p, current, tangentof(tangent + 8, advance, up), &g);
        if (ok) {
          std::swap(g.startx, g.endx);
          std::swap(g.starty, g.endy);
          g.sweep = -g.sweep;
        }
      }
      if (ok) {
        zlineitem* l = newlineitem(&current, &p);
        l->geom = g;
        appenditem(list, l);
      } else {
        addline(current, p, list);
      }
    }
    current = p;
    // The mark is the loop's sole exit, so every entry list must carry it.
    if (e->w1 & 0x80) break;
  }
}

void drawstrokechar(int character, int position, zcoord_tag origin, zcoord_tag advance,
                    zcoord_tag up, zitem** list) {
  idelitemlist_impl(list);
  character &= 255;
  if (character < 32 || character > 126) character = '*';
  int index = kStrokeGlyphIndex[character - 32];
  if (index < 1 || index >= kStrokeTableSize) return;
  float k = (float)(position - 1);
  zcoord_tag o{origin.x + advance.x * k, origin.y + advance.y * k};
  strokeglyph(&kStrokeTable[index], o, advance, up, list);
}
