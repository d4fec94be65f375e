#include "plot/rulelabels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/offlines.h"
#include "core/geom/chainpos.h"
#include "core/geom/itempieces.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "korvid/context.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"
#include "core/style/rulequeries.h"
#include "core/style/ruleoutput.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMostLabels = 100;

bool pathitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

float pathlength(const zitem* path) {
  double sum = 0;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      const float l = static_cast<const zlineitem*>(i)->geom.length;
      if (std::isfinite(l)) sum += l;
    } else if (i->type == ITEM_BEZIER) {
      const zcoord_tag* p = static_cast<const zbezieritem*>(i)->p;
      // The control polygon and the chord bound the curve's length; their
      // mean is close for the flat curves of rule paths.
      const double chord = std::hypot(p[3].x - p[0].x, p[3].y - p[0].y);
      const double poly = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) +
                          std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) +
                          std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
      if (std::isfinite(chord + poly)) sum += (chord + poly) / 2;
    }
  }
  return static_cast<float>(sum);
}

// The path takes the base type of its special rule; plain rule type 1 when
// the document defines no such type.
void takebasetype(zdoc_tag* doc, zitem* path) {
  if (path == nullptr || !pathitem(path)) return;
  const int16_t before = static_cast<zitemhdr*>(path)->typecode;
  setspecialrulebasetype(doc, path);
  clearmsg();
  if (static_cast<zitemhdr*>(path)->typecode == before) return;
  for (zitem* i = path; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && static_cast<zitemhdr*>(i)->typecode == 0) static_cast<zitemhdr*>(i)->typecode = 1;
}

}  // namespace

int findtypelabel(bool on, zdoc_tag* doc, const zitem* first, char* text, int capacity) {
  if (text != nullptr && capacity > 0) text[0] = '\0';
  if (!on || doc == nullptr || !pathitem(first) || text == nullptr || capacity < 2) return 0;
  const int code = static_cast<const zitemhdr*>(first)->typecode;
  if (code < 41 || code > 79) return 0;
  zkeepmsg keep;
  float count = 0;
  if (!varexists(doc, "TYPES.NTYPE") || getrealvarbyname(doc, "TYPES.NTYPE", &count) == 0 || !(count >= 1)) {
    clearmsg();
    return 0;
  }
  const int n = count > 10000 ? 10000 : static_cast<int>(count);
  for (int i = 1; i <= n; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "TYPES.TP%d.TCODE", i);
    float tcode = 0;
    if (!varexists(doc, name) || getrealvarbyname(doc, name, &tcode) == 0 || !std::isfinite(tcode)) {
      clearmsg();
      continue;
    }
    if (static_cast<long>(std::trunc(tcode)) != code) continue;
    std::snprintf(name, sizeof name, "TYPES.TP%d.LABEL$", i);
    if (!varexists(doc, name) || gettextvarbyname(doc, name, text, capacity - 1) == 0) {
      clearmsg();
      text[0] = '\0';
      return 0;
    }
    return static_cast<int>(std::strlen(text));
  }
  return 0;
}

bool parallelform(const char* text, int* n, float* d, bool* valid) {
  *n = 0;
  *d = 0;
  *valid = false;
  if (text == nullptr) return false;
  int count = 0, used = 0;
  float spacing = 0;
  if (std::sscanf(text, " ( %d , %f )%n", &count, &spacing, &used) != 2 || used == 0) return false;
  *n = count;
  *d = spacing;
  *valid = count >= 1 && count <= kMostLabels && std::isfinite(spacing) && std::fabs(spacing) <= 1e6f;
  return true;
}

zitem* parallelcopies(zitem* list, int n, float d) {
  if (list == nullptr || n < 1 || !std::isfinite(d)) return list;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* chain) {
    if (chain == nullptr) return;
    if (tail == nullptr) out = chain;
    else tail->next = chain;
    for (tail = chain; tail->next != nullptr;) tail = tail->next;
  };
  const bool odd = n % 2 == 1;
  for (int i = 1; i <= n / 2; ++i) {
    const float offset = odd ? static_cast<float>(i) * d : (static_cast<float>(i) - 0.5f) * d;
    add(offsetcopy(list, offset, false, false));
    add(offsetcopy(list, -offset, false, false));
  }
  if (odd) {
    // The line itself leads.
    zitem* last = list;
    while (last->next != nullptr) last = last->next;
    last->next = out;
    return list;
  }
  idelitemlist_impl(&list);
  return out;
}

zlabelrun labelrun(float length, float width, float spacing) {
  zlabelrun r;
  if (!std::isfinite(length) || !std::isfinite(width) || !std::isfinite(spacing) || width < 0 || length <= width)
    return r;
  const double k = std::floor((static_cast<double>(length) - spacing) / (static_cast<double>(width) + spacing));
  r.count = !(k >= 1) ? 1 : k > kMostLabels ? kMostLabels : static_cast<int>(k);
  r.spacing = spacing;
  if (k > kMostLabels) r.spacing = length / static_cast<float>(kMostLabels + 1) - width;
  r.step = width + r.spacing;
  r.first = (length - (r.count * (width + r.spacing) + r.spacing)) / 2 + r.spacing + width / 2;
  return r;
}

float uprightangle(float direction) {
  if (direction <= -kPi / 2 || direction > kPi / 2 + 0.00001f) return direction + kPi;
  return direction;
}

std::vector<zlabelplace> labelplaces(zitem* path, float width, float spacing, bool turn) {
  std::vector<zlabelplace> out;
  const float length = pathlength(path);
  const zlabelrun run = labelrun(length, width, spacing);
  const float e = std::fmin(0.01f, length / 1000.0f);
  for (int i = 0; i < run.count; ++i) {
    const float at = run.first + static_cast<float>(i) * run.step;
    zcoord_tag p{}, a{}, b{};
    if (pointalongchain(path, at, &p) == nullptr) break;
    pointalongchain(path, std::fmax(0.0f, at - e), &a);
    pointalongchain(path, std::fmin(length, at + e), &b);
    const float direction = std::atan2(b.y - a.y, b.x - a.x);
    out.push_back(zlabelplace{p, turn ? uprightangle(direction) : 0.0f});
  }
  return out;
}

void labelbox(float w, float t, int a, float q, zcoord_tag p, zcoord_tag corners[4]) {
  const float dx = -static_cast<float>(a % 3) * w / 2;
  const float dy = (static_cast<float>(a / 3) * 0.5f - 1.0f) * t;
  const zcoord_tag local[4] = {{dx, dy}, {dx + w, dy}, {dx + w, dy + t}, {dx, dy + t}};
  const float c = std::cos(q), s = std::sin(q);
  for (int i = 0; i < 4; ++i)
    corners[i] = zcoord_tag{p.x + c * local[i].x - s * local[i].y, p.y + s * local[i].x + c * local[i].y};
}

zitem* placelabels(zdoc_tag* doc, zitem* path, float size, const char* text, int length, float spacing, bool turn,
                   bool above, bool base, std::vector<std::array<zcoord_tag, 4>>* boxes) {
  if (path == nullptr || text == nullptr || length <= 0 || !(size > 0) || !std::isfinite(size) ||
      !std::isfinite(spacing))
    return nullptr;
  // The label as the current text defaults would write it.
  ztextitem defaults{};
  inittextdefaults(&defaults);
  const int16_t fonttype = defaults.typecode;
  zfont* font = getfont(doc, fonttype);
  clearmsg();
  zitem* model = nullptr;
  newtextitem(font, 0.0f, 1.0f, text, length, {0, 0}, ztextsas{size, 0.0f, 0.0f}, fonttype, &model);
  if (!msgok() || model == nullptr) {
    clearmsg();
    idelitemlist_impl(&model);
    return nullptr;
  }
  const float w = astext(model)->cell.width, t = astext(model)->cell.height;
  zitem* out = nullptr;
  if (std::isfinite(w) && w > 0) {
    const int align = above ? 7 : 4;
    for (const zlabelplace& place : labelplaces(path, w, spacing, turn)) {
      if (!msgok()) break;
      zitem* label = icopyitem_impl(model);
      label->next = nullptr;
      ztextitem* l = astext(label);
      l->justify = static_cast<int16_t>(align);
      l->cell.anchorx = place.at.x;
      l->cell.anchory = place.at.y;
      l->cell.angle = place.angle;
      if (boxes != nullptr) {
        std::array<zcoord_tag, 4> box;
        labelbox(w, t, align, place.angle, place.at, box.data());
        boxes->push_back(box);
      }
      zitem* pieces = nullptr;
      igetplottextitem_impl(doc, nullptr, label, &pieces);
      ideleteitem_impl(&label);
      if (!msgok()) {
        clearmsg();
        idelitemlist_impl(&pieces);
        continue;
      }
      iappitemlist_impl(pieces, &out);
    }
  }
  idelitemlist_impl(&model);
  if (base) takebasetype(doc, path);
  return out;
}

void cutunderlabels(const std::vector<std::array<zcoord_tag, 4>>& boxes, zitem** list) {
  if (list == nullptr) return;
  for (const std::array<zcoord_tag, 4>& box : boxes) {
    if (*list == nullptr) return;
    zitem* loop = nullptr;
    for (int i = 0; i < 4; ++i) {
      zitem* side = newlinexy(box[i].x, box[i].y, box[(i + 1) % 4].x, box[(i + 1) % 4].y);
      side->next = nullptr;
      appenditem(&loop, side);
    }
    clipitemsbyloops(loop, 0, list);
    clearmsg();
    idelitemlist_impl(&loop);
  }
}

zitem* cliplabels(zitem* labels, const zsize_tag* extent) {
  if (labels == nullptr || extent == nullptr) return labels;
  // Every piece of the label text, outline curves as well as strokes.
  zitem* kept = nullptr;
  while (labels != nullptr) {
    zitem* l = labels;
    labels = labels->next;
    l->next = nullptr;
    zitem* pieces = nullptr;
    iclipitem_impl(l, extent, &pieces);
    iappitemlist_impl(pieces, &kept);
  }
  return kept;
}

namespace {

zitem* labelsof(zdoc_tag* doc, const char* text, int length, float size, float spacing, const zsize_tag* extent,
                zitem** list) {
  const bool turn = coresettings->rulelabels[0] != 0, above = coresettings->rulelabels[1] != 0;
  const bool base = coresettings->rulelabels[2] != 0;
  std::vector<std::array<zcoord_tag, 4>> boxes;
  zitem* labels = placelabels(doc, *list, size, text, length, spacing, turn, above, base, &boxes);
  labels = cliplabels(labels, extent);
  if (!above) cutunderlabels(boxes, list);
  return labels;
}

}  // namespace

zitem* applytypelabel(bool on, zdoc_tag* doc, const zsize_tag* extent, zitem** list, bool* made) {
  if (made != nullptr) *made = false;
  if (list == nullptr || *list == nullptr) return nullptr;
  char text[300];
  const int length = findtypelabel(on, doc, *list, text, static_cast<int>(sizeof text));
  if (length <= 0) return nullptr;
  if (made != nullptr) *made = true;
  int n = 0;
  float d = 0;
  bool valid = false;
  if (parallelform(text, &n, &d, &valid)) {
    if (valid) *list = parallelcopies(*list, n, d);
    return nullptr;
  }
  return labelsof(doc, text, length, coresettings->rulelabelsize, coresettings->rulelabelspacing, extent, list);
}

zitem* applymfgtypelabel(zdoc_tag* doc, zdoc_tag* scope, float size, zitem** list) {
  if (list == nullptr || *list == nullptr || !(size > 0) || !std::isfinite(size)) return nullptr;
  char text[300];
  const int length = findtypelabel(true, scope != nullptr ? scope : doc, *list, text, static_cast<int>(sizeof text));
  if (length <= 0) return nullptr;
  if (coresettings->rulelabels[2] != 0) takebasetype(scope != nullptr ? scope : doc, *list);
  const float settings = coresettings->rulelabelsize;
  const float spacing = settings > 0 ? coresettings->rulelabelspacing * size / settings : coresettings->rulelabelspacing;
  return labelsof(doc, text, length, size, spacing, nullptr, list);
}

zitem* makerulelabels(bool flag, zsearch* search, zitem** chain, bool* labelled) {
  if (labelled != nullptr) *labelled = false;
  if (!flag || chain == nullptr || *chain == nullptr) return nullptr;
  // The rule types are those of the document the search reads its filter
  // by: an included design's own table.
  zdoc_tag* doc = search != nullptr && search->filterdoc != nullptr ? search->filterdoc : getcurdoc();
  return applytypelabel(true, doc, nullptr, chain, labelled);
}
