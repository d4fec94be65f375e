// Undo and redo execution: UNDO puts a design back from the snapshots and
// saved values of its newest steps, REDO re-runs or re-applies them, and
// the interpreter's redo feeder hands the recorded commands to it.
#include "core/model/undoexec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/func/sizecmds.h"
#include "core/lang/execloop.h"
#include "core/lang/keygetters.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/handlers.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

constexpr int kPathBuffer = 4096;

// The damage of the current UNDO widened as items draw, and the environment
// of the last snapshot whose section lies under a transform (an embedded
// one-up), whose layouts are told afterwards.
zsize_tag undodamage = {EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
zenviron layoutenv{};
bool layoutenvset = false;

// The record whose command text was fed last, and whether the running redo
// was rolled back.
zundocmd* fedrecord = nullptr;
bool rolledback = false;

bool hintsunderfrontend() { return getguirunning() != 0 && curviewhints() != nullptr; }

// What the design holds in a before-snapshot's range just before the
// snapshot is put back: the items it will overwrite there (an item changed
// in place has no after-range of its own), or none. Ranges that an earlier
// capture of the same section already covers give none again.
zundosnap* capturerange(zdoc_tag* doc, const zundosnap* node, const std::vector<zundosnap*>& taken) {
  const std::string path = longstrtext(node->path);
  for (const zundosnap* t : taken) {
    if (t != nullptr && t->first <= node->first && t->last >= node->last && longstrtext(t->path) == path) return nullptr;
  }
  zenviron env;
  char code[6];
  lookupsection(static_cast<int>(path.size()), path.data(), &doc->workenv, &env, code);
  if (code[0] != ' ' || env.node == nullptr) return nullptr;
  zitem* items = nullptr;
  copysnapitems(node->family, env.node, node->first, node->last, true, &items);
  if (items == nullptr) return nullptr;
  zundosnap* snap = allocundosnap();
  snap->path = copylongstr(node->path);
  snap->first = node->first;
  snap->last = node->last;
  snap->counter = node->counter;
  snap->family = node->family;
  snap->items = items;
  return snap;
}

void totoplevel(const zenviron* env, zsize_tag* e) {
  if (env->hastransform != 0) itransextent_impl(&env->transform, e, e);
}

void adddamage(const zenviron* env, const zsize_tag* extent) {
  if (extent->xmin >= UNSETEXTENT) return;
  zsize_tag e = *extent;
  totoplevel(env, &e);
  growrefreshbybox(&e);
}

void addundodamage(const zenviron* env, const zsize_tag* extent) {
  if (extent->xmin >= UNSETEXTENT) return;
  zsize_tag e = *extent;
  totoplevel(env, &e);
  unionextent(&e, &undodamage);
}

void notelayout(const zenviron* env) {
  if (env->hastransform == 0) return;
  icopyenviron_impl(env, &layoutenv);
  layoutenvset = true;
}

// The section of a snapshot; false with "USNNOT" (or the lookup's code) set.
bool resolvesnap(zdoc_tag* doc, const zundosnap* node, zenviron* env) {
  const std::string path = longstrtext(node->path);
  char code[6];
  lookupsection(static_cast<int>(path.size()), path.data(), &doc->workenv, env, code);
  if (code[0] != ' ' || env->node == nullptr) {
    setmsg(code[0] != ' ' ? code : "USNNOT");
    return false;
  }
  return true;
}

// The section of a before-snapshot, made when it is missing but its parent
// resolves. False with the code set when it cannot be had.
bool resolveormake(zdoc_tag* doc, const zundosnap* node, zenviron* env, bool make) {
  if (resolvesnap(doc, node, env)) return true;
  const std::string path = longstrtext(node->path);
  const size_t colon = path.rfind(':');
  if (colon == std::string::npos || colon + 1 >= path.size()) return false;
  const std::string parentpath = colon == 0 ? std::string(":") : path.substr(0, colon);
  const std::string name = path.substr(colon + 1);
  char code[6];
  zenviron parent;
  lookupsection(static_cast<int>(parentpath.size()), parentpath.data(), &doc->workenv, &parent, code);
  if (code[0] != ' ' || parent.node == nullptr || name.size() > 10) return false;
  clearmsg();
  if (!make) return true;
  int number = node->first >= 1 ? node->first : 1;
  if (nextitemnum(parent.node, number, nullptr) == number) number = lastitemnum(parent.node) + 1;
  if (number > kMaxItemNumber) {
    setmsg("UILSPA");
    return false;
  }
  addsectionnode(newtreenode(), name.c_str(), number, parent.node);
  return resolvesnap(doc, node, env);
}

// Whether every section a record needs is there (or can be made), so that
// a record is applied whole or not at all.
bool recordresolves(zdoc_tag* doc, const zundocmd* rec) {
  zenviron env;
  for (const zundosnap* n = rec->after; n != nullptr; n = n->next) {
    if (!resolvesnap(doc, n, &env)) return false;
  }
  for (const zundosnap* n = rec->before; n != nullptr; n = n->next) {
    if (!resolveormake(doc, n, &env, false)) {
      if (msgok()) setmsg("USNNOT");
      return false;
    }
  }
  return true;
}

zitemtree* findnode(zitemtree* section, int n) {
  zitemtree* node = nullptr;
  finditembynum(section, n, &node);
  return node;
}

void deleteafterrange(zdoc_tag* doc, int code, zundosnap* node, bool copy) {
  relookupextendnodes(doc, getcurview());
  zenviron env;
  if (!resolvesnap(doc, node, &env)) return;
  notelayout(&env);
  zitemtree* section = env.node;
  if (copy) copysnapitems(node->family, section, node->first, node->last, true, &node->items);
  const bool hinting = hintsunderfrontend();
  int n = 0;
  for (nextitemnum(section, node->first, &n); n <= node->last && n <= kMaxItemNumber;
       nextitemnum(section, n + 1, &n)) {
    zitemtree* tn = findnode(section, n);
    if (tn == nullptr) continue;
    adddamage(&env, &tn->extent);
    if (hinting) {
      if (tn->header != nullptr) {
        hintredrawall();
      } else if (tn->item != nullptr) {
        hintsaveditem(doc, tn, tn->item, &env);
      }
    }
    zsize_tag wide = tn->extent;
    widenednodeextent(doc, tn, &wide);
    addundodamage(&env, &wide);
    dropextendmarks(&env, n);
    zdoc_tag* placed = nullptr;
    if ((code == VERB_LDELETE || code == VERB_LMOVE) && tn->header != nullptr && tn->header->placement != nullptr)
      placed = tn->header->placement->document;
    if (placed != nullptr) ++placed->usecount;
    deleteitembynum(section, n);
    if (placed != nullptr) --placed->usecount;
    clearmsg();
  }
}

// A construction line's drawn extent; false for an infinite line.
bool conlineextent(const zitem* item, zsize_tag* e) {
  const zconitem* c = static_cast<const zconitem*>(item);
  if (c->kind == 0) return false;
  const float r = std::sqrt(c->vector.x * c->vector.x + c->vector.y * c->vector.y);
  *e = {c->point.x - r, c->point.x + r, c->point.y - r, c->point.y + r};
  return true;
}

void noteinserted(zdoc_tag* doc, const zenviron* env, zitemtree* tn) {
  adddamage(env, &tn->extent);
  const bool hinting = hintsunderfrontend();
  const zitem* item = tn->kind == TREE_LEAF ? tn->item : nullptr;
  if (item != nullptr && item->type == ITEM_CONLINE) {
    zsize_tag e;
    if (conlineextent(item, &e)) {
      addundodamage(env, &e);
    } else if (hinting) {
      hintredrawall();
    }
    return;
  }
  if (env->hastransform != 0 && hinting) hintredrawall();
  zsize_tag wide = tn->extent;
  widenednodeextent(doc, tn, &wide);
  addundodamage(env, &wide);
}

void reinsertbefore(zdoc_tag* doc, zundosnap* node) {
  zenviron env;
  if (!resolveormake(doc, node, &env, true)) {
    // The saved items stay in the snapshot and the failure is reported.
    if (msgok()) setmsg("USNNOT");
    return;
  }
  notelayout(&env);
  zdoc_tag* placedin = env.document != nullptr ? env.document : doc;
  zitemtree* stack[512];
  int depth = 0;
  zitemtree* cur = env.node;
  zitem* item = node->items;
  node->items = nullptr;
  while (item != nullptr) {
    zitem* next = item->next;
    item->next = nullptr;
    if (item->type == ITEM_SECEND) {
      if (depth > 0) cur = stack[--depth];
      ideleteitem_impl(&item);
    } else if (item->type == ITEM_SECTION) {
      const zsectionitem* s = assection(item);
      zitemtree* existing = findnode(cur, s->itemnum);
      const bool include = s->include != 0;
      zitemtree* into = nullptr;
      if (existing != nullptr && existing->header != nullptr) {
        existing->header->classcode = s->typecode;
        releasesnapitem(node->family, item);
        ideleteitem_impl(&item);
        into = existing;
      } else {
        if (existing != nullptr) deleteitembynum(cur, s->itemnum);
        // The tree takes its own use of a placed design before the copy's goes.
        zdoc_tag* held = nullptr;
        if (include) {
          char name[sizeof s->u.filename];
          std::memcpy(name, s->u.filename, sizeof name);
          name[sizeof name - 1] = '\0';
          held = igetdocdata1_impl(node->family, name);
        }
        zitemtree* tn = makeitemnode(placedin, &item);
        ijointree_impl(tn, cur);
        if (held != nullptr && held != node->family) --held->usecount;
        noteinserted(doc, &env, tn);
        into = tn;
      }
      if (!include && depth < static_cast<int>(sizeof stack / sizeof stack[0])) {
        stack[depth++] = cur;
        cur = into;
      }
    } else {
      const int number = getitemnumber(item);
      if (findnode(cur, number) != nullptr) deleteitembynum(cur, number);
      zitem* slot = item;
      zitemtree* tn = makeitemnode(placedin, &slot);
      ijointree_impl(tn, cur);
      releasesnapitem(node->family, item);
      noteinserted(doc, &env, tn);
    }
    item = next;
  }
}

void undoreorder(zdoc_tag* doc, zundocmd* rec, zundosnap* befores) {
  zundosnap* after = rec->after;
  if (after == nullptr || befores == nullptr) {
    rec->before = befores;
    return;
  }
  zenviron env;
  if (!resolvesnap(doc, befores, &env)) {
    rec->before = befores;
    return;
  }
  zitemtree* section = env.node;
  std::vector<zitemtree*> detached;
  int n = 0;
  for (nextitemnum(section, after->first, &n); n <= after->last && n <= kMaxItemNumber;
       nextitemnum(section, n + 1, &n)) {
    zitemtree* tn = nullptr;
    unlinkitembynum(section, n, &tn);
    if (tn != nullptr) detached.push_back(tn);
  }
  zitem* saved = befores->items;
  befores->items = nullptr;
  rec->after = after->next;
  forgetafterend(rec);
  after->next = nullptr;
  freeundosnap(after);
  zundosnap* restbefore = befores->next;
  befores->next = nullptr;
  zdoc_tag* family = befores->family;
  freeundosnap(befores);
  rec->before = restbefore;
  for (zitemtree* tn : detached) {
    if (saved == nullptr) {
      ideletetree_impl(&tn);
      continue;
    }
    zitem* item = saved;
    saved = item->next;
    item->next = nullptr;
    const int number = getitemnumber(item);
    if (item->type == ITEM_SECTION && tn->header != nullptr) {
      // The section node itself goes back, with all it holds, under its old number.
      if (saved != nullptr && saved->type == ITEM_SECEND) {
        zitem* end = saved;
        saved = end->next;
        ideleteitem_impl(&end);
      }
      releasesnapitem(family, item);
      ideleteitem_impl(&item);
      tn->firstnum = tn->lastnum = static_cast<int16_t>(number);
      ijointree_impl(tn, section);
      adddamage(&env, &tn->extent);
      continue;
    }
    ideletetree_impl(&tn);
    zitem* slot = item;
    zitemtree* fresh = makeitemnode(env.document != nullptr ? env.document : doc, &slot);
    ijointree_impl(fresh, section);
    releasesnapitem(family, item);
    adddamage(&env, &fresh->extent);
  }
  freesnapitems(family, &saved);
}

// The class a layer takes back: the number after "CLASS" in the command
// text of HIDELAYER (1..99), 99 for SHOWLAYER.
void undolayerclass(zdoc_tag* doc, const zundocmd* rec, const zundosnap* befores) {
  int classcode = 99;
  if (rec->code == VERB_HIDELAYER) {
    std::string text = longstrtext(rec->text);
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const size_t at = text.find("CLASS");
    if (at == std::string::npos) return;
    classcode = std::atoi(text.c_str() + at + 5);
    if (classcode < 1 || classcode > 99) return;
  }
  if (befores == nullptr) return;
  zenviron env;
  if (!resolvesnap(doc, befores, &env)) return;
  if (env.node->header == nullptr) return;
  env.node->header->classcode = static_cast<int16_t>(classcode);
  refreshmfglayers(doc);
}

void viewstate(const zview_tag* view, zundocmd* rec) {
  rec->curitem = static_cast<int16_t>(view->curitem);
  rec->curitem2 = view->itemstep;
  rec->ref1 = view->value3;
  rec->ref2 = 0;
  rec->real1 = view->lastpoint.x;
  rec->real2 = view->lastpoint.y;
}

void setviewstate(zview_tag* view, const zundocmd* rec) {
  view->curitem = static_cast<uint16_t>(rec->curitem);
  view->itemstep = rec->curitem2;
  view->value3 = rec->ref1;
  view->lastpoint = zcoord_tag{rec->real1, rec->real2};
}

// Moves a step's pending records to the next older step, or writes them to
// the log channel when there is none.
void movependingcmds(zdoc_tag* doc, zundostep* step) {
  if (step->pending == nullptr) return;
  zundostep* older = step->next;
  if (older == nullptr) {
    writefreecmdlist(doc, &step->pending);
    return;
  }
  zundocmd** tail = &older->pending;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = step->pending;
  step->pending = nullptr;
}

// Applies one record for undo (or again for a rollback).
void applyrecord(zdoc_tag* doc, zundocmd* rec) {
  if (rec->kind == 1) {
    undovariable(doc, rec);
  } else if (rec->curitem > 0) {
    undosection(doc, rec);
  }
}

// Dimension and text sizes follow their variables after an undo of DSIZE or
// TSIZE.
void resettextsize(zdoc_tag* doc) {
  float size = 0.0f;
  if (getrealvarbyname(doc, "TSIZE", &size) == 1) doc->drawdefaults.textsize = size * doc->unitscale;
  clearmsg();
}

// A dimension size put back by undo reaches the dimensions drawn next, as
// DSIZE itself would set it (the scaled size follows the marker size when
// the document converts dimension sizes).
void resetdimsize(zdoc_tag* doc) {
  float size = 0.0f;
  if (getrealvarbyname(doc, "DSIZE", &size) == 1) {
    const float d = size * doc->unitscale;
    doc->dimsize = d;
    doc->dimsizescaled = d;
    float scaled = 0.0f;
    if (doc->reldimsize != 0 && icalcmsize_impl(doc, d, &scaled) != 0) doc->dimsizescaled = scaled;
  }
  clearmsg();
}

void resetcontinuation(zundoinfo* info) {
  info->lastbefore = nullptr;
  info->lastafter = nullptr;
  info->lastkind = 1;
  info->lastsection = nullptr;
  info->nextitem = 0;
}

}  // namespace

const zsize_tag* undodamageextent() { return &undodamage; }

const zundocmd* redofedrecord() { return fedrecord; }

// ---- one record

void undovariable(zdoc_tag* doc, zundocmd* rec) {
  if (doc == nullptr || rec == nullptr || rec->kind != 1) return;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  clearmsg();
  const zvarname* name = &rec->varname;
  char first[8] = {};
  int end = 0;
  iunpackvname_impl(name->parts[0], 1, &end, first);
  if (std::strncmp(first, "TYPES.", 6) == 0) freeruletypes(doc);  // built again on next use
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, 0, &node, &position, &index);
  clearmsg();
  const bool existed = index != 0;
  if (!existed) {
    definevariable(doc, name);
    clearmsg();
    lookupvar(doc, name, 0, &node, &position, &index);
    clearmsg();
  }
  zvarslot* slot = index != 0 ? varslotat(doc, index) : nullptr;
  undotrace(slot != nullptr ? "!undo variable " : "!error undo variable ", name);
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  if (slot == nullptr) return;
  // The values are exchanged, a missing variable counting as a value: one
  // that was deleted after the step is made again, and made away again.
  switch (name->kind) {
    case VARKIND_TEXT: std::swap(slot->text, rec->value.text); break;
    case VARKIND_RECORD: std::swap(slot->members, rec->value.members); break;
    default: std::swap(slot->real, rec->value.real); break;
  }
  const bool putback = rec->absent == 0;
  rec->absent = existed ? 0 : 1;
  if (!putback) {
    // What was swapped into the variable is nothing: the variable goes.
    std::memcpy(saved, gwork->messagecode, sizeof saved);
    clearmsg();
    deletevariable(doc, name);
    clearmsg();
    std::memcpy(gwork->messagecode, saved, sizeof saved);
  }
  if (rec->absent != 0) {
    // A fresh variable's value holds nothing worth keeping.
    if (name->kind == VARKIND_TEXT) freelongstr(&rec->value.text);
    else if (name->kind == VARKIND_RECORD) freevarlist(doc, 0, &rec->value.members);
    else rec->value.real = 0.0f;
  }
  notevarstorechange();
}

void undosection(zdoc_tag* doc, zundocmd* rec) {
  if (doc == nullptr || rec == nullptr || rec->kind != 0) return;
  if (!recordresolves(doc, rec)) return;
  zview_tag* view = getcurview();
  const bool notext = rec->text == nullptr;
  zundosnap* befores = rec->before;
  rec->before = nullptr;
  zundosnap* newbefore = nullptr;   // the after-ranges with what they held
  zundosnap* newafter = nullptr;    // the before-images, now ranges in the design
  std::string notedpath;
  bool noted = false;
  zundocmd notedstate{};
  if (rec->code == VERB_REORDER) {
    undoreorder(doc, rec, befores);
  } else {
    if (rec->extent.xmin < UNSETEXTENT) growrefreshbybox(&rec->extent);
    if (notext && view != nullptr) {
      char path[kPathBuffer];
      path[0] = '\0';
      if (view->workenv.node != nullptr && !sameenviron(&view->workenv, &doc->workenv))
        getrelativepath(&view->workenv, &doc->workenv, path, sizeof path);
      notedpath = path;
      viewstate(view, &notedstate);
      noted = true;
    }
    // Ranges are deleted newest first, so that what was made inside a
    // section the same record made goes before the section itself.
    std::vector<zundosnap*> afters;
    for (zundosnap* n = rec->after; n != nullptr; n = n->next) afters.push_back(n);
    rec->after = nullptr;
    forgetafterend(rec);
    size_t left = afters.size();
    while (left > 0 && msgok()) {
      zundosnap* node = afters[left - 1];
      node->next = nullptr;
      deleteafterrange(doc, rec->code, node, notext);
      if (!msgok()) break;
      --left;
      if (notext) {
        node->next = newbefore;
        newbefore = node;
      } else {
        freeundosnap(node);
      }
    }
    for (size_t i = left; i-- > 0;) {
      afters[i]->next = rec->after;
      rec->after = afters[i];
    }
    if (msgok() && (rec->code == VERB_HIDELAYER || rec->code == VERB_SHOWLAYER))
      undolayerclass(doc, rec, befores);
    // Without a command to run again, redo has only this record to swap back:
    // what the before-images overwrite is kept first, all of it taken before
    // any is put back, and it goes back ahead of the ranges' own copies (a
    // section comes back before what the record made inside it).
    std::vector<zundosnap*> captures;
    if (notext && msgok()) {
      for (zundosnap* n = befores; n != nullptr; n = n->next) captures.push_back(capturerange(doc, n, captures));
    }
    zundosnap* kept = nullptr;
    zundosnap** kepttail = &kept;
    size_t done = 0;
    zundosnap** newaftertail = &newafter;
    while (befores != nullptr && msgok()) {
      zundosnap* node = befores;
      reinsertbefore(doc, node);
      if (!msgok()) break;
      befores = node->next;
      node->next = nullptr;
      if (notext) {
        *newaftertail = node;
        newaftertail = &node->next;
        if (done < captures.size() && captures[done] != nullptr) {
          *kepttail = captures[done];
          kepttail = &captures[done]->next;
          captures[done] = nullptr;
        }
      } else {
        freeundosnap(node);
      }
      ++done;
    }
    // The images not put back leave the design as it is: nothing to keep.
    for (zundosnap* c : captures) {
      if (c != nullptr) freeundosnap(c);
    }
    if (kept != nullptr) {
      *kepttail = newbefore;
      newbefore = kept;
    }
    // What could not be processed stays with the record.
    if (befores != nullptr) {
      zundosnap** tail = &befores;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = rec->before;
      rec->before = befores;
    }
  }
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  clearmsg();
  if (view != nullptr) {
    const std::string path = longstrtext(rec->sectionpath);
    if (!path.empty()) {
      zenviron env;
      findsectionbyname(path.data(), static_cast<int>(path.size()), &doc->workenv, &env);
      if (msgok() && env.node != nullptr) icopyenviron_impl(&env, &view->workenv);
      if (undotracing()) undotrace((std::string("!undo section ") + path + (msgok() ? "" : "error")).c_str());
      clearmsg();
    } else {
      icopyenviron_impl(&doc->workenv, &view->workenv);
      undotrace("!undo section :");
    }
    if (rec->curitem >= 1 && rec->curitem <= kMaxItemNumber) setviewstate(view, rec);
  }
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, sizeof code);
  if (rec->code == VERB_REORDER) return;
  freelongstr(&rec->sectionpath);
  if (notext) {
    // The ranges processed exchange their roles; what a failure left
    // unprocessed keeps its own.
    zundosnap** tail = &newbefore;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = rec->before;
    rec->before = newbefore;
    tail = &newafter;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = rec->after;
    rec->after = newafter;
    forgetafterend(rec);
    if (noted) {
      if (!notedpath.empty()) makelongstr(notedpath.data(), static_cast<int>(notedpath.size()), &rec->sectionpath);
      rec->curitem = notedstate.curitem;
      rec->curitem2 = notedstate.curitem2;
      rec->ref1 = notedstate.ref1;
      rec->ref2 = notedstate.ref2;
      rec->real1 = notedstate.real1;
      rec->real2 = notedstate.real2;
    } else {
      // Without a view the record stays one that undo takes.
      rec->curitem = kUndoNoItem;
    }
  }
}

// ---- UNDO

void undosteps(zdoc_tag* doc, bool repeat, bool reprint) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->undolist == nullptr) return;
  const uint8_t layoutchanged = info->undolist->layoutchanged;
  ibeginrefresh();
  clearextent(&undodamage);
  layoutenvset = false;
  int dsizecount = 0;
  bool failed = false;
  while (info->undolist != nullptr) {
    zundostep* step = info->undolist;
    bool geometry = false;
    bool stepdsize = false;
    // Records are taken newest first; the ones applied are kept in the order
    // taken, with whether they are freed once the step is through.
    zundocmd* rec = step->commands;
    step->commands = nullptr;
    std::vector<std::pair<zundocmd*, bool>> applied;
    while (rec != nullptr) {
      zundocmd* next = rec->next;
      rec->next = nullptr;
      bool dsize = false;
      bool tsize = false;
      if (rec->kind == 1) {
        undovariable(doc, rec);
      } else if (rec->curitem > 0) {
        if (!reprint && rec->code == VERB_DSIZE) {
          dsize = true;
        } else {
          geometry = true;
        }
        tsize = !reprint && rec->code == VERB_TSIZE;
        undosection(doc, rec);
        if (msgok() && tsize) resettextsize(doc);
      }
      if (!msgok()) {
        // The step is put back as it was: what was undone is applied again.
        rec->next = next;
        zundocmd* list = rec;
        for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
          char code[6];
          std::memcpy(code, gwork->messagecode, sizeof code);
          clearmsg();
          applyrecord(doc, it->first);
          std::memcpy(gwork->messagecode, code, sizeof code);
        }
        for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
          it->first->next = list;
          list = it->first;
        }
        step->commands = list;
        failed = true;
        break;
      }
      if (dsize) {
        ++dsizecount;
        stepdsize = true;
      }
      const bool drop = (getguirunning() != 0 && rec->kind == 1 && rec->code != VERB_OLDVAR) ||
                        (dsize && dsizecount > 1);
      applied.emplace_back(rec, drop);
      rec = next;
    }
    if (failed) break;
    // Only a step that is undone gives up the texts it carries.
    movependingcmds(doc, step);
    // The variable record of the step may come after the command's own: the
    // size is read once the whole step is undone.
    if (stepdsize) resetdimsize(doc);
    zundocmd* remaining = nullptr;
    for (auto& [r, drop] : applied) {
      if (drop) {
        freeundocmd(r);
      } else {
        r->next = remaining;
        remaining = r;
      }
    }
    info->undolist = step->next;
    info->undocount -= 1;
    if (info->resizemark == step) info->resizemark = step->next;
    if (remaining == nullptr && repeat) {
      freeundostep(step);
    } else {
      step->commands = remaining;
      step->next = info->redolist;
      info->redolist = step;
      info->redocount += 1;
    }
    if (!repeat || geometry) break;
  }
  info->stepopen = 0;
  info->recording = 0;
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (getguirunning() != 0 && hints != nullptr) {
    if (view->viewoptions.redrawall != 0) {
      hintredrawall();
    } else {
      iaddplothintsextent_impl(hints, &undodamage);
      mergehints(hints);
    }
    if (layoutenvset && layoutenv.document != nullptr) updateviewlayouthints(layoutenv.document);
    if (layoutchanged != 0) hints->layoutchanged = 1;
  }
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  clearmsg();
  if (getguirunning() != 0 && hints != nullptr && oneuplayoutcount(doc) != 0) {
    updateoneuplayout(doc, view);
    hintredrawall();
  }
  if (msgok()) repaintdamaged();
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, sizeof code);
}

void cmdundo(zdoc_tag* doc, int count) { undosteps(doc, count != 0, haskey(KEY_REPRINT)); }

// ---- REDO

namespace {

// Takes the first redo step back onto the undo list and queues its records.
bool startredo(zdoc_tag* doc) {
  zundoinfo* info = &doc->undo;
  rolledback = false;
  fedrecord = nullptr;
  zundostep* step = info->redolist;
  if (step == nullptr) {
    info->redorunning = 0;
    return false;
  }
  info->redolist = step->next;
  info->redocount -= 1;
  info->redoqueue = step->commands;
  step->commands = nullptr;
  info->redorunning = info->redoqueue != nullptr ? 1 : 0;
  info->redoposition = gwork->execlevels[gwork->execlevel].codepos;
  resetcontinuation(info);
  freeundocmdlist(&step->pending);
  step->next = info->undolist;
  info->undolist = step;
  info->undocount += 1;
  info->stepopen = 1;
  info->recording = 1;
  return true;
}

void selectlastitem(zdoc_tag* doc, const zundostep* step) {
  if (step == nullptr || step->selectlast == 0) return;
  isetundolastitem_impl(doc);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node != nullptr && curviewhints() != nullptr)
    hintselected(&view->workenv, lastitemnum(view->workenv.node));
}

bool dsizeonly(const zundostep* step) {
  if (step == nullptr || step->commands == nullptr) return false;
  for (const zundocmd* rec = step->commands; rec != nullptr; rec = rec->next) {
    if (rec->code != VERB_DSIZE) return false;
  }
  return true;
}

}  // namespace

void redostep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (!startredo(doc)) return;
  zundostep* step = doc->undo.undolist;
  if (getguirunning() != 0) {
    while (doc->undo.redorunning != 0 && doc->undo.undolist == step && !rolledback) {
      char result[6];
      std::memset(result, ' ', sizeof result);
      execommand(result);
      if (result[0] != ' ' && result[0] != 'W') {
        std::memcpy(gwork->messagecode, result, sizeof result);
        break;
      }
      if (msgfailed()) break;
    }
    if (msgfailed() && !rolledback) rollbackredo(doc);
    if (!msgfailed()) selectlastitem(doc, step);
  }
}

void cmdredo(zdoc_tag* doc) { redostep(doc); }

bool iexredogui_impl(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints) {
  if (doc == nullptr) return false;
  pushdocview(doc, view);
  zplothints* savedhints = view != nullptr ? view->hintsref : nullptr;
  if (view != nullptr) view->hintsref = hints;
  clearmsg();
  bool ok = true;
  for (;;) {
    if (!startredo(doc)) {
      doc->undo.redocount = 0;
      break;
    }
    zundostep* step = doc->undo.undolist;
    clearcmdstate();
    while (doc->undo.redorunning != 0 && msgok() && !rolledback) {
      char result[6];
      std::memset(result, ' ', sizeof result);
      execommand(result);
      if (result[0] != ' ' && result[0] != 'W') {
        std::memcpy(gwork->messagecode, result, sizeof result);
        break;
      }
      if (gwork->messagecode[0] == 'W') clearmsg();
    }
    if (gwork->messagecode[0] == 'W') clearmsg();
    ok = msgok() && !rolledback;
    if (!ok && !rolledback) rollbackredo(doc);
    if (ok) selectlastitem(doc, step);
    if (hints != nullptr && step->layoutchanged != 0) hints->layoutchanged = 1;
    if (oneuplayoutcount(doc) != 0) {
      char code[6];
      std::memcpy(code, gwork->messagecode, sizeof code);
      clearmsg();
      updateoneuplayout(doc, view);
      hintredrawall();
      if (code[0] != ' ' || !msgok()) ok = false;
      if (code[0] != ' ') std::memcpy(gwork->messagecode, code, sizeof code);
    }
    if (!ok || single || !dsizeonly(doc->undo.redolist)) break;
  }
  doc->undo.redorunning = 0;
  doc->undo.redoqueue = nullptr;
  fedrecord = nullptr;
  if (view != nullptr) view->hintsref = savedhints;
  popdocview();
  return ok;
}

void rollbackredo(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  zundostep* step = info->undolist;
  if (step == nullptr) return;
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  clearmsg();
  // The records applied so far are newest first on the step.
  zundocmd* front = nullptr;
  zundocmd* rec = step->commands;
  step->commands = nullptr;
  while (rec != nullptr) {
    zundocmd* next = rec->next;
    applyrecord(doc, rec);
    clearmsg();
    rec->next = front;
    front = rec;
    rec = next;
  }
  zundocmd** tail = &front;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = info->redoqueue;
  info->redoqueue = nullptr;
  step->commands = front;
  info->undolist = step->next;
  info->undocount -= 1;
  step->next = info->redolist;
  info->redolist = step;
  info->redocount += 1;
  info->redorunning = 0;
  info->stepopen = 0;
  info->recording = 0;
  fedrecord = nullptr;
  rolledback = true;
  std::memcpy(gwork->messagecode, code, sizeof code);
}

void feedredocmd(zdoc_tag* doc, uint8_t* fed) {
  *fed = 0;
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  fedrecord = nullptr;
  for (;;) {
    zundocmd* rec = info->redoqueue;
    zundostep* step = info->undolist;
    if (rec == nullptr || step == nullptr) {
      info->redorunning = 0;
      info->stepopen = 0;
      info->redoqueue = nullptr;
      return;
    }
    info->redoqueue = rec->next;
    rec->next = nullptr;
    // The step stays open while its last command runs.
    info->redorunning = 1;
    info->stepopen = 1;
    if (rec->kind == 1) {
      undovariable(doc, rec);
    } else if (rec->text != nullptr && (getguirunning() != 0 || rec->curitem != 0)) {
      const std::string text = longstrtext(rec->text);
      const size_t n = text.size() < static_cast<size_t>(kCmdTextSize) ? text.size() : kCmdTextSize;
      std::memcpy(gwork->cmdtext, text.data(), n);
      gwork->cmdtext[n] = '\0';
      gwork->cmdtextlen = static_cast<int16_t>(n);
      nextword();
      lookupverb();
      resetcontinuation(info);
      info->recording = 1;
      const int32_t code = gwork->parsedcmd.cmdcode;
      setundosection(doc, rec);
      rec->code = code;
      rec->next = step->commands;
      step->commands = rec;
      fedrecord = rec;
      *fed = msgok() ? 1 : 0;
      return;
    } else if (rec->text == nullptr) {
      ibeginrefresh();
      undosection(doc, rec);
      if (!msgok()) {
        rec->next = info->redoqueue;
        info->redoqueue = rec;
        rollbackredo(doc);
        return;
      }
      if (getguirunning() != 0 && gwork->refreshopen != 0) hintextent(&gwork->refresharea);
      repaintdamaged();
      if (!msgok()) {
        rec->next = step->commands;
        step->commands = rec;
        rollbackredo(doc);
        return;
      }
    }
    rec->next = step->commands;
    step->commands = rec;
  }
}
