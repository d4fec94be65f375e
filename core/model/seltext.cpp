/*
 * Turns a selection into text and back. A selection is written as groups such as "(:L1,5,7..9)", a
 * section path relative to a base section followed by item numbers in hundredths, and the reader
 * turns such groups into new list entries in the work environment. The text functions for item
 * kinds and for text justification first gather matching items into a temporary selection, pass it
 * to the common formatter and release it. Others list section names of the work section and
 * propose a reference near the selected items. List nodes come from shared pools, so a temporary
 * list has to be given back on its way out.
 */
#include "core/model/seltext.h"

#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/rulekinds.h"
#include "korvid/context.h"

namespace {

// Leaves room for the two parentheses in a text of 4096 characters.
constexpr int kPathCut = 4094;
// Size passed as the length of each justification buffer, so a caller of iconvseljustfgroup_impl
// must supply at least 1600 characters for every buffer that is not null.
constexpr int kGroupTextSize = 1600;

// Null for a null node, for one without a header and for the root, which lets callers climb
// without checking first.
zitemtree* parentof(const zitemtree* node) {
  return node != nullptr && node->header != nullptr ? node->header->parentnode : nullptr;
}
int16_t headercode(const zitemtree* node) {
  return node != nullptr && node->header != nullptr ? node->header->classcode : 0;
}

// The code goes in as six blanks, and a first character that is no longer blank means the search
// failed. On failure out keeps its old value.
bool lookup(const char* path, const zenviron* from, zenviron* out) {
  char code[6];
  std::memcpy(code, "      ", 6);
  zenviron found{};
  lookupsection(static_cast<int>(std::strlen(path)), path, from, &found, code);
  if (code[0] != ' ' || found.node == nullptr) return false;
  *out = found;
  return true;
}

std::string rangetext(const zitemrangenode* r) {
  // A range that starts past the last item number names no item; written as
  // a bare ".." it would read back as the whole section, so its first number
  // stays in the text.
  if (r->to >= kWholeSectionTo)
    return r->from >= kWholeSectionTo ? itemnumbertext(r->from) : itemnumbertext(r->from) + "..";
  // With numbers in hundredths, 500..500 becomes "5" and 700..950 becomes "7..9.5".
  if (r->from == r->to) return itemnumbertext(r->from);
  return itemnumbertext(r->from) + ".." + itemnumbertext(r->to);
}

// The path of an entry relative to base, always beginning with ":".
std::string entrypath(const zselitemref* e, const zenviron* base) {
  std::vector<char> path(4096, '\0');
  getrelativepath(&e->env, base, path.data(), static_cast<int>(path.size()));
  std::string p(path.data());
  if (p.empty() || p[0] != ':') p.insert(p.begin(), ':');
  return p;
}

// Writes whole ranges only and closes the group even when it has to stop, so a shortened text
// still has balanced parentheses. Returns 1 when everything fitted and 4 when something was left
// out. With length 12, path ":L1" and ranges 5 and 7..9, "(:L1,5" holds 6 characters; ",7..9" and
// ")" would make 12, more than the 11 allowed, so the result is "(:L1,5)" and 4. An empty list
// gives an empty text and 1.
int writeentries(const zselitemref* list, const zenviron* base, char* buffer, int length) {
  // cap: characters that may be written before the ending NUL.
  const int cap = length - 1;
  std::string out;
  int result = 1;
  for (const zselitemref* e = list; e != nullptr; e = e->next) {
    const bool firstgroup = out.empty();
    std::string path = entrypath(e, base);
    if (static_cast<int>(path.size()) > kPathCut) path.resize(kPathCut);
    // Room for the path between "(" (after a blank) and ")".
    const int room = cap - static_cast<int>(out.size()) - (firstgroup ? 0 : 1) - 2;
    bool cut = false;
    if (static_cast<int>(path.size()) > room) {
      // A later group that cannot show its path is left out; a first one
      // is cut like the numbers.
      if (!firstgroup || room < 0) {
        result = 4;
        break;
      }
      path.resize(room);
      cut = true;
    }
    if (!firstgroup) out += ' ';
    out += '(';
    out += path;
    for (const zitemrangenode* r = e->ranges; r != nullptr && !cut; r = r->next) {
      const std::string piece = "," + rangetext(r);
      // The extra 1 reserves the closing parenthesis, which is appended after the loop in either
      // case.
      if (static_cast<int>(out.size() + piece.size()) + 1 > cap) {
        cut = true;
        break;
      }
      out += piece;
    }
    out += ')';
    if (cut) {
      result = 4;
      break;
    }
    if (static_cast<int>(out.size()) >= cap && e->next != nullptr) {
      result = 4;
      break;
    }
  }
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return result;
}

// The comparison is signed, so where char has 8 bits, bytes from 128 up are negative and count as
// separators, along with control characters, NUL and the blank.
bool separator(char c) { return static_cast<signed char>(c) <= 32; }

// An item-number text as a stored number: times 100, rounded; longer than
// 20 characters or unreadable reads as 0.
int readnumber(const std::string& s) {
  if (s.empty() || s.size() > 20) return 0;
  // A scale of 0 means that no decimal point has been met yet; afterwards it is the weight of the
  // next digit. "12.5" gives 12 + 5 * 0.1, stored as 1250. A second point or any other character
  // ends the number, and what was read before it counts.
  double value = 0.0, scale = 0.0;
  bool any = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      any = true;
      if (scale == 0.0) {
        value = value * 10.0 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10.0;
      }
    } else if (c == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  if (!any) return 0;
  const double stored = value * 100.0 + 0.5;
  // The limit is applied while the value is still a double: twenty digits would not fit an int,
  // and the callers narrow the result to 16 bits.
  return stored >= kWholeSectionTo ? kWholeSectionTo : static_cast<int>(stored);
}

// The tail pointer keeps the ranges in the order of the text without walking the list each time; a
// null tail means the entry has no range yet.
void appendrange(zselitemref* entry, zitemrangenode** tail, int from, int to) {
  zitemrangenode* r = allocrangenode();
  r->from = static_cast<uint16_t>(from);
  r->to = static_cast<uint16_t>(to);
  r->next = nullptr;
  if (*tail != nullptr) (*tail)->next = r;
  else entry->ranges = r;
  *tail = r;
}

// One token; false ends the reading.
bool readtoken(zdoc_tag* doc, std::string t, zselitemref*** link) {
  // Dots at the outer ends of a token are removed here and remembered: "..5" becomes 0..500 and
  // "5.." becomes 500..30001. The flags act further down, on parts that hold no ".." of their own.
  bool openstart = false, openend = false;
  if (!t.empty() && t[0] == '.') {
    t.erase(0, t.size() >= 2 ? 2 : t.size());
    openstart = true;
  }
  if (!t.empty() && t.back() == '.') {
    t.erase(t.size() >= 2 ? t.size() - 2 : 0);
    openend = true;
  }
  if (!t.empty() && t[0] == '(') {
    t.erase(0, 1);
    if (!t.empty()) t.pop_back();
  }
  // (path,a)..(b) reads as (path,a..b).
  const size_t close = t.rfind(')');
  // After the outer parentheses are gone, ":A,5)..(9" is left. The ")" becomes a dot, giving
  // ":A,5...(9", and the two characters after the next dot are erased, giving ":A,5..9". The
  // search starts behind the parenthesis so that a decimal point in the first number is not taken
  // for the separator.
  if (close != std::string::npos) {
    t[close] = '.';
    const size_t dot = t.find('.', close + 1);
    if (dot != std::string::npos) t.erase(dot + 1, 2);
  }
  std::string path;
  std::string rest = t;
  const char first = t.empty() ? '\0' : t[0];
  // Only a capital letter, ":" or "^" starts a path; a token that starts otherwise is all item
  // numbers and belongs to the work environment, as does the bare path ":".
  if ((first >= 'A' && first <= 'Z') || first == ':' || first == '^') {
    // Section names hold no commas: the path ends at the first.
    const size_t comma = t.find(',');
    path = comma == std::string::npos ? t : t.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : t.substr(comma + 1);
  }
  zenviron env = doc->workenv;
  // An unknown section ends the whole reading, not just this token. The entry is allocated only
  // after this test, so nothing has to be given back.
  if (!path.empty() && path != ":" && !lookup(path.c_str(), &doc->workenv, &env)) return false;
  // A path without numbers is accepted but adds no entry, so a group written for an entry without
  // ranges does not come back as one.
  if (rest.empty()) return true;
  zselitemref* entry = nullptr;
  allocselitemref(&entry);
  // Pool nodes arrive uncleared, so all three fields are set before the entry is linked.
  entry->env = env;
  entry->ranges = nullptr;
  entry->next = nullptr;
  zitemrangenode* tail = nullptr;
  size_t start = 0;
  // The test includes the end position so that the last part is handled even when it is empty:
  // "5," yields 500..500 and then 0..0. After the last part, start is one past the size and the
  // loop ends.
  while (start <= rest.size()) {
    size_t end = rest.find(',', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    const size_t dots = part.rfind("..");
    int from = 0, to = 0;
    if (dots != std::string::npos) {
      const std::string a = part.substr(0, dots), b = part.substr(dots + 2);
      from = a.empty() ? 0 : readnumber(a);
      to = b.empty() ? kWholeSectionTo : readnumber(b);
    } else {
      from = to = readnumber(part);
      if (openstart) from = 0;
      if (openend) to = kWholeSectionTo;
    }
    appendrange(entry, &tail, from, to);
    start = end + 1;
  }
  **link = entry;
  *link = &entry->next;
  return true;
}

}  // namespace

// Inverse of readnumber for two decimals: 1200 gives "12", 1250 gives "12.5" and 1205 gives
// "12.05". Negative numbers are written as "0".
std::string itemnumbertext(int number) {
  if (number < 0) number = 0;
  std::string s = std::to_string(number / 100);
  const int frac = number % 100;
  if (frac != 0) {
    s += '.';
    s += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) s += static_cast<char>('0' + frac % 10);
  }
  return s;
}

// Chooses the section that paths are written against. Levels 20 and 12 use fixed sections that
// must be found from env; other levels that are not inert use env itself. False means there is no
// base, and out is then unchanged.
bool selenvironforlevel(int level, const zenviron* env, zenviron* out) {
  if (selectionlevelinert(level) || env == nullptr || out == nullptr) return false;
  if (level == 20) return lookup(":L1", env, out);
  if (level == 12) return lookup("RUBBER:GEOM", env, out);
  *out = *env;
  return true;
}

// Returns 0 with the buffer untouched when an argument is unusable, no document is current or the
// level has no base section; otherwise 1 or 4 as writeentries reports. A caller that shows the
// buffer regardless must have initialised it.
int iformatseltext(zselection* selection, int mode, char* buffer, int length) {
  zdoc_tag* doc = getcurdoc();
  if (selection == nullptr || buffer == nullptr || length <= 0 || doc == nullptr) return 0;
  zenviron base{};
  if (!selenvironforlevel(selection->mode, &doc->workenv, &base)) return 0;
  if (mode == 0 || selection->mode == 20) return writeentries(selection->refs, &base, buffer, length);
  // The sorting call receives the caller's own selection, whereas the list made by the next step
  // is separate and must be released here.
  isortselsecs_impl(selection);
  zselitemref* copy = nullptr;
  ioptfullsecs_impl(selection, mode, &copy);
  const int result = writeentries(copy, &base, buffer, length);
  idelselitemlst_impl(&copy);
  return result;
}

// Returns 1 in every case, so the result does not tell whether the text was understood. Entries
// read before a bad token stay in the list. With append 0 the old list is released even if doc or
// text is null.
int parseseltext(zdoc_tag* doc, const char* text, zselection* selection, int append) {
  if (selection == nullptr) return 1;
  if (append == 0) idelselitemlst_impl(&selection->refs);
  if (doc == nullptr || text == nullptr) return 1;
  // The link is the address of the pointer to fill next, so an empty list and appending to an
  // existing one need no separate handling; readtoken moves it on after each new entry.
  zselitemref** link = &selection->refs;
  while (*link != nullptr) link = &(*link)->next;
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (end > p && separator(end[-1])) --end;
  while (p < end) {
    while (p < end && separator(*p)) ++p;
    const char* q = p;
    while (q < end && !separator(*q)) ++q;
    if (q > p && !readtoken(doc, std::string(p, q), &link)) break;
    p = q;
  }
  return 1;
}

// Collects the items of one kind below everything the holder names and formats them as a selection
// of the same mode, hence against the same base section. The holder's own list is only read.
int igetselitemtext_impl(zselection* holder, int itemtype, int rulekind, int length, char* buffer, int mode) {
  if (holder == nullptr) return 0;
  zselection picked{};
  initselection(holder->mode, &picked);
  auto takes = [&](const zitem* item) {
    const int t = item->type;
    switch (itemtype) {
      case 0: return t != ITEM_SECEND;
      case 1: {
        if (t != ITEM_LINE && t != ITEM_BEZIER) return false;
        // The rule kind matters for lines and curves only: 0 or less takes them all, 1 takes kinds
        // 1 and 8, 2 takes kinds 2 to 4, and any other value takes the remaining kinds.
        if (rulekind <= 0) return true;
        const int k = getrulekind(static_cast<const zitemhdr*>(item)->typecode);
        if (rulekind == 1) return k == 1 || k == 8;
        if (rulekind == 2) return k >= 2 && k <= 4;
        return !(k == 1 || k == 8 || (k >= 2 && k <= 4));
      }
      case 3: return t == ITEM_TEXT;
      case 4: return t == ITEM_ARROW;
      case 5: return t >= ITEM_DIM1 && t <= ITEM_DIM4;
      case 7:
      case 8: return t == itemtype;
      case 9: return t == ITEM_CONLINE;
      case 11: return t == ITEM_BEZIER;
      case 13: return t == ITEM_FILEWIN;
      default: return t == ITEM_TEXT || t == ITEM_FILEWIN;
    }
  };
  // Includes are never entered. Sections with class codes 906 to 909 are passed over only when a
  // particular item type is wanted; with type 0 their items are taken too.
  auto skipsection = [&](const zitemtree* node) {
    if (node->kind == TREE_INCLUDE) return true;
    const int16_t c = headercode(node);
    return itemtype != 0 && c >= 906 && c <= 909;
  };
  struct walker {
    static void go(zitemtree* node, zitemtree* section, const zselitemref* e, zselection* out,
                   decltype(takes)& take, decltype(skipsection)& skip) {
      if (node == nullptr) return;
      if (node->kind == TREE_LEAF) {
        if (node->item == nullptr || !take(node->item)) return;
        // Item numbers count within one section, so the entry's environment is copied and pointed
        // at the section that directly holds the leaf, which may lie deeper than the one the entry
        // names.
        zenviron env = e->env;
        env.node = section;
        iaddtoselection(out->mode, &env, node->firstnum, nullptr, 0, nullptr, &out->refs, nullptr);
        return;
      }
      // A node with a header is a nested section, and its children are numbered under it. A node
      // without one is an inner node of the same section's tree, so the section is passed on
      // unchanged.
      if (node->header != nullptr && node != section) {
        if (skip(node)) return;
        go(node->left, node, e, out, take, skip);
        go(node->right, node, e, out, take, skip);
        return;
      }
      go(node->left, section, e, out, take, skip);
      go(node->right, section, e, out, take, skip);
    }
  };
  foreachrefnode(holder->refs, [&](const zselitemref& entry, zitemtree* section, int, zitemtree* node) {
    walker::go(node, section, &entry, &picked, takes, skipsection);
  });
  const int result = iformatseltext(&picked, mode, buffer, length);
  idelselitemlst_impl(&picked.refs);
  return result;
}

// The buffer is emptied before the document is looked up, so a caller with a valid buffer gets a
// terminated text even when there is no work section.
void igetlayertext_impl(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  buffer[0] = '\0';
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || doc->workenv.node == nullptr) return;
  zitemtree* work = doc->workenv.node;
  const zseldata* filter = view != nullptr ? &view->viewfilter : nullptr;
  const bool blocked = filter != nullptr && findselblock(filter, SELK_ITEMS) != nullptr;
  std::string out;
  // Covers item numbers 100 to 10100 of the work section, that is 1 to 101 as shown to the user.
  // Items without a header have no name and are passed over.
  for (int n = nextitemnum(work, 100, nullptr); n > 0 && n <= 10100; n = nextitemnumafter(work, n, nullptr)) {
    if (blocked && !selitemsallow(filter, n)) continue;
    zitemtree* node = nullptr;
    finditembynum(work, n, &node);
    if (node == nullptr || node->header == nullptr) continue;
    std::string name;
    // The name is read as a field of exactly ten characters, not as a NUL-terminated string;
    // dropping separators removes the padding, so "L1" followed by eight blanks gives "L1".
    for (char c : std::string(node->header->name, 10))
      if (!separator(c)) name += c;
    if (name.empty()) continue;
    if (!out.empty()) out += ' ';
    out += name;
  }
  if (static_cast<int>(out.size()) >= length) out.resize(length - 1);
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
}

// Recognises two layouts by the names on the way up: "S" with a child "U" or "D", and "O" followed
// by digits. The result is the ancestor, or the section itself, just below that prefix. For
// O12:A:B the chain has 3 sections, so depth is 3, overlay 12 and the result A; for S:U:X depth is
// 2, overlay 0 and the result X. Anything else gives depth 0, overlay 0 and the section unchanged.
zitemtree* overlaysectionpath(zitemtree* section, int* depth, int* overlay) {
  int d = 0, o = 0;
  zitemtree* result = section;
  if (section != nullptr) {
    // The chain from the section up to the top-level section.
    std::vector<zitemtree*> up;
    for (zitemtree* n = section; n != nullptr && parentof(n) != nullptr; n = parentof(n)) up.push_back(n);
    if (!up.empty()) {
      zitemtree* top = up.back();
      const std::string name(top->header->name, 10);
      const size_t k = up.size();
      if (name == "S         " && k >= 3) {
        const std::string child(up[k - 2]->header->name, 10);
        if (child == "U         " || child == "D         ") {
          d = static_cast<int>(k - 1);
          result = up[k - 3];
        }
      } else if (name[0] == 'O' && k >= 2) {
        size_t i = 1;
        int value = 0;
        while (i < 10 && name[i] >= '0' && name[i] <= '9') value = value * 10 + (name[i++] - '0');
        // At least one digit is required and only a blank or the field's end may follow, so "O12A"
        // does not match. Nine digits at most also keep the value within an int.
        if (i > 1 && (i == 10 || name[i] == ' ')) {
          d = static_cast<int>(k - 1) + 1;
          o = value;
          result = up[k - 2];
        }
      }
    }
  }
  if (depth != nullptr) *depth = d;
  if (overlay != nullptr) *overlay = o;
  return result;
}

// Looks for the shallowest place at or beside the selected items. Returns 1 with a reference to
// that place, 2 with the text from igetnextitemref_impl for the overlay when no place of depth 10
// or less was found, and 0 with an empty text when no entry lies in a recognised layout.
int igetseqitemref_impl(const zselitemref* entries, char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return 0;
  buffer[0] = '\0';
  // Larger than any depth accepted at the end. Since the comparisons are strict, the earlier entry
  // wins when two are equally deep.
  int best = 100;
  zitemtree* candsection = nullptr;
  int candpos = 0;
  bool overlayknown = false;
  int overlayno = 0;
  for (const zselitemref* e = entries; e != nullptr; e = e->next) {
    int count = 0, number = 0;
    zitemtree* section = e->env.node;
    if (section == nullptr || e->ranges == nullptr) continue;
    overlaysectionpath(section, &count, &number);
    if (count == 0) continue;
    if (!overlayknown) {
      // The first entry with a recognised layout fixes the overlay number for the fallback; later
      // entries do not change it.
      overlayknown = true;
      overlayno = number;
    }
    const int first = nextitemnum(section, 1, nullptr);
    const int last = lastitemnum(section);
    const zitemrangenode* r0 = e->ranges;
    const zitemrangenode* rl = r0;
    while (rl->next != nullptr) rl = rl->next;
    zitemtree* parent = parentof(section);
    if (count >= 2 && count - 1 < best && parent != nullptr) {
      const int own = section->firstnum;
      int pos = 0;
      // A selection touching an end of its section can be placed one level up. If its first range
      // covers the section, the section's own number is used. Otherwise a free number 100 away is
      // tried: with the section at 500 and its predecessor at 300, 400 is taken, but with a
      // predecessor at 400 there is no gap and pos stays 0.
      if (r0->from <= first && r0->to >= last) {
        pos = own;
      } else if (r0->from <= first) {
        const int below = previtemnumbefore(parent, own, nullptr);
        if (below < own - 100) pos = own - 100;
      } else if (rl->to >= last) {
        const int above = nextitemnumafter(parent, own, nullptr);
        if (above > own + 100) pos = own + 100;
      }
      if (pos > 0) {
        candsection = parent;
        candpos = pos;
        best = count - 1;
      }
    }
    // Reached with a lower best if the parent was just chosen, so the section itself is used only
    // when no place above it was found.
    if (count < best) {
      candsection = section;
      candpos = nextitemnum(section, r0->from, nullptr);
      best = count;
    }
  }
  std::string out;
  int result = 0;
  if (candsection != nullptr && best <= 10) {
    zenviron env{}, base{};
    initenviron(getcurdoc(), candsection, &env);
    zdoc_tag* doc = getcurdoc();
    if (doc != nullptr) base = doc->workenv;
    // A local entry that lends its environment to entrypath; it is not from the pool and must not
    // be released to it.
    zselitemref holder{};
    holder.env = env;
    out = "(" + entrypath(&holder, doc != nullptr ? &base : nullptr) + "," + itemnumbertext(candpos) + ")";
    result = 1;
  } else if (overlayknown) {
    std::vector<char> ref(4096, '\0');
    igetnextitemref_impl(overlayno, 0, ref.data());
    out = ref.data();
    result = 2;
  }
  if (static_cast<int>(out.size()) >= length) out.resize(length - 1);
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return result;
}

// Splits the selected texts into three groups by justification and writes one text for each.
// Returns 4 if any text was cut, otherwise 1, also for a null selection, whose buffers stay
// untouched.
int iconvseljustfgroup_impl(zselection* selection, int mode, char* first, char* second, char* third) {
  if (selection == nullptr) return 1;
  zselection groups[3];
  for (zselection& g : groups) initselection(selection->mode, &g);
  // The texts of selected groups count too, each under its own section.
  struct walker {
    static void go(zitemtree* node, zitemtree* section, const zselitemref& e, int mode, zselection* groups) {
      if (node == nullptr) return;
      if (node->kind == TREE_LEAF) {
        if (node->item == nullptr || node->item->type != ITEM_TEXT) return;
        int j = static_cast<const ztextitem*>(node->item)->justify;
        // Values outside 0..8 count as 0, which also keeps the group index within 0..2. For
        // justification 5, mode 1 gives 5 % 3 = 2, the third group, and other modes give 5 / 3 =
        // 1, the second.
        if (j < 0 || j > 8) j = 0;
        const int which = mode == 1 ? j % 3 : j / 3;
        zenviron env = e.env;
        env.node = section;
        iaddtoselection(groups[which].mode, &env, node->firstnum, nullptr, 0, nullptr, &groups[which].refs, nullptr);
        return;
      }
      if (node->header != nullptr && node != section) {
        if (node->kind == TREE_INCLUDE) return;
        go(node->left, node, e, mode, groups);
        go(node->right, node, e, mode, groups);
        return;
      }
      go(node->left, section, e, mode, groups);
      go(node->right, section, e, mode, groups);
    }
  };
  foreachrefnode(selection->refs, [&](const zselitemref& entry, zitemtree* section, int, zitemtree* node) {
    walker::go(node, section, entry, mode, groups);
  });
  char* buffers[3] = {first, second, third};
  int result = 1;
  for (int i = 0; i < 3; ++i) {
    if (buffers[i] != nullptr && iformatseltext(&groups[i], 1, buffers[i], kGroupTextSize) == 4) result = 4;
    // Released even when the caller passed no buffer for this group, since its entries were
    // collected all the same.
    idelselitemlst_impl(&groups[i].refs);
  }
  return result;
}
