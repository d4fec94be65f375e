/*
 * Loads the 3D view's settings from a document's stored variables into the camera and the
 * document's fold state, and keeps a copy of the view angles. Names start with FOLD. when a
 * document reads its own variables and with FOLDA. when they come from another one. Values pass
 * through readreal, which refuses missing and non-finite numbers, and are then limited to the
 * range of their field. readviewsettings3d resets the camera and loads everything, while
 * restoreviewparams3d renews display settings and leaves angles and distance alone. Setting the
 * view matrix comes after the camera fields are filled.
 */
#include "3d/render/viewvars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "3d/render/camera.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kDegree = 0.01745329f;

// A stored real, or false when the variable is missing or holds no number
// (a damaged document must not bring NaN or infinity into the camera).
bool readreal(zdoc_tag* src, const std::string& name, float* out) {
  // On failure out is left untouched, so a caller can keep a value it already has.
  if (src == nullptr || !varexists(src, name.c_str())) return false;
  float v = 0.0f;
  const int ok = getrealvarbyname(src, name.c_str(), &v);
  // Runs whether or not the read worked, so a bad variable leaves no message behind.
  clearmsg();
  if (ok == 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

float realor(zdoc_tag* src, const std::string& name, float fallback) {
  float v = fallback;
  return readreal(src, name, &v) ? v : fallback;
}

// An angle in degrees as radians; angles beyond any sensible turn are not
// taken.
bool readangle(zdoc_tag* src, const std::string& name, float* radians) {
  float v = 0.0f;
  if (!readreal(src, name, &v) || std::fabs(v) > 1e6f) return false;
  *radians = v * kDegree;
  return true;
}

int16_t toshort(float v) {
  // The negated test also catches NaN, which passes neither comparison and becomes 0. Otherwise
  // the value is held to the 16-bit range and cut toward zero: 40000 gives 32767, 2.9 gives 2.
  if (!(v > -32768.0f)) return v > 0 ? 32767 : (v < 0 ? -32768 : 0);
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

int32_t toint(float v) {
  if (!std::isfinite(v)) return 0;
  // Limits are tested before the cast, because converting a float outside the integer's range is
  // undefined. Unlike in toshort, an infinity gives 0 here.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483520.0f) return -2147483647;
  return static_cast<int32_t>(v);
}

// A missing variable sets the field to 0; it does not keep the old value.
void readshort(zdoc_tag* src, const std::string& name, int16_t* field) { *field = toshort(realor(src, name, 0.0f)); }

// About 23 to 47 degrees.
float clampfov(float radians) { return std::clamp(radians, 0.4f, 0.82f); }

std::string prefixfor(zdoc_tag* source, zdoc_tag* doc) { return source == doc ? "FOLD." : "FOLDA."; }

// FOLD.VCENX decides for all six coordinates: without it target and eye stay as they are, with it
// any other missing coordinate becomes 0.
void readtargeteye(zdoc_tag* src, z3dcamera* c) {
  if (!varexists(src, "FOLD.VCENX")) return;
  const char* t[3] = {"FOLD.VCENX", "FOLD.VCENY", "FOLD.VCENZ"};
  const char* e[3] = {"FOLD.VPTX", "FOLD.VPTY", "FOLD.VPTZ"};
  for (int k = 0; k < 3; ++k) {
    c->target[k] = realor(src, t[k], 0.0f);
    c->eye[k] = realor(src, e[k], 0.0f);
  }
}

// Without a stored flag, a distance of 0 that the caller vouches for means a parallel view; in
// other cases the camera keeps the projection it has.
void readperspective(zdoc_tag* src, const std::string& p, bool distpresent, z3dcamera* c) {
  float v = 0.0f;
  if (readreal(src, p + "PERSP", &v)) {
    c->perspective = toshort(v);
  } else if (distpresent && c->distance == 0.0f) {
    c->perspective = 0;
  }
}

}  // namespace

void readlightvars(zdoc_tag* src, zdoc_tag* doc) {
  if (src == nullptr || doc == nullptr) return;
  z3dstate* s = foldstate(doc);
  const std::string p = prefixfor(src, doc);
  float v = 0.0f;
  // The first light's angles are set before the count is looked at, so they change even when the
  // count is missing or below 1 and the rest of the table is left alone.
  s->lightazimuth[0] = readangle(src, p + "LANGLE", &v) ? v : 0.0f;
  s->lightelevation[0] = readangle(src, p + "LELEV", &v) ? v : 0.0f;
  float n = 0.0f;
  if (!readreal(src, p + "NLIGHT", &n) || n < 1.0f) return;
  // The table holds eight lights: a larger count reads eight.
  const int count = n >= static_cast<float>(kMaxLights) ? kMaxLights : static_cast<int>(n);
  s->lightcount = count;
  // The selected light has to stay inside a table that may have shrunk.
  if (s->curlight >= count) s->curlight = count - 1;
  s->lightcolour[0] = static_cast<uint32_t>(toint(realor(src, p + "L1COL", 0.0f))) & 0xFFFFFFu;
  // Names count from 1 and the arrays from 0: L2ANG goes to index 1. The first light has angle
  // names of its own, so the loop starts at 2.
  for (int k = 2; k <= count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%sL%dANG", p.c_str(), k);
    s->lightazimuth[k - 1] = readangle(src, name, &v) ? v : 0.0f;
    std::snprintf(name, sizeof name, "%sL%dELE", p.c_str(), k);
    s->lightelevation[k - 1] = readangle(src, name, &v) ? v : 0.0f;
    std::snprintf(name, sizeof name, "%sL%dCOL", p.c_str(), k);
    s->lightcolour[k - 1] = static_cast<uint32_t>(toint(realor(src, name, 0.0f))) & 0xFFFFFFu;
  }
  for (int k = 0; k < count; ++k) s->lightelevation[k] = std::clamp(s->lightelevation[k], -1.5707964f, 1.5707964f);
}

int readview3d(zdoc_tag* src, zdoc_tag* doc, z3dcamera* c) {
  if (c == nullptr) return 0;
  // Reset before any check, so a return of 0 leaves a default camera rather than the previous one.
  resetcamera3d(c);
  if (src == nullptr || doc == nullptr) return 0;
  const std::string p = prefixfor(src, doc);
  float v = 0.0f;
  if (!readangle(src, p + "VANGLE", &v)) return 0;
  c->azimuth = v;
  c->elevation = readangle(src, p + "VELEV", &v) ? std::clamp(v, -1.5707964f, 1.5707964f) : 0.0f;
  c->distance = std::max(realor(src, p + "PDIST", 0.0f), 0.0f);
  // zoomrule3d keeps the distance of a pulled-back eye here; a loaded view starts without one.
  c->spare = 0.0f;
  if (readangle(src, p + "ROLL", &v)) c->roll = v;
  if (readangle(src, p + "FOVIEW", &v)) c->viewangle = c->viewangleinuse = c->fixedfov = clampfov(v);
  if (src == doc) readtargeteye(src, c);
  setviewmatrix(c);
  readlightvars(src, doc);
  return 1;
}

int readviewsettings3d(zdoc_tag* src, zdoc_tag* doc, z3dcamera* c) {
  if (c == nullptr) return 0;
  resetcamera3d(c);
  if (src == nullptr || doc == nullptr) return 0;
  z3dstate* s = foldstate(doc);
  const std::string p = prefixfor(src, doc);
  const bool own = src == doc;
  float v = 0.0f;
  // Without a usable VANGLE no stored view is assumed, and the fold state has not been touched
  // yet.
  if (!readangle(src, p + "VANGLE", &v)) return 0;
  c->azimuth = v;
  c->elevation = readangle(src, p + "VELEV", &v) ? std::clamp(v, -1.5707964f, 1.5707964f) : 0.0f;
  // Whether the distance was stored is kept apart from its value, because readperspective treats a
  // stored 0 differently from a missing one.
  const bool distpresent = readreal(src, p + "PDIST", &v);
  c->distance = distpresent ? std::max(v, 0.0f) : 0.0f;
  c->spare = 0.0f;
  readshort(src, p + "THICK", &s->thickflag);
  readshort(src, p + "GRAPH", &s->graphflag);
  if (s->graphflag == 2) s->graphflag = 1;
  s->viewmode = toint(realor(src, p + "WIRE", 0.0f));
  readshort(src, p + "CPINK", &s->creasepink);
  readshort(src, p + "DIMVIS", &s->dimvisible);
  readshort(src, p + "BACKGD", &s->backgroundflag);
  // Read under FOLD. for another source document too, and the only one of these flags that
  // defaults to 1.
  s->showinvisible = toshort(realor(src, "FOLD.SHINV", 1.0f));
  if (readangle(src, p + "ROLL", &v)) c->roll = v;
  // Values outside 0 to 170 degrees are ignored and the reset value stays; those inside are still
  // clamped, so 60 degrees (1.047) becomes 0.82.
  if (readreal(src, p + "FOVIEW", &v) && v > 0.0f && v < 170.0f)
    c->viewangle = c->viewangleinuse = c->fixedfov = clampfov(v * kDegree);
  readperspective(src, p, distpresent, c);
  readshort(src, p + "SMATES", &s->showmates);
  c->transparency = toshort(realor(src, p + "TRANSP", 0.0f));
  c->background = static_cast<uint32_t>(toint(realor(src, p + "BCOLOR", 0.0f)));
  readshort(src, p + "ALTEDG", &s->alternateedges);
  // Shadows, axes, box, target and eye are taken only from the document's own variables; with
  // another source the document keeps its present state for them.
  if (own) {
    readshort(src, "FOLD.BBOX", &s->bboxflag);
    s->backgroundmode = toint(realor(src, "FOLD.BGMODE", 0.0f));
    readshort(src, "FOLD.SHADOW", &s->shadowmode);
    s->shadowintensity = realor(src, "FOLD.SHADWI", 0.0f);
    s->shadowsharpness = realor(src, "FOLD.SHADWS", 0.0f);
    readshort(src, "FOLD.AXES", &s->axesflag);
    readtargeteye(src, c);
  }
  setviewmatrix(c);
  readlightvars(src, doc);
  return 1;
}

int restoreviewparams3d(zdoc_tag* src, zdoc_tag* doc, z3dcamera* c) {
  if (src == nullptr || doc == nullptr || c == nullptr) return 0;
  z3dstate* s = foldstate(doc);
  const std::string p = prefixfor(src, doc);
  float thick = 0.0f;
  // A missing thickness ends the restore with 0 before anything is changed.
  if (!readreal(src, p + "THICK", &thick)) return 0;
  if (toshort(thick) != s->thickflag) {
    rebuildall3d(doc, true);
    s->thickflag = toshort(thick);
  }
  readshort(src, p + "GRAPH", &s->graphflag);
  if (s->graphflag == 2) s->graphflag = 1;
  s->viewmode = toint(realor(src, p + "WIRE", 0.0f));
  readshort(src, p + "CPINK", &s->creasepink);
  readshort(src, p + "DIMVIS", &s->dimvisible);
  // The distance is not read here, so the camera's current one is passed off as present: if it is
  // 0 and no flag is stored, the view becomes parallel.
  readperspective(src, p, true, c);
  c->transparency = toshort(realor(src, p + "TRANSP", 0.0f));
  c->background = static_cast<uint32_t>(toint(realor(src, p + "BCOLOR", 0.0f)));
  readshort(src, p + "SMATES", &s->showmates);
  readshort(src, p + "ALTEDG", &s->alternateedges);
  if (src == doc) {
    float v = 0.0f;
    // Here a missing variable keeps the current setting, where readviewsettings3d would put 1.
    if (readreal(src, "FOLD.SHINV", &v)) s->showinvisible = toshort(v);
    readshort(src, "FOLD.BBOX", &s->bboxflag);
    readshort(src, "FOLD.SHADOW", &s->shadowmode);
    s->shadowintensity = realor(src, "FOLD.SHADWI", 0.0f);
    s->shadowsharpness = realor(src, "FOLD.SHADWS", 0.0f);
    readshort(src, "FOLD.AXES", &s->axesflag);
  }
  setviewmatrix(c);
  return 1;
}

void adoptdesignview3d(zdoc_tag* src, zdoc_tag* doc, zview_tag* view) {
  if (src == nullptr || doc == nullptr || view == nullptr) return;
  float vangle = 0.0f, velev = 0.0f;
  const bool has = readreal(src, "FOLDA.VANGLE", &vangle) && std::fabs(vangle) <= 1e6f;
  // Both angles are still in degrees at this point; an elevation beyond 90 counts as 0.
  if (!readreal(src, "FOLDA.VELEV", &velev) || std::fabs(velev) > 90.0f) velev = 0.0f;
  if (!has) {
    resetcamera3d(&view->camera);
    return;
  }
  z3dstate* s = foldstate(doc);
  const int16_t thick = toshort(realor(src, "FOLDA.THICK", 1.0f));
  // Compared before readviewsettings3d runs, because that call overwrites thickflag and the change
  // could no longer be seen.
  if (thick != s->thickflag) {
    rebuildall3d(doc, true);
    s->thickflag = thick;
  }
  const int r = readviewsettings3d(src, doc, &view->camera);
  saveviewangles(view);
  if (r == 1) {
    // Stores the angles, in degrees as read, under the document's own names, where a later read of
    // its own view looks for them.
    setrealvarbyname(doc, "FOLD.VANGLE", vangle);
    setrealvarbyname(doc, "FOLD.VELEV", velev);
  }
}

void saveviewangles(zview_tag* view) {
  if (view == nullptr) return;
  view->savedangles[0] = view->camera.azimuth;
  view->savedangles[1] = view->camera.elevation;
  view->savedangles[2] = view->camera.roll;
  view->savedanglesset = 1;
  // The drag image dropped is that of the current document, whichever view was passed in.
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->foldmodel != nullptr) dropdragbitmap(doc);
}

// Puts back only the three angles, and does nothing until saveviewangles has run for the view. Eye
// and matrix are not updated here, so a caller has to place the eye and set the matrix itself.
void restorecameraangles(zview_tag* view) {
  if (view == nullptr || view->savedanglesset == 0) return;
  view->camera.azimuth = view->savedangles[0];
  view->camera.elevation = view->savedangles[1];
  view->camera.roll = view->savedangles[2];
}

int irestoreViewParams_impl(zdoc_tag* doc, zdoc_tag* source) {
  zview_tag* view = getcurview();
  if (source == nullptr || view == nullptr) return 0;
  return restoreviewparams3d(source, doc, &view->camera);
}

void iinitialupdate3D_impl(zdoc_tag* doc, zview_tag* view, int width, int height) {
  if (doc == nullptr || view == nullptr) return;
  // The result is not needed: if nothing is stored, the reset camera is used. It has to come
  // before setperspective, which is given the projection just loaded.
  readviewsettings3d(doc, doc, &view->camera);
  setperspective(doc, view, view->camera.perspective, 0.5f);
  view->winwidth = width;
  view->winheight = height;
  setcamera3d(doc, view, width, height, 1, 0.3f);
  // Saved after the fit, so the copy matches the camera the view opens with.
  saveviewangles(view);
  view->drag.startx = -1;
}
