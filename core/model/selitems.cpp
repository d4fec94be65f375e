// Selected-item lists, their pools and copies, deleting what they name, the
// manufacturing layers of searches, the output list of an environment and
// the merging of box lists.
#include "core/geom/transform.h"
#include "core/model/selitems.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"

namespace {

zselitemref* refpool = nullptr;
zitemrangenode* rangepool = nullptr;
zboxnode* boxpool = nullptr;
int refpoolsize = 0;
int rangepoolsize = 0;
int boxpoolsize = 0;
// Nodes made since the core started (pooled ones included).
int refsmade = 0;
int rangesmade = 0;
int boxesmade = 0;

void poolref(zselitemref* ref) {
  freerangelist(&ref->ranges);
  ref->next = refpool;
  refpool = ref;
  ++refpoolsize;
}

zitemrangenode* newrange(int from, int to) {
  zitemrangenode* r = allocrangenode();
  r->from = static_cast<uint16_t>(from);
  r->to = static_cast<uint16_t>(to);
  r->next = nullptr;
  return r;
}

constexpr float kZeroLength = 0.005f;

}  // namespace

// ---- references and range nodes

zselitemref* allocselitemref(zselitemref** out) {
  zselitemref* ref = refpool;
  if (ref != nullptr) {
    refpool = ref->next;
    --refpoolsize;
  } else {
    ref = new zselitemref;
    ++refsmade;
  }
  if (out != nullptr) *out = ref;
  return ref;
}

zselitemref* makeselitemref(const zenviron* env, int number) { return makeselitemrefrange(env, number, number); }

zselitemref* makeselitemrefrange(const zenviron* env, int from, int to) {
  zselitemref* ref = allocselitemref(nullptr);
  icopyenviron_impl(env, &ref->env);
  ref->ranges = newrange(from, to);
  ref->next = nullptr;
  return ref;
}

void copyselitemref(const zselitemref* source, zselitemref* dest) {
  icopyenviron_impl(&source->env, &dest->env);
  dest->ranges = copyrangelist(source->ranges);
}

void copyselitemlist(const zselitemref* list, zselitemref** out) {
  *out = nullptr;
  zselitemref** tail = out;
  for (const zselitemref* ref = list; ref != nullptr; ref = ref->next) {
    zselitemref* copy = allocselitemref(nullptr);
    copyselitemref(ref, copy);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
}

int icopyselitemlst_impl(zselitemref** out, const zselitemref* list, int count, int skip) {
  if (out == nullptr) return 0;
  *out = nullptr;
  const zselitemref* ref = list;
  for (int i = 0; i < skip && ref != nullptr; ++i) ref = ref->next;
  zselitemref** tail = out;
  int copied = 0;
  for (; ref != nullptr && (count <= 0 || copied < count); ref = ref->next) {
    zselitemref* copy = allocselitemref(nullptr);
    copyselitemref(ref, copy);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
    ++copied;
  }
  return copied;
}

zselitemref** idelselitemlst_impl(zselitemref** list) {
  if (list == nullptr) return list;
  zselitemref* ref = *list;
  *list = nullptr;
  while (ref != nullptr) {
    zselitemref* next = ref->next;
    poolref(ref);
    ref = next;
  }
  return list;
}

void appendselitemref(zselitemref* ref, zselitemref** list) {
  if (ref == nullptr || list == nullptr) return;
  ref->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = ref;
}

zitemrangenode* allocrangenode() {
  zitemrangenode* r = rangepool;
  if (r != nullptr) {
    rangepool = r->next;
    --rangepoolsize;
  } else {
    r = new zitemrangenode;
    ++rangesmade;
  }
  *r = zitemrangenode{};
  return r;
}

zitemrangenode* copyrangelist(const zitemrangenode* list) {
  zitemrangenode* head = nullptr;
  zitemrangenode** tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = newrange(list->from, list->to);
    tail = &(*tail)->next;
  }
  return head;
}

void freerangelist(zitemrangenode** list) {
  if (list == nullptr) return;
  zitemrangenode* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zitemrangenode* next = r->next;
    r->next = rangepool;
    rangepool = r;
    ++rangepoolsize;
    r = next;
  }
}

void copyselection(const zselection* source, zselection* dest) {
  if (source == nullptr || dest == nullptr || source == dest) return;
  idelselitemlst_impl(&dest->refs);
  dest->mode = source->mode;
  copyselitemlist(source->refs, &dest->refs);
}

// ---- boxes

zboxnode* allocboxnode() {
  zboxnode* b = boxpool;
  if (b != nullptr) {
    boxpool = b->next;
    --boxpoolsize;
  } else {
    b = new zboxnode;
    ++boxesmade;
  }
  *b = zboxnode{};
  return b;
}

void freeboxlist(zboxnode** list) {
  if (list == nullptr) return;
  zboxnode* b = *list;
  *list = nullptr;
  while (b != nullptr) {
    zboxnode* next = b->next;
    b->next = boxpool;
    boxpool = b;
    ++boxpoolsize;
    b = next;
  }
}

void mergeboxlist(zboxnode** list, bool* merged) {
  *merged = false;
  if (list == nullptr || *list == nullptr) return;
  int n = 0;
  for (const zboxnode* b = *list; b != nullptr; b = b->next) ++n;
  zboxnode* first = *list;
  if (n > 10) {
    for (const zboxnode* b = first->next; b != nullptr; b = b->next) unionextent(&b->box, &first->box);
    freeboxlist(&first->next);
    return;
  }
  for (zboxnode* a = first; a != nullptr; a = a->next) {
    for (zboxnode** link = &a->next; *link != nullptr; link = &(*link)->next) {
      zboxnode* b = *link;
      if (!extentsoverlap(&a->box, &b->box)) continue;
      unionextent(&b->box, &a->box);
      *link = b->next;
      b->next = nullptr;
      freeboxlist(&b);
      *merged = true;
      return;
    }
  }
}

// ---- pools

void freeselitemrefpool() {
  while (refpool != nullptr) {
    zselitemref* next = refpool->next;
    delete refpool;
    refpool = next;
  }
  refpoolsize = 0;
  refsmade = 0;
}

void freerangepool() {
  while (rangepool != nullptr) {
    zitemrangenode* next = rangepool->next;
    delete rangepool;
    rangepool = next;
  }
  rangepoolsize = 0;
  rangesmade = 0;
}

void freeboxpool() {
  while (boxpool != nullptr) {
    zboxnode* next = boxpool->next;
    delete boxpool;
    boxpool = next;
  }
  boxpoolsize = 0;
  boxesmade = 0;
}

int pooledselitemrefs() { return refpoolsize; }
int pooledrangenodes() { return rangepoolsize; }
int pooledboxnodes() { return boxpoolsize; }
int selnodesinuse() { return refsmade - refpoolsize + rangesmade - rangepoolsize + boxesmade - boxpoolsize; }

// ---- deleting what a selection names

namespace {

// Deletes the items numbered from..to of a section, each next existing
// number up to and with the range's end. Returns how many.
int deleterange(zitemtree* section, int from, int to) {
  int deleted = 0;
  int n = 0;
  for (nextitemnum(section, from < 1 ? 1 : from, &n); n <= to && n <= kMaxItemNumber;
       nextitemnum(section, n + 1, &n)) {
    deleteitembynum(section, n);
    ++deleted;
  }
  return deleted;
}

}  // namespace

void deleteitemsbyrefs(zdoc_tag* doc, const zselitemref* list) {
  if (doc == nullptr) return;
  // Every path is taken before anything is deleted: deleting may take the
  // nodes of later references with it.
  std::vector<std::string> paths;
  for (const zselitemref* ref = list; ref != nullptr; ref = ref->next) {
    char path[4096];
    getenvironpath(&ref->env, path, sizeof path);
    paths.emplace_back(path);
  }
  size_t i = 0;
  for (const zselitemref* ref = list; ref != nullptr && msgok(); ref = ref->next, ++i) {
    zenviron env;
    findsectionbyname(paths[i].data(), static_cast<int>(paths[i].size()), &doc->workenv, &env);
    if (!msgok() || env.node == nullptr) return;
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      undosaverangecong(doc, env.node, r->from, r->to);
      deleterange(env.node, r->from, r->to);
    }
  }
}

int deleteselectedranges(zdoc_tag* doc, const zselection* selection, bool record) {
  if (selection == nullptr) return 0;
  int deleted = 0;
  for (const zselitemref* ref = selection->refs; ref != nullptr; ref = ref->next) {
    if (ref->env.node == nullptr) continue;
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      if (record && doc != nullptr && doc->undo.recording != 0)
        undorecorditems(doc, &ref->env, r->from, r->to, true, true);
      deleted += deleterange(ref->env.node, r->from, r->to);
    }
  }
  return deleted;
}

void deletefilteredsections(zitemtree* section, const zseldata* filter) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  // Each pass deletes what the filter takes; a pass that deletes nothing
  // ends the work, so items the deletion cannot take never loop it.
  for (;;) {
    zsearch* state = nullptr;
    startnearsearch(&env, nullptr, 0.005f, filter, 0, &identitytrans, 0, &state);
    zselection selection{6, nullptr};
    buildselection(nullptr, 6, &state, &selection);
    if (state != nullptr) endsearch(&state);
    const int deleted = msgok() ? deleteselectedranges(doc, &selection, true) : 0;
    idelselitemlst_impl(&selection.refs);
    if (deleted == 0 || !msgok()) return;
  }
}

int iDeleteZeroLength_impl(zdoc_tag* doc, int flag) {
  if (doc == nullptr) return 0;
  int counted = 0;
  for (;;) {
    zsearch* state = nullptr;
    startnearsearch(&doc->workenv, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &state);
    zitem* item = nullptr;
    bool deleted = false;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      const bool marker = item->type == ITEM_SECTION || item->type == ITEM_SECEND;
      if (!marker && (item->type == ITEM_LINE || item->type == ITEM_BEZIER) && itemlength(item) < kZeroLength) {
        ++counted;
        if (flag != 0) {
          zitemtree* section = searchsectionnode(state);
          const int number = getitemnumber(item);
          endsearch(&state);
          deleteitembynum(section, number);
          deleted = true;
          break;
        }
      }
      if (marker) ideleteitem_impl(&item);
    }
    if (!deleted || !msgok()) return counted;
  }
}

// ---- layers

int layeritemnumber(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return 0;
  zenviron env;
  findsectionbyname(name, static_cast<int>(std::strlen(name)), &doc->workenv, &env);
  if (!msgok() || env.node == nullptr || env.node->header == nullptr) {
    clearmsg();
    return 0;
  }
  return env.node->firstnum;
}

namespace {

void addlayer(zsearch* search, int number) {
  if (number <= 0 || search->refcount >= kSearchRefRanges) return;
  search->reffrom[search->refcount] = static_cast<uint16_t>(number);
  search->refto[search->refcount] = static_cast<uint16_t>(number);
  ++search->refcount;
}

void addtoplayer(zdoc_tag* doc, zsearch* search, const char* name) {
  zitemtree* node = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, name) : nullptr;
  if (node != nullptr) addlayer(search, node->firstnum);
}

}  // namespace

void collectdiestriplayers(zdoc_tag* doc, zsearch* search) {
  if (doc == nullptr || search == nullptr) return;
  search->refcount = 0;
  for (const char* name : {"L1", "DIE", "STRIP"}) addlayer(search, layeritemnumber(doc, name));
}

void collectrulepathlayers(zdoc_tag* doc, zsearch* search) {
  if (doc == nullptr || search == nullptr) return;
  zitemtree* node = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "RULEPATH") : nullptr;
  if (node != nullptr && node->extent.xmin < UNSETEXTENT && node->left != nullptr) {
    search->refcount = 0;
    addlayer(search, node->firstnum);
    return;
  }
  collectdiestriplayers(doc, search);
}

void collectsheetlayers(zdoc_tag* doc, zsearch* search) {
  if (doc == nullptr || search == nullptr) return;
  search->refcount = 0;
  for (const char* name : {"SHEET", "L1", "STRIP"}) addlayer(search, layeritemnumber(doc, name));
}

void collectmfglayers(zdoc_tag* doc, int mode, zsearch* search) {
  if (doc == nullptr || search == nullptr) return;
  search->refcount = 0;
  if (mode == -2) addtoplayer(doc, search, "L1");
  for (const char* name : {"DIE", "STRIP", "VARNISH", "USER1", "USER2", "USER3"}) addtoplayer(doc, search, name);
  for (int k = 1;; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "L1O%d", k);
    zitemtree* node = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, name) : nullptr;
    if (node == nullptr) break;
    addlayer(search, node->firstnum);
  }
}

void setitemsfromsectionnames(zdoc_tag* doc, int count, const char* const* names, zseldata* filter) {
  if (filter == nullptr) return;
  zselblock* block = findselblock(filter, SELK_ITEMS);
  if (block == nullptr) {
    block = allocselblock();
    block->kind = SELK_ITEMS;
    block->nextblock = filter->blocks;
    filter->blocks = block;
  } else {
    freeselranges(&block->nextrange);
  }
  block->u.i.rangefrom = 10;
  block->u.i.rangeto = 20;
  zselblock** tail = &block->nextrange;
  for (int i = 0; i < count && doc != nullptr && names != nullptr; ++i) {
    if (names[i] == nullptr || names[i][0] == '\0') continue;
    const int number = layeritemnumber(doc, names[i]);
    if (number <= 0) continue;
    zselblock* range = allocselblock();
    range->kind = SELK_ITEMS;
    range->u.i.rangefrom = static_cast<int16_t>(number);
    range->u.i.rangeto = static_cast<int16_t>(number);
    *tail = range;
    tail = &range->nextrange;
  }
  clearmsg();
}

// ---- output list of an environment

void collectplotitems(const zenviron* env, zitem** list) {
  if (env == nullptr || list == nullptr) return;
  zitem** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  int recode = 0;
  int lock = 0;
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      const zsectionitem* s = assection(item);
      if (lock == 0) {
        const int classcode = s->typecode;
        if (classcode == 798) {
          skipsearchnode(state);
        } else if (classcode >= 1001 && classcode <= 1999) {
          recode = classcode - 1000;
          const int stroke = s->include != 0 ? 0 : s->u.sub.strokecode;
          if (stroke >= 11 && stroke <= 19) lock = state->sectionlevel + 1;
        }
      }
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECEND) {
      if (lock != 0 && state->sectionlevel < lock) lock = 0;
      ideleteitem_impl(&item);
      continue;
    }
    zitemhdr* h = ashdr(item);
    if (h->typecode == 99) {
      ideleteitem_impl(&item);
      continue;
    }
    if (recode != 0) {
      const bool annotation = item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
      const int code = h->typecode;
      if (annotation && code >= 41 && code <= 79) {
        const int value = code * 1000 + recode - 39000;
        if (value >= INT16_MIN && value <= INT16_MAX) h->typecode = static_cast<int16_t>(value);
      } else {
        h->typecode = static_cast<int16_t>(1000 + recode);
      }
    }
    item->next = nullptr;
    *tail = item;
    tail = &item->next;
  }
}

void foreachrefnode(
    const zselitemref* list,
    const std::function<void(const zselitemref& entry, zitemtree* section, int number, zitemtree* node)>& fn) {
  for (const zselitemref* e = list; e != nullptr; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
      foreachnumbernode(section, r->from > 0 ? r->from : 1, r->to < 30000 ? r->to : 30000,
                        [&](int n, zitemtree* node) { fn(*e, section, n, node); });
  }
}
