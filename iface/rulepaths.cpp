#include "iface/rulepaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "iface/frame.h"

namespace {

constexpr float kSamePosition = 0.005f;
constexpr float kCongruent = 0.0254f;

// The rule section of the rule path layer, or none (the lookup's code
// blanked: a design without the layer is an empty answer).
zitemtree* rulesection(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH:RULE", &env) != 0 && env.node != nullptr;
  clearmsg();
  return found ? env.node : nullptr;
}

// The paths of the rule section in item-number order.
std::vector<zitemtree*> pathsof(zitemtree* rule) {
  std::vector<zitemtree*> out;
  if (rule == nullptr) return out;
  foreachsectionentry(rule, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE) out.push_back(n);
  });
  return out;
}

zitemtree* findpath(zitemtree* rule, int path) {
  for (zitemtree* n : pathsof(rule))
    if (n->firstnum == path) return n;
  return nullptr;
}

// The lines, arcs and Beziers of a path in item-number order.
std::vector<zitem*> itemsof(zitemtree* path) {
  std::vector<zitem*> out;
  if (path == nullptr) return out;
  foreachsectionentry(path, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER))
      out.push_back(n->item);
  });
  return out;
}

// The expanded bridge record is big: one on the heap per use.
std::unique_ptr<zbridgedata> bridgesof(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  return rec;
}

// Start and end (and for a Bezier its handles) of an item.
int shapepoints(const zitem* item, zcoord_tag* p, float* radius) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    p[0] = {g.startx, g.starty};
    p[1] = {g.endx, g.endy};
    *radius = g.radius;
    return 2;
  }
  const zbezieritem* b = asbezier(item);
  for (int i = 0; i < 4; ++i) p[i] = b->p[i];
  *radius = -1.0f;
  return 4;
}

// Whether the second path is the first moved (no turn or mirror).
bool congruent(const std::vector<zitem*>& a, const std::vector<zitem*>& b) {
  if (a.empty() || a.size() != b.size()) return false;
  zcoord_tag pa[4], pb[4];
  float ra = 0, rb = 0;
  shapepoints(a[0], pa, &ra);
  shapepoints(b[0], pb, &rb);
  const float dx = pb[0].x - pa[0].x, dy = pb[0].y - pa[0].y;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->type != b[i]->type) return false;
    const int n = shapepoints(a[i], pa, &ra);
    shapepoints(b[i], pb, &rb);
    if ((ra < 0) != (rb < 0) || (ra >= 0 && std::fabs(ra - rb) > kCongruent)) return false;
    for (int k = 0; k < n; ++k)
      if (std::fabs(pa[k].x + dx - pb[k].x) > kCongruent || std::fabs(pa[k].y + dy - pb[k].y) > kCongruent)
        return false;
  }
  return true;
}

// The path and, with congruent set, every other path of its shape (the
// path first).
std::vector<zitemtree*> targets(zitemtree* rule, zitemtree* path, bool withcongruent) {
  std::vector<zitemtree*> out{path};
  if (!withcongruent) return out;
  const std::vector<zitem*> shape = itemsof(path);
  for (zitemtree* other : pathsof(rule))
    if (other != path && congruent(shape, itemsof(other))) out.push_back(other);
  return out;
}

// Changes of items and paths, undoable like a command's.
class bridgechange {
 public:
  explicit bridgechange(zdoc_tag* doc)
      : doc_(doc), opened_(doc->undo.stepopen == 0), recording_(doc->undo.recording) {
    openundostep(doc_);
  }
  // A step that was open already (a command running) stays open for it.
  ~bridgechange() {
    doc_->undo.recording = opened_ ? 0 : recording_;
    if (opened_) doc_->undo.stepopen = 0;
  }
  bridgechange(const bridgechange&) = delete;
  bridgechange& operator=(const bridgechange&) = delete;
  void set(zitemtree* path, zitem* item, const zbridgedata* rec) {
    const int number = static_cast<zitemhdr*>(item)->itemnum;
    undosaverangein(nullptr, doc_, path, number, number);
    setitembridges(rec, item);
    undorecordrangein(nullptr, doc_, path, number, number);
  }
  void remove(zitemtree* section, int number) {
    undosaverangein(nullptr, doc_, section, number, number);
    deleteitembynum(section, number);
  }

 private:
  zdoc_tag* doc_;
  bool opened_;
  uint8_t recording_;
};

// Width of the first bridged line of the path; varying when another
// bridged line differs.
bool pathwidth(zitemtree* path, float* width, bool* varying) {
  bool found = false;
  *varying = false;
  for (zitem* item : itemsof(path)) {
    if (item->type != ITEM_LINE) continue;
    auto rec = bridgesof(item);
    if (rec->count <= 0) continue;
    for (int i = 0; i < rec->count && i < kMaxBridges; ++i) {
      const float w = rec->varying != 0 ? rec->widths[i] : rec->width;
      if (!found) {
        *width = w;
        found = true;
      } else if (std::fabs(w - *width) > kSamePosition) {
        *varying = true;
      }
    }
  }
  return found;
}

int pathbriwidth(zitemtree* path, int* varying) {
  float w = 0.0f;
  bool differ = false;
  if (varying != nullptr) *varying = 0;
  if (!pathwidth(path, &w, &differ)) return 0;
  if (varying != nullptr) *varying = differ ? 1 : 0;
  return static_cast<int>(std::lround(w * 100.0f));
}

// Bridges of the rule paths that are made elsewhere: a design with the
// layer learns they are not built.
int pendingwithlayer(zdoc_tag* doc) {
  if (rulesection(doc) == nullptr) return 0;
  setmsg("NOTIMP");
  return 0;
}

int pending() {
  setmsg("NOTIMP");
  return 0;
}

const char* const kParamNames[12] = {"OPTLV", "REBRGE", "OUTSPL", "LD2TRL", "L2R",    "XPATH",
                                     "CIRDIA", "MXHOR", "MXVER", "ROTWID", "FLTHGT", "MKLEN"};

}  // namespace

int igetrulepathitemnums(zdoc_tag* doc, int16_t* numbers) {
  return frforward([&] {
    const std::vector<zitemtree*> paths = pathsof(rulesection(doc));
    const int n = std::min(static_cast<int>(paths.size()), kMaxRulePathItems);
    if (numbers != nullptr)
      for (int i = 0; i < n; ++i) numbers[i] = paths[static_cast<size_t>(i)]->firstnum;
    return n;
  });
}

int igetrulepathtypes(zdoc_tag* doc, int16_t* types) {
  return frforward([&] {
    const std::vector<zitemtree*> paths = pathsof(rulesection(doc));
    const int n = std::min(static_cast<int>(paths.size()), kMaxRulePathItems);
    if (types != nullptr)
      for (int i = 0; i < n; ++i) {
        const std::vector<zitem*> items = itemsof(paths[static_cast<size_t>(i)]);
        types[i] = items.empty() ? int16_t{-1} : static_cast<zitemhdr*>(items.front())->typecode;
      }
    return n;
  });
}

int igetrulepathsecname(zdoc_tag* doc, int path, char* name) {
  return frforward([&] {
    if (name != nullptr) name[0] = '\0';
    const zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr) return 0;
    if (name != nullptr) {
      int k = 0;
      for (char c : p->header->name)
        if (c != ' ' && c != '\0') name[k++] = c;
      name[k] = '\0';
    }
    return 1;
  });
}

int igetrulepathbridges(zdoc_tag* doc, int path, int max, float* positions) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || positions == nullptr) return 0;
    int stored = 0;
    float along = 0.0f;
    for (zitem* item : itemsof(p)) {
      const float length = itemlength(item);
      if (item->type == ITEM_LINE) {
        auto rec = bridgesof(item);
        for (int i = 0; i < rec->count && i < kMaxBridges && stored < max; ++i) {
          const float at = along + bridgecentre(rec.get(), i, length);
          if (stored == 0 || at > positions[stored - 1] + kSamePosition) positions[stored++] = at;
        }
      }
      along += length;
    }
    return stored;
  });
}

int igetrulepathbriwidth(zdoc_tag* doc, int path, int* varying) {
  return frforward([&] {
    if (varying != nullptr) *varying = 0;
    zitemtree* p = findpath(rulesection(doc), path);
    return p == nullptr ? -1 : pathbriwidth(p, varying);
  });
}

int igetrulepathattrs(zdoc_tag* doc, int path, int16_t* ruletype, int16_t* code2, int16_t* width, int* varying) {
  return frforward([&] {
    if (ruletype != nullptr) *ruletype = -1;
    if (code2 != nullptr) *code2 = 0;
    if (width != nullptr) *width = 0;
    if (varying != nullptr) *varying = 0;
    zitemtree* p = findpath(rulesection(doc), path);
    const std::vector<zitem*> items = itemsof(p);
    if (items.empty()) return 0;
    const zitem* first = items.front();
    if (ruletype != nullptr) *ruletype = static_cast<const zitemhdr*>(first)->typecode;
    if (code2 != nullptr)
      *code2 = first->type == ITEM_LINE ? asline(first)->pointage : asbezier(first)->pointage;
    const int w = pathbriwidth(p, varying);
    if (width != nullptr) *width = static_cast<int16_t>(std::clamp(w, -32768, 32767));
    return 1;
  });
}

int isetrulepathbriwidth(zdoc_tag* doc, int path, float width, float /*unused*/, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 1;
    bridgechange change(doc);
    for (zitemtree* t : targets(rule, p, congruent != 0))
      for (zitem* item : itemsof(t)) {
        if (item->type != ITEM_LINE) continue;
        auto rec = bridgesof(item);
        if (rec->count <= 0) continue;
        rec->width = width;
        rec->varying = 0;
        for (int i = 0; i < kMaxBridges; ++i) rec->widths[i] = width;
        change.set(t, item, rec.get());
      }
    return 0;
  });
}

int isetrulepathbrinumber(zdoc_tag* doc, int path, int number, float width, float /*unused*/, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 1;
    bool varying = false;
    float w = 0.0f;
    if (width >= 0.0f) {
      w = width;
    } else if (!pathwidth(p, &w, &varying)) {
      float total = 0.0f;
      for (zitem* item : itemsof(p))
        if (item->type == ITEM_LINE) total += itemlength(item);
      w = bridgewidthforlength(doc, total);
    }
    bridgechange change(doc);
    for (zitemtree* t : targets(rule, p, congruent != 0)) {
      std::vector<zitem*> lines;
      float total = 0.0f;
      for (zitem* item : itemsof(t))
        if (item->type == ITEM_LINE) {
          lines.push_back(item);
          total += itemlength(item);
        }
      const int n = std::clamp(number, 0, kMaxBridges);
      // Bridges spread evenly over the whole path, each on the line that
      // holds its centre.
      float start = 0.0f;
      int next = 0;
      for (zitem* item : lines) {
        const float length = itemlength(item);
        auto rec = bridgesof(item);
        rec->kind = 3;
        rec->count = 0;
        rec->varying = 0;
        rec->width = w;
        while (next < n) {
          const float at = (static_cast<float>(next) + 0.5f) * total / static_cast<float>(n);
          if (at > start + length && item != lines.back()) break;
          rec->centres[rec->count] = std::clamp(at - start, 0.0f, length);
          rec->widths[rec->count] = w;
          ++rec->count;
          ++next;
        }
        if (rec->count == 0) rec->kind = 0;
        change.set(t, item, rec.get());
        start += length;
      }
    }
    return 0;
  });
}

int iaddonebridgerulepath(zdoc_tag* doc, int path, const zonebridgesettings* settings, float width, float /*unused*/,
                          int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || settings == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> found = targets(rule, p, congruent != 0);
    const int count = static_cast<int>(found.size());
    if (settings->skip != 0) return count;
    bridgechange change(doc);
    for (zitemtree* t : found) {
      zitem* longest = nullptr;
      float length = 0.0f;
      for (zitem* item : itemsof(t))
        if (item->type == ITEM_LINE && itemlength(item) > length) {
          longest = item;
          length = itemlength(item);
        }
      if (longest == nullptr) continue;
      float w = settings->widths[0];
      for (int k = 1; k < 5; ++k) {
        const float threshold = settings->lengths[k];
        if (threshold == 0.0f || threshold > length + kSamePosition) break;
        w = settings->widths[k];
      }
      if (width > 0.0f) w = width;
      if (w == 0.0f || w > 0.8f * length) break;
      auto rec = bridgesof(longest);
      rec->kind = 3;
      rec->count = 1;
      rec->varying = 0;
      rec->width = w;
      rec->centres[0] = length / 2.0f;
      rec->widths[0] = w;
      change.set(t, longest, rec.get());
    }
    return count;
  });
}

int irulepathcongruence(zdoc_tag* doc, int path, int16_t* numbers, zitem** list) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> all = targets(rule, p, true);
    int copied = 0;
    for (size_t i = 1; i < all.size(); ++i) {
      if (numbers != nullptr) numbers[copied] = all[i]->firstnum;
      if (list != nullptr)
        for (zitem* item : itemsof(all[i])) appenditem(list, icopyitem_impl(item));
      ++copied;
    }
    return copied;
  });
}

int irulepathcongruence1(zdoc_tag* doc, int path, int all, zitem** list) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> paths = targets(rule, p, all != 0);
    if (list != nullptr)
      for (zitemtree* t : paths)
        for (zitem* item : itemsof(t)) appenditem(list, icopyitem_impl(item));
    return static_cast<int>(paths.size());
  });
}

int igetrulepathparams(zdoc_tag* doc, zrulepathparams* params) {
  return frforward([&] {
    if (params != nullptr) *params = zrulepathparams{};
    if (doc == nullptr || params == nullptr || !varexists(doc, "RLMAP.PARAM.")) return 0;
    char name[32];
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "RLMAP.PARAM.%s", kParamNames[i]);
      float v = 0.0f;
      if (varexists(doc, name) && getrealvarbyname(doc, name, &v) != 0) params->values[i] = v;
    }
    clearmsg();
    return 1;
  });
}

int isetrulepathparams(zdoc_tag* doc, const zrulepathparams* params) {
  return frforward([&] {
    if (doc == nullptr || params == nullptr) return 0;
    if (definevarbyname(doc, "RAM.") == 0) return 0;
    char name[32];
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "RAM.%s", kParamNames[i]);
      if (setrealvarbyname(doc, name, params->values[i]) == 0) return 0;
    }
    return 1;
  });
}

// ---- not built yet: their bodies route, split, join and bridge paths

void imakerulepathlayer(zdoc_tag* doc, zview_tag* view, int, int, int, void*, int, void*, zitem*) {
  frbracket(doc, view, [] { pending(); });
}

void igetrulepathlist(zdoc_tag* doc, zview_tag* view, const zselitemref* rules, int16_t* paths, int* count) {
  frbracket(doc, view, [&] {
    if (count != nullptr) *count = 0;
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || paths == nullptr || count == nullptr) return;
    std::vector<int16_t> found;
    auto add = [&](int16_t number) {
      if (std::find(found.begin(), found.end(), number) == found.end() &&
          static_cast<int>(found.size()) < kMaxRulePathItems)
        found.push_back(number);
    };
    for (const zselitemref* e = rules; e != nullptr; e = e->next) {
      if (e->env.node == rule) {
        // Whole paths picked in the rule section.
        for (zitemtree* p : pathsof(rule))
          for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
            if (p->firstnum >= r->from && p->firstnum <= r->to) add(p->firstnum);
        continue;
      }
      // Rules picked inside a path: the path is the section just below the
      // rule section.
      const zitemtree* below = nullptr;
      for (const zitemtree* n = e->env.node; n != nullptr; n = n->parent) {
        if (n == rule) {
          if (below != nullptr) add(below->firstnum);
          break;
        }
        if (n->header != nullptr) below = n;
      }
    }
    std::sort(found.begin(), found.end());
    std::copy(found.begin(), found.end(), paths);
    *count = static_cast<int>(found.size());
  });
}

void* isetrulepathtype(zdoc_tag* doc, int, int, int, int, int) {
  return frforward([&]() -> void* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

int ideleteRulepath(zdoc_tag* doc, int path, int repeat) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    std::vector<int> numbers;
    for (zitemtree* t : targets(rule, p, repeat != 0)) numbers.push_back(t->firstnum);
    bridgechange change(doc);
    for (int number : numbers) {
      // Nodes of the section may move as it shrinks: found anew each time.
      rule = rulesection(doc);
      if (rule == nullptr) break;
      change.remove(rule, number);
    }
    return static_cast<int>(numbers.size());
  });
}

int ijoinrulepaths(zdoc_tag* doc, int, int, void*, float, int) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int isplitrulepath(zdoc_tag* doc, int, const zcoord_tag*, int, float, void*, float, int, void*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int irulepathplothints(zdoc_tag* doc, int, int, zplothints*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ibridgerulepaths(zdoc_tag* doc, void*, float, float, void*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ibridgerulepathstype(zdoc_tag* doc, void*, float, float, int) {
  return frforward([&] { return pendingwithlayer(doc); });
}

void* irebridgerulepath(zdoc_tag* doc, int, void*, float, int) {
  return frforward([&]() -> void* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

void* iBridgeRulePathHoles(zdoc_tag* doc, int16_t*, float*, int) {
  return frforward([&]() -> void* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

int iCheckRulePathBridges(zdoc_tag* doc, int, void*, void*) {
  return frbracket(doc, nullptr, [&] { return pendingwithlayer(doc); });
}

int iaddrulepathbridge(zdoc_tag* doc, int, int, const zcoord_tag*, float, int) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ideleterulepathbridge(zdoc_tag* doc, int, int, const zcoord_tag*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ialignrulepathbridge(zdoc_tag* doc, int, int, void*, float, const zcoord_tag*, const zcoord_tag*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int inearestrulepathbridge(zdoc_tag* doc, int, const zcoord_tag*, float, zcoord_tag*, float* distance) {
  return frforward([&] {
    if (distance != nullptr) *distance = 0.0f;
    return pendingwithlayer(doc);
  });
}

int inearestbridgeoutline(zdoc_tag* doc, int, const zcoord_tag*, void*, float, float, float) {
  return frforward([&] { return pendingwithlayer(doc); });
}

void* igetbridgeoutline(zdoc_tag* doc, int, int, float) {
  return frforward([&]() -> void* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

int igetbridgestartpos(zdoc_tag* doc, int, zcoord_tag*, zcoord_tag*, zcoord_tag*, int* a, int* b, int* c) {
  return frforward([&] {
    for (int* out : {a, b, c})
      if (out != nullptr) *out = 0;
    return pendingwithlayer(doc);
  });
}

int isetbridgestartpos(zdoc_tag* doc, const zcoord_tag*, void*, float, int, int) {
  return frforward([&] { return pendingwithlayer(doc); });
}

float itangentangleonpath(zdoc_tag* doc, int, const zcoord_tag*, float* angle) {
  return frforward([&] {
    if (angle != nullptr) *angle = 0.0f;
    return static_cast<float>(pendingwithlayer(doc));
  });
}

int igetrulepathnpits(zdoc_tag* doc, int, void*, float) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int igetrulepathpitpos(zdoc_tag* doc, int, void*, float, int, float*, float*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int igetrulepathntabs(zdoc_tag* doc, int, void*, float) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int igetrulepathtaboutline(zdoc_tag* doc, int, void*, float, int, float) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int iaddleadhole(zdoc_tag* doc, const char*, const zcoord_tag*, float, int, void*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ideleteleadhole(zdoc_tag* doc, const char*, void*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int ireverseleadhole(zdoc_tag* doc, const char*, void*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

int idragleadhole(zdoc_tag* doc, const char*, const zcoord_tag*, zitem** points, float*) {
  return frforward([&] {
    if (points != nullptr) *points = nullptr;
    return pendingwithlayer(doc);
  });
}

bool iaddRulepathMark(zdoc_tag* doc, zview_tag* view, zitem*) {
  return frbracket(doc, view, [] { return pending() != 0; });
}

void* isnapRulepathMarkPos(zdoc_tag* doc, zview_tag* view, int, int, const zcoord_tag*, float, void*, int, float) {
  return frbracket(doc, view, [&]() -> void* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

int igetFirstWrapPath(zdoc_tag* doc, const zcoord_tag*, float, int16_t* first, int16_t* second) {
  return frforward([&] {
    if (first != nullptr) *first = 0;
    if (second != nullptr) *second = 0;
    return pendingwithlayer(doc);
  });
}

int igetSecondWrapPath(zdoc_tag* doc, const zcoord_tag*, float, int, int16_t* second) {
  return frforward([&] {
    if (second != nullptr) *second = 0;
    return pendingwithlayer(doc);
  });
}

int igetWrapSnapPositions(zdoc_tag* doc, int, int, float, int, void*, float*) {
  return frforward([&] { return pendingwithlayer(doc); });
}

zitem* iSnapWrapPos(zdoc_tag* doc, void*, void*, int, int, float, float, const zcoord_tag*, void*, int, float, int) {
  return frforward([&]() -> zitem* {
    pendingwithlayer(doc);
    return nullptr;
  });
}

int iChangeWrapPoint(zdoc_tag* doc, zview_tag* view, int, int, const zcoord_tag*, void*, void*, float, int) {
  return frbracket(doc, view, [&] { return pendingwithlayer(doc); });
}

int igettoothcenterproperty(zdoc_tag* doc, zitem*, void*, int16_t* a, int16_t* b) {
  return frforward([&] {
    if (a != nullptr) *a = 0;
    if (b != nullptr) *b = 0;
    return pendingwithlayer(doc);
  });
}

int igettoothcenterproperty1(zdoc_tag* doc, int, void*, int16_t* a, int16_t* b) {
  return frforward([&] {
    if (a != nullptr) *a = 0;
    if (b != nullptr) *b = 0;
    return pendingwithlayer(doc);
  });
}

int igetnearestbridge(zdoc_tag* doc, const zcoord_tag*, zcoord_tag*) {
  return frforward([&] { return doc == nullptr ? 0 : pending(); });
}

int igetnearestnick(zdoc_tag* doc, const zcoord_tag*, zcoord_tag*) {
  return frforward([&] { return doc == nullptr ? 0 : pending(); });
}

int igetnearestnick2(zdoc_tag* doc, zview_tag* view, int, float, int, int, int) {
  return frbracket(doc, view, [&] { return doc == nullptr ? 0 : pending(); });
}
