#include "core/lang/cmdtransform.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/rays.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kHalfPi = 1.5707963705062866;

float firstvalue(int k) { return keyslot(k).valuecount > 0 ? cmdvalue(keyslot(k).firstvalue) : 0.0f; }

void showkeyword(int k, float unit, const char* code) {
  unparsekeyword(k, unit);
  setmsg(code);
}

// Composes the rotation by theta about p after the transform.
void rotateabout(ztransform_tag* t, double theta, zcoord_tag p) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double m11 = c * t->m11 - s * t->m21;
  const double m12 = c * t->m12 - s * t->m22;
  const double m21 = s * t->m11 + c * t->m21;
  const double m22 = s * t->m12 + c * t->m22;
  const double tx = c * t->tx - s * t->ty + (1.0 - c) * p.x + s * p.y;
  const double ty = s * t->tx + c * t->ty + (1.0 - c) * p.y - s * p.x;
  *t = {static_cast<float>(tx),  static_cast<float>(ty),  static_cast<float>(m11),
        static_cast<float>(m12), static_cast<float>(m21), static_cast<float>(m22)};
}

// Every keyword buildcmdtransform and getcmdtransform read at their top
// level (the others are read only under one of these), as words of the
// keyword set.
constexpr int kPlacementKeys[] = {KEY_STRETCH, KEY_SCALE,  KEY_NEGATE,   KEY_ABOUTLINE, KEY_ABOUT,
                                  KEY_FROM,    KEY_BY,     KEY_POSITION, KEY_ROTATE,    KEY_TOLINE,
                                  KEY_BYANGLE, KEY_BYX,    KEY_BYY};
struct zkeymask {
  uint32_t words[kKeySetWords] = {};
};
constexpr zkeymask placementmask() {
  zkeymask m;
  for (int k : kPlacementKeys) m.words[k / 32] |= 1u << (k % 32);
  return m;
}
constexpr zkeymask kPlacementMask = placementmask();

// Most commands that may be placed are given no placement (every EXEcute of
// a procedure asks): then nothing is built but the untouched defaults.
bool anyplacementkey() {
  const uint32_t* set = gwork->parsedcmd.keyset;
  const uint32_t n = set[0] < static_cast<uint32_t>(kKeySetWords) ? set[0] : kKeySetWords;
  for (uint32_t w = 0; w < n; ++w)
    if ((set[w + 1] & kPlacementMask.words[w]) != 0) return true;
  return false;
}

zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

// The move of "BYANGLE" with its length or one of its axis moves.
void anglemove(float unit, zcoord_tag* d) {
  float a = 0.0f;
  getkeyangle(KEY_BYANGLE, unit, &a);
  if (!msgok()) return;
  zcoord_tag o{0.0f, 0.0f};
  bool pickup = false;
  if (haskey(KEY_PICKUP) && keyslot(KEY_PICKUP).valuecount >= 4) {
    zcoord_tag p1{}, p2{};
    getkeybox(KEY_PICKUP, unit, false, &p1, &p2);
    if (!msgok()) return;
    o = {p2.x - p1.x, p2.y - p1.y};
    pickup = true;
  }
  const double c = std::cos(static_cast<double>(a));
  const double s = std::sin(static_cast<double>(a));
  if (haskey(KEY_BYLENGTH)) {
    float length = 0.0f;
    getkeylength(KEY_BYLENGTH, unit, &length);
    if (!msgok()) return;
    const double l = pickup ? length - (o.y * s + o.x * c) : length;
    *d = {static_cast<float>(l * c), static_cast<float>(l * s)};
  } else if (haskey(KEY_BYX)) {
    float x = 0.0f;
    getkeylength(KEY_BYX, unit, &x);
    if (!msgok()) return;
    if (std::fabs(c) < 1e-5) {
      setmsg("UIDIVZ");
      return;
    }
    const double dx = x - o.x;
    *d = {static_cast<float>(dx), static_cast<float>(dx * s / c)};
  } else if (haskey(KEY_BYY)) {
    float y = 0.0f;
    getkeylength(KEY_BYY, unit, &y);
    if (!msgok()) return;
    if (std::fabs(s) < 1e-5) {
      setmsg("UIDIVZ");
      return;
    }
    const double dy = y - o.y;
    *d = {static_cast<float>(c * dy / s), static_cast<float>(dy)};
  } else {
    setmsg("UIDMIS");
  }
}

}  // namespace

void setmirrorflags(zmirrorstate* state) {
  if (state->sx < 0.0f) {
    state->mirrorx = true;
    state->sx = -state->sx;
  }
  if (state->sy < 0.0f) {
    state->mirrory = true;
    state->sy = -state->sy;
  }
  if (haskey(KEY_NEGATE)) {
    const int n = static_cast<int>(std::trunc(firstvalue(KEY_NEGATE) + 0.5f));
    if (n % 2 != 0) state->mirrorx = !state->mirrorx;
    if (n > 1) state->mirrory = !state->mirrory;
  }
}

void applymirror(const zmirrorstate* state, ztransform_tag* t, zcoord_tag pivot) {
  if (state->mirrorx) {
    t->m11 = -t->m11;
    t->m12 = -t->m12;
    t->tx = 2.0f * pivot.x - t->tx;
  }
  if (state->mirrory) {
    t->m21 = -t->m21;
    t->m22 = -t->m22;
    t->ty = 2.0f * pivot.y - t->ty;
  }
}

void tolineposition(int docflag, zcoord_tag from, float unit, zcoord_tag* position) {
  if (!haskey(KEY_AT)) {
    setmsg("UIDMIS");
    return;
  }
  float angle = 0.0f;
  getkeyangle(KEY_AT, unit, &angle);
  if (!msgok()) return;
  zgeomline line{};
  bool construction = false;
  const zkeyslot& toline = keyslot(KEY_TOLINE);
  getkeyitemgeom(toline.firstvalue, toline.firsttext, &line, &construction);
  if (!msgok()) return;
  rayitemintersect(from, angle, &line, docflag, position);
}

void buildcmdtransform(zcoord_tag* from, ztransform_tag* t, zcoord_tag* pivot, zcoord_tag* move,
                       zcoord_tag* position) {
  const float unit = getdocunitscale();
  *from = {0.0f, 0.0f};
  *pivot = {0.0f, 0.0f};
  *move = {0.0f, 0.0f};
  *position = {0.0f, 0.0f};
  *t = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  if (!anyplacementkey()) return;
  const bool hasfrom = haskey(KEY_FROM);
  const bool hasby = haskey(KEY_BY);
  const bool hasposition = haskey(KEY_POSITION);

  // Scale and mirror flags.
  zmirrorstate state;
  if (haskey(KEY_STRETCH)) {
    const zkeyslot& s = keyslot(KEY_STRETCH);
    state.sx = s.valuecount > 0 ? cmdvalue(s.firstvalue) : 1.0f;
    state.sy = s.valuecount > 1 ? cmdvalue(s.firstvalue + 1) : 1.0f;
  }
  if (haskey(KEY_SCALE)) {
    const float f = firstvalue(KEY_SCALE);
    state.sx *= f;
    state.sy *= f;
  }
  setmirrorflags(&state);

  // Pivot.
  bool mirrorline = false;
  double phi = 0.0;
  if (haskey(KEY_ABOUTLINE)) {
    zgeomline line{};
    bool construction = false;
    zenviron env;
    const zkeyslot& about = keyslot(KEY_ABOUTLINE);
    getitemgeom(true, &line, &construction, &env, about.firstvalue, about.firsttext);
    if (!msgok()) return;
    *pivot = {line.startx, line.starty};
    const double dx = static_cast<double>(line.endx) - line.startx;
    const double dy = static_cast<double>(line.endy) - line.starty;
    if (std::sqrt(dx * dx + dy * dy) < 1e-6) {
      phi = kHalfPi;
    } else {
      phi = std::atan2(dy, dx);
      if (phi < 0.0) phi += kTwoPi;
    }
    mirrorline = true;
    state.mirrory = true;
  } else if (haskey(KEY_ABOUT)) {
    if (hasfrom || hasposition) {
      showkeyword(KEY_ABOUT, unit, "UIKABO");
      return;
    }
    getkeypoint(KEY_ABOUT, unit, pivot);
    if (!msgok()) return;
  } else if (hasfrom && hasby) {
    getkeypoint(KEY_FROM, unit, pivot);
    if (!msgok()) return;
  }

  // Scale about the pivot, then mirror and rotation.
  *t = {(1.0f - state.sx) * pivot->x, (1.0f - state.sy) * pivot->y, state.sx, 0.0f, 0.0f, state.sy};
  if (mirrorline) {
    applymirror(&state, t, *pivot);
    rotateabout(t, 2.0 * phi, *pivot);
  } else if (haskey(KEY_ROTATE)) {
    const double theta = static_cast<double>(firstvalue(KEY_ROTATE) * kDegToRad);
    if (state.mirrorx || state.mirrory) {
      const int other = haskey(KEY_NEGATE) ? keyslot(KEY_NEGATE).firstvalue : keyslot(KEY_STRETCH).firstvalue;
      if (keyslot(KEY_ROTATE).firstvalue < other) {
        rotateabout(t, theta, *pivot);
        applymirror(&state, t, *pivot);
      } else {
        applymirror(&state, t, *pivot);
        rotateabout(t, theta, *pivot);
      }
    } else {
      rotateabout(t, theta, *pivot);
    }
  } else {
    applymirror(&state, t, *pivot);
  }

  // From-point.
  const bool toline = haskey(KEY_TOLINE);
  bool skipmove = false;
  if (hasfrom) {
    if (hasposition || hasby || toline) {
      getkeypoint(KEY_FROM, unit, from);
      if (!msgok()) return;
    } else {
      showkeyword(KEY_FROM, unit, "UIKPOS");
      skipmove = true;
    }
  }
  if (toline) {
    if (!msgok()) return;
    tolineposition(0, *from, unit, position);
    if (!msgok()) return;
    const zcoord_tag landed = apply(*t, *from);
    t->tx += position->x - landed.x;
    t->ty += position->y - landed.y;
    *move = {position->x - from->x, position->y - from->y};
    return;
  }
  if (skipmove) return;

  // Move.
  zcoord_tag d{0.0f, 0.0f};
  if (haskey(KEY_BYANGLE)) {
    anglemove(unit, &d);
  } else if (hasby) {
    getkeypoint(KEY_BY, unit, &d);
  } else {
    if (haskey(KEY_BYX)) getkeylength(KEY_BYX, unit, &d.x);
    if (msgok() && haskey(KEY_BYY)) getkeylength(KEY_BYY, unit, &d.y);
  }
  if (!msgok()) return;
  *move = d;
  t->tx += d.x;
  t->ty += d.y;

  // Position.
  if (hasposition) {
    getkeypoint(KEY_POSITION, unit, position);
  } else if (hasfrom && hasby) {
    *position = {from->x + d.x, from->y + d.y};
  }
}

void getcmdtransform(ztransform_tag* t) {
  zcoord_tag from{}, pivot{}, move{}, position{};
  buildcmdtransform(&from, t, &pivot, &move, &position);
  if (!msgok() || !haskey(KEY_POSITION)) return;
  const zcoord_tag landed = apply(*t, from);
  t->tx += position.x - landed.x;
  t->ty += position.y - landed.y;
}
