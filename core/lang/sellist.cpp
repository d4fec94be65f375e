/*
 * Keeps the selection in the global gsellist as runs of item numbers, each tied to a section path
 * in a shared character pool. addselitem inserts a run of one item beside the runs of its section;
 * fixselrun then finds the neighbouring numbers and merges touching runs, or deselects an item
 * that was selected already. compactselruns replaces a fully selected section by its entry in the
 * parent, and selrunstext turns the runs into text. Runs and pool positions count from 1, so 0 can
 * mean none. Failures are reported through the message state, which callers check with msgok.
 */
#include "core/lang/sellist.h"

#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/graphics/highlight.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

zsellist gsellist;

namespace {

zsellist& sl() { return gsellist; }

void freechain(zitem** chain) {
  if (*chain != nullptr) idelitemlist_impl(chain);
}

// Comparing positions is enough because a path is looked up with findtext before it is appended,
// so equal paths share one place in the pool.
bool sametext(const zselrun& a, const zselrun& b) { return a.textstart == b.textstart; }

// textstart is the position of the "|" and textend that of the last path character. "AB" stored at
// 1 ends at 3 and has length 2; an empty path has start and end equal.
int pathlength(const zselrun& r) { return r.textend - r.textstart; }
const char* pathof(const zselrun& r) { return &sl().pool[r.textstart + 1]; }

// The working environment paths are relative to.
const zenviron* workingenv() {
  if (zview_tag* view = getcurview()) return &view->workenv;
  if (zdoc_tag* doc = getcurdoc()) return &doc->workenv;
  return nullptr;
}

// The section node a path names; null when it does not resolve.
zitemtree* sectionofpath(const char* path, int length) {
  const zenviron* base = workingenv();
  if (base == nullptr) return nullptr;
  zenviron env;
  char code[6];
  lookupsection(length, path, base, &env, code);
  // A blank first character in the code means that the lookup succeeded.
  return code[0] == ' ' ? env.node : nullptr;
}

// The pool position of a run's text equal to the path, 0 when none.
int16_t findtext(const char* path, int length, int16_t* end) {
  for (int i = 1; i <= sl().runcount; ++i) {
    const zselrun& r = sl().runs[i];
    if (pathlength(r) == length && std::memcmp(pathof(r), path, static_cast<size_t>(length)) == 0) {
      *end = r.textend;
      return r.textstart;
    }
  }
  // 0 can't be a real position, as texts start at 1. The end is left unset in this case.
  return 0;
}

// The path appended to the pool as "|" and the path; false with "UITBUF".
bool appendtext(const char* path, int length, int16_t* start, int16_t* end) {
  // The check comes before any write, so a refused path leaves the pool unchanged. With 5
  // characters in use, a path of 3 starts at 6 and ends at 9.
  if (sl().poollength + 1 + length > kSelPoolSize) {
    setmsg("UITBUF");
    return false;
  }
  *start = static_cast<int16_t>(sl().poollength + 1);
  sl().pool[*start] = '|';
  if (length > 0) std::memcpy(&sl().pool[*start + 1], path, static_cast<size_t>(length));
  *end = static_cast<int16_t>(*start + length);
  sl().poollength = *end;
  return true;
}

// Copies from the top down so that no run is overwritten before it has moved. The caller must make
// sure that a slot is free; references to runs from this index on then show a different run.
void insertrun(int at, const zselrun& run) {
  for (int i = sl().runcount; i >= at; --i) sl().runs[i + 1] = sl().runs[i];
  sl().runs[at] = run;
  ++sl().runcount;
}

// Frees no item records: the run's chain must already have been joined elsewhere, emptied or left
// to its owner.
void removerun(int at) {
  for (int i = at; i < sl().runcount; ++i) sl().runs[i] = sl().runs[i + 1];
  --sl().runcount;
}

// Nearest runs of the same section before and after run i (0 when none).
int prevsame(int i) {
  // The whole list is scanned because runs of one section need not be adjacent: a promoted run may
  // stay where it was, away from the other runs of its parent.
  for (int j = i - 1; j >= 1; --j)
    if (sametext(sl().runs[j], sl().runs[i])) return j;
  return 0;
}
int nextsame(int i) {
  for (int j = i + 1; j <= sl().runcount; ++j)
    if (sametext(sl().runs[j], sl().runs[i])) return j;
  return 0;
}

zitem* chaintail(zitem* chain) {
  while (chain != nullptr && chain->next != nullptr) chain = chain->next;
  return chain;
}

// Items and tail must be set together, since joinitems appends at the tail without checking it.
void setitems(zselrun& r, zitem* chain) {
  r.items = chain;
  r.itemstail = chaintail(chain);
}

// Appends q's records to p's.
void joinitems(zselrun& p, zselrun& q) {
  // Takes constant time thanks to the tail pointer. q ends up empty, so its run can be removed
  // without losing or sharing a record.
  if (q.items == nullptr) return;
  if (p.items == nullptr) p.items = q.items;
  else p.itemstail->next = q.items;
  p.itemstail = q.itemstail;
  q.items = nullptr;
  q.itemstail = nullptr;
}

// Splits the records of number n out of a chain: those below and above it
// stay in *below and *above; the records of n are freed.
void splitchain(zitem* chain, int n, zitem** below, zitem** above) {
  *below = nullptr;
  *above = nullptr;
  // lo and hi point at the link to be filled next, which keeps the records in their original order
  // in both chains.
  zitem** lo = below;
  zitem** hi = above;
  while (chain != nullptr) {
    zitem* next = chain->next;
    chain->next = nullptr;
    const int number = getitemnumber(chain);
    if (number < n) {
      *lo = chain;
      lo = &chain->next;
    } else if (number > n) {
      *hi = chain;
      hi = &chain->next;
    } else {
      ideleteitem_impl(&chain);
    }
    chain = next;
  }
}

// Keeps the runs of one section ordered by first: run i is moved to its
// place among them. Returns its new index.
int sortselrun(int i) {
  const zselrun run = sl().runs[i];
  int lo = prevsame(i);
  int hi = nextsame(i);
  // Already in order between its nearest neighbours of the same section; the list stays untouched
  // and the index remains valid.
  if ((lo == 0 || sl().runs[lo].first < run.first) && (hi == 0 || sl().runs[hi].first > run.first)) return i;
  removerun(i);
  int at = 0;
  int lastsame = 0;
  for (int j = 1; j <= sl().runcount; ++j) {
    if (!sametext(sl().runs[j], run)) continue;
    if (sl().runs[j].first > run.first) {
      at = j;
      break;
    }
    lastsame = j;
  }
  // With no later run to stand before, it goes behind the last run of its section, or to the end
  // of the list if the section has no other.
  if (at == 0) at = lastsame != 0 ? lastsame + 1 : sl().runcount + 1;
  insertrun(at, run);
  return at;
}

// A new run holding item n that lies inside run r (the next run of its
// section) deselects it. The new run's own records stay with the caller.
void trimselrun(int newrun, int r) {
  // Copied, because in the last case this slot is overwritten while its before and after are still
  // needed. fixselrun must have filled both in.
  const zselrun nr = sl().runs[newrun];
  zselrun& rr = sl().runs[r];
  const uint16_t n = nr.first;
  zitem* below = nullptr;
  zitem* above = nullptr;
  splitchain(rr.items, n, &below, &above);
  setitems(rr, nullptr);
  if (rr.first == n && rr.last == n) {
    // r lies behind newrun, so it is removed first; the other order would shift r by one.
    removerun(r);
    removerun(newrun);
    return;
  }
  if (rr.first == n) {
    // The run now starts at the next existing item, and the deselected number becomes its
    // neighbour before.
    setitems(rr, above);
    rr.before = n;
    rr.first = nr.after;
    removerun(newrun);
    return;
  }
  if (rr.last == n) {
    setitems(rr, below);
    rr.last = nr.before;
    rr.after = n;
    removerun(newrun);
    return;
  }
  // Inside: the new run's slot takes the part before n, r the part after.
  zselrun& front = sl().runs[newrun];
  // Taking 300 out of a run over 100, 200, 300, 400 and 500 leaves 100 to 200 in front, with 300
  // as its neighbour after, and 400 to 500 behind, with 300 as its neighbour before.
  front.first = rr.first;
  front.last = nr.before;
  front.before = rr.before;
  front.after = n;
  setitems(front, below);
  rr.first = nr.after;
  rr.before = n;
  setitems(rr, above);
}

// Neighbours, merging and deselection of run i in its section; clears the
// result when the item was selected already.
void fixselrun(int i, zitemtree* section, zseladdresult* result) {
  zselrun& run = sl().runs[i];
  int before = 0;
  int after = kSelNoneAfter;
  // before and after hold the numbers of the nearest items that exist in the section, selected or
  // not. 0 and kSelNoneAfter mean that there is none, which is how a run is known to reach the
  // section's start or end.
  if (run.first > 0) previtemnum(section, run.first - 1, &before);
  if (!msgok()) return;
  nextitemnum(section, run.last + 1, &after);
  if (!msgok()) return;
  run.before = static_cast<uint16_t>(before);
  run.after = static_cast<uint16_t>(after);
  const int next = nextsame(i);
  // A following run that starts behind the new item has that item or a later one as its neighbour
  // before. A smaller number there means that the run already covers the item, so selecting it
  // again deselects it.
  if (next != 0 && sl().runs[next].before < run.last) {
    if (result != nullptr) result->kept = 0;
    trimselrun(i, next);
    return;
  }
  const int prev = prevsame(i);
  // No existing item lies between the two runs, so they become one. The earlier run survives, and
  // its index stays valid when the later one is removed.
  if (prev != 0 && sl().runs[prev].last == run.before) {
    zselrun& p = sl().runs[prev];
    joinitems(p, run);
    p.last = run.last;
    p.after = run.after;
    removerun(i);
    i = prev;
  }
  // Looked up again because the indexes may have moved. Adding 200 between runs 100 and 300 first
  // gives 100 to 200, then this step makes it 100 to 300.
  const int following = nextsame(i);
  if (following != 0 && sl().runs[following].before == sl().runs[i].last) {
    zselrun& p = sl().runs[i];
    zselrun& q = sl().runs[following];
    joinitems(p, q);
    p.last = q.last;
    p.after = q.after;
    removerun(following);
  }
}

bool promotable(const zselrun& r) {
  // Only a non-empty path whose run reaches both ends of the section can be replaced by an entry
  // in the parent.
  if (r.before != 0 || r.after != kSelNoneAfter || pathlength(r) <= 0) return false;
  const char* path = pathof(r);
  const int length = pathlength(r);
  int lastcolon = -1;
  for (int k = 0; k < length; ++k)
    if (path[k] == ':') lastcolon = k;
  if (lastcolon == 0) return false;
  const char* name = path + lastcolon + 1;
  const int namelength = length - lastcolon - 1;
  // Names are blank-padded: a lone letter is followed by a blank.
  const char first = namelength >= 1 ? name[0] : ' ';
  const char second = namelength >= 2 ? name[1] : ' ';
  // Judged by the part after the last colon: "A:U1" and "A:D" stay as they are, while "A:UB" and
  // "A:DX" may be promoted.
  if (first == 'U' && (second == ' ' || (second >= '0' && second <= '9'))) return false;
  if (first == 'D' && second == ' ') return false;
  // The working section itself (written in full while full paths are on).
  const zenviron* work = workingenv();
  if (work != nullptr && gwork->fullpathflag != 0) {
    static char full[kRefTextSize];
    getenvironpath(work, full, sizeof full);
    if (static_cast<int>(std::strlen(full)) == length && std::memcmp(full, path, static_cast<size_t>(length)) == 0)
      return false;
  }
  return true;
}

// Closes the gaps that compactselruns marks with zero bytes. shift[p] counts the zeros before p:
// if the first three of five characters are zero, a run at 4 to 5 moves to 1 to 2. Moving in place
// works because the write position never passes the read position.
void squeezepool() {
  int16_t shift[kSelPoolSize + 2];
  int16_t removed = 0;
  int16_t out = 0;
  for (int p = 1; p <= sl().poollength; ++p) {
    shift[p] = removed;
    if (sl().pool[p] == '\0') {
      ++removed;
      continue;
    }
    sl().pool[++out] = sl().pool[p];
  }
  for (int i = 1; i <= sl().runcount; ++i) {
    zselrun& r = sl().runs[i];
    r.textstart = static_cast<int16_t>(r.textstart - shift[r.textstart]);
    r.textend = static_cast<int16_t>(r.textend - shift[r.textend]);
  }
  sl().poollength = out;
}

std::string itemtext(int number) {
  static char buffer[kNumTextSize];
  int pos = 0;
  // Item numbers are stored in hundredths: 250 is formatted as the value 2.5 with up to two
  // decimals.
  formatreal('D', 0, 2, buffer, 0, &pos, number / 100.0);
  return std::string(buffer, static_cast<size_t>(pos));
}

}  // namespace

namespace {
// Read by addselitem just before it highlights; the selection itself is not affected by it.
bool highlightoff = false;
}  // namespace

void setselhighlightoff(bool off) { highlightoff = off; }

void clearselruns() {
  // The runs own their records, so the chains are freed before the counts are reset. The pool
  // needs only its length set to 0.
  for (int i = 1; i <= sl().runcount; ++i) freechain(&sl().runs[i].items);
  sl().poollength = 0;
  sl().runcount = 0;
  sl().changed = 0;
}

void resetselection() {
  clearselruns();
  if (zdoc_tag* doc = getcurdoc()) doc->selectionflag = 0;
}

void addselitem(bool takegroup, bool grouprequired, int grouplevel, const zselitemrecord* ref, bool* changed,
                zseladdresult* result) {
  if (result != nullptr) result->kept = 1;
  const char* path = ref->path;
  int length = ref->pathlength;
  zitemtree* section = ref->node;
  zitem* items = ref->items;
  int number = getitemnumber(items);
  static char grouppath[kRefTextSize];
  zitem* groupchain = nullptr;
  if (takegroup && ref->node != nullptr) {
    zitemtree* group = nullptr;
    int classcode = 0;
    // A level below 2 asks for the outermost enclosing group, a higher one for the group at that
    // level.
    if (grouplevel < 2) {
      outermostgroup(ref->node, &group, &classcode);
    } else {
      int flag = 0;
      group = groupatlevel(ref->node, grouplevel, &classcode, &flag);
      if (!msgok()) return;
    }
    if (group != nullptr && group->header != nullptr && group->header->parentnode != nullptr) {
      zenviron groupenv;
      icopyenviron_impl(&ref->env, &groupenv);
      groupenv.node = group;
      groupitems(&groupenv, group->firstnum, &groupchain);
      if (!msgok()) return;
      zenviron parent;
      icopyenviron_impl(&ref->env, &parent);
      parent.node = group->header->parentnode;
      const zenviron* work = workingenv();
      if (work != nullptr) getrelativepath(&parent, work, grouppath, sizeof grouppath);
      else grouppath[0] = '\0';
      // From here on the group stands in for the item: path and section are those of its parent,
      // the number is its own number there, and the records are copies made by groupitems. Without
      // a group the item itself is used, unless a group was required.
      path = grouppath;
      length = static_cast<int>(std::strlen(grouppath));
      section = parent.node;
      items = groupchain;
      number = group->firstnum;
      if (changed != nullptr) *changed = true;
    } else if (grouprequired) {
      setmsg("CLASS0");
      return;
    }
  } else if (grouprequired) {
    setmsg("CLASS0");
    return;
  }
  // Tested before anything is inserted, since insertrun does not check for room itself.
  if (sl().runcount >= kSelRunSlots) {
    freechain(&groupchain);
    setmsg("UITBUF");
    return;
  }
  // The new run goes among its section's runs, after those that end below
  // its number.
  int16_t start = 0;
  int16_t end = 0;
  int at = 0;
  start = findtext(path, length, &end);
  if (start != 0) {
    int firstsame = 0;
    int lastbelow = 0;
    for (int j = 1; j <= sl().runcount; ++j) {
      if (sl().runs[j].textstart != start) continue;
      if (firstsame == 0) firstsame = j;
      // With runs 100 to 200 and 500 to 600, number 300 goes between them. So does 550, directly
      // before the run that covers it, which is where fixselrun looks for a run to trim.
      if (sl().runs[j].last < number) lastbelow = j;
    }
    at = lastbelow != 0 ? lastbelow + 1 : firstsame;
  } else {
    if (!appendtext(path, length, &start, &end)) {
      freechain(&groupchain);
      return;
    }
    at = sl().runcount + 1;
  }
  // Each record in this type range gets the run's number, so all copies taken from a group carry
  // the group's number in its parent.
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) ashdr(i)->itemnum = static_cast<uint16_t>(number);
  zselrun run{};
  run.textstart = start;
  run.textend = end;
  run.first = static_cast<uint16_t>(number);
  run.last = static_cast<uint16_t>(number);
  setitems(run, items);
  insertrun(at, run);
  const int runcountbefore = sl().runcount;
  // A local result is used because the caller may pass null, while the outcome is still needed
  // below.
  zseladdresult local{1};
  fixselrun(at, section, &local);
  if (result != nullptr) result->kept = local.kept;
  // A group's copies are this call's own: deselected, they go.
  if (local.kept == 0) freechain(&groupchain);
  if (!msgok()) return;
  // An unchanged count means that nothing was merged or removed, so the run's place is checked
  // once more. After a merge the surviving run is already in order.
  if (sl().runcount == runcountbefore) at = sortselrun(at <= sl().runcount ? at : sl().runcount);
  sl().changed = 1;
  zdoc_tag* doc = ref->env.document != nullptr ? ref->env.document : getcurdoc();
  if (doc != nullptr) doc->selectionflag = 1;
  if (local.kept != 0 && !highlightoff && doc != nullptr && doc->displayed != 0 && getcurview() != nullptr)
    highlightnewitems(items);
}

void compactselruns(bool* changed) {
  bool promoted = false;
  // Each promotion moves runs and may complete the parent section, so the scan starts again from
  // the first run. It ends because every promotion shortens a path and an empty path can't be
  // promoted.
  for (bool again = true; again && msgok();) {
    again = false;
    for (int i = 1; i <= sl().runcount; ++i) {
      zselrun& r = sl().runs[i];
      if (!promotable(r)) continue;
      const int length = pathlength(r);
      // A copy is needed: the pool text is zeroed below, before the parent part of the path is
      // looked up and stored.
      static char path[kSelPoolSize + 1];
      std::memcpy(path, pathof(r), static_cast<size_t>(length));
      zitemtree* node = sectionofpath(path, length);
      if (node == nullptr) continue;
      int lastcolon = -1;
      for (int k = 0; k < length; ++k)
        if (path[k] == ':') lastcolon = k;
      // "A:B:C" leaves "A:B"; a path without a colon leaves the empty path of the working section.
      const int parentlength = lastcolon > 0 ? lastcolon : 0;
      zitemtree* parent = node->header != nullptr ? node->header->parentnode : nullptr;
      if (parent == nullptr) continue;
      // The run leaves its section's text, which only it used.
      std::memset(&sl().pool[r.textstart], 0, static_cast<size_t>(length + 1));
      int16_t start = findtext(path, parentlength, &r.textend);
      if (start == 0 && !appendtext(path, parentlength, &start, &r.textend)) return;
      r.textstart = start;
      // The whole section is now one entry of its parent. before and after are only placeholders
      // until fixselrun works them out in the parent.
      r.first = r.last = r.before = r.after = static_cast<uint16_t>(node->firstnum);
      // r must not be used after this call, as the run may have moved to another slot.
      const int at = sortselrun(i);
      fixselrun(at, parent, nullptr);
      if (!msgok()) return;
      promoted = true;
      again = true;
      break;
    }
  }
  if (promoted) {
    // Left until the loop is finished, so that text positions stay fixed while runs are being
    // promoted.
    squeezepool();
    sl().changed = 1;
  }
  if (changed != nullptr) *changed = promoted;
}

void collapseselruns() {
  if (sl().runcount == 0) return;
  // Every chain moves to the first run, so cutting the count to 1 loses no record. The link
  // between records and their sections is given up.
  for (int i = 2; i <= sl().runcount; ++i) joinitems(sl().runs[1], sl().runs[i]);
  sl().runcount = 1;
  sl().pool[1] = '|';
  sl().pool[2] = '*';
  sl().poollength = 2;
  zselrun& r = sl().runs[1];
  r.textstart = 1;
  r.textend = 2;
  // Any value but 0 keeps this run from passing as a whole section, so promotable refuses it.
  r.before = 1;
}

void selrunstext(bool singleasnumbers, bool levelsuffix, bool join, char* buffer, int* length) {
  // Starts from the text already in the buffer and appends to it; begin marks where this call's
  // own output starts.
  std::string out(buffer, static_cast<size_t>(*length));
  const size_t begin = out.size();
  for (int i = 1; i <= sl().runcount; ++i) {
    const zselrun& r = sl().runs[i];
    const bool whole = r.before == 0 && r.after == kSelNoneAfter;
    const bool startsat = r.before == 0;
    const bool endsat = r.after == kSelNoneAfter;
    std::string piece;
    if (pathlength(r) > 0) {
      std::string items;
      // The only item of a section counts as the whole section and is written as "0..", unless
      // singleasnumbers asks for its number. An end that touches the section's start or end is
      // left open.
      if (r.first == r.last && (singleasnumbers || !(whole))) {
        if (singleasnumbers || (!startsat && !endsat)) items = itemtext(r.first);
        else if (startsat) items = ".." + itemtext(r.first);
        else items = itemtext(r.first) + "..";
      } else if (whole) {
        items = "0..";
      } else {
        items = (startsat ? std::string() : itemtext(r.first)) + ".." + (endsat ? std::string() : itemtext(r.last));
      }
      // Successive runs of one section share a pair of brackets: "(A,x..y)" followed by item z
      // becomes "(A,x..y,z)".
      if (join && i > 1 && sametext(sl().runs[i - 1], r) && !out.empty() && out.back() == ')') {
        out.pop_back();
        piece = (out.size() >= 2 && out.compare(out.size() - 2, 2, "..") == 0 ? "" : ",") + items + ")";
      } else {
        piece = std::string(out.size() > begin ? " " : "") + "(" + std::string(pathof(r), static_cast<size_t>(pathlength(r))) +
                "," + items + ")";
      }
    } else {
      const auto b = [](int n) { return "(" + itemtext(n) + ")"; };
      if (r.first == r.last && (singleasnumbers || (!startsat && !endsat))) piece = b(r.first);
      else if (whole) piece = "(0)..";
      else piece = (startsat ? std::string() : b(r.first)) + ".." + (endsat ? std::string() : b(r.last));
      if (out.size() > begin) piece = " " + piece;
    }
    // On overflow the function leaves before copying back, so the caller's buffer and length keep
    // their old values.
    if (out.size() + piece.size() >= static_cast<size_t>(kSelTextLimit)) {
      setmsg("UITBUF");
      return;
    }
    out += piece;
  }
  if (levelsuffix && out.size() > begin) {
    if (out.size() + 6 > static_cast<size_t>(kSelTextLimit - 5)) {
      setmsg("UITBUF");
      return;
    }
    out += " LEV 0";
  }
  // No terminating zero is written; the caller must go by the length.
  std::memcpy(buffer, out.data(), out.size());
  *length = static_cast<int>(out.size());
}

void selectedsections(std::vector<zitemtree*>* out) {
  out->clear();
  // Skips nodes already in the result, which therefore keeps the order in which sections were
  // first found.
  const auto add = [out](zitemtree* node) {
    for (zitemtree* n : *out)
      if (n == node) return;
    out->push_back(node);
  };
  for (int i = 1; i <= sl().runcount; ++i) {
    const zselrun& r = sl().runs[i];
    zitemtree* section = sectionofpath(pathof(r), pathlength(r));
    if (section == nullptr) continue;
    bool items = false;
    foreachsectionentry(section, [&](zitemtree* n) {
      // Runs store their numbers as unsigned 16-bit values, so the node's number is converted the
      // same way before the comparison.
      const int number = static_cast<uint16_t>(n->firstnum);
      if (number < r.first || number > r.last) return;
      if (n->kind == TREE_LEAF) items = true;
      else if (n->header != nullptr && n->kind != TREE_INCLUDE) add(n);
    });
    // The section itself counts only when a leaf in it is selected; a run that covers nothing but
    // subsections yields just those.
    if (items) add(section);
  }
}
