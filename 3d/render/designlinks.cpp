/*
 * Takes parts of a folded 3D scene apart and keeps design names distinct. Un-gluing picks a link
 * by its distance from the cursor in the window, splits the scene there and throws away the cached
 * drawing, while ungrouping removes the ranges that hold a selected design. Both work on the
 * current document's fold state and push an undo step before they change anything, then trim the
 * undo list at the end. The naming code stands apart from these and records no undo of its own.
 */
#include "3d/render/designlinks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "3d/render/dragbitmap.h"
#include "3d/render/glcontext.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

// A design without a master is its own master, so comparing the results puts a master and its
// copies in one family.
const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// Where the link's edge is: the middle of its fold line on its face, else
// its anchor, carried into the scene.
zpt3 linkpoint(const zfolddesign* d, const zlinkentry* l) {
  float x = l->anchor[0], y = l->anchor[1];
  if (l->fold != nullptr) {
    x = (l->fold->line[0] + l->fold->line[2]) * 0.5f;
    y = (l->fold->line[1] + l->fold->line[3]) * 0.5f;
  }
  // The anchor or fold middle is in flat coordinates. A link with a face goes through both the
  // face's and the design's transform, one without a face through the design's alone.
  const zmatrix3d t = l->face != nullptr ? followedby(l->face->facetransform, d->transform) : d->transform;
  return xformflatpt(x, y, t);
}

}  // namespace

zlinkentry* pickgluelink(zdoc_tag* doc, z3dcamera* camera, float x, float y, float aperture) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  // The aperture test is written as a negation so that a NaN is refused as well as a negative
  // value.
  if (s == nullptr || camera == nullptr || !std::isfinite(x) || !std::isfinite(y) || !(aperture >= 0.0f)) return nullptr;
  zlinkentry* best = nullptr;
  // Starting at the aperture makes it the limit as well as the first best distance. A link exactly
  // at the limit counts, and of two at equal distance the later in the list wins.
  float bestdist = aperture;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0) continue;
    for (zlinkentry* l = d->links; l != nullptr; l = l->next) {
      if (l->kind != 1) continue;
      const zpt3 p = linkpoint(d, l);
      const float q[3] = {p.x, p.y, p.z};
      float px = 0.0f, py = 0.0f;
      const float depth = project3dpoint(camera, camera->view, q, &px, &py);
      // In perspective a point without positive depth has no usable window position; a parallel
      // view takes any depth.
      if (!(depth > 0.0f) && camera->perspective != 0) continue;
      const float r = std::hypot(px - x, py - y);
      if (r <= bestdist) {
        bestdist = r;
        best = l;
      }
    }
  }
  return best;
}

// Returns 0 when nothing was done, 2 when the link found is not active, and 1 after un-gluing. The
// first two leave the scene and the undo list as they were.
int iUnGlueFaces_impl(zwnddata_tag*, int x, int y, float aperture) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  // The window size goes into a copy, so the view's own camera is not changed by a pick.
  z3dcamera cam = view->camera;
  if (view->winwidth > 0 && view->winheight > 0) {
    cam.words[0] = view->winwidth;
    cam.words[1] = view->winheight;
  }
  zlinkentry* link = pickgluelink(doc, &cam, static_cast<float>(x), static_cast<float>(y), aperture);
  if (link == nullptr) return 0;
  if (link->active == 0) return 2;
  // The step must exist before the link is cut, since unglueatlink is handed it; without a step
  // the faces stay glued.
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return 0;
  unglueatlink(doc, link, undo);
  releasedesigngraphics(doc, false);
  iClearShadow_impl(doc);
  dropdragbitmap(doc);
  trim3dundo(doc);
  return 1;
}

void iungroup3d_impl() {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // The ranges holding a selected design, each once, in the order found.
  std::vector<zdesignrange*> cut;
  // Ranges name designs by their place in the list, counted from 1 with both ends included. With a
  // range of 2 to 4, a selected third design gives n = 3 and the range is cut. Hidden designs must
  // therefore be counted too.
  int n = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++n;
    if (!design3dselected(s, d)) continue;
    for (zdesignrange* r = s->ranges; r != nullptr; r = r->next)
      if (n >= r->first && n <= r->last && std::find(cut.begin(), cut.end(), r) == cut.end()) cut.push_back(r);
  }
  if (cut.empty()) return;
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return;
  // The step keeps the whole list of ranges as it was: undoing gives the
  // groups back, redoing takes them out again.
  recordgroups(doc, undo, 0);
  // This and the recording before it must come ahead of the deletes below, which free the ranges.
  undo->groupsall = 1;
  // The walk holds the address of the link to the current range, so the first range needs no
  // special case. After a removal p stays put, because it already leads to the next range.
  for (zdesignrange** p = &s->ranges; *p != nullptr;) {
    zdesignrange* r = *p;
    if (std::find(cut.begin(), cut.end(), r) != cut.end()) {
      *p = r->next;
      delete r;
    } else {
      p = &r->next;
    }
  }
  trim3dundo(doc);
  dropdragbitmap(doc);
}

void uniquedesignname(zdoc_tag* doc, const char* wanted, zfolddesign* design) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || design == nullptr) return;
  // The name is built in local buffers, so wanted may point at the design's own name. A null or
  // empty wanted name keeps the present one as the base.
  char base[sizeof design->designname];
  std::snprintf(base, sizeof base, "%s", wanted != nullptr && wanted[0] != '\0' ? wanted : design->designname);
  // Designs of the same master are passed over, as they are meant to share the name.
  auto taken = [&](const char* name) {
    for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (d != design && masterof(d) != masterof(design) && strcasecmp(d->designname, name) == 0) return true;
    return false;
  };
  char name[sizeof design->designname];
  // Each try starts again from the base: with "Box" and "box1" held by other masters, "Box"
  // becomes "Box1" and then "Box2". The base is cut to 240 bytes before a number is added.
  std::snprintf(name, sizeof name, "%s", base);
  // Each design holds one name: the count ends within the number of designs.
  for (int k = 1; taken(name) && k < 1000000; ++k) std::snprintf(name, sizeof name, "%.240s%d", base, k);
  std::snprintf(design->designname, sizeof design->designname, "%s", name);
  // The designs of its glue group share its name; without one, its
  // master's copies.
  std::vector<zfolddesign*> glued;
  // The list is gathered first and the name copied afterwards. A glue group with no other design
  // in it falls through to the master's copies.
  if (design->gluegroup != nullptr)
    for (zfolddesign* d : design->gluegroup->designs)
      if (d != design) glued.push_back(d);
  if (glued.empty())
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (d != design && masterof(d) == masterof(design)) glued.push_back(d);
  for (zfolddesign* d : glued) std::memcpy(d->designname, design->designname, sizeof d->designname);
}

const char* basefacevarname(int n, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return nullptr;
  // Number 3 gives "FOLD.BS3."; a short buffer gets a cut but terminated name.
  std::snprintf(buffer, static_cast<size_t>(size), "FOLD.BS%d.", n);
  return buffer;
}
