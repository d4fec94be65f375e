// The cross-sections the fold model asks of the board: the bend of a special
// crease (rules 206 and 101), the radius bend of the board-layer creases
// (108 and 109), the plain cut edge, and the edge of a thick board, all taken
// from the board's bend profiles.
#include "core/fold/bendprofiles.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldscene.h"
#include "core/fold/output3d.h"
#include "core/fold/surfaces3d.h"

namespace {

zbendboard boardof(const zfolddesign* design) {
  zbendboard b;
  b.caliper = design->caliper();
  b.insideloss = design->allowance();
  b.flute = design->fluteflag;
  b.depthswitch = design->depthswitch;
  b.depthvalue = design->depthvalue;
  b.exporting = (vrmloutputmode & 2) != 0;
  return b;
}

// The face is checked for null before comparing, since a null face would otherwise match a fold
// whose second face is null too.
zbendfold foldof(const zfold* fold, const zfoldface* face) {
  zbendfold f;
  f.setangle = fold->angle2;
  f.svalue = fold->value3;
  f.bendfactor = fold->bendfactor;
  f.creasetype = fold->foldkind;
  f.rule = static_cast<int16_t>(foldrulecode(fold));
  f.secondface = face != nullptr && face == fold->secondface;
  return f;
}

// Splits the profile's twelve point and normal pairs into four parallel arrays, keeping their
// order.
void copyprofile(const zbendprofile& p, zcreaseprofile* out) {
  for (int i = 0; i < 12; ++i) {
    out->x[i] = p.p[i][0];
    out->y[i] = p.p[i][1];
    out->nx[i] = p.n[i][0];
    out->ny[i] = p.n[i][1];
  }
}

}  // namespace

// Without a fold the bend routine gets a null pointer, not the default record f, so it can tell a
// missing fold from one with default values. A null design or out gives false with nothing
// written.
bool layercreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out, const zfold* fold,
                        const zfoldface* face) {
  if (design == nullptr || out == nullptr) return false;
  zbendprofile p{};
  const zbendfold f = fold != nullptr ? foldof(fold, face) : zbendfold{};
  radiusbendprofile(boardof(design), angle, fold != nullptr ? &f : nullptr, profilecaliper(design), &p);
  copyprofile(p, out);
  return true;
}

// The angle is ignored: the cut edge has the same section however far the face is turned.
bool plaincreaseprofile(const zfolddesign* design, float, zcreaseprofile* out) {
  if (design == nullptr || out == nullptr) return false;
  zbendprofile p{};
  cutedgeprofile(boardof(design), &p);
  copyprofile(p, out);
  return true;
}

// Differs from layercreaseprofile in the bend routine alone; a missing fold and null arguments are
// handled the same way.
bool specialcreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out, const zfold* fold,
                          const zfoldface* face) {
  if (design == nullptr || out == nullptr) return false;
  zbendprofile p{};
  const zbendfold f = fold != nullptr ? foldof(fold, face) : zbendfold{};
  creasebendprofile(boardof(design), angle, fold != nullptr ? &f : nullptr, profilecaliper(design), &p);
  copyprofile(p, out);
  return true;
}

bool thickedgeprofile(const zfolddesign* design, int, float* out) {
  if (design == nullptr || out == nullptr) return false;
  zbendprofile p{};
  cutedgeprofile(boardof(design), &p);
  // Point i goes to out[2i] and out[2i + 1], its normal 24 floats later: for i = 5 the point fills
  // 10 and 11, the normal 34 and 35. The caller provides all 48 floats.
  for (int i = 0; i < 12; ++i) {
    out[2 * i] = p.p[i][0];
    out[2 * i + 1] = p.p[i][1];
    out[24 + 2 * i] = p.n[i][0];
    out[24 + 2 * i + 1] = p.n[i][1];
  }
  return true;
}
