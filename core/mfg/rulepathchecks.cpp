/*
 * Puts bridges on the rule paths around waste holes and rates the bridge data stored in the
 * section tree. The hole pass collects regions, congruent groups and paths once, then takes the
 * holes in turn: find the paths lying on the boundary, pick the longest straight stretch between
 * crossings, write one bridge there. It writes onto the paths' own items, so a path bridged for
 * one hole counts as bridged for the next. The rating pass walks the sections with its own stack
 * and keeps what belongs to the worst rating so far.
 */
#include "core/mfg/rulepathchecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;

// Cleared before the read, so that a field the call leaves alone reads as zero.
std::unique_ptr<zbridgedata> expanded(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  return rec;
}

// Distance from p to its closest foot on the line items. Without any foot it stays 1e30, which the
// callers' tolerance tests take as too far away.
float distanceto(const zitem* items, zcoord_tag p) {
  float best = 1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag foot{};
    const float at = projectalong(i, p, &foot);
    if (at >= 0.0f) best = std::min(best, pointdistance(p, foot));
  }
  return best;
}

// Boxes that merely touch count as overlapping.
bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

}  // namespace

int bridgerulepathholes(zdoc_tag* doc, const int16_t* codes, const zpathbritune* records, int count) {
  if (doc == nullptr) return 0;
  // Without the layer the lookup's message stays for the caller.
  zenviron found{};
  if (igetsecenv_impl(doc, ":RULEPATH:RULE", &found) == 0 || found.node == nullptr) return 0;
  zitemtree* rule = found.node;
  zpathlist* regions = getwasteregions(doc, 4, 0.0f);
  clearmsg();
  zenviron env{};
  initenviron(doc, rule, &env);
  zcongsettings cs{1, 1, 2, 1, 0.0254f};
  zrepeatgroup* groups = nullptr;
  findcongsections(&env, &cs, &groups);
  clearmsg();
  std::vector<zitemtree*> paths;
  foreachsectionentry(rule, [&](zitemtree* n) {
    if (isrulepathnode(n)) paths.push_back(n);
  });
  int placed = 0;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    zitem* boundary = regionitemscopy(r);
    // A region without boundary items, or with a line item of a rule type other than 1, gets no
    // bridge.
    bool cuts = boundary != nullptr;
    for (zitem* i = boundary; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && static_cast<zitemhdr*>(i)->typecode != 1) cuts = false;
    if (!cuts) {
      idelitemlist_impl(&boundary);
      continue;
    }
    zsize_tag box = r->extent;
    box.xmin -= kSame;
    box.xmax += kSame;
    box.ymin -= kSame;
    box.ymax += kSame;
    std::vector<zitemtree*> around;
    int bridges = 0;
    for (zitemtree* p : paths) {
      if (around.size() >= 100) break;
      if (!overlaps(p->extent, box)) continue;
      zitem* items = rulepathitems(p);
      if (items == nullptr) continue;
      zcoord_tag s{}, e{};
      chainends(items, &s, &e);
      float total = 0.0f;
      for (zitem* i = items; i != nullptr; i = i->next) total += itemlength(i);
      zcoord_tag m{};
      pointalongoffset(items, &m, total / 2.0f, 0.0f);
      // Start, end and middle must all lie within 0.05 of the boundary. The middle rules out a
      // path that starts and ends on the boundary but bows away from it in between.
      if (distanceto(boundary, s) > 0.05f || distanceto(boundary, e) > 0.05f || distanceto(boundary, m) > 0.05f)
        continue;
      around.push_back(p);
      for (zitem* i = items; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE) bridges += expanded(i)->count;
    }
    idelitemlist_impl(&boundary);
    if (bridges > 0 || around.empty()) continue;
    zitemtree* best = nullptr;
    float bestlen = 0.0f, bestat = 0.0f, bestwidth = 0.0f;
    for (zitemtree* p : around) {
      zitem* items = rulepathitems(p);
      // The first item's rule type stands for the whole path. The list is not empty here, as paths
      // without items were kept out of around.
      const int16_t code = static_cast<zitemhdr*>(items)->typecode;
      int k = 0;
      while (k < count && codes[k] != code) ++k;
      if (k >= count || records[k].mode != 0) continue;
      float cross[kMaxPathCrossings];
      int16_t kinds[kMaxPathCrossings];
      const int n = pathcrossings(&env, p, items, 0.0f, cross, kinds);
      clearmsg();
      for (int c = 0; c + 1 < n; ++c) {
        const float len = cross[c + 1] - cross[c];
        // bestlen grows only when a stretch has also passed the straightness test, so a long bent
        // stretch does not shut out a shorter straight one. Of equal lengths the first is kept.
        if (len <= bestlen) continue;
        zcoord_tag a{}, b{}, mid{};
        pointalongoffset(items, &a, cross[c], 0.0f);
        pointalongoffset(items, &b, cross[c + 1], 0.0f);
        pointalongoffset(items, &mid, (cross[c] + cross[c + 1]) / 2.0f, 0.0f);
        // Straight means that the middle of the stretch lies on the chord between its ends. A
        // stretch of radius 100 over a chord of 40 bows by about 2.02 and is passed over.
        zlineitem* chord = newlinexy(a.x, a.y, b.x, b.y);
        const float off = distanceto(chord, mid);
        zitem* ci = chord;
        idelitemlist_impl(&ci);
        if (off > kSame) continue;
        best = p;
        bestlen = len;
        bestat = (cross[c] + cross[c + 1]) / 2.0f;
        bestwidth = bridgewidthbylength(&records[k].bridging, len);
      }
    }
    if (best == nullptr || bestwidth <= 0.0f) continue;
    // Congruent paths take the bridge at the same distance from their own start, so the position
    // found on best serves them all.
    std::vector<zitemtree*> targets{best};
    for (const zrepeatgroup* g = groups; g != nullptr; g = g->next) {
      bool mine = false;
      for (const zrepeatmember* m = g->members; m != nullptr; m = m->next) mine = mine || m->section == best;
      if (!mine) continue;
      for (const zrepeatmember* m = g->members; m != nullptr; m = m->next)
        if (m->section != nullptr && m->section != best) targets.push_back(m->section);
    }
    for (zitemtree* t : targets) {
      setpathbridges(&bestat, &bestwidth, 1, rulepathitems(t));
      // Counts paths, not holes: a hole whose chosen path has two congruent copies adds 3.
      ++placed;
    }
  }
  freerepeatlist(&groups);
  freepathlist(&regions);
  return placed;
}

int checkrulepathbridges(zdoc_tag* doc, bool fix, int16_t* kind, zitem** items) {
  int worst = 0;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  for (const char* layer : {":DIE", ":RULEPATH"}) {
    zenviron env{};
    const bool found = igetsecenv_impl(doc, layer, &env) != 0 && env.node != nullptr;
    clearmsg();
    if (!found) continue;
    struct zframe {
      zitemtree* node;
      std::string path;
    };
    // Sections still to be visited, each with its full name path, which later decides the kind.
    std::vector<zframe> stack{{env.node, layer}};
    while (!stack.empty()) {
      zframe f = stack.back();
      stack.pop_back();
      foreachsectionentry(f.node, [&](zitemtree* n) {
        if (n->header != nullptr) {
          if (n->kind == TREE_INCLUDE) return;
          std::string name(n->header->name, 10);
          // Names are ten characters padded with blanks. An all-blank name ends up empty, since
          // npos + 1 is 0.
          name.erase(name.find_last_not_of(' ') + 1);
          stack.push_back({n, f.path + ":" + name});
          return;
        }
        if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
        auto rec = expanded(n->item);
        int rating = 0;
        // The first match wins: an item with 150 bridges and 30 nicks is rated 3, not 2.
        if (rec->count >= 101) {
          rating = 3;
        } else if (rec->nickcount >= 21) {
          rating = 2;
        } else if (static_cast<float>(rec->count) * rec->width < 0.0f) {
          rating = 1;
        }
        if (rating == 0 || rating < worst) return;
        // "DIESAW" is looked for first, because such a path may also contain "DIE" or "RULEPATH".
        // Among items of equal rating the last one visited sets the kind.
        if (kind != nullptr)
          *kind = static_cast<int16_t>(f.path.find("DIESAW") != std::string::npos ? 3
                                       : f.path.find("RULEPATH") != std::string::npos ? 2
                                                                                      : 1);
        // A worse rating drops the copies gathered for the milder one, so the list holds items of
        // one rating. As the old list is freed here, *items must be null or a valid list on entry.
        if (rating > worst && items != nullptr) idelitemlist_impl(items);
        worst = rating;
        zbridgedata none{};
        if (fix) {
          setitembridges(&none, n->item);
        } else if (items != nullptr) {
          zitem* copy = icopyitem_impl(n->item);
          copy->next = nullptr;
          setitembridges(&none, copy);
          appenditem(items, copy);
        }
      });
    }
  }
  return worst;
}

// Compares node identity, not names. The lookup's message is cleared, so a document without the
// layer just answers false.
bool isrulepathholder(zdoc_tag* doc, const zitemtree* section) {
  if (doc == nullptr || section == nullptr) return false;
  zitemtree* rule = rulepathsection(doc);
  clearmsg();
  return rule != nullptr && section == rule;
}

bool isrulepathsection(const zsearch* state) {
  if (state == nullptr) return false;
  // The search environment's document goes before the one stored in the search itself.
  zdoc_tag* doc = state->environment.document != nullptr ? state->environment.document : state->document;
  return isrulepathholder(doc, searchsectionnode(state));
}
