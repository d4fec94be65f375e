// The properties of selected rubber elements: their rubber type and the
// width and kind of their separators, read and changed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/geom/transform.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberretype.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

namespace {

// Node numbers are stored in int16_t fields, so sections and elements stop at 30000, below that
// type's limit of 32767.
constexpr int kMaxNumber = 30000;
// Leaves numbered 29900 or more are left alone by retyperubbersection, and the items it adds stay
// below this number.
constexpr int kItemLimit = 29900;

// Returns a snapshot of the numbers, so setRubberProperties can unlink elements while looping over
// them. An entry counts only when it has a header and its first number lies in one of the
// reference's ranges; the break keeps overlapping ranges from listing it twice.
std::vector<int> numbersof(const zselitemref* ref) {
  std::vector<int> out;
  foreachsectionentry(ref->env.node, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
      if (n->firstnum >= r->from && n->firstnum <= r->to) {
        out.push_back(n->firstnum);
        break;
      }
  });
  return out;
}

// The returned items still belong to the tree: changeseparator edits them in place, and
// retyperubbersection copies its own list before reshaping. Callers must not free the list.
zitem* itemsof(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return items;
}

bool isseparator(const zitem* it) {
  return it->type == ITEM_LINE && static_cast<const zlineitem*>(it)->bridge != nullptr &&
         static_cast<const zlineitem*>(it)->bridge->count > 0;
}

// A separator record of the line with the style and width changed: a
// private expanded copy, shared again by setitembridges.
void changeseparator(zlineitem* line, const zrubberproperties* p) {
  zbridgedata changed;
  igetbridgedata_impl(line, &changed);
  // The record holds the kind 30 higher: kind 1 is written as style 31, and getRubberProperties
  // takes the 30 off again. A field whose flag is clear keeps the line's own value.
  if (p->samesepkind) changed.style = static_cast<int16_t>(p->sepkind + 30);
  if (p->samesepwidth) changed.width = p->sepwidth;
  setitembridges(&changed, line);
}

// The element's items taken out, reshaped for the new type and put back,
// numbered on after its last item below the element item limit.
void retyperubbersection(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* sels, int ns,
                    const zRubberType* profiles, int nt, int oldtype, const zRubberType* type, zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  // Reshaping works on a copy, so the section is still complete if the result turns out empty or
  // too long to number.
  zitem* outline = icopyitemlist_impl(items, nullptr);
  retyperubberelmt(doc, params, sels, ns, profiles, nt, oldtype, type, &outline);
  clearmsg();
  std::vector<int> old;
  int last = 0;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->firstnum < kItemLimit) {
      old.push_back(n->firstnum);
      last = std::max(last, static_cast<int>(n->firstnum));
    }
  });
  const int count = countlist(outline);
  // With nothing to put back, or no room below 29900 even at a step of 1, the copy is freed and
  // the section keeps its old items.
  if (count == 0 || last + count >= kItemLimit) {
    idelitemlist_impl(&outline);
    return;
  }
  for (int k : old) deleteitembynum(section, k);
  // The step is 10 when there is room and shrinks near the limit: last 29800 with 40 items gives
  // 99 / 40 = 2, so they get 29802 to 29880. The test above ensures a quotient of at least 1,
  // which keeps the last number below 29900.
  const int step = std::max(1, std::min(10, (kItemLimit - 1 - last) / count));
  int at = last + step;
  for (zitem* it = outline; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(at);
    at += step;
    additemnode(doc, it, section, nullptr);
    it = next;
  }
}

}  // namespace

// The flags start at 1 and are cleared at the first element or separator that differs from the
// first one seen. Without separators in the selection both separator flags end at 0, so handing
// the result to setRubberProperties leaves separators alone.
void getRubberProperties(zdoc_tag* doc, zselitemref* sel, zrubberproperties* props) {
  if (props == nullptr) return;
  std::memset(props, 0, sizeof *props);
  props->sametype = props->samesepwidth = props->samesepkind = 1;
  int type = 0;
  bool seen = false, sep = false;
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    zitemtree* section = ref->env.node;
    if (section == nullptr || section->header == nullptr) continue;
    int t = 0;
    // A section not named RT and a number counts as type 0, for which no type name is reported.
    if (std::sscanf(rubbertree::nameof(section).c_str(), "RT%d", &t) != 1) t = 0;
    for (int n : numbersof(ref)) {
      zitemtree* e = rubbertree::childat(section, n);
      if (e == nullptr) continue;
      if (!seen) type = t;
      else if (t != type) props->sametype = 0;
      seen = true;
      for (const zitem* it = itemsof(e); it != nullptr; it = it->next) {
        if (!isseparator(it)) continue;
        const zbridgedata* b = static_cast<const zlineitem*>(it)->bridge;
        const int kind = b->style - 30;
        if (!sep) {
          sep = true;
          props->sepwidth = b->width;
          // Only kinds 0 to 2, that is styles 30 to 32, can be reported; another style on the
          // first separator leaves sepkind at 0 and clears its flag.
          if (kind >= 0 && kind <= 2) props->sepkind = kind;
          else props->samesepkind = 0;
        } else {
          if (kind != props->sepkind) props->samesepkind = 0;
          if (std::fabs(b->width - props->sepwidth) > 0.005f) props->samesepwidth = 0;
        }
      }
    }
  }
  if (seen && type != 0 && props->sametype) {
    char var[40];
    std::snprintf(var, sizeof var, "RUBT.R%d.NAME$", type);
    rubbervars::text(doc, var, props->typename_, 60);
  } else {
    props->sametype = 0;
    props->typename_[0] = '\0';
  }
  if (!sep) props->samesepwidth = props->samesepkind = 0;
}

// Here the same flags say what to apply. Separators are changed first, while the references still
// match the elements, then the elements move to the section of the given type. The early returns
// come before beginrubberedit, so an edit that is begun is also ended.
void setRubberProperties(zdoc_tag* doc, zview_tag* view, zselitemref* sel, const zrubberproperties* props,
                         zRubberType* type, int reshape) {
  if (doc == nullptr || props == nullptr) return;
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr) return;
  // The type sections are recorded whole before and after: elements move
  // between them and are renumbered.
  beginrubberedit(doc, view);
  saverubbertypes(doc, 0);
  if (props->samesepkind || props->samesepwidth) {
    for (zselitemref* ref = sel; ref != nullptr; ref = ref->next)
      for (int n : numbersof(ref)) {
        zitemtree* e = rubbertree::childat(ref->env.node, n);
        if (e == nullptr) continue;
        for (zitem* it = itemsof(e); it != nullptr; it = it->next)
          if (isseparator(it)) changeseparator(static_cast<zlineitem*>(it), props);
      }
  }
  if (props->sametype && type != nullptr) {
    int count = 0;
    zRubberType* stored = readrubbertypes(doc, 1, &count);
    const int before = count;
    int index = -1;
    if (stored != nullptr) {
      index = findoraddrubbertype(type, 0, stored, &count);
      // The type record is part of the undo step.
      saverubbertyperecord(doc);
      saveWspRubberTypes(doc, stored, count);
    }
    deleteRubberTypes(stored);
    if (index >= 0) {
      char rt[16];
      // The index counts from 0 and the section names from 1, so index 4 belongs to RT5.
      std::snprintf(rt, sizeof rt, "RT%d", index + 1);
      zitemtree* target = rubbertree::child(rubber, rt);
      if (target == nullptr || count > before) {
        if (target == nullptr) {
          // A new type section takes a number 100 after the last one. Past 30000 none is made,
          // target stays null and the elements remain where they are.
          const int number = rubbertree::lastnumber(rubber) + 100;
          if (number <= kMaxNumber) {
            zitemtree* node = newnamedtreenode(rt);
            node->firstnum = node->lastnum = static_cast<int16_t>(number);
            ijointree_impl(node, rubber);
          }
        }
        target = rubbertree::child(rubber, rt);
      }
      if (target != nullptr) {
        // Take the elements out first, then number them on in the target.
        struct moving {
          zselitemref* ref;
          zitemtree* node;
          int oldtype;
        };
        std::vector<moving> kept;
        for (zselitemref* ref = sel; ref != nullptr; ref = ref->next)
          for (int n : numbersof(ref)) {
            zitemtree* e = rubbertree::childat(ref->env.node, n);
            if (e == nullptr) continue;
            const int oldtype = rubbertypeofelement(e);
            unlinktreenode(e);
            kept.push_back({ref, e, oldtype});
          }
        zRubberParams params{};
        zRubberTypeSelect* sels = nullptr;
        zRubberType* profiles = nullptr;
        int ns = 0, nt = 0;
        if (reshape != 0) readrubberparams(doc, &params, &sels, &ns, &profiles, &nt);
        zselitemref* ref = sel;
        for (moving& m : kept) {
          target = rubbertree::child(rubber, rt);
          const int number = rubbertree::lastnumber(target) + 10;
          if (number > kMaxNumber) {
            ideletetree_impl(&m.node);
            continue;
          }
          char name[16];
          std::snprintf(name, sizeof name, "R%d", number / 10);
          // The name is blank padded to 10 characters without a closing zero. With numbers up to
          // 30000 the longest is R3000, so the copy fits.
          std::memset(m.node->header->name, ' ', 10);
          std::memcpy(m.node->header->name, name, std::strlen(name));
          m.node->firstnum = m.node->lastnum = static_cast<int16_t>(number);
          ijointree_impl(m.node, target);
          if (reshape != 0) retyperubbersection(doc, &params, sels, ns, profiles, nt, m.oldtype, type, m.node);
          forgetrubbernumbers();
          // The references follow their elements, pair by pair.
          if (ref != nullptr) {
            initenviron(doc, rubbertree::child(rubber, rt), &ref->env);
            freerangelist(&ref->ranges);
            ref->ranges = allocrangenode();
            ref->ranges->from = ref->ranges->to = static_cast<uint16_t>(number);
            ref->ranges->next = nullptr;
            ref = ref->next;
          }
        }
        std::free(sels);
        std::free(profiles);
      }
    }
  }
  renamerubberelmts(doc, -1, false);
  undorubbertypes(doc, 0, true);
  endrubberedit();
}
