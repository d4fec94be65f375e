// File windows of report templates: the scale and quarter turn at which a
// window shows a document's extent, whether it shows the document mirrored,
// and whether a template shows the design in a scaled view.
#include <cmath>
#include <cstdlib>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

// A variable that is not found reads as 0, and the message is cleared so that a later msgok() does
// not see the failed lookup.
float realvar(zdoc_tag* doc, const char* name) {
  float v = 0;
  if (igetirealvar_impl(doc, name, &v) == 0) v = 0;
  clearmsg();
  return v;
}

// The smaller of the two ratios, so both sides fit: 20 by 10 in a 10 by 8 window gives min(0.8,
// 0.5) = 0.5. The 0.005 floor keeps a flat or empty extent from dividing by zero.
float fitof(float w, float h, float width, float height) {
  return std::fmin(h / std::fmax(height, 0.005f), w / std::fmax(width, 0.005f));
}

// Visits left before right and does not enter include nodes.
template <typename F>
void foreachwindow(zitemtree* n, F&& fn) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && n->item->type == ITEM_FILEWIN) fn(asfilewin(n->item));
    return;
  }
  foreachwindow(n->left, fn);
  foreachwindow(n->right, fn);
}

}  // namespace

float windowfitscale(const zfilewinitem* win, zdoc_tag* doc, const zsize_tag* extent, const float* scales, int count,
                     float* angle) {
  const float H = (win->corner2.y - win->corner1.y) - 2 * win->margin;
  const float W = (win->corner2.x - win->corner1.x) - 2 * win->margin;
  const float width = extent->xmax - extent->xmin, height = extent->ymax - extent->ymin;
  float a = 0;
  const int m = win->rotation;
  if (m == 4) {
    // Turns only for a real gain; a tie stays upright. In a 10 by 8 window, 5 by 10 fits at 0.8
    // upright and at 1.0 turned, so it is turned.
    a = fitof(W, H, width, height) >= fitof(W, H, height, width) - 1e-5f ? 0 : kHalfPi;
  } else if (m >= 0 && m <= 3) {
    a = static_cast<float>(m) * kHalfPi;
  } else if ((m == 5 || m == 6) && doc != nullptr && doc->docmode != 2) {
    int grain = static_cast<int>(realvar(doc, "GRAIN"));
    // Swaps grain 1 and 2. A missing grain, 0 or here 3, matches neither test below and gives a
    // quarter turn in both modes.
    if (gwork->grainreversed == 1) grain = 3 - grain;
    a = (m == 5 ? grain != 2 : grain != 1) ? kHalfPi : 0;
  }
  if (angle != nullptr) *angle = a;
  // An odd number of quarter turns swaps width and height for the fit.
  const bool turned = (static_cast<int>(std::lround(a / kHalfPi)) & 1) != 0;
  const float s = win->scale;
  // A positive scale is used as it stands and -2 means 1. Other values are fitted, and docmode 2
  // is fitted whatever the scale.
  if ((s <= 0 && std::fabs(s + 2) > 0.005f) || (doc != nullptr && doc->docmode == 2)) {
    const float fit = turned ? fitof(W, H, height, width) : fitof(W, H, width, height);
    if (std::fabs(s + 1) <= 0.005f && scales != nullptr) {
      // Searched from the end, so the list must ascend for the largest fitting scale to win: with
      // 0.25, 0.5, 1 and a fit of 0.7 the result is 0.5. If none fits, the plain fit is returned.
      for (int k = count - 1; k >= 0; --k)
        if (scales[k] <= fit || std::fabs(scales[k] - fit) <= 0.005f) return scales[k];
    }
    return fit;
  }
  return std::fabs(s + 2) <= 0.005f ? 1.0f : s;
}

int windowmirrors(zdoc_tag* doc, const zfilewinitem* win) {
  if (doc == nullptr || doc->docmode == 2) return 0;
  const int side = static_cast<int>(realvar(doc, "SIDE"));
  const int dside = static_cast<int>(realvar(doc, "DSIDE"));
  switch (win->sideup) {
    case 0: return 0;
    case 1: return side < 0;
    case 2: return side > 0;
    case 3: return dside > 0;
    default: return dside < 0;
  }
}

// Here doc is the template and env the design shown in it. When several windows match, the last
// one with an extent sets the scale, while a window with sideup 0 leaves an earlier mirror result
// alone.
int findscaledview(zdoc_tag* doc, const zenviron* env, const zseldata* selection, float* scale, int* mirror) {
  if (mirror != nullptr) *mirror = 0;
  if (scale != nullptr) *scale = 0;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* work = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  int found = 0;
  foreachsectionentry(work, [&](zitemtree* top) {
    if (top->firstnum < 10 || top->firstnum > 10100) return;
    foreachwindow(top, [&](const zfilewinitem* w) {
      if ((w->filetype != 2 && w->filetype != 4) || w->filenum != 1 || w->ivals[0] != 0 || w->ivals[1] != 0) return;
      found = 1;
      if (scale != nullptr && env != nullptr) {
        zsize_tag e{};
        if (searchextent(env, selection, &e) != 0) *scale = windowfitscale(w, env->document, &e, nullptr, 0, nullptr);
        clearmsg();
      }
      if (w->sideup != 0 && env != nullptr && mirror != nullptr) *mirror = windowmirrors(env->document, w);
    });
  });
  return found;
}

// Returns 0 if the template could not be loaded, 1 if it has a matching window, 2 if that view is
// mirrored and 3 if there is no such window. The template is loaded into a temporary document and
// view.
int ireportusescview_impl(const char* report, const zenviron* env, const zseldata* selection, float* scale) {
  if (scale != nullptr) *scale = 0;
  if (report == nullptr || report[0] == '\0') return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  auto* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  if (doc == nullptr || view == nullptr) {
    std::free(doc);
    std::free(view);
    return 0;
  }
  initdoc(doc);
  iinitview_impl(view);
  setcurdoc(doc);
  setcurview(view);
  const int ok = restoredesignfile(doc, report);
  int result = 0;
  if (ok != 0 && msgok()) {
    int mirror = 0;
    const int found = findscaledview(doc, env, selection, scale, &mirror);
    result = found == 0 ? 3 : mirror != 0 ? 2 : 1;
  }
  clearmsg();
  // The saved document and view become current again before the temporary ones are freed, so the
  // current pointers never refer to freed memory.
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(view);
  destroydoc(doc);
  std::free(doc);
  std::free(view);
  return result;
}
