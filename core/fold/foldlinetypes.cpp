/*
 * Stores in the document's named variables which fold type and fold angle a line has, and looks
 * both up. A line is named by a text key of its section path and item number. Each type holds its
 * keys in a numbered list with a count or in one selection text, and a lookup tries the list
 * first. Angles sit in numbered entries per design, found by comparing keys. The setter looks a
 * line up before changing anything, because removal needs the place and count found then.
 */
#include "core/fold/foldlinetypes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/foldvars.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

// Lookups must not leave the codes of missing variables behind.
struct zkeepmsg {
  char saved[6];
  // Clearing here lets the calls in the scope start without a code; whatever they set is
  // overwritten when the scope ends. Guards nest: an inner one puts back what it found, the
  // outermost the caller's code.
  zkeepmsg() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  ~zkeepmsg() { std::memcpy(gwork->messagecode, saved, 6); }
};

std::string varname(const char* format, const char* type, int k = 0) {
  char b[96];
  std::snprintf(b, sizeof b, format, type, k);
  return b;
}

bool readreal(zdoc_tag* doc, const std::string& name, float* value) {
  return varexists(doc, name.c_str()) && getrealvarbyname(doc, name.c_str(), value) != 0;
}

bool readtext(zdoc_tag* doc, const std::string& name, std::string* out) {
  if (!varexists(doc, name.c_str())) return false;
  std::vector<char> b(kVarTextSize + 2, '\0');
  if (gettextvarbyname(doc, name.c_str(), b.data(), kVarTextSize) == 0) return false;
  *out = b.data();
  return true;
}

void dropvariable(zdoc_tag* doc, const std::string& name) {
  deletevarbyname(doc, name.c_str());
  clearmsg();
}

int listcount(zdoc_tag* doc, int type) {
  float n = 0.0f;
  // Written as !(n > 0) so that a value that is not a number also counts as an empty list; the cap
  // keeps the conversion to int in range.
  if (!readreal(doc, varname("FOLDA.N%s", foldtypename(type)), &n) || !(n > 0.0f)) return 0;
  return n > 100000.0f ? 100000 : static_cast<int>(n);
}

// The key's section path and item number; false without a comma.
bool splitkey(const std::string& key, std::string* path, int* number) {
  // "(:A:B,12.50)" gives the path ":A:B" and the number 1250. The last comma is the divider, so
  // commas inside the path stay in it; a key whose first '(' comes after that comma is refused.
  const size_t open = key.find('(');
  const size_t comma = key.rfind(',');
  if (comma == std::string::npos || (open != std::string::npos && open > comma)) return false;
  const size_t from = open == std::string::npos ? 0 : open + 1;
  *path = key.substr(from, comma - from);
  std::string value = key.substr(comma + 1);
  const size_t close = value.find(')');
  if (close != std::string::npos) value.resize(close);
  if (value.size() > 11) value.resize(11);
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // The bound keeps v * 100 within an int. The 0.1 added before truncation catches products that
  // land just under a whole number: 1228.9999 becomes 1229, not 1228.
  if (end == value.c_str() || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
  *number = static_cast<int>(v * 100 + 0.1);
  return true;
}

std::string withoutsuffix(const std::string& key) {
  const size_t hash = key.rfind('#');
  return hash != std::string::npos && hash > 0 ? key.substr(0, hash) : key;
}

std::string normalpath(std::string path) {
  while (!path.empty() && path[0] == ':') path.erase(0, 1);
  return path;
}

// The section and item a key names; false when either does not exist.
bool resolvekey(zdoc_tag* doc, const std::string& key, zitemtree** section, int* number) {
  std::string path;
  if (doc == nullptr || doc->rootsection == nullptr || !splitkey(key, &path, number)) return false;
  path = normalpath(path);
  zkeepmsg keep;
  zitemtree* sec = path.empty() ? doc->rootsection : findsection(doc, doc->rootsection, path.c_str());
  clearmsg();
  if (sec == nullptr) return false;
  zitemtree* leaf = nullptr;
  finditembynum(sec, *number, &leaf);
  clearmsg();
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type == ITEM_SECTION)
    return false;
  *section = sec;
  return true;
}

// The type's selection text as a list of references; false without one.
bool readselection(zdoc_tag* doc, int type, zselection* selection) {
  std::string text;
  initselection(1, selection);
  if (!readtext(doc, varname("FOLDA.%s.S1$", foldtypename(type)), &text)) return false;
  zkeepmsg keep;
  parseseltext(doc, text.c_str(), selection, 0);
  return true;
}

bool inselection(const zselitemref* refs, const zitemtree* section, int number) {
  bool found = false;
  foreachrefnode(refs, [&](const zselitemref&, zitemtree* sec, int num, zitemtree*) {
    if (sec == section && num == number) found = true;
  });
  return found;
}

void writeselection(zdoc_tag* doc, int type, zselection* selection) {
  std::vector<char> b(kFoldSelectionText + 1, '\0');
  if (selection->refs == nullptr) {
    settextvarbyname(doc, varname("FOLDA.%s.S1$", foldtypename(type)).c_str(), "");
    return;
  }
  iformatseltext(selection, 1, b.data(), kFoldSelectionText);
  settextvarbyname(doc, varname("FOLDA.%s.S1$", foldtypename(type)).c_str(), b.data());
}

// A rule table that cannot be loaded leaves its code; the lookup is a
// question, not an action of the caller's.
const zruletype* ruletype(zdoc_tag* doc, int code) {
  zkeepmsg keep;
  return doc != nullptr ? findruletype(doc, code) : nullptr;
}

// Codes 41 to 79 are looked up in the rule table and stand for their gentype, or for 13 when no
// such rule is found; any other code stands for itself. Rule stays null unless a table rule was
// found, and isfoldline tests that.
int rulebase(zdoc_tag* doc, int code, const zruletype** rule) {
  *rule = nullptr;
  if (code < 41 || code > 79) return code;
  *rule = ruletype(doc, code);
  return *rule != nullptr ? (*rule)->gentype : 13;
}

bool cutclass(zdoc_tag* doc, int code) {
  if (code == 1) return true;
  if (code < 41 || code > 79) return false;
  const zruletype* r = ruletype(doc, code);
  return r != nullptr && (r->gentype == 1 || r->kind == 12 || r->kind == 16);
}

bool lineorcurve(const zitem* item) { return item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER); }

int rulecode(const zitem* item) { return ashdr(const_cast<zitem*>(item))->typecode; }

}  // namespace

const char* foldtypename(int internal) {
  switch (internal) {
    case 1: return "KNOCK";
    case 2: return "BREAK";
    case 3: return "TEAR";
    case 4: return "TEARF";
    case 5: return "NORMC";
    default: return "TEARV";
  }
}

// NORMC goes from 5 to 0 and TEARV from 6 to 5, so 1 to 6 map onto 0 to 5 without a clash and
// internalfoldcode brings each back.
int externalfoldcode(int internal) {
  if (internal == kFoldNormC) return 0;
  if (internal == kFoldTearV) return 5;
  return internal;
}

int internalfoldcode(int external) {
  if (external == 0) return kFoldNormC;
  if (external == 5) return kFoldTearV;
  return external;
}

int defaultfoldtype(zdoc_tag* doc, int code) {
  if (code == 1) return kFoldBreak;
  const zruletype* r = ruletype(doc, code);
  if (r == nullptr) return kFoldNormC;
  const int cls = r->kind;
  return cls == 1 || cls == 2 || cls == 14 || cls == 17 ? kFoldNormC : kFoldBreak;
}

// Item number 1250 in a section with path ":A" gives "(:A,12.50)". The path gets a leading ':' if
// it lacks one and is cut at 255 characters, which leaves room in b for the number.
std::string foldlinekeytext(const zitemtree* section, const zitem* item) {
  char path[300] = "";
  if (section != nullptr) appendsectionpath(0, section, nullptr, path, sizeof path);
  std::string p = path[0] == ':' ? path : std::string(":") + path;
  if (p.size() > 255) p.resize(255);
  char b[320];
  std::snprintf(b, sizeof b, "(%s,%4.2f)", p.c_str(), getitemnumber(item) / 100.0);
  return b;
}

// "(:A,12.5)" and "(A,12.50)#2" match: the suffix goes first, then both numbers become 1250 and
// both paths A. When either key cannot be split, the texts themselves have to be equal.
bool samefoldkey(const std::string& a, const std::string& b) {
  std::string pa, pb;
  int na = 0, nb = 0;
  const std::string ta = withoutsuffix(a), tb = withoutsuffix(b);
  if (!splitkey(ta, &pa, &na) || !splitkey(tb, &pb, &nb)) return ta == tb;
  return na == nb && normalpath(pa) == normalpath(pb);
}

int foldlinekey(zdoc_tag* doc, const zitemtree* section, const zitem* item, std::string* key, int* design) {
  *key = foldlinekeytext(section, item);
  if (design != nullptr) *design = 0;
  if (doc == nullptr) return 0;
  zkeepmsg keep;
  // The search relies on designs being numbered from 1 without gaps: the first one that has no
  // NFOLDS ends it. A missing key inside a design is merely skipped, and the first match wins.
  for (int d = 1; d < 100000; ++d) {
    const std::string prefix = foldprefix(d);
    float count = 0.0f;
    if (!readreal(doc, prefix + "NFOLDS", &count)) break;
    const int n = count > 100000.0f ? 100000 : static_cast<int>(count);
    for (int k = 1; k <= n; ++k) {
      std::string text;
      if (!readtext(doc, prefix + "I" + std::to_string(k) + "$", &text)) continue;
      if (samefoldkey(text, *key)) {
        if (design != nullptr) *design = d;
        return k;
      }
    }
  }
  return 0;
}

// The result tells whether the line was in the selection before this call changed it. A key that
// names no existing item does nothing and gives 0, so entries of deleted lines are left out when a
// list is moved into the selection.
int togglefoldselection(int type, zdoc_tag* doc, const std::string& key, int mode) {
  if (doc == nullptr) return 0;
  zitemtree* section = nullptr;
  int number = 0;
  if (!resolvekey(doc, key, &section, &number)) return 0;
  zkeepmsg keep;
  zselection selection{};
  if (!readselection(doc, type, &selection)) {
    if (mode == 1) {
      definevarbyname(doc, varname("FOLDA.%s.", foldtypename(type)).c_str());
      settextvarbyname(doc, varname("FOLDA.%s.S1$", foldtypename(type)).c_str(), withoutsuffix(key).c_str());
    }
    clearmsg();
    return 0;
  }
  // Asked before the toggle below, which changes the answer.
  const int present = inselection(selection.refs, section, number) ? 1 : 0;
  if (mode == 1 || mode == 2) {
    zenviron env{};
    initenviron(doc, section, &env);
    iaddtoselection(1, &env, number, nullptr, 0, nullptr, &selection.refs, nullptr);
    writeselection(doc, type, &selection);
  }
  idelselitemlst_impl(&selection.refs);
  clearmsg();
  return present;
}

// Gives the list place from 1, kInFoldSelection, or 0. Count is written in each case, since
// removefromfoldtype needs it together with the place. Lists written by addtofoldtype stay at 20
// keys or fewer, so a place in them cannot be taken for kInFoldSelection.
int findfoldtype(zdoc_tag* doc, int type, const std::string& key, int* count, int* typeout) {
  zkeepmsg keep;
  *count = listcount(doc, type);
  for (int k = 1; k <= *count; ++k) {
    std::string text;
    if (readtext(doc, varname("FOLDA.%s.I%d$", foldtypename(type), k), &text) && samefoldkey(text, key)) {
      if (typeout != nullptr) *typeout = type;
      return k;
    }
  }
  if (togglefoldselection(type, doc, key, 0) == 1) {
    if (typeout != nullptr) *typeout = type;
    return kInFoldSelection;
  }
  return 0;
}

// The key must not be held by the type already: in the selection a second toggle would take it out
// again. The setter therefore adds only when the new type differs from the one found.
int addtofoldtype(zdoc_tag* doc, int type, const std::string& key) {
  const char* name = foldtypename(type);
  const int n = listcount(doc, type);
  std::string text;
  int result = 0;
  // A list holds at most 20 keys. The 21st moves them into the selection text, deletes I1$ to I20$
  // and sets the count to 0; from then on the existing text sends each further key straight to the
  // selection.
  if (n >= 20 || readtext(doc, varname("FOLDA.%s.S1$", name), &text)) {
    for (int k = 1; k <= n; ++k) {
      std::string listed;
      const std::string var = varname("FOLDA.%s.I%d$", name, k);
      if (readtext(doc, var, &listed)) togglefoldselection(type, doc, listed, 1);
      dropvariable(doc, var);
    }
    togglefoldselection(type, doc, key, 1);
    result = 0;
  } else {
    if (n <= 1) {
      definevarbyname(doc, "FOLDA.");
      definevarbyname(doc, varname("FOLDA.%s.", name).c_str());
    }
    settextvarbyname(doc, varname("FOLDA.%s.I%d$", name, n + 1).c_str(), withoutsuffix(key).c_str());
    result = n + 1;
  }
  setrealvarbyname(doc, varname("FOLDA.N%s", name).c_str(), static_cast<float>(result));
  clearmsg();
  return result;
}

int removefromfoldtype(zdoc_tag* doc, int type, int count, const std::string& key, int place) {
  if (place == kInFoldSelection) {
    togglefoldselection(type, doc, key, 2);
    return kInFoldSelection;
  }
  if (place <= 0 || place > count) return count;
  const char* name = foldtypename(type);
  // Upward, so that each key is read before its place is overwritten: with 4 keys and place 2, I3$
  // goes to I2$, I4$ to I3$, then I4$ is deleted and the count becomes 3. No gap may remain,
  // because countfoldtype stops at the first missing entry.
  for (int k = place; k < count; ++k) {
    std::string next;
    if (readtext(doc, varname("FOLDA.%s.I%d$", name, k + 1), &next))
      settextvarbyname(doc, varname("FOLDA.%s.I%d$", name, k).c_str(), next.c_str());
  }
  dropvariable(doc, varname("FOLDA.%s.I%d$", name, count));
  setrealvarbyname(doc, varname("FOLDA.N%s", name).c_str(), static_cast<float>(count - 1));
  clearmsg();
  return count - 1;
}

int countfoldtype(zdoc_tag* doc, int type, zselection* out) {
  int n = 0;
  zselection local{};
  zselection* selection = out != nullptr ? out : &local;
  if (readselection(doc, type, selection)) {
    foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
      if (node != nullptr && node->item != nullptr && lineorcurve(node->item)) ++n;
    });
  }
  // A selection passed in stays filled and belongs to the caller; the local one is released here.
  if (selection == &local) idelselitemlst_impl(&local.refs);
  zkeepmsg keep;
  for (int k = 1; varexists(doc, varname("FOLDA.%s.I%d$", foldtypename(type), k).c_str()); ++k) ++n;
  return n;
}

int setfoldangle(zdoc_tag* doc, int fold, int design, int count, const std::string& key, float angle) {
  if (count <= 1) definevarbyname(doc, "FOLDA.");
  const std::string prefix = foldprefix(design);
  if (design > 1) definevarbyname(doc, prefix.c_str());
  settextvarbyname(doc, (prefix + "I" + std::to_string(fold) + "$").c_str(), key.c_str());
  setrealvarbyname(doc, (prefix + "A" + std::to_string(fold)).c_str(), angle);
  // A fold one past the count appends: count 2 and fold 3 write I3$ and A3 and raise NFOLDS to 3.
  // An existing fold is overwritten and the count stays.
  if (count < fold) {
    setrealvarbyname(doc, (prefix + "NFOLDS").c_str(), static_cast<float>(fold));
    count = fold;
  }
  clearmsg();
  return count;
}

int getfoldlineproperty(zdoc_tag* doc, const zitemtree* section, const zitem* item, int* type, bool* hasangle,
                        float* angle) {
  *hasangle = false;
  *angle = 0.0f;
  const int own = rulecode(item);
  const zruletype* rule = nullptr;
  const int code = doc != nullptr ? rulebase(doc, own, &rule) : own;
  // Lines of base rule 8 or 9 keep their angle with the sign turned. The setter turns it too, so
  // 90 is stored as -90 and read back as 90.
  const bool negate = code == 8 || code == 9;
  std::string key;
  int design = 0;
  const int fold = foldlinekey(doc, section, item, &key, &design);
  int found = 0;
  for (int t = kFoldKnock; t <= kFoldTearV && found == 0; ++t) {
    int count = 0;
    if (doc != nullptr && findfoldtype(doc, t, key, &count, nullptr) != 0) found = t;
  }
  // The line's own code, not the base code: defaultfoldtype looks the rule up itself.
  if (found == 0) found = defaultfoldtype(doc, own);
  *type = externalfoldcode(found);
  if (fold == 0) return found;
  if (found != kFoldNormC && found != kFoldTearF) return *type;
  zkeepmsg keep;
  float a = 0.0f;
  if (!readreal(doc, foldprefix(design) + "A" + std::to_string(fold), &a)) return 0;
  *hasangle = true;
  *angle = negate ? -a : a;
  return 1;
}

int buildfoldnetwork(zdoc_tag* doc, const zselitemref* selection, zitem** network) {
  if (network != nullptr) *network = nullptr;
  if (doc == nullptr || doc->docmode == 3 || doc->rootsection == nullptr) return 0;
  // One item that is neither line, curve nor section refuses the whole selection, and so does a
  // selection without a cut-class line.
  bool refused = false, found = false;
  foreachrefnode(selection, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
    if (node == nullptr || node->item == nullptr) return;
    const zitem* it = node->item;
    if (lineorcurve(it)) {
      if (cutclass(doc, rulecode(it))) found = true;
    } else if (it->type != ITEM_SECTION) {
      refused = true;
    }
  });
  if (refused || !found) return 0;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // An explicit stack instead of recursion, so a deep tree costs no call depth. Right is pushed
  // before left, so the copies come out in left-to-right order.
  std::vector<zitemtree*> work{doc->rootsection};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (lineorcurve(n->item) && cutclass(doc, rulecode(n->item))) {
        zitem* c = icopyitem_impl(n->item);
        ashdr(c)->typecode = 1;
        c->next = nullptr;
        appenditemtail(c, &head, &tail);
      }
      continue;
    }
    work.push_back(n->right);
    work.push_back(n->left);
  }
  // The caller owns the copies; without a place to put them they are freed and the answer is still
  // 1.
  if (network != nullptr) *network = head;
  else idelitemlist_impl(&head);
  return 1;
}

bool isfoldline(zdoc_tag* doc, const zitem* item, const zitem* network) {
  if (!lineorcurve(item)) return false;
  const int own = rulecode(item);
  const zruletype* rule = nullptr;
  const int code = rulebase(doc, own, &rule);
  if (isfoldtype(code) != 0) return true;
  if (rule != nullptr && rule->kind >= 1 && rule->kind <= 9) return true;
  // A code 1 line counts when its midpoint lies within 0.005 of the network; with no network it
  // does not take part.
  if (own == 1 && network != nullptr) {
    zcoord_tag mid{};
    igetmidpt_impl(item, &mid);
    return idistfromlines_impl(mid, network) <= 0.005f;
  }
  return false;
}

void isetFoldLineProperty_impl(zselitemref* ref, int settype, int setangle, int external, float angle) {
  zdoc_tag* doc = getcurdoc();
  if (ref == nullptr || doc == nullptr) return;
  zitem* network = nullptr;
  buildfoldnetwork(doc, ref, &network);
  const int newtype = internalfoldcode(external);
  struct zline {
    zitemtree* section;
    zitem* item;
  };
  std::vector<zline> lines;
  foreachrefnode(ref, [&](const zselitemref&, zitemtree* section, int, zitemtree* node) {
    if (node != nullptr && node->item != nullptr && lineorcurve(node->item)) lines.push_back({section, node->item});
  });
  for (const zline& l : lines) {
    if (!isfoldline(doc, l.item, network)) continue;
    const int own = rulecode(l.item);
    const zruletype* rule = nullptr;
    const int code = rulebase(doc, own, &rule);
    const float a = code == 8 || code == 9 ? -angle : angle;
    std::string key;
    int design = 0;
    const int fold = foldlinekey(doc, l.section, l.item, &key, &design);
    int present = 0, place = 0, count = 0;
    for (int t = kFoldKnock; t <= kFoldTearV && present == 0; ++t) {
      int c = 0;
      const int p = findfoldtype(doc, t, key, &c, nullptr);
      if (p != 0) {
        present = t;
        place = p;
        count = c;
      }
    }
    if (settype != 0 && newtype != present) {
      if (present != 0) removefromfoldtype(doc, present, count, key, place);
      // The default type is left unlisted: a code 1 line set to BREAK just leaves its old list,
      // and later lookups fall back to defaultfoldtype.
      if (newtype != defaultfoldtype(doc, own)) addtofoldtype(doc, newtype, key);
    }
    if (setangle != 0 && (newtype == kFoldNormC || newtype == kFoldTearF)) {
      if (fold != 0) {
        float n = 0.0f;
        readreal(doc, foldprefix(design) + "NFOLDS", &n);
        setfoldangle(doc, fold, design, static_cast<int>(n), key, a);
      } else {
        float n = 0.0f;
        {
          zkeepmsg keep;
          readreal(doc, "FOLDA.NFOLDS", &n);
        }
        // A line that no design lists yet is appended to the first design: with NFOLDS at 4 it
        // becomes fold 5.
        const int count1 = n > 0.0f ? static_cast<int>(n) : 0;
        setfoldangle(doc, count1 + 1, 1, count1, key, a);
      }
    }
  }
  idelitemlist_impl(&network);
  clearmsg();
}
