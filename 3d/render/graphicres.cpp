/*
 * Picks a texture detail level from 0 to 4 by comparing the size of a print's pixels, in design
 * units, with the texel size each level would give. The search first goes through the master
 * designs, weighing the smallest pixel found on each side against texelsize, then through the
 * print groups of the placed models, weighing each picture against extenttexelsize. The level only
 * rises on the way, and reaching 4 ends the search. The answer is stored in the document's 3D
 * state and returned from there while graphicresdone is set.
 */
#include "3d/render/graphicres.h"

#include <algorithm>
#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/printimages3d.h"
#include "core/fold/render3d.h"
#include "core/geom/geomtypes.h"
#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

bool linked(const zimageitem* im) { return im->extflag == 1 && im->name != nullptr; }

}  // namespace

// The longer side is divided by a texel count fixed for the level: a side of 400 gives 0.5 at
// level 1 and about 0.154 at level 4.
float extenttexelsize(const zsize_tag& e, int level) {
  const float side = std::fmax(e.xmax - e.xmin, e.ymax - e.ymin);
  const float per = level <= 1 ? 800.0f : level == 2 ? 1100.0f : level == 3 ? 1900.0f : 2600.0f;
  return side / per;
}

float imagepixelsize(const zimageitem* im) {
  if (im == nullptr || im->width + im->height <= 0) return 0.0f;
  // The box spans all four corners, so their order does not matter and a tilted picture counts
  // with its larger upright box. A box of 100 by 50 over 300 by 150 pixels gives 150 / 450, about
  // 0.33.
  float xmin = im->corners[0].x, xmax = xmin, ymin = im->corners[0].y, ymax = ymin;
  for (int i = 1; i < 4; ++i) {
    xmin = std::fmin(xmin, im->corners[i].x);
    xmax = std::fmax(xmax, im->corners[i].x);
    ymin = std::fmin(ymin, im->corners[i].y);
    ymax = std::fmax(ymax, im->corners[i].y);
  }
  const float v = ((xmax - xmin) + (ymax - ymin)) / static_cast<float>(im->width + im->height);
  return std::isfinite(v) ? v : 0.0f;
}

bool imagefilefound(zdoc_tag* doc, const zimageitem* im) {
  if (im == nullptr || !linked(im)) return false;
  char name[kHelperPathSize] = {};
  if (copylongtext(im->name, name, 260) <= 0) return false;
  char path[kHelperPathSize] = {};
  return findinsearchpath(doc, name, nullptr, path);
}

float budgettexelsize(float width, float height, int level) {
  // Written as negated tests so that a NaN size also gives 0.
  if (!(width > 0.0f) || !(height > 0.0f)) return 0.0f;
  const double budget = level == 2 ? 2097152.0 : level == 3 ? 8388608.0 : level == 4 ? 33554432.0 : 1048576.0;
  const zsize_tag e{0, width, 0, height};
  const float f = extenttexelsize(e, 1) / 2;
  auto floorpow2 = [](double v) {
    double p = 256;
    while (p * 2 <= v + 0.5) p *= 2;
    return p;
  };
  // Both counts start as powers of two, at least 256, and double until their product reaches the
  // budget. For 400 by 200 at level 1, f is 0.25 and the counts start at 1024 and 512; doubling
  // the first gives 2048 x 512, exactly the budget, and the result is 0.7 x 400 / 2048.2, about
  // 0.137.
  double tw = floorpow2(width / f), th = floorpow2(height / f);
  while (tw * th < budget) {
    // The side with fewer texels for its length is doubled first.
    if (tw / width <= th / height) {
      tw *= 2;
    } else {
      th *= 2;
    }
  }
  return static_cast<float>(0.7 * std::min(width / (tw + 0.2), height / (th + 0.2)));
}

// Only an unlinked image of fewer than 1100 pixels, width plus height, can be its own texture, and
// only up to level 1. Otherwise the budget is spread over the extent of the design's face section,
// and 0 means there is no such section.
float texelsize(zdoc_tag* doc, zfolddesign* design, const zimageitem* image, int level, bool* used) {
  (void)doc;
  *used = false;
  if (image != nullptr && image->width + image->height < 1100 && level <= 1 && !linked(image)) {
    // A small image is the texture itself: the lengths of two edges of
    // its placement over its pixels.
    const float a = std::hypot(image->corners[1].x - image->corners[0].x, image->corners[1].y - image->corners[0].y);
    const float b = std::hypot(image->corners[3].x - image->corners[0].x, image->corners[3].y - image->corners[0].y);
    *used = true;
    return (a + b) / static_cast<float>(image->width + image->height);
  }
  if (design == nullptr || design->facesection == nullptr) return 0.0f;
  const zsize_tag& e = design->facesection->extent;
  return budgettexelsize(e.xmax - e.xmin, e.ymax - e.ymin, level);
}

int iMax3dGraphicRes_impl(zdoc_tag* doc) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr) return 0;
  if (st->graphicresdone) return st->graphicres;
  int level = 0;
  for (zfolddesign* d = st->designlist; d != nullptr && level < 4; d = d->next) {
    // A placed model's print is weighed from its own print groups below.
    if ((d->masterp != nullptr && d->masterp != d) || d->model > 0) continue;
    float smallest[2] = {0, 0};
    const zimageitem* image[2] = {nullptr, nullptr};
    for (zfoldface* f = d->facelist; f != nullptr && level <= 3; f = f->next) {
      for (int side = 0; side < 2 && level <= 3; ++side) {
        zimageitem* im = nullptr;
        const int kind = classifyfaceprint(doc, d, 0, side == 1, f, &im);
        if (kind >= 3 || imagefilefound(doc, im)) {
          level = 4;
          // Leaves the side loop only; the level test in the face loop then ends that one too.
          break;
        }
        const float c = imagepixelsize(im);
        if (c > 0.0f && (smallest[side] == 0.0f || c < smallest[side])) {
          smallest[side] = c;
          image[side] = im;
        }
      }
    }
    for (int side = 0; side < 2 && level < 4; ++side) {
      const float c = smallest[side];
      if (!(c > 0.0f)) continue;
      // Starts above the level earlier prints already need. A texel of 1.1 pixels or more is too
      // coarse, so the level rises and the next is tried; between 0.6 and 1.1 it fits and the
      // search stops; at 0.6 or less the level is not raised. With pixels of 0.1 on a 400 by 200
      // section, levels 1 and 2 give 0.137 and level 3 gives 0.068, so 3 is chosen.
      for (int k = level + 1; k <= 4; ++k) {
        bool used = false;
        const float t = texelsize(doc, d, image[side], k, &used);
        if (t > 0.6f * c) {
          if (t < 1.1f * c) {
            level = k;
            break;
          }
          level = std::max(level, k);
        }
      }
    }
  }
  // The print groups of the placed models: a linked picture found on the
  // search path, or a group of graphics classes with content, needs the
  // finest level; other pictures are weighed by their pixel size against
  // the texel size of their extent.
  for (const z3dmodel& m : st->scene.models) {
    for (const zmodelgroup& g : m.printgroups) {
      if (level >= 4) break;
      if (g.section == nullptr || g.section->kind == TREE_LEAF) continue;
      // A return in the callback ends only the current entry, hence the level test at its start.
      foreachsectionentry(g.section, [&](zitemtree* n) {
        if (level >= 4) return;
        if (n->kind != TREE_LEAF) {
          const int code = n->header != nullptr ? n->header->classcode : 0;
          if (code >= 1000 && code <= 1999 && n->left != nullptr) level = 4;
          return;
        }
        if (n->item == nullptr || n->item->type != ITEM_IMAGE) return;
        const auto* im = static_cast<const zimageitem*>(n->item);
        if (imagefilefound(doc, im)) {
          level = 4;
          return;
        }
        const float c = imagepixelsize(im);
        if (!(c > 0.0f)) return;
        for (int k = level + 1; k <= 4; ++k) {
          const float t = extenttexelsize(n->extent, k);
          if (t > 0.6f * c) {
            if (t < 1.1f * c) {
              level = k;
              break;
            }
            level = std::max(level, k);
          }
        }
      });
    }
    if (level >= 4) break;
  }
  st->graphicres = static_cast<uint16_t>(level);
  st->graphicresdone = 1;
  return level;
}
