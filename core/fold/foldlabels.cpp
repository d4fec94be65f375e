// Source rule labels of folds.
#include "core/fold/foldlabels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldscene.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kReach = 7.0f;
// Added to a crease's distance: one at 1.00 counts as 1.03 and loses to a cut at 1.02.
constexpr float kFoldPenalty = 0.03f;
constexpr size_t kPathLimit = 255;

}  // namespace

int nearestsourcerule(zcoord_tag point, zdoc_tag* source, std::string* text) {
  if (text == nullptr) return 0;
  text->clear();
  if (source == nullptr || source->rootsection == nullptr) return 0;
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return 0;
  float side = 0.0f;
  // A negative SIDE in the source mirrors the point in x before the search.
  if (getrealvarbyname(source, "SIDE", &side) != 0 && side < 0.0f) point.x = -point.x;
  clearmsg();
  zseldata filter{};
  iinitseldata_impl(&filter);
  filter.blocks = parserangetext("0..2,23,100..899,991..", SELK_CLASSES);
  zenviron root{};
  initenviron(source, source->rootsection, &root);
  // A line of no length stands for the point in the search; it is freed after the loop.
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  startnearsearch(&root, probe, kReach, &filter, 0, &identity, 1, &s);
  // The limit is also the first distance to beat, so a crease must lie within 6.97.
  float best = kReach;
  while (s != nullptr) {
    zitem* i = nullptr;
    nextnearitem(&s, &i);
    if (i == nullptr) break;
    if (i->type == ITEM_LINE) {
      float d = nearestonitem(i, point, nullptr, nullptr);
      if (isfoldtype(asline(i)->typecode) != 0) d += kFoldPenalty;
      if (d < best) {
        char path[4096] = "";
        getrelativepath(&s->environment, &root, path, sizeof path);
        // A path that does not fit the label would name another section.
        if (std::strlen(path) <= kPathLimit) {
          // Set only once the path fits, so a nearer rule with too long a path does not shut out a
          // farther one.
          best = d;
          char number[32];
          // Pointage is kept in hundredths: 200 is written as 2.00.
          std::snprintf(number, sizeof number, "%4.2f", asline(i)->pointage / 100.0);
          *text = "(" + std::string(path) + "," + number + ")";
        }
      }
    }
    // Each item found is freed here, so the label has to be built inside the loop.
    ideleteitem_impl(&i);
  }
  zitem* p = probe;
  ideleteitem_impl(&p);
  idelseldata_impl(&filter);
  clearmsg();
  return static_cast<int>(text->size());
}

void labelfold(zdoc_tag* doc, zcoord_tag point, const char* prefix, const char* text, zfold* fold) {
  if (doc == nullptr || doc->foldmodel == nullptr || fold == nullptr) return;
  zdoc_tag* source = doc->foldmodel->sourcedocument;
  if (source == nullptr) return;
  std::string found;
  if (nearestsourcerule(point, source, &found) == 0) return;
  // Built before the old name is freed, so prefix or text may point into that name.
  const std::string label = text != nullptr ? std::string(text) : std::string(prefix != nullptr ? prefix : "") + found;
  std::free(fold->name);
  fold->name = strdup(label.c_str());
}
