/*
 * Finds what lies under a picked point: the nearest nick among the rules of a view, or the item or
 * whole path picked, with its length and bridged pieces. Both searches measure on copies moved by
 * the section's transform, which leaves the document's items as they are. A hit is named by
 * section path and item number in one shared text form.
 */
#include "core/mfg/nickqueries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/lang/message.h"

namespace {

constexpr float kSame = 0.005f;

// Kinds of rule whose nicks at the very ends are passed over by the nearest-nick search unless
// endnicks is set.
bool creasekind(int r) { return r == 2 || r == 5 || r == 6 || r == 15 || r == 223 || r == 224 || (r >= 253 && r <= 255); }

}  // namespace

// Needs a buffer of 32 characters. The number counts hundredths: 1250 becomes 12.5 and 5 becomes
// 0.05.
void formatitemnumber(int number, char* buffer) {
  std::snprintf(buffer, 32, "%4.2f", static_cast<double>(number) * 0.01);
  // Leading blanks of the wide format go too.
  char* p = buffer;
  while (*p == ' ') ++p;
  if (p != buffer) std::memmove(buffer, p, std::strlen(p) + 1);
  size_t n = std::strlen(buffer);
  // Only the two decimals can go, then the bare point, so 1000 becomes 10 and not 1.
  if (n > 0 && buffer[n - 1] == '0') buffer[--n] = '\0';
  if (n > 0 && buffer[n - 1] == '0') buffer[--n] = '\0';
  if (n > 0 && buffer[n - 1] == '.') buffer[--n] = '\0';
}

// Adds the leading colon only when the path lacks one; without a section, 1250 reads (:,12.5).
void itemreftext(const zenviron* env, int number, char* buffer, int size) {
  char path[1024] = "";
  if (env != nullptr && env->node != nullptr) getenvironpath(env, path, sizeof path);
  clearmsg();
  char num[32];
  formatitemnumber(number, num);
  std::snprintf(buffer, static_cast<size_t>(size), "(%s%s,%s)", path[0] == ':' ? "" : ":", path, num);
}

// Returns the nick's number on its rule counted from 1, or 0 when none is nearer than the radius.
// A text buffer must hold 4096 characters. The nick point is written only on a hit, so test the
// result before reading it.
int igetnearestnick2_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag p, float radius, zcoord_tag* nick, char* text,
                          int* arc, int endnicks) {
  if (text != nullptr) text[0] = '\0';
  if (arc != nullptr) *arc = 0;
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) return 0;
  zselection lines{1, nullptr};
  selectalllines(&view->workenv, &view->viewfilter, &lines);
  clearmsg();
  float best = radius;
  int found = 0;
  auto rec = std::make_unique<zbridgedata>();
  for (const zselitemref* ref = lines.refs; ref != nullptr; ref = ref->next) {
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      for (int n = r->from; n <= r->to; ++n) {
        zitemtree* leaf = nullptr;
        finditembynum(ref->env.node, n, &leaf);
        if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) continue;
        const zlineitem* line = asline(leaf->item);
        if (line->typecode == 99 || line->geom.length <= kSame) continue;
        copybridgedata(line->bridgekind, line->bridge, rec.get());
        if (rec->nickcount <= 0) continue;
        // A copy cut loose from its neighbours, so the transform reaches this geometry alone.
        zlineitem sheet = *line;
        sheet.next = nullptr;
        if (ref->env.hastransform != 0) transgeomline(&ref->env.transform, &sheet.geom);
        zcoord_tag foot{0, 0};
        float at = 0, dist = 0;
        if (!projpointitem(p, &sheet, &foot, &at, &dist) || std::fabs(dist) >= radius) continue;
        const float L = sheet.geom.length;
        int pick = 0;
        float near = 1e30f;
        for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i) {
          const float w = rec->varying != 0 ? rec->nickwidths[i] : rec->nickwidth;
          const float c = rec->nickcentres[i];
          if (endnicks == 0 && creasekind(line->typecode)) {
            // An end nick touches the rule's end: at width 2 a first nick centred at 1 or less is
            // skipped. pick stays 0 if no other is left.
            if (i == 0 && c <= w / 2) continue;
            if (i == rec->nickcount - 1 && c >= L - w / 2) continue;
          }
          if (std::fabs(c - at) < near) {
            near = std::fabs(c - at);
            pick = i + 1;
          }
        }
        if (pick == 0) continue;
        zcoord_tag centre{0, 0};
        ipointonline_impl(&sheet.geom, rec->nickcentres[pick - 1], &centre);
        float d = std::hypot(centre.x - p.x, centre.y - p.y);
        // A point off the drawn rule counts its distance from the rule once
        // more, so that of two nicks about as far the one on the rule under
        // the point wins. Rules are drawn as plain lines here: no width
        // around them counts as on the rule.
        constexpr float kDrawnWidth = 0.0f;
        const float off = std::fabs(dist) - kDrawnWidth;
        // A nick 5 away on a rule 3 away counts as sqrt(25 + 9) = 5.83, so a radius of 5.5 misses
        // it.
        if (off > 0) d = std::sqrt(d * d + off * off);
        if (d >= best) continue;
        best = d;
        found = pick;
        if (nick != nullptr) *nick = centre;
        if (text != nullptr) itemreftext(&ref->env, n, text, 4096);
        if (arc != nullptr) *arc = sheet.geom.radius > 0 ? 1 : 0;
      }
    }
  }
  idelselitemlst_impl(&lines.refs);
  return found;
}

// Measures the whole section as one path when pathflag and the section's class allow it and its
// entries join up, otherwise the picked item alone. The result is the length, 0 without a section
// or item. Lists passed back are the caller's to free.
float iGetPathItem_impl(const zenviron* env, const zitem* item, zcoord_tag point, zdoc_tag* doc, int pathflag,
                        char* text, zitem** list, zitem** bridged, int* beyond, int* kind, int* whole) {
  (void)doc;
  if (text != nullptr) text[0] = '\0';
  if (list != nullptr) *list = nullptr;
  if (bridged != nullptr) *bridged = nullptr;
  if (beyond != nullptr) *beyond = 0;
  if (kind != nullptr) *kind = 0;
  if (whole != nullptr) *whole = 0;
  if (env == nullptr || env->node == nullptr || item == nullptr) return 0;
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  bool path = false;
  const zitemtree* section = env->node;
  if (pathflag > 0 && section->header != nullptr && section->header->classcode == 1000) {
    std::vector<const zitem*> items;
    bool ok = true;
    foreachsectionentry(const_cast<zitemtree*>(section), [&](zitemtree* n) {
      // Later entries may still be visited after a failure, so this keeps the first cause in kind.
      if (!ok) return;
      const zitem* i = n->kind == TREE_LEAF ? n->item : nullptr;
      if (i == nullptr || i->type != ITEM_LINE) {
        if (kind != nullptr) *kind = i != nullptr && i->type == ITEM_BEZIER ? 1 : 2;
        ok = false;
        return;
      }
      if (!items.empty()) {
        const zlineitem* a = asline(items.back());
        const zlineitem* b = asline(i);
        // Entries must run head to tail in stored order, each end within 0.005 of the next start
        // in x and y, and share the first one's type; a reversed rule breaks the path.
        if (std::fabs(a->geom.endx - b->geom.startx) > kSame || std::fabs(a->geom.endy - b->geom.starty) > kSame ||
            b->typecode != asline(items.front())->typecode)
          ok = false;
      }
      items.push_back(i);
    });
    if (ok && items.size() > 1) {
      path = true;
      for (const zitem* i : items) {
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        if (env->hastransform != 0) itranspitem_impl(&env->transform, c);
        if (tail == nullptr) {
          chain = c;
        } else {
          tail->next = c;
        }
        tail = c;
      }
    }
  }
  zenviron refenv = *env;
  int number = getitemnumber(item);
  if (path) {
    number = section->firstnum;
    // The path's own number lies in the section that holds it.
    zitemtree* holder = section->header->parentnode;
    if (holder != nullptr) refenv.node = holder;
  } else {
    chain = icopyitem_impl(item);
    chain->next = nullptr;
    if (env->hastransform != 0) itranspitem_impl(&env->transform, chain);
  }
  if (text != nullptr) itemreftext(&refenv, number, text, 4096);
  float total = 0;
  // A curve counts its own length: a Bezier picked alone is no rule of length 0.
  for (const zitem* i = chain; i != nullptr; i = i->next) total += itemlength(i);
  zcoord_tag foot{0, 0};
  float at = 0;
  nearestitem(chain, point, &foot, &at);
  // Set past the middle only: of length 100, 60 gives 1 and 50 gives 0.
  if (beyond != nullptr) *beyond = at > total / 2 ? 1 : 0;
  if (bridged != nullptr) {
    zitem* out = nullptr;
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zitem* pieces = nullptr;
      cutatbridges(i, asline(i)->typecode, &pieces);
      if (out == nullptr) {
        out = pieces;
      } else {
        // One rule can give several pieces, so the join needs the last of them.
        zitem* t = out;
        while (t->next != nullptr) t = t->next;
        t->next = pieces;
      }
    }
    *bridged = out;
  }
  if (whole != nullptr) *whole = path ? 1 : 0;
  // The copies go to the caller or are freed here, never both, so chain must not be used below
  // this point.
  if (list != nullptr) {
    *list = chain;
  } else {
    idelitemlist_impl(&chain);
  }
  return total;
}
