/*
 * Keeps copied items in numbered sections below "PASTE" in a document's own tree. The entry
 * functions look that section up afresh on each call and treat a missing one as an empty buffer
 * without leaving a message, so there is no state to keep in step. Only newpasteentry creates the
 * section. removeconlines works on any section, not just on entries.
 */
#include "core/geom/transform.h"
#include "core/model/pastebuffer.h"

#include <cstdio>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// "PASTE" from the working section; none (message blank) when missing.
zitemtree* pastesection(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  zenviron env;
  findsectionbyname("PASTE", 5, &doc->workenv, &env);
  if (!msgok() || env.node == nullptr) {
    // A missing buffer is an ordinary case, so the message the lookup may have left is cleared.
    clearmsg();
    return nullptr;
  }
  return env.node;
}

}  // namespace

int igetlastpasteitem_impl(zdoc_tag* doc) {
  zitemtree* paste = pastesection(doc);
  return paste != nullptr ? lastitemnum(paste) : 0;
}

zitemtree* getpastesection(zdoc_tag* doc, int n) {
  zitemtree* paste = pastesection(doc);
  if (paste == nullptr) return nullptr;
  // 0 asks for the last entry; in an empty buffer the number stays 0 and the next check ends the
  // call.
  if (n == 0) n = lastitemnum(paste);
  if (n <= 0) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(paste, n, &node);
  return node;
}

zitemtree* newpasteentry(zdoc_tag* doc, int n) {
  if (doc == nullptr || doc->rootsection == nullptr || n < 0 || n > kMaxItemNumber) return nullptr;
  zitemtree* paste = pastesection(doc);
  if (paste != nullptr) {
    deleteitembynum(paste, n);
  } else {
    paste = newnamedtreenode("PASTE");
    addsectionnode(paste, "PASTE", kPasteItemNumber, doc->rootsection);
    paste->header->classcode = kPasteClass;
  }
  char name[16];
  std::snprintf(name, sizeof name, "P%d", n);
  zitemtree* entry = newtreenode();
  addsectionnode(entry, name, n, paste);
  return entry;
}

void droplastpasteentry(zdoc_tag* doc) {
  zitemtree* paste = pastesection(doc);
  if (paste == nullptr) return;
  const int n = lastitemnum(paste);
  if (n > 0) deleteitembynum(paste, n);
}

void removeconlines(zitemtree* section) {
  if (section == nullptr) return;
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  for (;;) {
    // Each round starts a new search and deletes at most one line. The search is ended before the
    // deletion because that changes the tree it walks, so only the holder and the number are
    // carried over. The rounds end when a search meets no construction line.
    zsearch* state = nullptr;
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &state);
    zitem* item = nullptr;
    zitemtree* holder = nullptr;
    int number = 0;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      const bool marker = item->type == ITEM_SECTION || item->type == ITEM_SECEND;
      if (item->type == ITEM_CONLINE) {
        holder = searchsectionnode(state);
        number = getitemnumber(item);
        endsearch(&state);
        break;
      }
      if (marker) ideleteitem_impl(&item);
    }
    if (holder == nullptr || !msgok()) return;
    deleteitembynum(holder, number);
  }
}
