// Undo records: the snapshots command handlers make of what they change, the
// congruence ranges and redraw hints the same calls feed, and the NEWITEMS
// and OLDITEMS verbs.
#include "core/model/undorecords.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/handlers.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zdoc_tag* familytop(zdoc_tag* doc) {
  return doc != nullptr && doc->docchaintop != nullptr ? doc->docchaintop : doc;
}

bool recordingon(const zdoc_tag* doc) {
  return doc != nullptr && doc->undo.recording != 0 && doc->undo.undolist != nullptr;
}

bool congruenceon(const zdoc_tag* doc) { return doc->congruencecount > 0; }

bool hintson() { return getguirunning() != 0 && curviewhints() != nullptr; }

// The section that holds a node: its first ancestor with a header.
zitemtree* holdingsection(const zitemtree* node) {
  zitemtree* p = node != nullptr ? node->parent : nullptr;
  while (p != nullptr && p->header == nullptr) p = p->parent;
  return p;
}

zitemtree* itemnode(const zenviron* env, int itemnum) {
  zitemtree* node = nullptr;
  if (env != nullptr && env->node != nullptr) finditembynum(env->node, itemnum, &node);
  return node;
}

// The item a node stands for: its leaf item, or a section reference item made
// for a sub-section or include (owned by the caller: *made).
const zitem* nodeitem(const zitemtree* node, zitem** made) {
  *made = nullptr;
  if (node == nullptr) return nullptr;
  if (node->header != nullptr) {
    *made = sectionitemfromnode(node);
    return *made;
  }
  return node->kind == TREE_LEAF ? node->item : nullptr;
}

void hintsavednode(zdoc_tag* doc, const zenviron* env, const zitemtree* node) {
  zitem* made = nullptr;
  const zitem* item = nodeitem(node, &made);
  if (item != nullptr) hintsaveditem(doc, node, item, env);
  ideleteitem_impl(&made);
}

void hintnode(const zenviron* env, const zitemtree* node) {
  zitem* made = nullptr;
  const zitem* item = nodeitem(node, &made);
  if (item != nullptr) hintitem(item, env);
  ideleteitem_impl(&made);
}

// The newest command record, made when the step holds none yet (or only
// saved variables, which are kept at the end of the list).
zundocmd* newestcommand(zdoc_tag* doc) {
  zundostep* step = doc->undo.undolist;
  if (step->commands == nullptr || step->commands->kind != 0) {
    addundocmd(doc, 0);
    if (step->commands != nullptr) {
      freelongstr(&step->commands->text);
      step->commands->code = kUndoEmptyCode;
    }
  }
  return step->commands;
}

bool listholds(const zundosnap* list, const zundosnap* node) {
  for (; list != nullptr; list = list->next) {
    if (list == node) return true;
  }
  return false;
}

// The last range of the record's after list when it is known: the list
// still starts where it did when the range was appended.
zundosnap* knownafterend(const zundocmd* rec) {
  if (rec->aftertail == nullptr || rec->after == nullptr || rec->afterhead != rec->after) return nullptr;
  return rec->aftertail->next == nullptr ? rec->aftertail : nullptr;
}

void imageuse(zitem* item, int delta) {
  zimageitem* image = asimage(item);
  zimageitem* counter = image->shared != nullptr ? reinterpret_cast<zimageitem*>(image->shared) : image;
  counter->usecount += delta;
  if (counter->usecount < 0) counter->usecount = 0;
}

void appendcopy(zitem* item, zitem*** tail) {
  item->next = nullptr;
  **tail = item;
  *tail = &item->next;
}

void copyrange(zdoc_tag* family, zitemtree* section, int first, int last, bool nested, zitem*** tail) {
  int n = 0;
  for (nextitemnum(section, first < 0 ? 0 : first, &n); n <= last && n <= kMaxItemNumber;
       nextitemnum(section, n + 1, &n)) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr) continue;
    if (node->header == nullptr) {
      if (node->kind != TREE_LEAF || node->item == nullptr) continue;
      zitem* copy = icopyitem_impl(node->item);
      if (copy->type == ITEM_IMAGE) imageuse(copy, 1);
      appendcopy(copy, tail);
      continue;
    }
    zitem* ref = sectionitemfromnode(node);
    appendcopy(ref, tail);
    if (node->header->placement != nullptr) {
      // The copy keeps the placed design alive while the tree lets it go.
      if (zdoc_tag* placed = node->header->placement->document) ++placed->usecount;
      continue;
    }
    if (nested) copyrange(family, node, 0, kNoItemAbove, true, tail);
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    appendcopy(end, tail);
  }
}

}  // namespace

// ---- item copies of snapshots

void copysnapitems(zdoc_tag* family, zitemtree* section, int first, int last, bool nested, zitem** list) {
  if (section == nullptr || list == nullptr) return;
  zitem** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  copyrange(family, section, first, last, nested, &tail);
}

void releasesnapitem(zdoc_tag* family, zitem* item) {
  if (item == nullptr) return;
  if (item->type == ITEM_IMAGE) {
    imageuse(item, -1);
  } else if (item->type == ITEM_SECTION && assection(item)->include != 0 && family != nullptr) {
    char name[sizeof assection(item)->u.filename];
    std::memcpy(name, assection(item)->u.filename, sizeof name);
    name[sizeof name - 1] = '\0';
    zdoc_tag* placed = igetdocdata1_impl(family, name);
    if (placed != nullptr && placed != family) {
      --placed->usecount;
      if (placed->usecount <= 0 && placed->dockind == 2) deletedoc(placed);
    }
  }
}

void freesnapitems(zdoc_tag* family, zitem** list) {
  if (list == nullptr) return;
  zitem* item = *list;
  *list = nullptr;
  while (item != nullptr) {
    zitem* next = item->next;
    releasesnapitem(family, item);
    ideleteitem_impl(&item);
    item = next;
  }
}

zitem* copysnapitemlist(zdoc_tag* family, const zitem* list) {
  zitem* head = nullptr;
  zitem** tail = &head;
  for (const zitem* item = list; item != nullptr; item = item->next) {
    zitem* copy = icopyitem_impl(item);
    if (copy->type == ITEM_IMAGE) imageuse(copy, 1);
    if (copy->type == ITEM_SECTION && assection(copy)->include != 0 && family != nullptr) {
      char name[sizeof assection(copy)->u.filename];
      std::memcpy(name, assection(copy)->u.filename, sizeof name);
      name[sizeof name - 1] = '\0';
      zdoc_tag* placed = igetdocdata1_impl(family, name);
      if (placed != nullptr && placed != family) ++placed->usecount;
    }
    appendcopy(copy, &tail);
  }
  return head;
}

// ---- the core of all recording

void undorecorditems(zdoc_tag* doc, const zenviron* env, int first, int last, bool before, bool nested) {
  if (doc == nullptr || env == nullptr || env->node == nullptr || doc->undo.undolist == nullptr) return;
  zundoinfo* info = &doc->undo;
  zundocmd* rec = newestcommand(doc);
  if (rec == nullptr) return;
  if (rec->text != nullptr) rec->code = gwork->parsedcmd.cmdcode;
  zitemtree* section = env->node;
  const uint8_t kind = before ? 1 : 0;
  const bool same = section == info->lastsection && kind == info->lastkind;
  info->lastkind = kind;
  char path[4096];
  getenvironpath(env, path, sizeof path);
  const int pathlen = static_cast<int>(std::strlen(path));
  zundosnap* node = nullptr;
  // The last snapshot of the same kind, when it still belongs to the newest
  // record and names the same section (section records move as their parents
  // grow, and a record can be reused).
  auto lastofsection = [&]() -> zundosnap* {
    zundosnap* last_ = before ? info->lastbefore : info->lastafter;
    const bool held = last_ != nullptr && ((!before && last_ == knownafterend(rec)) ||
                                           listholds(before ? rec->before : rec->after, last_));
    if (!held || longstrlen(last_->path) != pathlen) return nullptr;
    char known[4096];
    int16_t n = 0;
    igettextstr_impl(last_->path, known, &n);
    return n == pathlen && std::memcmp(known, path, static_cast<size_t>(n)) == 0 ? last_ : nullptr;
  };
  if (same && !before) {
    // New items already recorded by the routine that placed them: a second
    // snapshot of them would undo (and redo) them twice.
    const zundosnap* last_ = lastofsection();
    if (last_ != nullptr && last_->first <= first && last_->last >= last) return;
  }
  // A neighbouring range of the same kind grows the last snapshot.
  if (same && first == info->nextitem) node = lastofsection();
  if (node == nullptr) {
    node = allocundosnap();
    node->family = familytop(env->document != nullptr ? env->document : doc);
    node->first = static_cast<int16_t>(first);
    node->counter = static_cast<int16_t>(lastitemnum(section));
    makelongstr(path, pathlen, &node->path);
    info->lastsection = section;
    if (!same && (first < 1 || previtemnum(section, first - 1, nullptr) == 0)) node->first = 0;
    if (before) {
      node->next = rec->before;
      rec->before = node;
      info->lastbefore = node;
    } else {
      zundosnap* end = knownafterend(rec);
      zundosnap** tail = end != nullptr ? &end->next : &rec->after;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = node;
      rec->aftertail = node;
      rec->afterhead = rec->after;
      info->lastafter = node;
    }
  }
  node->last = static_cast<uint16_t>(last);
  info->nextitem = static_cast<int16_t>(nextitemnum(section, last + 1, nullptr));
  if (before) copysnapitems(node->family, section, first, last, nested, &node->items);
}

// ---- wrappers

void undosaveitem(zdoc_tag* doc, const zenviron* env, int itemnum) {
  if (!recordingon(doc) || env == nullptr) return;
  if (hintson()) hintsavednode(doc, env, itemnode(env, itemnum));
  undorecorditems(doc, env, itemnum, itemnum, true, true);
  if (congruenceon(doc)) congruenceitem(doc, env, itemnum);
}

void undorecordnode(zdoc_tag* doc, zitemtree* node) {
  if (!recordingon(doc) || node == nullptr) return;
  zitemtree* section = holdingsection(node);
  if (section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  undorecorditems(doc, &env, node->firstnum, node->firstnum, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &env, node->firstnum);
  if (hintson()) hintnode(nullptr, node);
}

void undorecorditem(zdoc_tag* doc, const zenviron* env, const zitem* item) {
  if (!recordingon(doc) || env == nullptr || item == nullptr) return;
  const int n = getitemnumber(item);
  undorecorditems(doc, env, n, n, false, false);
  if (congruenceon(doc)) congruenceitem(doc, env, n);
  if (hintson()) hintitem(item, env);
}

void undorecordenvitem(zdoc_tag* doc, const zenviron* env, int itemnum) {
  if (!recordingon(doc) || env == nullptr) return;
  undorecorditems(doc, env, itemnum, itemnum, false, false);
  if (congruenceon(doc)) congruenceitem(doc, env, itemnum);
  if (hintson()) hintnode(env, itemnode(env, itemnum));
}

void undorecordcuritem(zdoc_tag* doc, int itemnum) {
  zview_tag* view = getcurview();
  if (!recordingon(doc) || view == nullptr) return;
  undorecorditems(doc, &view->workenv, itemnum, itemnum, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &view->workenv, itemnum);
  if (hintson()) hintselected(&view->workenv, itemnum);
}

void undorecordplaced(zdoc_tag* doc, zitemtree* section, int itemnum) {
  zview_tag* view = getcurview();
  if (section == nullptr || (view != nullptr && view->workenv.node == section)) {
    undorecordcuritem(doc, itemnum);
    return;
  }
  if (!recordingon(doc)) return;
  zenviron env;
  initenviron(doc, section, &env);
  undorecorditems(doc, &env, itemnum, itemnum, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &env, itemnum);
  if (hintson()) hintselected(&env, itemnum);
}

void undorecordrange(zdoc_tag* doc, const zenviron* env, int a, int b) {
  if (!recordingon(doc) || env == nullptr) return;
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  undorecorditems(doc, env, lo, hi, false, false);
  if (congruenceon(doc)) congruencerange(doc, env->node, lo, hi);
  if (hintson()) hintrange(doc, env, lo, hi);
}

void undosavesection(zdoc_tag* doc, zitemtree* node) {
  if (!recordingon(doc) || node == nullptr) return;
  zitemtree* section = holdingsection(node);
  if (section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  if (hintson()) hintsavednode(doc, &env, node);
  undorecorditems(doc, &env, node->firstnum, node->firstnum, true, true);
  if (congruenceon(doc)) congruenceitem(doc, &env, node->firstnum);
}

void undorecordsectionall(zdoc_tag* doc, const zenviron* env) {
  if (!recordingon(doc) || env == nullptr) return;
  undorecorditems(doc, env, 1, kMaxItemNumber, false, false);
  if (congruenceon(doc)) congruencerange(doc, env->node, 1, kMaxItemNumber);
  if (hintson()) hintrange(doc, env, 1, kMaxItemNumber);
}

void undosavelastitem(zdoc_tag* doc) {
  zview_tag* view = getcurview();
  if (!recordingon(doc) || view == nullptr) return;
  const int n = lastitemnum(view->workenv.node);
  undorecorditems(doc, &view->workenv, n, n, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &view->workenv, n);
  if (hintson()) hintselected(&view->workenv, n);
}

void undosavefounditem(zdoc_tag* doc, zsearch* state, const zitem* item) {
  if (!recordingon(doc) || state == nullptr || item == nullptr) return;
  const zenviron* env = &state->environment;
  const int n = getitemnumber(item);
  // The search hands out copies in top-level coordinates.
  if (hintson()) hintsaveditem(doc, nullptr, item, nullptr);
  undorecorditems(doc, env, n, n, true, true);
  if (congruenceon(doc)) congruenceitem(doc, env, n);
}

void undosaveiteminsection(zdoc_tag* doc, zitemtree* section, int itemnum) {
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  undosaveitem(doc, &env, itemnum);
}

void undosavenode(zdoc_tag* doc, zitemtree* node) {
  if (!recordingon(doc) || node == nullptr) return;
  zitemtree* section = holdingsection(node);
  if (section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  undorecorditems(doc, &env, node->firstnum, node->firstnum, true, true);
  if (congruenceon(doc)) congruenceitem(doc, &env, node->firstnum);
}

void undosaverange(zdoc_tag* doc, const zenviron* env, int first, int last) {
  if (!recordingon(doc) || env == nullptr) return;
  undorecorditems(doc, env, first, last, true, true);
}

void undosaverangehinted(zdoc_tag* doc, const zenviron* env, int first, int last) {
  if (!recordingon(doc) || env == nullptr) return;
  if (hintson()) hintrange(doc, env, first, last);
  undorecorditems(doc, env, first, last, true, true);
}

void undosaverangein(const zenviron* env, zdoc_tag* doc, zitemtree* section, int first, int last, bool hinted) {
  if (!recordingon(doc) || section == nullptr) return;
  zenviron e;
  if (env != nullptr) {
    icopyenviron_impl(env, &e);
    e.node = section;
  } else {
    initenviron(doc, section, &e);
  }
  if (hinted && hintson()) hintrange(doc, &e, first, last);
  undorecorditems(doc, &e, first, last, true, true);
}

void undosaverangecong(zdoc_tag* doc, zitemtree* section, int first, int last) {
  if (!recordingon(doc) || section == nullptr) return;
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  if (hintson()) hintrange(doc, &env, first, last);
  undorecorditems(doc, &env, first, last, true, true);
  if (congruenceon(doc)) congruencerange(doc, section, first, last);
}

void undosavearguments(zdoc_tag* doc) {
  zview_tag* view = getcurview();
  if (!recordingon(doc) || view == nullptr) return;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  for (const zselitemref* ref = refs; ref != nullptr && msgok(); ref = ref->next) {
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      if (hintson()) hintrange(doc, &ref->env, r->from, r->to);
      undorecorditems(doc, &ref->env, r->from, r->to, true, true);
      if (congruenceon(doc)) congruencerange(doc, ref->env.node, r->from, r->to);
    }
  }
  idelselitemlst_impl(&refs);
}

void undorecordrangein(const zenviron* env, zdoc_tag* doc, zitemtree* section, int first, int last) {
  if (!recordingon(doc) || section == nullptr) return;
  zenviron e;
  if (env != nullptr) {
    icopyenviron_impl(env, &e);
    e.node = section;
  } else {
    initenviron(doc, section, &e);
  }
  undorecorditems(doc, &e, first, last, false, false);
}

void undorecordrangehinted(zdoc_tag* doc, zitemtree* section, int first, int last) {
  if (!recordingon(doc) || section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  undorecorditems(doc, &env, first, last, false, false);
  if (congruenceon(doc)) congruencerange(doc, section, first, last);
  if (hintson()) hintrange(doc, &env, first, last);
}

void undorecordnodeitem(zdoc_tag* doc, zitemtree* node) {
  if (!recordingon(doc) || node == nullptr) return;
  zitemtree* section = holdingsection(node);
  if (section == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  undorecorditems(doc, &env, node->firstnum, node->firstnum, false, false);
  if (congruenceon(doc)) congruencenode(doc, node);
  if (hintson()) {
    hintrange(doc, &env, node->firstnum, node->firstnum);
    mergehints(curviewhints());
  }
}

void undorecordkeyitem(zdoc_tag* doc) {
  zview_tag* view = getcurview();
  if (!recordingon(doc)) return;
  zenviron env;
  int n = 0;
  if (haskey(KEY_ITEMREF)) {
    resolveitemref(doc, &env, &n);
  } else if (haskey(KEY_ITEM) && view != nullptr) {
    int16_t number = 0;
    int16_t step = 0;
    getkeyitemnum(KEY_ITEM, &number, getdocunitscale(), &step);
    icopyenviron_impl(&view->workenv, &env);
    n = number;
  } else {
    return;
  }
  if (!msgok() || n <= 0) return;
  undorecorditems(doc, &env, n, n, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &env, n);
  if (hintson()) hintrange(doc, &env, n, n);
}

void undorecordclippeditem(zdoc_tag* doc, int itemnum) {
  zview_tag* view = getcurview();
  if (!recordingon(doc) || view == nullptr) return;
  undorecorditems(doc, &view->workenv, itemnum, itemnum, false, false);
  if (congruenceon(doc)) congruenceitem(doc, &view->workenv, itemnum);
  if (getguirunning() != 0 && curviewhints() != nullptr) hintselected(&view->workenv, itemnum);
}

void extendundoextent(zdoc_tag* doc, zitemtree* node) {
  if (doc == nullptr || node == nullptr || doc->undo.undolist == nullptr) return;
  zundocmd* rec = doc->undo.undolist->commands;
  if (rec == nullptr || rec->kind != 0) return;
  if (node->extent.xmin < 1e10f) unionextent(&node->extent, &rec->extent);
  if (hintson()) hintnode(nullptr, node);
}

// ---- sections recorded whole

zundosnapmark markundosnaps(zdoc_tag* doc) {
  zundosnapmark mark;
  if (!recordingon(doc)) return mark;
  zundocmd* rec = doc->undo.undolist->commands;
  if (rec == nullptr || rec->kind != 0) return mark;
  mark.rec = rec;
  mark.before = rec->before;
  for (zundosnap* s = rec->after; s != nullptr; s = s->next) mark.after = s;
  return mark;
}

void dropundosnapsbelow(zdoc_tag* doc, const zundosnapmark& mark, zitemtree* section) {
  if (!recordingon(doc) || mark.rec == nullptr || section == nullptr) return;
  zundocmd* rec = doc->undo.undolist->commands;
  while (rec != nullptr && rec != mark.rec) rec = rec->next;
  if (rec == nullptr || rec->kind != 0) return;
  zenviron env;
  initenviron(doc, section, &env);
  char path[4096];
  getenvironpath(&env, path, sizeof path);
  const std::string top = path;
  if (top.empty() || top == ":") return;
  auto below = [&](const zundosnap* s) {
    const std::string p = longstrtext(s->path);
    return p.compare(0, top.size(), top) == 0 && (p.size() == top.size() || p[top.size()] == ':');
  };
  // The before list grows at its head, the after list at its end: the
  // mark's nodes must still be there, or nothing is known to be new.
  bool beforeknown = mark.before == nullptr;
  for (const zundosnap* s = rec->before; s != nullptr && !beforeknown; s = s->next) beforeknown = s == mark.before;
  bool afterknown = mark.after == nullptr;
  for (const zundosnap* s = rec->after; s != nullptr && !afterknown; s = s->next) afterknown = s == mark.after;
  bool dropped = false;
  auto drop = [&](zundosnap** slot) {
    zundosnap* s = *slot;
    *slot = s->next;
    s->next = nullptr;
    freeundosnap(s);
    dropped = true;
  };
  if (beforeknown) {
    for (zundosnap** slot = &rec->before; *slot != nullptr && *slot != mark.before;) {
      if (below(*slot)) drop(slot);
      else slot = &(*slot)->next;
    }
  }
  if (afterknown) {
    zundosnap** slot = mark.after != nullptr ? &mark.after->next : &rec->after;
    while (*slot != nullptr) {
      if (below(*slot)) drop(slot);
      else slot = &(*slot)->next;
    }
  }
  if (!dropped) return;
  forgetafterend(rec);
  // A dropped range must not be grown by the next recording.
  zundoinfo* info = &doc->undo;
  info->lastbefore = nullptr;
  info->lastafter = nullptr;
  info->lastsection = nullptr;
}

// ---- NEWITEMS and OLDITEMS

namespace {

void recordcmdranges(zdoc_tag* doc, bool before) {
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  openundostep(doc);
  if (!recordingon(doc)) return;
  const zkeyslot& free = keyslot(kFreeValuesKey);
  char failed[6];
  std::memset(failed, ' ', sizeof failed);
  for (int t = 0; t < free.textcount && msgok(); ++t) {
    int length = 0;
    const char* text = cmdtextslot(free.firsttext + t, &length);
    const int v = free.firstvalue + 2 * t;
    if (text == nullptr || free.valuecount < 2 * t + 2) {
      setmsg("UIDMIS");
      break;
    }
    int16_t first = 0;
    int16_t last = 0;
    getkeyhundredths2(v, &first);
    if (msgok()) getkeyhundredths2(v + 1, &last);
    if (!msgok()) break;
    zenviron env;
    findsectionbyname(text, length, &view->workenv, &env);
    if (!msgok() || env.node == nullptr) {
      // This range is skipped; the others are still recorded.
      if (failed[0] == ' ') std::memcpy(failed, msgok() ? "USNNOT" : gwork->messagecode, sizeof failed);
      clearmsg();
      continue;
    }
    hintrange(doc, &env, first, last);
    undorecorditems(doc, &env, first, last, before, before);
  }
  if (msgok() && failed[0] != ' ') std::memcpy(gwork->messagecode, failed, sizeof failed);
}

}  // namespace

void cmdnewitems(zdoc_tag* doc, int /*mode*/) { recordcmdranges(doc, false); }

void cmdolditems(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (haskey(KEY_DELETE)) {
    zundostep* step = doc->undo.undolist;
    if (step == nullptr || step->commands == nullptr) return;
    zundocmd* rec = step->commands;
    step->commands = rec->next;
    doc->undo.lastbefore = nullptr;
    doc->undo.lastafter = nullptr;
    doc->undo.lastsection = nullptr;
    freeundocmd(rec);
    return;
  }
  recordcmdranges(doc, true);
}

// ---- sections renamed outside the history

namespace {

std::string pathofnode(zdoc_tag* doc, zitemtree* node) {
  zenviron env;
  initenviron(doc, node, &env);
  char path[4096];
  getenvironpath(&env, path, sizeof path);
  return path;
}

template <typename F>
void foreachsnap(zundocmd* list, F&& f) {
  for (zundocmd* rec = list; rec != nullptr; rec = rec->next) {
    for (zundosnap* s = rec->before; s != nullptr; s = s->next) f(s);
    for (zundosnap* s = rec->after; s != nullptr; s = s->next) f(s);
  }
}

}  // namespace

void undosectionsrenamed(zdoc_tag* doc, zitemtree* const* nodes, const char* oldnames, int count) {
  if (doc == nullptr || nodes == nullptr || oldnames == nullptr || count <= 0) return;
  zundoinfo* info = &doc->undo;
  if (info->undolist == nullptr && info->redolist == nullptr && info->redoqueue == nullptr) return;
  const size_t n = static_cast<size_t>(count);
  std::vector<std::string> newpaths(n);
  std::vector<std::array<char, 10>> newnames(n);
  for (size_t k = 0; k < n; ++k) {
    if (nodes[k] == nullptr || nodes[k]->header == nullptr) continue;
    newpaths[k] = pathofnode(doc, nodes[k]);
    std::memcpy(newnames[k].data(), nodes[k]->header->name, 10);
  }
  // The old paths are read with every old name back in place (a renamed
  // piece may sit below another), and kept only where the old path led to
  // that very section: a sibling that kept the same name would have been
  // found first and stays what the path names.
  for (size_t k = 0; k < n; ++k)
    if (nodes[k] != nullptr && nodes[k]->header != nullptr) std::memcpy(nodes[k]->header->name, oldnames + 10 * k, 10);
  // The lookups below report nothing to the caller.
  char message[sizeof gwork->messagecode];
  std::memcpy(message, gwork->messagecode, sizeof message);
  // Paths kept relative to the working section (a view's section, the
  // sections of selection texts) are read against its old path.
  char work[4096];
  getenvironpath(&doc->workenv, work, sizeof work);
  const std::string oldwork = work;
  std::unordered_map<std::string, std::string> moved;
  for (size_t k = 0; k < n; ++k) {
    if (nodes[k] == nullptr || nodes[k]->header == nullptr) continue;
    std::string old = pathofnode(doc, nodes[k]);
    if (old == newpaths[k]) continue;
    zenviron found;
    char code[6];
    lookupsection(static_cast<int>(old.size()), old.data(), &doc->workenv, &found, code);
    if (code[0] == ' ' && found.node == nodes[k]) moved.emplace(std::move(old), newpaths[k]);
  }
  for (size_t k = 0; k < n; ++k)
    if (nodes[k] != nullptr && nodes[k]->header != nullptr) std::memcpy(nodes[k]->header->name, newnames[k].data(), 10);
  std::memcpy(gwork->messagecode, message, sizeof message);
  if (moved.empty()) return;
  getenvironpath(&doc->workenv, work, sizeof work);
  const std::string newwork = work;
  // Each path is mapped once, by its deepest renamed section, so that names
  // exchanged between pieces never chain.
  auto renamedpath = [&](std::string* path) {
    for (size_t end = path->size(); end > 0; --end) {
      if (end < path->size() && (*path)[end] != ':') continue;
      const auto hit = moved.find(path->substr(0, end));
      if (hit == moved.end()) continue;
      *path = hit->second + path->substr(end);
      return true;
    }
    return false;
  };
  auto within = [](const std::string& base, const std::string& rel) {
    if (rel.empty()) return base;
    if (rel[0] == ':') return rel;
    return (base.empty() || base == ":" ? std::string(":") : base + ":") + rel;
  };
  auto relative = [&](const std::string& path) {
    if (path == newwork) return std::string();
    const std::string prefix = newwork.empty() || newwork == ":" ? std::string(":") : newwork + ":";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
  };
  // A relative path that names a renamed section, or one whose working
  // section itself was renamed, written again against the new names; a
  // whole path stays whole.
  auto renamedrelative = [&](std::string* rel) {
    if (!rel->empty() && (*rel)[0] == ':') return renamedpath(rel);
    std::string path = within(oldwork, *rel);
    const bool hit = renamedpath(&path);
    if (!hit && oldwork == newwork) return false;
    const std::string now = relative(path);
    if (now == *rel) return false;
    *rel = now;
    return true;
  };
  auto settext = [](zlongstring** text, const std::string& now) {
    freelongstr(text);
    if (!now.empty()) makelongstr(now.data(), static_cast<int>(now.size()), text);
  };
  auto remap = [&](zundosnap* s) {
    std::string path = longstrtext(s->path);
    if (!path.empty() && renamedpath(&path)) settext(&s->path, path);
  };
  auto remapview = [&](zundocmd* list) {
    for (zundocmd* rec = list; rec != nullptr; rec = rec->next) {
      std::string path = longstrtext(rec->sectionpath);
      if (!path.empty() && renamedrelative(&path)) settext(&rec->sectionpath, path);
    }
  };
  // Selection texts are "(path,ranges)" groups; groups without a path or
  // with one climbing from the working section ("^") are kept as they are.
  auto remapselections = [&](zundostep* step) {
    for (zundosel* sel = step->selections; sel != nullptr; sel = sel->next) {
      const std::string text = longstrtext(sel->text);
      std::string out;
      bool changed = false;
      size_t at = 0;
      while (at < text.size()) {
        const size_t open = text.find('(', at);
        if (open == std::string::npos) break;
        const size_t comma = text.find_first_of(",)", open + 1);
        if (comma == std::string::npos) break;
        out.append(text, at, open + 1 - at);
        std::string path = text.substr(open + 1, comma - open - 1);
        const char first = path.empty() ? '\0' : path[0];
        std::string now = path;
        if (((first >= 'A' && first <= 'Z') || first == ':') && renamedrelative(&now) && !now.empty()) {
          path = now;
          changed = true;
        }
        out += path;
        at = comma;
      }
      out.append(text, at, std::string::npos);
      if (changed && !out.empty()) settext(&sel->text, out);
    }
  };
  for (zundostep* step = info->undolist; step != nullptr; step = step->next) {
    foreachsnap(step->commands, remap);
    remapview(step->commands);
    remapselections(step);
  }
  for (zundostep* step = info->redolist; step != nullptr; step = step->next) {
    foreachsnap(step->commands, remap);
    remapview(step->commands);
    remapselections(step);
  }
  foreachsnap(info->redoqueue, remap);
  remapview(info->redoqueue);
}
