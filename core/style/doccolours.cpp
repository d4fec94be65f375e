/*
 * Reads, merges and writes a document's colours, kept as numbered TYPES entries C1, C2 and so on,
 * without gaps. Entry n sits at index n - 1 of the tables used here. A colour keyword goes through
 * igetcmykcolor_impl, which reads the whole table, appends the new colour and lets
 * mergecolourentries either match it to an older entry or store it. Colours arriving with other
 * content take the same merge, with collectarrivals gathering the places that may refer to them.
 * Linked lists of entries draw their nodes from a file-wide pool without locking.
 */
#include "core/style/doccolours.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "platform/base/codepage.h"

namespace {

// Nodes given back by freecolourlist, chained through next and reused by loadcolourlist before it
// allocates.
zcolourentry* gcolourpool = nullptr;

// Cuts an overlong name at a whole character, so a multibyte one is never split, and keeps the
// last byte for the terminator.
void setname(zcolourentry* e, const char* name) {
  const size_t length = std::strlen(name);
  const size_t n = qb::wholechars(name, length, kColourNameSize - 1);
  std::memcpy(e->name, name, n);
  e->name[n] = '\0';
}

void collecttree(zitemtree* node, zarrivals* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) out->items.push_back(node->item);
    return;
  }
  // The address is stored, not the value, so the tree must outlive the arrivals. An include node
  // adds its code, but its branches are not entered.
  if (node->header != nullptr) out->sectioncodes.push_back(&node->header->classcode);
  if (node->kind == TREE_INCLUDE) return;
  collecttree(node->left, out);
  collecttree(node->right, out);
}

struct zbytes {
  int r, g, b;
};

zbytes bytesof(const zcolourentry& e) {
  float r = 0, g = 0, b = 0;
  cmyktorgb(e.cyan, e.magenta, e.yellow, e.black, &r, &g, &b);
  return zbytes{percenttobyte(r), percenttobyte(g), percenttobyte(b)};
}

}  // namespace

void collectarrivals(zitemtree* tree, zarrivals* out) { collecttree(tree, out); }

void collectarrivals(zitem* list, zarrivals* out) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION) {
      out->sectioncodes.push_back(&ashdr(i)->typecode);
    } else if (i->type != ITEM_SECEND) {
      out->items.push_back(i);
    }
  }
}

// CYAN decides whether entry n exists; the other inks fall back to 0. A name buffer must hold
// kColourNameSize bytes, as the full width is copied.
bool readcolourentry(zdoc_tag* doc, bool withname, int n, float* c, float* m, float* y, float* k,
                     char* name) {
  if (name != nullptr) name[0] = '\0';
  const ztypeentry e(doc, "C", n);
  if (!e.real("CYAN", c)) return false;
  *m = e.realor0("MAGNTA");
  *y = e.realor0("YELLOW");
  *k = e.realor0("BLACK");
  if (withname && name != nullptr) {
    std::string text;
    if (e.text("NAME$", &text)) {
      zcolourentry tmp{};
      setname(&tmp, text.c_str());
      std::memcpy(name, tmp.name, kColourNameSize);
    }
  }
  return true;
}

// Fills entries from index start and returns the index after the last one read. The first number
// without CYAN ends the table, so a gap would hide all later entries. Any pending message is
// cleared on return.
int readcolourentries(zdoc_tag* doc, int start, std::vector<zcolourentry>* entries) {
  int count = start;
  for (int n = 1; doc != nullptr; ++n) {
    zcolourentry e{};
    if (!readcolourentry(doc, true, n, &e.cyan, &e.magenta, &e.yellow, &e.black, e.name)) break;
    if (static_cast<int>(entries->size()) <= count) entries->resize(static_cast<size_t>(count) + 1);
    (*entries)[static_cast<size_t>(count)] = e;
    ++count;
  }
  clearmsg();
  return count;
}

void writecolourentry(zdoc_tag* doc, int n, const zcolourentry* entry) {
  if (doc == nullptr || entry == nullptr) return;
  char record[32];
  std::snprintf(record, sizeof record, "C%d.", n);
  // The subrecord is defined before its variables are set, and a message from that step is
  // dropped.
  definetypessubrecord(doc, record);
  clearmsg();
  const ztypeentry e(doc, "C", n);
  e.setreal("CYAN", entry->cyan);
  e.setreal("MAGNTA", entry->magenta);
  e.setreal("YELLOW", entry->yellow);
  e.setreal("BLACK", entry->black);
  // An empty name, or one starting with a space, removes NAME$ so that an earlier name does not
  // linger.
  if (entry->name[0] == '\0' || entry->name[0] == ' ') {
    e.remove("NAME$");
  } else {
    e.settext("NAME$", entry->name);
  }
  clearmsg();
}

// Overwrites the list pointer without freeing, so a list already held there must go through
// freecolourlist first.
void loadcolourlist(zdoc_tag* doc, zcolourentry** list) {
  *list = nullptr;
  std::vector<zcolourentry> entries;
  const int count = readcolourentries(doc, 0, &entries);
  zcolourentry** tail = list;
  for (int i = 0; i < count; ++i) {
    zcolourentry* e = gcolourpool;
    if (e != nullptr) {
      // The pool head moves on before the entry is copied over the node, because that copy
      // replaces next.
      gcolourpool = e->next;
    } else {
      e = new zcolourentry;
    }
    *e = entries[static_cast<size_t>(i)];
    e->next = nullptr;
    *tail = e;
    tail = &e->next;
  }
}

void freecolourlist(zcolourentry** list) {
  while (*list != nullptr) {
    zcolourentry* next = (*list)->next;
    (*list)->next = gcolourpool;
    gcolourpool = *list;
    *list = next;
  }
}

// Deletes pooled nodes only; lists still in use are untouched.
void freecolourpool() {
  while (gcolourpool != nullptr) {
    zcolourentry* next = gcolourpool->next;
    delete gcolourpool;
    gcolourpool = next;
  }
}

// Entries below start are the document's own, those from start on are arrivals. Each arrival gets
// its final index in map, or -1 when dropped; the table is compacted in place.
void mergecolourentries(zdoc_tag* doc, std::vector<zcolourentry>* entries, int start, const zarrivals* arrivals,
                        std::vector<int16_t>* map) {
  std::vector<zcolourentry>& table = *entries;
  const int end = static_cast<int>(table.size());
  map->assign(static_cast<size_t>(end > start ? end - start : 0), -1);
  // The limits depend on old and arriving entries together. With 50, inks may differ by 0.1 and
  // the RGB bytes must be equal; with 51, inks may differ by 3 and bytes by 1; above 100, bytes by
  // 2. Black may always differ by 3, but the byte test still applies.
  const bool small = end <= 50;
  const float tol = small ? 0.1f : 3.0f;
  const float blacktol = 3.0f;
  const int bytetol = small ? 0 : end <= 100 ? 1 : 2;
  std::vector<bool> renamed(static_cast<size_t>(start), false);
  int count = start;
  for (int j = start; j < end; ++j) {
    const zcolourentry fresh = table[static_cast<size_t>(j)];
    const zbytes fb = bytesof(fresh);
    int match = -1;
    for (int i = 0; i < count; ++i) {
      const zcolourentry& old = table[static_cast<size_t>(i)];
      if (std::fabs(old.cyan - fresh.cyan) > tol || std::fabs(old.magenta - fresh.magenta) > tol ||
          std::fabs(old.yellow - fresh.yellow) > tol || std::fabs(old.black - fresh.black) > blacktol)
        continue;
      const zbytes ob = bytesof(old);
      if (std::abs(ob.r - fb.r) > bytetol || std::abs(ob.g - fb.g) > bytetol || std::abs(ob.b - fb.b) > bytetol)
        continue;
      match = i;
      break;
    }
    int16_t& slot = (*map)[static_cast<size_t>(j - start)];
    if (match >= 0) {
      zcolourentry& old = table[static_cast<size_t>(match)];
      // Only an unnamed entry takes the arrival's name. Older entries are flagged for rewriting;
      // those from start on are written at the end anyway.
      if (old.name[0] == '\0' && fresh.name[0] != '\0') {
        std::memcpy(old.name, fresh.name, sizeof old.name);
        if (match < start) renamed[static_cast<size_t>(match)] = true;
      }
      slot = static_cast<int16_t>(match);
      continue;
    }
    if (arrivals != nullptr) {
      // Section codes refer to an arrival by its position after kNoColour: with start 10, index 12
      // is kNoColour + 3. An unmatched arrival that no section code uses keeps -1 and is not
      // stored.
      const int number = kNoColour + (j - start) + 1;
      bool used = false;
      for (const int16_t* code : arrivals->sectioncodes)
        if (*code == number) used = true;
      if (!used) continue;
    }
    // count never passes j, so this overwrites no arrival still to be examined, and later arrivals
    // can match the one kept here.
    table[static_cast<size_t>(count)] = fresh;
    slot = static_cast<int16_t>(count);
    ++count;
  }
  table.resize(static_cast<size_t>(count));
  // An older entry that took a name keeps it in its variables too.
  for (int i = 0; i < start; ++i)
    if (renamed[static_cast<size_t>(i)]) writecolourentry(doc, i + 1, &table[static_cast<size_t>(i)]);
  for (int i = start; i < count; ++i) writecolourentry(doc, i + 1, &table[static_cast<size_t>(i)]);
}

int igetcmykcolor_impl(zdoc_tag* doc, float c, float m, float y, float k) {
  if (!msgok() || doc == nullptr) return 0;
  std::vector<zcolourentry> entries;
  const int n = readcolourentries(doc, 0, &entries);
  entries.resize(static_cast<size_t>(n));
  zcolourentry fresh{};
  fresh.cyan = c;
  fresh.magenta = m;
  fresh.yellow = y;
  fresh.black = k;
  entries.push_back(fresh);
  std::vector<int16_t> map;
  // Without arrivals the usage test is skipped, so the one new colour always gets an index. With
  // three entries and no match it lands at index 3, and the result is 4.
  mergecolourentries(doc, &entries, n, nullptr, &map);
  if (!msgok() || map.empty()) return 0;
  return map[0] + 1;
}

namespace {

int colourofkeyword(zdoc_tag* doc, int key) {
  if (!msgok() || doc == nullptr) return 0;
  // TYPES must exist before the merge can write an entry into it.
  if (!varexists(doc, "TYPES.")) deftypesrecord(doc);
  const zkeyslot& slot = keyslot(key);
  char name[kCmdFileNameSize] = {};
  const bool named = slot.textcount > 0;
  if (named) {
    getkeypath(key, name);
    if (!msgok()) return 0;
    // The name "-" selects no colour and leaves the table alone.
    if (std::strcmp(name, "-") == 0) return kNoColour;
  }
  float v[4] = {};
  // Inks missing from the keyword stay 0.
  for (int i = 0; i < 4 && i < slot.valuecount; ++i) v[i] = cmdvalue(slot.firstvalue + i);
  const int n = igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]);
  if (!msgok()) return 0;
  if (named) {
    const ztypeentry e(doc, "C", n);
    // The given name replaces the entry's name even when the colour matched an existing, already
    // named entry.
    e.settext("NAME$", name);
  }
  const int state = getguirunning();
  if (state == 0 || state == 3) {
    zenviron env{};
    env.document = doc;
    redrawdocviews(&env, 0);
  }
  return n & 0xffff;
}

}  // namespace

int addcurrentcolor(zdoc_tag* doc) { return colourofkeyword(doc, KEY_CMYK); }

int addfillcolor() { return colourofkeyword(getcurdoc(), KEY_FCMYK); }
