/*
 * Builds selection entries and reference texts for related sections under ":L1" of the current
 * document's working section. Sections are found by trying generated names, KNIFE1, KNIFE2 and N1,
 * N2, through findsec, which turns a failed lookup into a plain false. iexpandl1refs walks a
 * selection, has l1oneupentries and l1knifeentries collect the siblings in separate lists and
 * joins those in front afterwards. overlayentries goes from the switched-on table rows to entries
 * and, through appendknifereftext, to text. Functions that add entries need a working section and
 * add nothing without one.
 */
#include "core/model/l1refs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "korvid/context.h"

namespace {

// A lookup from the current document's working section; its code is
// cleared (a failed lookup is simply "not found").
bool findsec(const char* path, const zenviron* from, zenviron* out) {
  char code[6];
  zenviron found{};
  lookupsection(static_cast<int>(std::strlen(path)), path, from, &found, code);
  // A blank first character in the code means success. The output is written only then, so a
  // caller may pass an environment that already holds a fallback.
  if (code[0] != ' ' || found.node == nullptr) return false;
  *out = found;
  return true;
}

bool workenv(zenviron* out) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->workenv.node == nullptr) return false;
  *out = doc->workenv;
  return true;
}

// The include node a lookup of a one-up path ended on.
zitemtree* oneupnode(const zenviron* env) {
  // With includes on the path the innermost one is the one-up; at depth 0 the node itself counts,
  // but only if it is an include.
  return env->depth > 0 ? env->includes[env->depth] : (env->node != nullptr && env->node->kind == TREE_INCLUDE ? env->node : nullptr);
}
zdoc_tag* oneupdoc(const zitemtree* include) {
  if (include == nullptr || include->header == nullptr || include->header->placement == nullptr) return nullptr;
  return include->header->placement->document;
}

std::string onenumber(int number) { return number <= 0 ? "0.." : itemnumbertext(number); }

// Calls f with the first item number of each knife found. The names to try are bounded by last
// number / first number: items 100 to 500 give KNIFE1 to KNIFE5. A missing name is skipped and
// does not end the loop.
template <class F>
void forknives(const zenviron* l1, F&& f) {
  const int first = nextitemnum(l1->node, 1, nullptr);
  if (first <= 0 || first >= 30001) return;
  const int count = lastitemnum(l1->node) / first;
  zenviron work{};
  if (!workenv(&work)) return;
  for (int n = 1; n <= count; ++n) {
    char path[32];
    std::snprintf(path, sizeof path, ":L1:KNIFE%d", n);
    zenviron knife{};
    if (findsec(path, &work, &knife)) f(knife.node->firstnum);
  }
}

// The one-ups of ":L1" in order, until the first missing one.
std::vector<zenviron> oneups() {
  std::vector<zenviron> out;
  zenviron work{};
  if (!workenv(&work)) return out;
  // Unlike the knives there is no upper bound here, so the first missing name has to end the loop:
  // N1, N2, N4 yields two.
  for (int n = 1;; ++n) {
    char path[32];
    std::snprintf(path, sizeof path, ":L1:N%d", n);
    zenviron found{};
    if (!findsec(path, &work, &found)) break;
    out.push_back(found);
  }
  return out;
}

// Both pointers must describe the same list: with a null *last, *first is overwritten, not
// extended.
void append(zselitemref* e, zselitemref** first, zselitemref** last) {
  e->next = nullptr;
  if (*last != nullptr) (*last)->next = e;
  else *first = e;
  *last = e;
}

}  // namespace

bool samesecname(const zsechead* header, const char* text) {
  if (header == nullptr || text == nullptr) return false;
  for (int i = 0; i < 10; ++i) {
    const char a = header->name[i], b = text[i];
    if (a == '\0' || b == '\0') return true;
    if (std::toupper(static_cast<unsigned char>(a)) != std::toupper(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

bool samedesignfile(const char* text, int length, const zdoc_tag* doc) {
  if (text == nullptr || doc == nullptr || length < 0) return false;
  const int size = static_cast<int>(sizeof doc->docfilename);
  for (int i = 0; i < length && i < size; ++i) {
    const char a = text[i], b = doc->docfilename[i];
    if (std::toupper(static_cast<unsigned char>(a)) != std::toupper(static_cast<unsigned char>(b))) return false;
    if (a == '\0') return true;
  }
  return true;
}

void l1knifeentries(int knifenum, zselitemref** first) {
  if (first == nullptr) return;
  zenviron work{}, l1{};
  if (!workenv(&work) || !findsec(":L1", &work, &l1)) return;
  // The caller's list may already hold entries, so its tail is found first and new ones go behind
  // it.
  zselitemref* last = *first;
  while (last != nullptr && last->next != nullptr) last = last->next;
  zitemrangenode* cursor = nullptr;
  forknives(&l1, [&](int number) {
    if (number != knifenum) cursor = appendselrange(&l1, number, first, &last, cursor);
  });
}

void l1oneupentries(const zselitemref* entry, zselitemref** first, zselitemref** last) {
  if (entry == nullptr || first == nullptr || last == nullptr || entry->env.depth <= 0) return;
  // includes[1] is the outermost include of the path, the one-up itself, however deep the entry
  // lies in further includes.
  const zitemtree* own = entry->env.includes[1];
  zdoc_tag* owndoc = oneupdoc(own);
  if (owndoc == nullptr) return;
  // The entry's own one-up is found by its name, not by the walk below,
  // which stops at the first gap in the numbering and may never reach it.
  zenviron work{}, ownenv{};
  if (!workenv(&work)) return;
  int namelength = 0;
  while (namelength < 10 && own->header->name[namelength] != ' ' && own->header->name[namelength] != '\0')
    ++namelength;
  const std::string ownpath = ":L1:" + std::string(own->header->name, static_cast<size_t>(namelength));
  // The name must lead back to the very same node; otherwise the relative path below would be
  // taken from another section.
  if (!findsec(ownpath.c_str(), &work, &ownenv) || oneupnode(&ownenv) != own) return;
  const std::vector<zenviron> all = oneups();
  // Where the entry lies inside its one-up, to be found again in the others.
  std::vector<char> rel(4096, '\0');
  getrelativepath(&entry->env, &ownenv, rel.data(), static_cast<int>(rel.size()));
  for (const zenviron& e : all) {
    const zitemtree* node = oneupnode(&e);
    if (node == own) continue;
    zdoc_tag* doc = oneupdoc(node);
    if (doc == nullptr || std::strncmp(doc->docfilename, owndoc->docfilename, kOverlayFileSize) != 0) continue;
    zenviron target = e;
    // An empty relative path means that the entry is the one-up itself, and target stays e.
    // Otherwise the same path is looked up from e, and a one-up without that section is passed
    // over.
    if (rel[0] != '\0' && !findsec(rel.data(), &e, &target)) continue;
    zselitemref* copy = allocselitemref(nullptr);
    icopyenviron_impl(&target, &copy->env);
    copy->ranges = copyrangelist(entry->ranges);
    append(copy, first, last);
  }
}

void iexpandl1refs(zselitemref** list) {
  if (list == nullptr) return;
  zenviron work{}, l1{};
  if (!workenv(&work) || !findsec(":L1", &work, &l1)) return;
  zselitemref* knives = nullptr;
  zselitemref* ups = nullptr;
  zselitemref* upslast = nullptr;
  bool knifedone = false;
  // The new entries are kept apart until the walk is over, so they are not expanded in their turn.
  for (const zselitemref* e = *list; e != nullptr; e = e->next) {
    if (e->env.depth > 0) {
      l1oneupentries(e, &ups, &upslast);
      continue;
    }
    const zitemrangenode* r = e->ranges;
    // Only an entry with exactly one range of one number can stand for a knife, and only the first
    // such knife is expanded. With three knives, picking KNIFE2 adds the entries of KNIFE1 and
    // KNIFE3.
    if (knifedone || r == nullptr || r->next != nullptr || r->from != r->to || e->env.node == nullptr) continue;
    zitemtree* node = nullptr;
    finditembynum(e->env.node, r->from, &node);
    if (node == nullptr || node->header == nullptr || node->kind == TREE_LEAF || !samesecname(node->header, "KNIFE"))
      continue;
    l1knifeentries(r->from, &knives);
    knifedone = true;
  }
  // The one-ups are put in front first and the knives after them, so the final order is knives,
  // one-ups, then the original entries.
  if (ups != nullptr) {
    upslast->next = *list;
    *list = ups;
  }
  if (knives != nullptr) {
    zselitemref* k = knives;
    while (k->next != nullptr) k = k->next;
    k->next = *list;
    *list = knives;
  }
}

std::string appendknifereftext(int number, const zenviron* env, std::string* path) {
  std::string p;
  zenviron work{};
  if (env != nullptr) {
    std::vector<char> rel(4096, '\0');
    getrelativepath(env, workenv(&work) ? &work : nullptr, rel.data(), static_cast<int>(rel.size()));
    p = rel.data();
  }
  // An empty path is written as ":", so the working section as a whole reads "(:,0..)".
  if (p.empty()) p = ":";
  if (path != nullptr) *path = p;
  return "(" + p + "," + onenumber(number) + ")";
}

void overlayentries(const zoverlaytable* table, zselitemref** first, std::string* text) {
  if (first == nullptr || text == nullptr) return;
  *first = nullptr;
  text->clear();
  if (table == nullptr) return;
  zenviron work{};
  if (!workenv(&work)) return;
  zselitemref* last = nullptr;
  std::string prevpath;
  zitemrangenode* cursor = nullptr;
  const int rows = table->count < 0 ? 0 : (table->count > kOverlayRows ? kOverlayRows : table->count);
  for (int row = 0; row < rows; ++row) {
    if (table->on[row] == 0) continue;
    // The table fields may be filled to the last byte without a NUL, hence the bounded length.
    const std::string file(table->files[row], strnlen(table->files[row], kOverlayFileSize));
    const std::string secpath(table->paths[row], strnlen(table->paths[row], kOverlayPathSize));
    std::string group, grouppath;
    int lastnumber = 0;
    // Records an entry and keeps the group text of the row's first number only. The cursor and the
    // list tail live outside the row loop, so later rows go on in the same list.
    auto add = [&](const zenviron* env, int number) {
      cursor = appendselrange(env, number, first, &last, cursor);
      lastnumber = number;
      if (group.empty()) group = appendknifereftext(number, env, &grouppath);
    };
    if (!file.empty()) {
      for (const zenviron& up : oneups()) {
        if (!msgok()) break;
        zdoc_tag* doc = oneupdoc(oneupnode(&up));
        if (up.depth <= 0 || doc == nullptr) {
          setmsg("UFAINC");
          break;
        }
        if (!samedesignfile(file.c_str(), static_cast<int>(file.size()), doc)) continue;
        zenviron found{};
        findsectionbyname(secpath.c_str(), static_cast<int>(secpath.size()), &up, &found);
        if (!msgok() || found.node == nullptr) break;
        add(&up, found.node->firstnum);
      }
    } else if (secpath == "SINGLE KNIFE") {
      zenviron l1{};
      if (findsec(":L1", &work, &l1)) forknives(&l1, [&](int number) { add(&l1, number); });
    } else if (!secpath.empty()) {
      zenviron found{};
      if (findsec(secpath.c_str(), &work, &found)) add(&found, 0);
    }
    // Messages raised by this row must not reach the next one, where msgok would stop the one-up
    // loop at once, nor the caller.
    clearmsg();
    if (group.empty()) continue;
    // A row with the same path as the previous group is merged into it: the closing bracket is
    // removed and the number added, so "(:L1,100)" followed by 200 becomes "(:L1,100,200)".
    if (!text->empty() && grouppath == prevpath) {
      text->pop_back();
      *text += "," + onenumber(lastnumber) + ")";
    } else {
      if (!text->empty()) *text += ' ';
      *text += group;
    }
    prevpath = grouppath;
  }
}
