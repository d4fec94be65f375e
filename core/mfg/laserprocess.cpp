/*
 * Works on the section tree that holds the laser output: it gives lead-in lines the type of the
 * rule behind them, shortens rules at their start holes and reports holes set too close to other
 * arcs. leaves() flattens the tree into pairs of section and leaf that point into the tree, so
 * trimatholes() changes the real items through them. findholeitems() hands out copies instead, and
 * checkholespacing() uses these for each split section. What counts as a hole or a laser rule is
 * decided by the rule type table alone.
 */
#include "core/mfg/laserprocess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserreport.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;
// The code that laserprocessrules() gives its lead-in lines.
constexpr int16_t kLeadIn = 173;

bool isholecode(const zlaserruletype* table, int count, int code) {
  for (int k = 0; k < count && k < kMaxLaserRuleTypes; ++k)
    if (table[k].holecode == code) return true;
  return false;
}

const zlaserruletype* ruletypeof(const zlaserruletype* table, int count, int code) {
  for (int k = 0; k < count && k < kMaxLaserRuleTypes; ++k)
    if (table[k].code == code) return &table[k];
  return nullptr;
}

// Every leaf item below the node with the section that holds it.
void leaves(zitemtree* section, std::vector<std::pair<zitemtree*, zitemtree*>>* out) {
  // Goes down through nested sections but not into includes, so their items are neither trimmed
  // nor measured.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header != nullptr) {
      if (n->kind != TREE_INCLUDE) leaves(n, out);
      return;
    }
    if (n->kind == TREE_LEAF && n->item != nullptr) out->push_back({section, n});
  });
}

// An arc with a hole code also passes; that the circle is full is not tested.
bool ishole(const zitem* i, const zlaserruletype* table, int count) {
  return i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius > 0.0f &&
         isholecode(table, count, static_cast<const zitemhdr*>(i)->typecode);
}

zitemtree* childsection(zitemtree* parent, const char* name) {
  // Section names are ten characters filled up with blanks and without a terminator, so "SPLIT1"
  // is compared with four blanks behind it. Longer names are cut at ten.
  char padded[10];
  for (int k = 0; k < 10; ++k) padded[k] = ' ';
  for (int k = 0; name[k] != '\0' && k < 10; ++k) padded[k] = name[k];
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && std::equal(padded, padded + 10, n->header->name)) found = n;
  });
  return found;
}

}  // namespace

// Relies on the lead-in standing directly before its rule in the same section. A lead-in that
// comes last, or before a subsection, keeps its code.
void leadintypes(zitemtree* node) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  std::vector<zitemtree*> entries;
  foreachsectionentry(node, [&](zitemtree* n) { entries.push_back(n); });
  for (size_t k = 0; k < entries.size(); ++k) {
    zitemtree* n = entries[k];
    if (n->header != nullptr) {
      if (n->kind != TREE_INCLUDE) leadintypes(n);
      continue;
    }
    if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) continue;
    if (ashdr(n->item)->typecode != kLeadIn || k + 1 >= entries.size()) continue;
    zitemtree* next = entries[k + 1];
    if (next->kind == TREE_LEAF && next->item != nullptr && next->item->type >= ITEM_LINE)
      ashdr(n->item)->typecode = ashdr(next->item)->typecode;
  }
}

// Returns copies in tree order, which the caller must free. The holder is the section of the first
// hole found, or null when there is none.
zitem* findholeitems(const zlaserruletype* table, int count, const zenviron* env, zitemtree** holder) {
  if (holder != nullptr) *holder = nullptr;
  if (env == nullptr || env->node == nullptr) return nullptr;
  std::vector<std::pair<zitemtree*, zitemtree*>> all;
  leaves(env->node, &all);
  zitem* out = nullptr;
  for (auto& [sec, leaf] : all) {
    if (!ishole(leaf->item, table, count)) continue;
    if (holder != nullptr && *holder == nullptr) *holder = sec;
    zitem* c = icopyitem_impl(leaf->item);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

// Moves a hole back along its rule and shortens the rule to match. Changes are made in place, so
// later holes are measured against rules already trimmed, and a rule can be trimmed at both ends.
void trimatholes(const zenviron* env, const zlaserruletype* table, float trim, int count) {
  if (env == nullptr || env->node == nullptr) return;
  std::vector<std::pair<zitemtree*, zitemtree*>> all;
  leaves(env->node, &all);
  for (auto& [hsec, hole] : all) {
    if (!ishole(hole->item, table, count)) continue;
    zgeomline& hg = asline(hole->item)->geom;
    const zcoord_tag m{hg.centrex, hg.centrey};
    const float r = hg.radius;
    int inside = 0;
    zlineitem* rule = nullptr;
    zitemtree* rulesec = nullptr;
    bool atend = false;
    for (auto& [sec, leaf] : all) {
      if (leaf == hole || leaf->item->type != ITEM_LINE) continue;
      zlineitem* l = asline(leaf->item);
      const zlaserruletype* t = ruletypeof(table, count, l->typecode);
      if (t == nullptr) continue;
      zcoord_tag s{}, e{}, foot{};
      itemendpts(l, &s, &e);
      float pos = 0, sd = 0;
      iprojpoint_impl(m, &l->geom, &foot, &pos, &sd);
      float d = std::fmin(pointdistance(m, s), pointdistance(m, e));
      // The foot counts only when it lies on the rule itself; beyond the ends the nearer end
      // decides.
      if (pos >= 0.0f && pos <= l->geom.length) d = std::fmin(d, pointdistance(m, foot));
      if (!(d < r)) continue;
      ++inside;
      if (pointdistance(s, m) < kSame || pointdistance(e, m) < kSame) {
        rule = l;
        rulesec = sec;
        atend = pointdistance(e, m) < kSame;
      }
    }
    // The hole must touch just one rule and sit on an end of it. Where two rules meet, shortening
    // one would open the joint.
    if (inside != 1 || rule == nullptr) continue;
    const zlaserruletype* t = ruletypeof(table, count, rule->typecode);
    const float w = t->slotwidth / 2.0f;
    // A slot as wide as the hole or wider leaves nothing under the root.
    if (!(r * r > w * w)) continue;
    // Distance from the centre to where the slot's edges meet the circle, less the trim: radius
    // 2.5 and slot width 3 give 2, and a trim of 0.1 leaves 1.9.
    const float a = std::sqrt(r * r - w * w) - trim;
    // A rule no longer than the cut would vanish, so it is left alone.
    if (!(a > kSame) || a >= rule->geom.length) continue;
    zcoord_tag p{};
    ipointonline_impl(&rule->geom, atend ? rule->geom.length - a : a, &p);
    setgeomlineend(atend ? 1 : 2, &p, &rule->geom);
    // The hole is centred on the rule's new end, its start and end at the
    // bottom of the circle.
    circlegeomline(&hg, p.x, p.y, r);
    hg.startx = hg.endx = p.x;
    hg.starty = hg.endy = p.y - r;
    updateancestors(hsec);
    updateancestors(rulesec);
  }
}

// Checks the sections SPLIT1, SPLIT2 and so on up to the first missing number, or the whole node
// when there is no SPLIT1.
void checkholespacing(const zenviron* env, const zlaserruletype* table, int count, zlaserprocesserrors* errors) {
  if (env == nullptr || env->node == nullptr) return;
  std::vector<zitemtree*> sections;
  for (int n = 1;; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "SPLIT%d", n);
    zitemtree* s = childsection(env->node, name);
    if (s == nullptr) break;
    sections.push_back(s);
  }
  if (sections.empty()) sections.push_back(env->node);
  for (zitemtree* s : sections) {
    // A copy of the environment with another node limits the search to one section and leaves the
    // caller's untouched.
    zenviron se = *env;
    se.node = s;
    zitemtree* holder = nullptr;
    zitem* holes = findholeitems(table, count, &se, &holder);
    if (holder == nullptr) {
      idelitemlist_impl(&holes);
      continue;
    }
    std::vector<std::pair<zitemtree*, zitemtree*>> all;
    leaves(holder, &all);
    for (zitem* h = holes; h != nullptr; h = h->next) {
      const zgeomline& hg = asline(h)->geom;
      const zcoord_tag c{hg.centrex, hg.centrey};
      for (auto& [sec, leaf] : all) {
        // Only items with a centre: holes and other arcs.
        if (leaf->item->type != ITEM_LINE || !(asline(leaf->item)->geom.radius > 0.0f)) continue;
        const zgeomline& og = asline(leaf->item)->geom;
        const zcoord_tag oc{og.centrex, og.centrey};
        // The holes are copies, so a hole recognises itself in the tree by centre and radius, not
        // by pointer. A second hole of equal size on the same spot is skipped too.
        const bool same = og.radius > 0.0f && std::fabs(og.radius - hg.radius) < 1e-6f && pointdistance(oc, c) < 1e-6f;
        if (same) continue;
        // Rules out distant items per axis before the true distance is worked out.
        if (std::fabs(oc.x - c.x) > kLeadHoleSpacing || std::fabs(oc.y - c.y) > kLeadHoleSpacing) continue;
        if (!(pointdistance(oc, c) < kLeadHoleSpacing)) continue;
        // The report shows the hole and a line to the other centre. Two close holes can be
        // reported twice, once from each side.
        zitem* chain = icopyitem_impl(h);
        chain->next = nullptr;
        appenditem(&chain, newlinexy(c.x, c.y, oc.x, oc.y));
        if (errors == nullptr) {
          idelitemlist_impl(&chain);
        } else {
          addlaserprocesserror(19, chain, errors);
        }
      }
    }
    idelitemlist_impl(&holes);
  }
}
