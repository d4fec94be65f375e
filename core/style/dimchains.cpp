// Chains of distance dimensions: rounded chain values, overall dimensions
// and shared ends.
#include "core/style/dimchains.h"

#include <cmath>
#include <functional>
#include <vector>

#include "core/func/numformat.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"

namespace {

constexpr int16_t kHiddenSectionClass = 99;

// Visits the items of the environment's section (copies in top-level
// coordinates), hidden and detail sections left out; the visitor gets the
// section node holding each item.
void visitsection(const zenviron* env, const zseldata* selection,
                  const std::function<void(zitem*, zitemtree*)>& visit) {
  if (env == nullptr || env->node == nullptr) return;
  // The search is limited to the section node of the environment, and the state it allocates must
  // be ended if the loop leaves it open.
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.005f, selection, 0, nullptr, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      const int16_t cls = assection(item)->typecode;
      // The contents are skipped as a whole, so dimensions nested deeper in such a section are not
      // visited either.
      if (cls == kHiddenSectionClass || cls == kDetailSectionClass) skipsearchnode(state);
    } else if (item->type != ITEM_SECEND) {
      visit(item, searchsectionnode(state));
    }
    // The item is deleted after the visit, so a visitor must copy what it wants to keep and cannot
    // change the drawing through it.
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
}

// Accepts fraction formats with a denominator set, and otherwise formats of at most four digits;
// anything finer has no rounding that a chain could add up.
bool hasrounding(const zdimitem* d) {
  char letter;
  int width, digits;
  decodenumformat(static_cast<uint16_t>(d->format), &letter, &width, &digits);
  if ((letter == '`' || letter == '\'') && d->vals[3] > 0) return true;
  return digits <= 4;
}

float roundedvalue(const zdoc_tag* doc, const zdimitem* d) {
  const int n = rounddenominator(doc, d);
  if (n == 20) return roundtotwentieths(d->value);
  // Value 12.346 with n 100 gives 1234.6 + 0.5, cut to 1235, so 12.35. The product is formed in
  // double to keep digits a float would lose.
  if (n > 0) return static_cast<float>(std::trunc(static_cast<double>(d->value) * n + 0.5) / n);
  return d->value;
}

zchainvalue* newnode(zitemtree* section, float value, float low, float high, zcoord_tag text) {
  return new zchainvalue{section, value, low, high, text.x, text.y, nullptr};
}

// Owns the nodes still in its lists and deletes them at the end. A node taken out belongs to
// whoever took it, and the struct must not be copied, or nodes would be deleted twice.
struct zaxislists {
  std::vector<zchainvalue*> x, y;
  ~zaxislists() {
    for (zchainvalue* n : x) delete n;
    for (zchainvalue* n : y) delete n;
  }
};

// The axis dimensions of an item as a node of its list.
void axisnode(const zdoc_tag* doc, const zdimplotformat* format, const zitem* item, zitemtree* section,
              zaxislists* lists) {
  if (item->type != ITEM_DIM1) return;
  // Works on a copy, so converting the units leaves the item as it is.
  zdimitem d = *static_cast<const zdimitem*>(item);
  // Slanted dimensions enter neither list; one with ends within 0.1 both ways counts as
  // horizontal.
  const bool horizontal = std::fabs(d.pts.b.y - d.pts.a.y) < 0.1f;
  const bool vertical = std::fabs(d.pts.b.x - d.pts.a.x) < 0.1f;
  if (!horizontal && !vertical) return;
  if (!hasrounding(&d)) return;
  if (format != nullptr) convertdimunits(doc, format, &d);
  // Rounding follows the conversion, so that chains add up the numbers as they are shown.
  const float v = roundedvalue(doc, &d);
  const zcoord_tag text = dimtextpos(&d);
  if (horizontal) {
    lists->x.push_back(newnode(section, v, std::fmin(d.pts.a.x, d.pts.b.x), std::fmax(d.pts.a.x, d.pts.b.x), text));
  } else {
    lists->y.push_back(newnode(section, v, std::fmin(d.pts.a.y, d.pts.b.y), std::fmax(d.pts.a.y, d.pts.b.y), text));
  }
}

bool near(float a, float b) { return std::fabs(a - b) < 0.005f; }

// The node of the list (taken out) chosen among those the test accepts: the
// shortest span.
zchainvalue* takeshortest(std::vector<zchainvalue*>* list, const std::function<bool(const zchainvalue*)>& ok) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(list->size()); ++i) {
    const zchainvalue* n = (*list)[i];
    if (!ok(n)) continue;
    // The strict comparison keeps the earlier of two equal spans.
    if (best < 0 || n->high - n->low < (*list)[best]->high - (*list)[best]->low) best = i;
  }
  if (best < 0) return nullptr;
  zchainvalue* n = (*list)[best];
  list->erase(list->begin() + best);
  return n;
}

// Overall nodes of one axis list (taken out of it, their values summed).
void chainsof(std::vector<zchainvalue*>* list, std::vector<zchainvalue*>* overall) {
  while (!list->empty()) {
    float lowest = 1e30f;
    for (const zchainvalue* n : *list) lowest = std::fmin(lowest, n->low);
    std::vector<zchainvalue*> chain;
    // The node that supplied the lowest start always qualifies, so this never yields null, and
    // each round takes at least one node, so the outer loop ends.
    chain.push_back(takeshortest(list, [lowest](const zchainvalue* n) { return near(n->low, lowest); }));
    while (!chain.empty()) {
      for (;;) {
        const float end = chain.back()->high;
        zchainvalue* next = takeshortest(list, [end](const zchainvalue* n) { return near(n->low, end); });
        if (next == nullptr) break;
        chain.push_back(next);
      }
      // Every run of two or more neighbouring links is tried, so overall dimensions over part of a
      // chain are found as well.
      for (size_t i = 0; chain.size() >= 2 && i < chain.size(); ++i) {
        for (size_t j = i + 1; j < chain.size(); ++j) {
          const float lo = chain[i]->low, hi = chain[j]->high;
          for (size_t k = 0; k < list->size(); ++k) {
            zchainvalue* n = (*list)[k];
            if (!near(n->low, lo) || !near(n->high, hi)) continue;
            float sum = 0.0f;
            for (size_t m = i; m <= j; ++m) sum += chain[m]->value;
            n->value = sum;
            overall->push_back(n);
            // The matched node leaves the list so that it cannot become a link itself; the loop
            // must stop here, as one match per run is taken and the indexes have shifted.
            list->erase(list->begin() + static_cast<long>(k));
            break;
          }
        }
      }
      // Dropping the last link lets the loop look for another branch from the end of the link
      // before it.
      delete chain.back();
      chain.pop_back();
    }
  }
}

zchainvalue* tolinked(const std::vector<zchainvalue*>& nodes) {
  zchainvalue* head = nullptr;
  // Built from the back, so the linked list has the order of the vector; it takes over the nodes.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  return head;
}

}  // namespace

int rounddenominator(const zdoc_tag* doc, const zdimitem* dim) {
  const int units = dim->vals[1];
  // An odd units value means inches, and 0 falls back on the document's scale.
  const bool inch = (units & 1) != 0 || (units == 0 && doc != nullptr && doc->unitscale > 1.0f);
  char letter;
  int width, digits;
  decodenumformat(static_cast<uint16_t>(dim->format), &letter, &width, &digits);
  if (inch) {
    if (dim->vals[3] > 0) return dim->vals[3];
    if (letter == '`' || letter == '\'') return igettwentieths_impl() != 0 ? 20 : 16;
  }
  // 0 tells the caller not to round. Otherwise the result is a power of ten: two digits give 100,
  // no digits give 1.
  if (digits > 4) return 0;
  if (digits <= 0) return 1;
  int n = 1;
  for (int i = 0; i < digits; ++i) n *= 10;
  return n;
}

void freechainvalues(zchainvalue** list) {
  while (*list != nullptr) {
    zchainvalue* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

// The caller owns the result and releases it with freechainvalues; an empty drawing or one without
// chains gives null.
zchainvalue* collectchains(const zenviron* env, const zseldata* selection, const ztransform_tag* /*transform*/,
                           const zdimplotformat* format) {
  if (env == nullptr) return nullptr;
  const zdoc_tag* doc = env->document;
  zaxislists lists;
  visitsection(env, selection, [&](zitem* item, zitemtree* section) { axisnode(doc, format, item, section, &lists); });
  std::vector<zchainvalue*> overall;
  chainsof(&lists.x, &overall);
  chainsof(&lists.y, &overall);
  return tolinked(overall);
}

void applychainvalue(zdoc_tag* doc, const zchainvalue* list, zdimitem* dim) {
  if (dim->type != ITEM_DIM1 || !hasrounding(dim)) return;
  for (const zchainvalue* n = list; n != nullptr; n = n->next) {
    // The nodes came from copies, so the text position identifies the dimension; one whose text
    // has moved since the list was made is not found and keeps its value.
    if (!near(n->x, dim->cell.anchorx) || !near(n->y, dim->cell.anchory)) continue;
    dim->value = n->value;
    applydimsettings(doc, dim, 2, true, false, false, nullptr, nullptr);
    return;
  }
}

void roundchaindims(zdoc_tag* doc, const zdimplotformat* format, zitem* list) {
  zaxislists lists;
  for (zitem* item = list; item != nullptr; item = item->next) axisnode(doc, format, item, nullptr, &lists);
  std::vector<zchainvalue*> overall;
  chainsof(&lists.x, &overall);
  chainsof(&lists.y, &overall);
  zchainvalue* chains = tolinked(overall);
  // A second pass, because applying a value lays the dimension out again, and the chains must be
  // complete before anything changes.
  for (zitem* item = list; item != nullptr; item = item->next) {
    if (item->type == ITEM_DIM1) applychainvalue(doc, chains, asdim(item));
  }
  clearmsg();
  freechainvalues(&chains);
}

bool overallsizes(const zdimplotformat* format, const zenviron* env, const zsize_tag* extent, float* width,
                  float* height) {
  *width = extent->xmax - extent->xmin;
  *height = extent->ymax - extent->ymin;
  // Width and height already hold the plain extent, so the caller gets usable sizes even when the
  // result is false.
  if (coresettings == nullptr || coresettings->roundovdims == 0 || env == nullptr) return false;
  const zdoc_tag* doc = env->document;
  zaxislists lists;
  visitsection(env, nullptr, [&](zitem* item, zitemtree* section) { axisnode(doc, format, item, section, &lists); });
  bool fromchain = false;
  auto size = [&](std::vector<zchainvalue*>* axis, float lo, float hi, float* out) {
    std::vector<zchainvalue*> all(*axis);
    std::vector<zchainvalue*> copy;
    // chainsof deletes or takes out whatever it is given; copies keep the original nodes intact
    // for the single-dimension search below and for the lists that own them.
    for (const zchainvalue* n : all) copy.push_back(new zchainvalue(*n));
    std::vector<zchainvalue*> overall;
    chainsof(&copy, &overall);
    float value = -1.0f;
    for (const zchainvalue* n : overall) {
      if (value < 0.0f && near(n->low, lo) && near(n->high, hi)) {
        value = n->value;
        fromchain = true;
      }
    }
    for (zchainvalue* n : overall) delete n;
    // Without a chain, one dimension spanning the whole extent supplies the value, but does not
    // make the result true.
    if (value < 0.0f) {
      for (const zchainvalue* n : all) {
        if (near(n->low, lo) && near(n->high, hi)) {
          value = n->value;
          break;
        }
      }
    }
    if (value < 0.0f) return;
    // A value under a fifth of the measured size is taken as inches: 4 over an extent of 101.6 is
    // below 20.32 and becomes 101.6.
    if (value < 0.2f * (hi - lo)) value *= 25.4f;
    *out = value;
  };
  size(&lists.x, extent->xmin, extent->xmax, width);
  size(&lists.y, extent->ymin, extent->ymax, height);
  return fromchain;
}

// Lets marksharedends run again, which otherwise returns at once after its first run in a pass.
void clearsharedflag(zdoc_tag* doc) {
  if (doc != nullptr && doc->dimpass != nullptr) doc->dimpass->sharedends = 0;
}

void marksharedends(const zenviron* env, const zseldata* selection) {
  if (env == nullptr || env->document == nullptr) return;
  zdimpass* pass = dimpassof(env->document);
  if (pass->sharedends != 0) return;
  struct zentry {
    zdimitem dim;
    zitemtree* section;
    zsize_tag box;
  };
  std::vector<zentry> dims;
  visitsection(env, selection, [&](zitem* item, zitemtree* section) {
    if (item->type != ITEM_DIM1) return;
    zentry e{*asdim(item), section, {}};
    e.dim.next = nullptr;
    // Marks start from zero, so those of an earlier run vanish when the flags are written back.
    e.dim.flags = 0;
    const zcoord_tag a = e.dim.pts.a, b = e.dim.pts.b;
    e.box = {std::fmin(a.x, b.x) - 0.005f, std::fmax(a.x, b.x) + 0.005f, std::fmin(a.y, b.y) - 0.005f,
             std::fmax(a.y, b.y) + 0.005f};
    dims.push_back(e);
  });
  for (size_t i = 0; i < dims.size(); ++i) {
    zdimitem& p = dims[i].dim;
    zcoord_tag pd;
    float plen;
    unitvecdist(p.pts.a, p.pts.b, &pd, &plen);
    const float reach = p.cell.size;
    for (size_t j = i + 1; j < dims.size(); ++j) {
      zdimitem& c = dims[j].dim;
      const zsize_tag& pb = dims[i].box;
      const zsize_tag& cb = dims[j].box;
      // Cheap rejection of pairs further apart than one text size, before directions are computed.
      if (cb.xmin > pb.xmax + reach || cb.xmax < pb.xmin - reach || cb.ymin > pb.ymax + reach ||
          cb.ymax < pb.ymin - reach)
        continue;
      zcoord_tag cd;
      float clen;
      unitvecdist(c.pts.a, c.pts.b, &cd, &clen);
      // Lines more than about 5.7 degrees apart share no end; the absolute value accepts opposite
      // directions.
      if (std::fabs(pd.x * cd.x + pd.y * cd.y) <= 0.995f) continue;
      // The four pairs are a-a, b-a, a-b and b-b, the other dimension's end named first; the tests
      // on k below depend on this order.
      const zcoord_tag cends[4] = {c.pts.a, c.pts.b, c.pts.a, c.pts.b};
      const zcoord_tag pends[4] = {p.pts.a, p.pts.a, p.pts.b, p.pts.b};
      for (int k = 0; k < 4; ++k) {
        const float dx = cends[k].x - pends[k].x, dy = cends[k].y - pends[k].y;
        const float along = std::fabs(dx * pd.x + dy * pd.y), across = std::fabs(dx * -pd.y + dy * pd.x);
        if (!(along < 0.01f && across < p.cell.size / 2)) continue;
        const bool patp1 = k < 2, catp1 = k == 0 || k == 2;
        const uint16_t pnohead = patp1 ? kMarkNoHeadP1 : kMarkNoHeadP2;
        const uint16_t pdot = patp1 ? kMarkDotP1 : kMarkDotP2;
        const uint16_t cnohead = catp1 ? kMarkNoHeadP1 : kMarkNoHeadP2;
        // With both pairs of arrowheads outside, the shared end loses both heads and gets a single
        // dot from the first dimension. With one pair outside, that dimension drops its head
        // there; with none, nothing is marked.
        if (p.pts.e1 < 0.0f) {
          p.flags |= pnohead;
          if (c.pts.e1 < 0.0f) {
            p.flags |= pdot;
            c.flags |= cnohead;
          }
        } else if (c.pts.e1 < 0.0f) {
          c.flags |= cnohead;
        }
        // A pair is marked at one shared end at most.
        break;
      }
    }
  }
  for (const zentry& e : dims) {
    if (e.section == nullptr) continue;
    zitemtree* node = nullptr;
    // The entries are copies, so the real item is looked up by number in its section and checked
    // before its flags are set.
    finditembynum(e.section, e.dim.itemnum, &node);
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_DIM1)
      asdim(node->item)->flags = e.dim.flags;
  }
  pass->sharedends = 1;
}

void startdimensionpass(const zenviron* env, bool rounded, bool marks) {
  if (env == nullptr || env->document == nullptr) return;
  zdoc_tag* doc = env->document;
  freedimlines(doc);
  zdimpass* pass = dimpassof(doc);
  // Chains are collected for twentieths in any case, otherwise only when the caller asks for
  // rounding and the setting allows it; the pass then holds the list.
  if (coresettings != nullptr && (igettwentieths_impl() != 0 || (rounded && coresettings->roundovdims != 0)))
    pass->chains = collectchains(env, nullptr, nullptr, plotdimformat());
  if (marks) marksharedends(env, nullptr);
}
