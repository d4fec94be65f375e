#include "core/cmds/designqueries.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/textoutlines.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"

namespace {

// The filter without class 905: its class ranges split around 905, or the
// ranges 0..904 and 906 up when it has none.
void withoutclass905(const zseldata* source, zseldata* out) {
  iinitseldata_impl(out);
  if (source != nullptr) icopyseldata_impl(source, out);
  if (findselblock(out, SELK_CLASSES) == nullptr) {
    zselblock* ranges = parserangetext("0..904,906..32767", SELK_CLASSES);
    if (ranges != nullptr) {
      ranges->nextblock = out->blocks;
      out->blocks = ranges;
    }
    return;
  }
  if (selkindhasvalue(out, SELK_CLASSES, 905)) excludeselvalue(out, SELK_CLASSES, 905, 1);
}

// The section the text names (a path, or the path of an item reference in
// parentheses) when it or an ancestor has class 905: the nearest such.
zitemtree* class905section(zdoc_tag* doc, const char* text) {
  if (doc == nullptr || text == nullptr || text[0] == '\0') return nullptr;
  char path[260];
  std::snprintf(path, sizeof path, "%s", text);
  if (path[0] == '(') {
    int number = 0;
    char inner[260];
    if (parseitemreftext(text, inner, &number) == 0) return nullptr;
    std::snprintf(path, sizeof path, "%s", inner);
  }
  zitemtree* node = findsection(doc, doc->rootsection, path);
  clearmsg();
  for (zitemtree* n = node; n != nullptr && n->header != nullptr; n = n->header->parentnode)
    if (n->header->classcode == 905) return n;
  return nullptr;
}

}  // namespace

int igetaligneddimlines_impl(zdoc_tag* doc, zview_tag* view, float offset, const zitem* base, const char* section,
                             zcoord_tag point, float angle, zcoord_tag far, zitem** out, char* refs) {
  if (out != nullptr) *out = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zcoord_tag foot = point, n{std::cos(angle), std::sin(angle)};
  if (base != nullptr) {
    zgeomline g{};
    if (base->type == ITEM_LINE) {
      g = asline(base)->geom;
      if (g.radius > 0.0f) return 0;
    } else if (base->type == ITEM_CONLINE) {
      const zconline c = conlineofitem(static_cast<const zconitem*>(base));
      icongeomline_impl(&c, &g);
    } else {
      return 0;
    }
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float len = std::hypot(dx, dy);
    if (len < 0.005f) return 0;
    float position = 0.0f, sdist = 0.0f;
    iprojpoint_impl(point, &g, &foot, &position, &sdist);
    n = {dy / len, -dx / len};
  }
  float m = (far.x - foot.x) * n.x + (far.y - foot.y) * n.y;
  if (m < 0.0f) {
    n = {-n.x, -n.y};
    m = -m;
  }
  const float depth = m + offset;
  zseldata filter;
  zenviron env;
  zitemtree* area = class905section(doc, section);
  if (area != nullptr) {
    iinitseldata_impl(&filter);
    initenviron(doc, area, &env);
  } else {
    withoutclass905(view != nullptr ? &view->viewfilter : nullptr, &filter);
    initenviron(doc, doc->rootsection, &env);
  }
  // References name their sections from the top.
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zcoord_tag tip{foot.x + depth * n.x, foot.y + depth * n.y};
  zitem* probe = reinterpret_cast<zitem*>(newplainline(&foot, &tip));
  zsearch* state = nullptr;
  startnearsearch(&env, probe, 0.005f, &filter, 0, nullptr, 1, &state);
  std::vector<std::pair<float, zitem*>> found;
  std::vector<std::string> texts;
  zitem* it = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &it);
    if (it == nullptr) break;
    const bool wanted = found.size() < static_cast<size_t>(kAlignedLinesMax) && it->type == ITEM_LINE &&
                        !(asline(it)->geom.radius > 0.0f);
    if (wanted) {
      const zgeomline& g = asline(it)->geom;
      const float dx = g.endx - g.startx, dy = g.endy - g.starty;
      const float len = std::hypot(dx, dy);
      if (len > 0.005f && std::fabs((dx * n.x + dy * n.y) / len) < 0.005f) {
        const float key = (g.startx - foot.x) * n.x + (g.starty - foot.y) * n.y;
        char path[1024];
        getrelativepath(&state->environment, &top, path, sizeof path);
        std::string p = path;
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (p.empty() || p[0] != ':') p = ":" + p;
        char text[kAlignedRefSize];
        std::snprintf(text, sizeof text, "(%s,%.2f)", p.c_str(), ashdr(it)->itemnum / 100.0);
        zitem* copy = icopyitem_impl(it);
        copy->next = nullptr;
        found.emplace_back(key, copy);
        texts.emplace_back(text);
      }
    }
    ideleteitem_impl(&it);
  }
  if (state != nullptr) endsearch(&state);
  zitem* p = probe;
  ideleteitem_impl(&p);
  idelseldata_impl(&filter);
  clearmsg();
  // Nearest first; equal keys keep the order met.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 1; i < found.size(); ++i) {
      if (found[i - 1].first > found[i].first) {
        std::swap(found[i - 1], found[i]);
        std::swap(texts[i - 1], texts[i]);
        swapped = true;
      }
    }
  }
  zitem* tail = nullptr;
  for (size_t i = 0; i < found.size(); ++i) {
    if (out != nullptr) appenditemtail(found[i].second, out, &tail);
    else ideleteitem_impl(&found[i].second);
    if (refs != nullptr) std::snprintf(refs + i * kAlignedRefSize, kAlignedRefSize, "%s", texts[i].c_str());
  }
  return static_cast<int>(found.size());
}

void igettextoutline_impl(zdoc_tag* doc, zview_tag* view, zclipstate* clip, const char* fontname, const char* style,
                          int mode, const zitem* text, int option, zitem** outline, zitem** curves) {
  *outline = nullptr;
  *curves = nullptr;
  if (doc == nullptr || text == nullptr) return;
  zfont* font = nullptr;
  if (fontname != nullptr && fontname[0] != '\0') {
    int16_t number = 0;
    font = findfontnumber(doc, fontname, style != nullptr ? style : "", &number);
  }
  if (!msgok()) clearmsg();
  if (mode == 0 && font == nullptr) return;
  zitem* lines = nullptr;
  igetplottextitem_impl(doc, view, text, &lines);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zitem* tail = nullptr;
  while (lines != nullptr) {
    zitem* line = lines;
    lines = line->next;
    line->next = nullptr;
    if (line->type != ITEM_TEXT) {
      ideleteitem_impl(&line);
      continue;
    }
    zitem* records = nullptr;
    textoutlines(&env, clip, font, mode, line, option != 0, &records);
    while (records != nullptr) {
      zitem* r = records;
      records = r->next;
      r->next = nullptr;
      appenditemtail(r, outline, &tail);
    }
  }
  // A contour that starts apart from the end before it is a new group.
  zitem* ctail = nullptr;
  int run = 0;
  zcoord_tag prevend{};
  for (zitem* r = *outline; r != nullptr; r = r->next) {
    if (r->type == ITEM_SECTION || r->type == ITEM_SECEND) {
      run = 0;
      continue;
    }
    if (r->type != ITEM_LINE && r->type != ITEM_BEZIER) continue;
    zcoord_tag s{}, e{};
    {
      zitem* keep = r->next;
      r->next = nullptr;
      chainends(r, &s, &e);
      r->next = keep;
    }
    if (run > 0 && (std::fabs(s.x - prevend.x) >= 0.005f || std::fabs(s.y - prevend.y) >= 0.005f)) {
      // The break follows the item whose start misses the end before it.
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      zitem* start = nullptr;
      allocitem(&start, ITEM_SECTION);
      ashdr(start)->typecode = 1000;
      std::memcpy(assection(start)->name, "I         ", 10);
      assection(start)->u.sub.strokecode = 10;
      start->next = r->next;
      end->next = start;
      r->next = end;
      run = 0;
    }
    ++run;
    prevend = e;
    zitem* copy = icopyitem_impl(r);
    copy->next = nullptr;
    appenditemtail(copy, curves, &ctail);
  }
}
