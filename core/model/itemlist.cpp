// Item lists and item groups.
#include "core/model/itemlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"

namespace {

// Released group records; handed out again before new memory is taken.
zitemgroup* gfreegroups = nullptr;

// The type is tested first, so a text or an arrow that happens to have the same code is not taken
// for a rule.
bool isruleitem(const zitem* i, int16_t code) {
  return (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && ashdr(const_cast<zitem*>(i))->typecode == code;
}

// An end marker keeps its number in its own record type, so it must not be reached through ashdr.
void setitemnum(zitem* i, uint16_t n) {
  if (i->type == ITEM_SECEND)
    static_cast<zsecenditem*>(i)->itemnum = n;
  else
    ashdr(i)->itemnum = n;
}

}  // namespace

// The item's next link is overwritten, so the item must not still be part of another list.
void pushitem(zitem** list, zitem* item) {
  if (item == nullptr) return;
  item->next = *list;
  *list = item;
}

// Returns the item that was last before, or null if the list was empty. Clearing next means that
// exactly one item is added, even if it still pointed to followers.
zitem* appenditem(zitem** list, zitem* item) {
  if (item == nullptr) return nullptr;
  item->next = nullptr;
  if (*list == nullptr) {
    *list = item;
    return nullptr;
  }
  zitem* last = *list;
  while (last->next != nullptr) last = last->next;
  last->next = item;
  return last;
}

// Unlike appenditem this leaves item->next alone, so the caller must clear it for a single item.
// If a chain is passed, the tail ends up at its first item and the caller has to move it on.
void appenditemtail(zitem* item, zitem** list, zitem** tail) {
  if (*list == nullptr) {
    *list = item;
  } else {
    // A holder that lost its tail must not lose its list.
    if (*tail == nullptr) lastitem(*list, tail);
    (*tail)->next = item;
  }
  *tail = item;
}

// Gives the same result through out and as the return value; an empty list gives null in both.
zitem* lastitem(zitem* list, zitem** out) {
  zitem* last = list;
  if (last != nullptr)
    while (last->next != nullptr) last = last->next;
  if (out != nullptr) *out = last;
  return last;
}

// Joins a whole list to the end of another by walking to its last item. Both must be separate
// lists, or the links would form a ring.
void iappitemlist_impl(zitem* add, zitem** target) {
  if (*target == nullptr) {
    *target = add;
    return;
  }
  zitem* last;
  lastitem(*target, &last);
  last->next = add;
}

void idelitemlist_impl(zitem** list) {
  // The holder's pointer is cleared before anything is released, so it does not point at freed
  // items meanwhile.
  zitem* i = *list;
  *list = nullptr;
  while (i != nullptr) {
    // The link must be read before the release, as the item is gone afterwards.
    zitem* next = i->next;
    if (next != nullptr) __builtin_prefetch(next);
    ideleteitem_impl(&i);
    i = next;
  }
}

// Returns 1 if an item was released and 0 for an empty list, so it can drive a loop.
int delfirstitem(zitem** list) {
  zitem* first = *list;
  if (first == nullptr) return 0;
  *list = first->next;
  ideleteitem_impl(&first);
  return 1;
}

void dellastitem(zitem** list) {
  zitem** link = list;
  if (*link == nullptr) return;
  while ((*link)->next != nullptr) link = &(*link)->next;
  // The call gets the address of the link that holds the last item, so the list ends correctly
  // because that link is cleared.
  ideleteitem_impl(link);
}

void delitemfromlist(zitem** list, zitem** itemlink) {
  // The pointer is saved first because itemlink may be a link of this very list, which the
  // unlinking below changes.
  zitem* item = *itemlink;
  if (item == nullptr) return;
  // An item that is not in the list is left alone rather than freed while
  // someone else still links it.
  for (zitem** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == item) {
      *link = item->next;
      // The link may be the list's own (it now holds the next item) or a
      // separate pointer to the item, which is cleared.
      if (*itemlink == item) *itemlink = nullptr;
      item->next = nullptr;
      ideleteitem_impl(&item);
      return;
    }
  }
}

// The item is only taken out, not released, and then belongs to the caller. An item that is not in
// the list is left as it is.
void unlinkitem(zitem* item, zitem** list) {
  for (zitem** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      return;
    }
  }
}

// The copies keep their order. The last one is reported through tail, which lets a caller go on
// appending without walking the list; an empty list gives null for both.
zitem* icopyitemlist_impl(const zitem* list, zitem** tail) {
  zitem* head = nullptr;
  zitem* last = nullptr;
  for (const zitem* i = list; i != nullptr;) {
    // The next item is asked for before this one is copied, so that its
    // read (a wait for memory on a large list) overlaps the copy.
    const zitem* next = i->next;
    if (next != nullptr) __builtin_prefetch(next);
    zitem* c = icopyitem_impl(i);
    appenditemtail(c, &head, &last);
    i = next;
  }
  if (tail != nullptr) *tail = last;
  return head;
}

int countlist(const void* first) {
  // Every list of the core starts its records with the next link.
  struct link {
    const link* next;
  };
  int n = 0;
  for (const link* l = static_cast<const link*>(first); l != nullptr; l = l->next) ++n;
  return n;
}

int countsectionmembers(const zitem* first) {
  // The walk starts at the first member, already inside the section, so the depth starts at 1. For
  // line, section, line, end, end the result is 2: the nested section counts once, its line does
  // not, and the second end marker stops the walk.
  int depth = 1;
  int n = 0;
  for (const zitem* i = first; i != nullptr; i = i->next) {
    if (i->type != ITEM_SECEND && depth == 1) ++n;
    if (i->type == ITEM_SECTION)
      ++depth;
    else if (i->type == ITEM_SECEND)
      --depth;
    if (depth == 0) break;
  }
  return n;
}

void delitemsoftype(int16_t code, zitem** list) {
  // Working on the link instead of the item needs no special case for the head. After a removal
  // the link stays where it is, so two matches in a row are both caught.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (isruleitem(i, code)) {
      *link = i->next;
      ideleteitem_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

zitem* extractitemsbyrule(int16_t code, zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (isruleitem(i, code)) {
      *link = i->next;
      // Must be cleared before the append, which does not do it; otherwise the extracted list
      // would run on into the items that stay.
      i->next = nullptr;
      appenditemtail(i, &out, &tail);
    } else {
      link = &i->next;
    }
  }
  return out;
}

// Collects the rules of one code from the section at the path, as a list that belongs to the
// caller. Null stands both for nothing found and for a failure, so the message state tells them
// apart.
zitem* sectionrulelist(zdoc_tag* doc, const char* path, int16_t code) {
  if (doc == nullptr || path == nullptr) return nullptr;
  zenviron root;
  initenviron(doc, doc->rootsection, &root);
  zenviron env;
  char found[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &root, &env, found);
  // Anything but a blank in the first character of found, or a missing node, counts as an
  // unsuccessful lookup.
  if (found[0] != ' ' || env.node == nullptr) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  bool beziers = false;
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (isruleitem(item, code)) {
      if (item->type == ITEM_BEZIER) beziers = true;
      // The item may still carry a link from the search, and the append would keep it.
      item->next = nullptr;
      appenditemtail(item, &out, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  // A search that ended with a message may have given only part of the rules, so the partial list
  // is dropped.
  if (!msgok()) {
    idelitemlist_impl(&out);
    return nullptr;
  }
  if (beziers) {
    expandbeziers(doc, &out);
    // No list with a curve left in it.
    if (!msgok()) idelitemlist_impl(&out);
  }
  return out;
}

// Puts the list between a section reference and its end marker. An empty list works too and
// becomes an empty section.
void wrapinsection(zitem** list) {
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  static_cast<zsecenditem*>(end)->itemnum = 0;
  appenditem(list, end);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->typecode = 1000;
  std::memset(s->name, ' ', sizeof s->name);
  s->name[0] = 'G';
  pushitem(list, ref);
}

// Renumbers the direct members, then encloses the list in a section named by letter and number.
// Members of nested sections keep their numbers, since they count within their own section.
void newgroupsection(char letter, int number, int first, zitem** list) {
  int members = 0;
  int depth = 0;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (depth == 0 && i->type != ITEM_SECEND) ++members;
    if (i->type == ITEM_SECTION) ++depth;
    else if (i->type == ITEM_SECEND && depth > 0) --depth;
  }
  // The widest step that keeps the numbers under 30000 is chosen: 299 members at 100 reach 29900,
  // and 2990 at 10 reach 29900 too. From 2991 on the step is 1, and members past 30000 keep their
  // old number.
  const int step = members < 300 ? 100 : members <= 2990 ? 10 : 1;
  int n = step;
  depth = 0;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (depth == 0 && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN && n <= 30000) {
      ashdr(i)->itemnum = static_cast<uint16_t>(n);
      n += step;
    }
    if (i->type == ITEM_SECTION) ++depth;
    else if (i->type == ITEM_SECEND && depth > 0) --depth;
  }
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  appenditem(list, end);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->itemnum = static_cast<uint16_t>(first);
  char name[16];
  const int len = std::snprintf(name, sizeof name, "%c%d", letter, number);
  // The field holds ten characters and no terminator, so only the characters written are copied,
  // ten at most: A and 12 copy the three of A12.
  std::memcpy(s->name, name, static_cast<size_t>(len < 10 ? len : 10));
  pushitem(list, ref);
}

// The item after `before` starts a reversed section: end marker, members,
// reference item. Restores reference item, members, end marker and returns
// the end marker.
static zitem* fixsection(zitem* before) {
  // The item after before must exist and be the end marker of the run.
  zitem* end = before->next;
  zitem* prev = end;
  zitem* i = end->next;
  // Members run up to the reference item that closes the reversed run; a
  // nested end marker starts a nested reversed section, fixed first.
  while (i != nullptr && i->type != ITEM_SECTION) {
    if (i->type == ITEM_SECEND) {
      // The nested section is relinked behind prev and gives back its end marker, now its last
      // record, so the walk goes on from there. The recursion goes as deep as the nesting.
      zitem* nestedend = fixsection(prev);
      prev = nestedend;
      i = nestedend->next;
      continue;
    }
    prev = i;
    i = i->next;
  }
  zitem* ref = i;
  if (ref == nullptr) return end;  // unbalanced input: left as it stands
  zitem* after = ref->next;
  // Read only after the loop, because fixing a nested section that comes first changes end->next.
  // An empty section has its reference item right after the end marker.
  zitem* firstmember = end->next == ref ? nullptr : end->next;
  zitem* lastmember = firstmember != nullptr ? prev : nullptr;
  // The run E, b, a, S becomes S, b, a, E: only the two enclosing records change places, while the
  // members stay in their reversed order.
  before->next = ref;
  if (firstmember != nullptr) {
    ref->next = firstmember;
    lastmember->next = end;
  } else {
    ref->next = end;
  }
  end->next = after;
  return end;
}

void fixreversednesting(zitem* before) { fixsection(before); }

// Builds the list in reverse order with each line and curve turned round, from the items
// themselves if move is set and from copies otherwise. Pushing to the front also reverses each
// section's enclosing records, which the last part puts right.
void reversenestedlist(bool move, zitem** input, bool renumberoutermost, zitem** output) {
  *output = nullptr;
  struct level {
    zitem* start;
    int first;
  };
  // Sections deeper than the limit are still reversed but not renumbered.
  level stack[kMaxSectionNesting + 1];
  int depth = 0;
  zitem* i = *input;
  while (i != nullptr) {
    // Must be read first, since a moved item has its link cleared and then reused by the output.
    zitem* next = i->next;
    zitem* item;
    if (move) {
      item = i;
      item->next = nullptr;
    } else {
      item = icopyitem_impl(i);
    }
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) reverselineorbezier(item);
    if (item->type == ITEM_SECTION) {
      ++depth;
      if (depth <= kMaxSectionNesting) {
        int first = 0;
        // The lowest number is taken from the first member as it stands in the input; an empty
        // section gives 0.
        if (next != nullptr && next->type != ITEM_SECEND) first = getitemnumber(next);
        stack[depth] = {item, first};
      }
    }
    // The push must come before the renumbering, which reaches the section's members through
    // item->next.
    pushitem(output, item);
    if (item->type == ITEM_SECEND && depth > 0) {
      // The outermost section is renumbered only on request; nested ones are renumbered whenever
      // their depth was recorded.
      if ((depth != 1 || renumberoutermost) && depth <= kMaxSectionNesting) {
        // The output reads backwards: a nested section shows its end marker
        // first and its reference item (a direct member) last.
        const int first = stack[depth].first;
        int last = -1;
        int nest = 0;
        for (zitem* m = item->next; m != nullptr && m != stack[depth].start; m = m->next) {
          if (m->type == ITEM_SECEND) {
            ++nest;
            continue;
          }
          // Inside a nested run everything is passed over up to the reference item that brings the
          // count back to 0. That item is a direct member and is renumbered like the others.
          if (nest > 0) {
            if (m->type != ITEM_SECTION) continue;
            if (--nest > 0) continue;
          }
          const int old = getitemnumber(m);
          if (last < 0) last = old;
          // Mirrors the numbers so that they rise again and the gaps are kept: 100, 200, 400 are
          // met as 400, 200, 100 and become 100, 300, 400.
          setitemnum(m, static_cast<uint16_t>(first + last - old));
        }
      }
      --depth;
    }
    i = next;
  }
  if (move) *input = nullptr;
  if (*output == nullptr) return;
  // The whole output is dressed up as one reversed section, with a temporary end marker in front
  // and a temporary reference item behind, so that a single call fixes every section in it.
  zitem* tmpend = nullptr;
  allocitem(&tmpend, ITEM_SECEND);
  zitem* tmpref = newsectionitem();
  pushitem(output, tmpend);
  zitem* last;
  lastitem(*output, &last);
  last->next = tmpref;
  tmpref->next = nullptr;
  zitem head{};
  head.next = *output;
  head.type = ITEM_SECEND;
  fixreversednesting(&head);
  // Now: tmpref, members..., tmpend.
  zitem* ref = head.next;
  zitem* end = ref->next;
  zitem* prev = ref;
  // Looks for the record before the temporary end marker, which becomes the end of the result once
  // its link is cut.
  while (end != tmpend) {
    prev = end;
    end = end->next;
  }
  *output = ref->next == tmpend ? nullptr : ref->next;
  if (prev != ref) prev->next = nullptr;
  // Both temporary records are out of the result by now; releasing them earlier would leave links
  // to freed memory.
  ideleteitem_impl(&tmpref);
  ideleteitem_impl(&tmpend);
}

zitemgroup* allocitemgroup() {
  zitemgroup* g = gfreegroups;
  if (g != nullptr)
    gfreegroups = g->next;
  else
    g = static_cast<zitemgroup*>(std::malloc(sizeof(zitemgroup)));
  // A recycled record comes back cleared: the fold code reads a fresh
  // group's region kind and extent before it sets them, and a kind left
  // from the record's last use would class the region wrongly.
  std::memset(g, 0, sizeof(zitemgroup));
  return g;
}

// Only the record goes back to the pool. Its items are not released, so the caller must have
// released them or passed them on before, as a reused record is cleared and would lose them.
void freeitemgroup(zitemgroup** group) {
  zitemgroup* g = *group;
  if (g == nullptr) return;
  g->next = gfreegroups;
  gfreegroups = g;
  *group = nullptr;
}

void freeitemgroups(zitemgroup* first) {
  zitemgroup* g = first;
  while (g != nullptr) {
    // Read first because freeitemgroup reuses next to link the record into the pool.
    zitemgroup* next = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
    g = next;
  }
}

int countitemgroups(const zitemgroup* first) {
  int n = 0;
  for (const zitemgroup* g = first; g != nullptr; g = g->next) ++n;
  return n;
}

// Returns the group that followed, so a walk can go on from there. Null can mean that the group
// was the last or that it was not in the list.
zitemgroup* unlinkitemgroup(zitemgroup* group, zitemgroup** list) {
  for (zitemgroup** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == group) {
      zitemgroup* after = group->next;
      *link = after;
      group->next = nullptr;
      return after;
    }
  }
  return nullptr;
}

// The group's own next link is kept, so a chain of groups is appended as a whole.
void appenditemgroup(zitemgroup* group, zitemgroup** list) {
  if (group == nullptr) return;
  zitemgroup** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = group;
}

void keeplargestitemgroup(zitemgroup** list) {
  if (*list == nullptr || (*list)->next == nullptr) return;
  zitemgroup* best = *list;
  float bestsize = 0.0f;
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    // Size is width plus height, not area: an extent of 8 by 1 counts 9 and wins over one of 4 by
    // 3, which counts 7.
    const float size = (g->extent.xmax - g->extent.xmin) + (g->extent.ymax - g->extent.ymin);
    // The first group sets the mark whatever its size. Later ones must be strictly larger, so the
    // earlier group wins a tie.
    if (g == *list || size > bestsize) {
      best = g;
      bestsize = size;
    }
  }
  zitemgroup* g = *list;
  while (g != nullptr) {
    zitemgroup* next = g->next;
    if (g != best) {
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
    }
    g = next;
  }
  // The old link may lead to a group that has just been released into the pool.
  best->next = nullptr;
  *list = best;
}

zitem* mergeitemgroups(zitemgroup** list) {
  zitem* all = nullptr;
  zitem* tail = nullptr;
  zitemgroup* g = *list;
  while (g != nullptr) {
    zitemgroup* next = g->next;
    if (g->items != nullptr) {
      appenditemtail(g->items, &all, &tail);
      // The append left the tail at the first item of this group; it has to reach the last one, or
      // the next group would cut the rest off.
      lastitem(tail, &tail);
    }
    // The items now belong to the merged list, so the record gives them up before it is released.
    g->items = nullptr;
    freeitemgroup(&g);
    g = next;
  }
  *list = nullptr;
  if (all != nullptr) closeloopgaps(all);
  return all;
}

zitem* copyitemgroups(const zitemgroup* first) {
  zitem* all = nullptr;
  zitem* tail = nullptr;
  for (const zitemgroup* g = first; g != nullptr; g = g->next) {
    zitem* t = nullptr;
    zitem* c = icopyitemlist_impl(g->items, &t);
    if (c != nullptr) {
      appenditemtail(c, &all, &tail);
      // The end of the copied chain is already known, so there is no need to walk it as the merge
      // does.
      tail = t;
    }
  }
  return all;
}

// Takes out the records without items and keeps the order of the rest.
void dropemptyitemgroups(zitemgroup** list) {
  zitemgroup** link = list;
  while (*link != nullptr) {
    zitemgroup* g = *link;
    if (g->items == nullptr) {
      *link = g->next;
      freeitemgroup(&g);
    } else {
      link = &g->next;
    }
  }
}

// Returns only the pooled records to the system; groups still in use are not touched. The pool
// ends up empty, so later allocations take new memory.
void freeitemgrouppool() {
  while (gfreegroups != nullptr) {
    zitemgroup* next = gfreegroups->next;
    std::free(gfreegroups);
    gfreegroups = next;
  }
}
