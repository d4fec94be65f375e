#include "3d/render/foldmodelservices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/filehelpers.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {
constexpr double kSquareAngle = 0.0541052;  // 3.1 degrees

float viewturn(const zview_tag* view) {
  const float a = view != nullptr ? view->camera.azimuth : 0.0f;
  return std::isfinite(a) ? a : 0.0f;
}
}  // namespace

void setfoldviewdefaults(zdoc_tag* doc) {
  if (doc == nullptr) return;
  definevarbyname(doc, "FOLD.");
  setrealvarbyname(doc, "FOLD.LANGLE", -10.0f);
  setrealvarbyname(doc, "FOLD.LELEV", 55.0f);
  setrealvarbyname(doc, "FOLD.VANGLE", 30.0f);
  setrealvarbyname(doc, "FOLD.VELEV", 30.0f);
  clearmsg();
}

int loadboardpictures(zdoc_tag* doc, zdoc_tag* designdoc, zfolddesign* design) {
  static const char* const names[3] = {"BRD.OIMG$", "BRD.IIMG$", "BRD.EIMG$"};
  int result = 1;
  for (int i = 0; i < 3; ++i) {
    char text[kVarTextSize + 1] = {0};
    if (designdoc == nullptr || !varexists(designdoc, names[i])) continue;
    gettextvarbyname(designdoc, names[i], text, kVarTextSize);
    clearmsg();
    if (text[0] == '\0') continue;
    char path[4096] = {0};
    if (!findinsearchpath(designdoc, text, nullptr, path)) continue;
    const int r = loadboardpicture(doc, design, i + 1, path);
    if (r != 1) result = r;
  }
  return result;
}

void insertinterval(float a, float b, float (*list)[2], int* count) {
  if (list == nullptr || count == nullptr) return;
  int n = std::clamp(*count, 0, kMaxIntervals);
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (!(list[i][0] < b + 0.005f && list[i][1] > a - 0.005f)) continue;
    if (first < 0) {
      first = i;
      list[i][0] = std::min(a, list[i][0]);
      list[i][1] = std::max(b, list[i][1]);
    } else {
      list[first][0] = std::min(list[first][0], list[i][0]);
      list[first][1] = std::max(list[first][1], list[i][1]);
      list[i][0] = list[i][1] = 0;
    }
  }
  if (first >= 0) {
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (list[i][1] > list[i][0]) {
        list[k][0] = list[i][0];
        list[k][1] = list[i][1];
        ++k;
      }
    *count = k;
    return;
  }
  if (n >= kMaxIntervals) return;
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (list[i][0] < a) at = i + 1;
  for (int i = n; i > at; --i) {
    list[i][0] = list[i - 1][0];
    list[i][1] = list[i - 1][1];
  }
  list[at][0] = a;
  list[at][1] = b;
  *count = n + 1;
}

void largestgap(const float (*list)[2], int count, float* gapstart, float* gapend) {
  if (list == nullptr || count < 2) return;
  int best = 1;
  float widest = 0.0f;
  for (int i = 1; i < count; ++i) {
    const float g = list[i][0] - list[i - 1][1];
    if (g > widest) {
      widest = g;
      best = i;
    }
  }
  if (gapstart != nullptr) *gapstart = list[best - 1][1];
  if (gapend != nullptr) *gapend = list[best][0];
}

int snaprowtoaxis(float v[3]) {
  const float c = static_cast<float>(std::cos(kSquareAngle));
  for (int k = 0; k < 3; ++k)
    if (std::fabs(v[k]) >= c) {
      const float sign = v[k] > 0 ? 1.0f : -1.0f;
      v[0] = v[1] = v[2] = 0.0f;
      v[k] = sign;
      return 1;
    }
  return 0;
}

int squarerotation(const zmatrix3d& m, zmatrix3d* out) {
  float s[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) s[r][k] = m.m[3 * r + k];
    if (snaprowtoaxis(s[r]) == 0) return 0;
  }
  if (out == nullptr) return 1;
  *out = kIdentity3d;
  // Transpose of the matrix times the squared one, rows as stored.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += static_cast<double>(m.m[3 * k + i]) * s[k][j];
      out->m[3 * i + j] = static_cast<float>(v);
    }
  for (int k = 9; k < 12; ++k) out->m[k] = 0.0f;
  return 1;
}

int16_t designposition(const zfolddesign* list, const zfolddesign* design) {
  int16_t n = 0;
  for (const zfolddesign* d = list; d != nullptr; d = d->next) {
    ++n;
    if (d == design) return n;
    if (n == 32767) break;
  }
  return 0;
}

int brightestchannel(uint32_t colour) {
  return static_cast<int>(std::max({colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}));
}

bool designsreferencepoint(zdoc_tag* doc, zview_tag* view, float point[3]) {
  point[0] = point[1] = point[2] = 0.0f;
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designlist == nullptr) return false;
  alldesignssidepoint(doc, viewturn(view), point);
  return true;
}

void placedesignsfrom(zdoc_tag* doc, zview_tag* view, zfolddesign* design, const float point[3], bool keep) {
  if (doc == nullptr || design == nullptr) return;
  findallfacesecs(doc, design);
  clearmsg();
  if (keep || point == nullptr) return;
  // The run's side facing away from the view's side point meets it.
  float own[3];
  designsidepoint(doc, viewturn(view), design, nullptr, false, own);
  const float dx = point[0] - own[0], dy = point[1] - own[1], dz = point[2] - own[2];
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return;
  shiftdesigns(doc, design, dx, dy, dz);
}

void placedesignsafter(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->next == nullptr) return;
  zview_tag* view = getcurview();
  float point[3];
  designsidepoint(doc, viewturn(view), doc->foldmodel->designlist, design, true, point);
  placedesignsfrom(doc, view, design->next, point, false);
}
