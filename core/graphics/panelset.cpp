#include "core/graphics/panelset.h"

#include <cmath>
#include <cstring>

#include "core/func/exprchecks.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr size_t kPointListMax = 4095;
constexpr size_t kPointWordMax = 255;

bool designmirrored(zdoc_tag* doc) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float side = 0.0f;
  const bool got = doc != nullptr && varexists(doc, "SIDE") && getrealvarbyname(doc, "SIDE", &side) != 0;
  std::memcpy(gwork->messagecode, saved, 6);
  return got && side < 0.0f;
}

// The y component of the outline's direction at its point nearest to p, and
// the distance to it.
float directionat(const zitem* outline, zcoord_tag p, float* distance) {
  *distance = 1e30f;
  float dy = 0.0f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag foot{};
    float pos = 0.0f, d = 0.0f;
    if (!projpointitem(p, i, &foot, &pos, &d) || std::fabs(d) >= *distance) continue;
    *distance = std::fabs(d);
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f) {
      const float rx = foot.x - g.centrex;
      dy = g.sweep >= 0.0f ? rx : -rx;  // the tangent (-ry, rx) turned by the sense
    } else {
      dy = g.endy - g.starty;
    }
  }
  return dy;
}

}  // namespace

void freepanelentries(zpanelset* set) {
  if (set == nullptr || set->entries == nullptr) return;
  for (int i = 0; i < set->count; ++i) {
    idelitemlist_impl(&set->entries[i].outline);
    idelitemlist_impl(&set->entries[i].visible);
  }
  delete[] set->entries;
  set->entries = nullptr;
  set->count = 0;
  set->assigned = 0;
}

void mirrorchain(zitem** list) {
  if (list == nullptr) return;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      zgeomline& g = asline(i)->geom;
      g.startx = -g.startx;
      g.endx = -g.endx;
      g.centrex = -g.centrex;
      g.sweep = -g.sweep;
    } else if (i->type == ITEM_BEZIER) {
      for (zcoord_tag& c : asbezier(i)->p) c.x = -c.x;
    }
  }
  reverseitemlist(list);
}

int matchpanelatpoint(zdoc_tag* doc, const zpanelset* set, int n, bool mirror, zcoord_tag point) {
  if (set == nullptr || set->entries == nullptr) return -1;
  zfillpanelrequest r;
  r.doc = doc;
  r.tree = set->overlaptree != nullptr ? set->overlaptree : set->tree;
  r.point = point;
  r.filtermode = 2;
  r.countstart = true;
  char text[kFillRefSize];
  r.text = text;
  zitem* loop = nullptr;
  r.outlist = &loop;
  if (r.tree != nullptr || doc != nullptr) igetfillpanelpoint_impl(r);
  if (!msgok()) clearmsg();
  const zcoord_tag p = mirror ? zcoord_tag{-point.x, point.y} : point;
  int found = -1;
  for (int i = 0; i < n && i < set->count && found < 0; ++i) {
    const zitem* outline = set->entries[i].outline;
    float distance = 0.0f;
    const float dy = directionat(outline, p, &distance);
    if (!(distance < 0.2f)) continue;
    if (mirror ? !(dy < 0.0f) : !(dy >= 0.0f)) continue;
    if (loop != nullptr) {
      zitem* copy = icopyitemlist_impl(outline, nullptr);
      if (mirror) mirrorchain(&copy);
      const bool same = chainmatches(copy, loop, 0.1f);
      idelitemlist_impl(&copy);
      if (!same) continue;
    }
    found = i;
  }
  idelitemlist_impl(&loop);
  return found;
}

void setpanelsides(zpanelset* set, const int* sides, const float* angles, int k) {
  if (set == nullptr || k > 3 || k < 0) return;
  const int a = (4 - k) % 4;
  const int n = set->assigned > 0 ? set->assigned : set->count;
  for (int i = 0; i < n && i < set->count; ++i) {
    zpanelentry& e = set->entries[i];
    const int b = sides[i];
    if (b >= 0 && b <= 3) {
      e.side = (a + b) % 4;
      e.printkind = 1;
    } else if ((b == 4 || b == 5) && e.side >= 0 && e.side <= 5) {
      e.side = b;
      const int m = b == 5 ? a : 4 - a;
      float angle = static_cast<float>(m) * 1.5707964f + angles[i];
      while (angle > 3.1415927f) angle -= 6.2831855f;
      while (angle <= -3.1415927f) angle += 6.2831855f;
      e.labelangle = angle;
    }
  }
}

bool parsepointlist(const char* text, std::vector<zcoord_tag>* points) {
  points->clear();
  if (text == nullptr) return true;
  if (std::strlen(text) > kPointListMax) {
    setmsg("UITBUF");
    return false;
  }
  const std::string t = text;
  for (size_t p = 0; p < t.size();) {
    if (t[p] == ' ') {
      ++p;
      continue;
    }
    const size_t end = t.find(' ', p);
    const std::string word = t.substr(p, end == std::string::npos ? std::string::npos : end - p);
    p = end == std::string::npos ? t.size() : end;
    if (word.size() > kPointWordMax) {
      setmsg("UITBUF");
      return false;
    }
    zcoord_tag q{};
    if (evalpointtext(word.c_str(), &q) == 0 || !msgok()) {
      if (msgok()) setmsg("UIDINV");
      return false;
    }
    points->push_back(q);
  }
  return true;
}

int iGetSelectOverlapPanels_impl(zdoc_tag* doc, const zenviron* base, const zselitemref* selection, zpanelset* set) {
  if (set == nullptr) return 0;
  const bool mirror = designmirrored(doc);
  std::vector<zitem*> outlines(kMaxPanels, nullptr);
  const int n = iGetSelectPanels_impl(doc, base, selection, outlines.data());
  if (n <= 0) return 0;
  set->entries = new zpanelentry[static_cast<size_t>(n)]();
  for (int i = 0; i < n; ++i) {
    zpanelentry& e = set->entries[i];
    e.outline = outlines[static_cast<size_t>(i)];
    if (mirror) mirrorchain(&e.outline);
    e.printkind = 1;
    e.side = -1;
    e.visible = icopyitemlist_impl(e.outline, nullptr);
  }
  set->count = n;
  set->fromselection = 1;
  for (int32_t& w : set->six) w = -1;
  return n;
}

int iFixRepeatPanels_impl(zdoc_tag* doc, const zpanelset* set, std::string* text, std::vector<float>* values) {
  if (doc != nullptr) setcurdoc(doc);
  std::vector<zcoord_tag> points;
  parsepointlist(text->c_str(), &points);
  const int count = static_cast<int>(points.size());
  const int panels = set != nullptr ? (set->assigned > 0 ? set->assigned : set->count) : 0;
  if (count == 0 || panels == 0) return count;
  const bool mirror = designmirrored(doc);
  std::vector<int> entry(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entry[static_cast<size_t>(i)] = matchpanelatpoint(doc, set, panels, mirror, points[static_cast<size_t>(i)]);
  std::vector<bool> keep(static_cast<size_t>(count), true);
  bool dropped = false;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count && keep[static_cast<size_t>(i)]; ++j)
      if (entry[static_cast<size_t>(i)] >= 0 && entry[static_cast<size_t>(i)] == entry[static_cast<size_t>(j)]) {
        keep[static_cast<size_t>(i)] = false;
        dropped = true;
      }
  if (!dropped) return count;
  // The kept words, each with the separator that stood before it.
  std::string out;
  std::vector<float> kept;
  const size_t per = values != nullptr && count > 0 ? values->size() / static_cast<size_t>(count) : 0;
  int w = 0;
  for (size_t p = 0; p < text->size() && w < count;) {
    size_t start = p;
    while (p < text->size() && (*text)[p] == ' ') ++p;
    const size_t end = text->find(' ', p);
    const size_t stop = end == std::string::npos ? text->size() : end;
    if (p >= stop) break;
    if (keep[static_cast<size_t>(w)]) {
      out += text->substr(start, stop - start);
      for (size_t v = 0; v < per; ++v) kept.push_back((*values)[static_cast<size_t>(w) * per + v]);
    }
    ++w;
    p = stop;
  }
  *text = out;
  if (values != nullptr) *values = kept;
  int n = 0;
  for (bool k : keep) n += k ? 1 : 0;
  return n;
}
