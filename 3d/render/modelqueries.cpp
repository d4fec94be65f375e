// Small queries of the 3D model for the interface: the time an export of
// the placed models takes, whether the flat design is a solid of
// revolution, the update of an animation frame by a pose change, and the
// picture of a 3D document made for printing.
#include "3d/render/modelqueries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/faceframe.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

// A model's size a sums its meshes' offset entries, less one for each mesh; b counts the designs
// that use the model. One model with a = 1152 and b = 2 returns 2304 and gives 2 * (0.1 + 0.03) =
// 0.26 minutes. With no document or no models both results are 0.
int iCalcSolidWorksExportTime_impl(zdoc_tag* doc, float* minutes) {
  if (minutes != nullptr) *minutes = 0.0f;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->scene.models.empty()) return 0;
  int64_t total = 0;
  double time = 0.0;
  for (size_t k = 0; k < s->scene.models.size(); ++k) {
    int64_t a = 0;
    for (const z3dmesh& part : s->scene.models[k].meshes)
      a += std::max<int64_t>(0, static_cast<int64_t>(part.offsets.size()) - 1);
    int64_t b = 0;
    // Designs number their model from 1, hence k + 1. A model without designs adds nothing to the
    // total or the time.
    for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (d->model == static_cast<int32_t>(k + 1)) ++b;
    total += a * b;
    time += static_cast<double>(b) * (static_cast<double>(a) / 11520.0 + 0.03);
  }
  if (minutes != nullptr) *minutes = static_cast<float>(time);
  // The 64-bit total is capped, so a huge scene returns the largest int rather than wrapping.
  return static_cast<int>(std::min<int64_t>(total, 0x7FFFFFFF));
}

// Gives 2 when a visited leaf numbered 0 to 10100 has type code 21, 1 when only 19 or 20 occur,
// otherwise 0. A 2 once set is not lowered by a later 19 or 20.
int iisDesignSolidOfRev_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  int result = 0;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr || n->firstnum > 10100 || n->firstnum < 0) return;
    const int code = static_cast<const zitemhdr*>(n->item)->typecode;
    if (code < 19 || code > 21) return;
    if (code == 21) result = 2;
    else if (result == 0) result = 1;
  });
  return result;
}

void applyposechange(const z3dundostep* change, z3dundostep* frame) {
  if (change == nullptr || frame == nullptr) return;
  for (const zundopose& p : change->poses) {
    zundopose* last = nullptr;
    for (zundopose& q : frame->poses)
      if (q.design == p.design) last = &q;
    // A design the frame does not place keeps no pose there.
    if (last == nullptr) continue;
    // The change's matrix is multiplied with the pose the frame already has, so applying the same
    // change twice compounds the movement; base face and hidden state are simply replaced.
    last->placement = multmatrix3d(p.placement, last->placement);
    last->baseface = p.baseface;
    last->hidden = p.hidden;
  }
  for (const zundoangle& e : change->angles) {
    zundoangle* last = nullptr;
    for (zundoangle& q : frame->angles)
      if (q.fold == e.fold && q.design == e.design) last = &q;
    if (last != nullptr) {
      last->angle = e.angle;
      last->angle2 = e.angle2;
      last->value3 = e.value3;
    } else {
      // Each missing value goes in front of the previous one: folds 1 and 2, both missing, end up
      // as 2, 1.
      frame->angles.insert(frame->angles.begin(), e);
    }
  }
}

namespace {

// The picture's image: item 100 of its "G3DIMAGE" section (item 100).
zimageitem* pictureimage(zitemtree* picture) {
  zitemtree* holder = nullptr;
  finditembynum(picture, 100, &holder);
  clearmsg();
  if (holder == nullptr || holder->header == nullptr) return nullptr;
  zitemtree* leaf = nullptr;
  finditembynum(holder, 100, &leaf);
  clearmsg();
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_IMAGE)
    return nullptr;
  // The pointer refers to the item inside the tree, so edits through it change the picture itself,
  // and it lasts only as long as that item.
  return static_cast<zimageitem*>(leaf->item);
}

}  // namespace

// The size outputs are written only in modes 0 and 2, and not at all on the early returns, so a
// caller must set them beforehand if it reads them regardless.
void iprepare3DPrinting_impl(int mode, float width, float height, void* filename, int* widthout, int* heightout) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (!is3ddocument(doc) || doc->rootsection == nullptr) return;
  zitemtree* folded = findsubsection(doc->rootsection, "FOLDED");
  clearmsg();
  if (folded == nullptr) return;
  // Its contents go; the section stays where it is, the views' working
  // section.
  cleartreenode(folded);
  clearextent(&folded->extent);
  clearmsg();

  zitemtree* picture = nullptr;
  int viewmode = 0;
  make3dimagesec(doc, view, mode != 1 ? 1 : 0, &picture, &viewmode);
  clearmsg();
  if (picture == nullptr) return;
  if (width > 0.0f && std::isfinite(width) && std::isfinite(height)) {
    const zsize_tag e = picture->extent;
    const float ew = e.xmax - e.xmin, eh = e.ymax - e.ymin;
    if (ew > 0.0f && eh > 0.0f && e.xmax >= e.xmin) {
      // For a 50 by 50 extent starting at the origin and a 200 by 100 box, k = min(4, 2) = 2 and
      // the shift is (50, 0): x spans 50 to 150 and y 0 to 100. With a height of 0 or less the
      // width alone decides.
      const float k = height > 0.0f ? std::min(width / ew, height / eh) : width / ew;
      // Scaled about the origin, then its centre onto the box's centre.
      const ztransform_tag t{width / 2 - k * (e.xmin + e.xmax) / 2, height / 2 - k * (e.ymin + e.ymax) / 2, k, 0.0f,
                             0.0f, k};
      transformsectiontree(&t, picture);
    }
  }
  addsectionnode(picture, "CS", 150, folded);
  if (picture->header != nullptr) picture->header->parentnode = folded;
  clearmsg();
  zimageitem* image = pictureimage(picture);
  if (mode == 0 || mode == 2) {
    if (widthout != nullptr) *widthout = image != nullptr ? image->width : 0;
    if (heightout != nullptr) *heightout = image != nullptr ? image->height : 0;
  }
  if (mode == 2 && image != nullptr) {
    const char* name = static_cast<const char*>(filename);
    image->sourcecode = 4;
    // The old name is freed before a new one is made; a null or empty filename makes none.
    freelongstr(&image->name);
    if (name != nullptr && name[0] != '\0') makelongstr(name, static_cast<int>(std::strlen(name)), &image->name);
  }
}
