// Font renumbering, the conversion of older standards' logs, and the rule
// type lookups of outputs.
#include "core/ws/stdcmdtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/stdmenus.h"
#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/ruletypes.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclasses.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/loglayers.h"

namespace {

// Renumbers the font types a document uses, turns the log of an older prompted standard into one
// with calculated texts, and resolves rule types for output. Font renumbering maps each item's
// code through a table while collecting the records in use under FTMP., then writes those records
// over TYPES. and reloads the tables built from them. The log conversion first picks a menu whose
// variables are all prompted for in the log, rewrites the log entries from that menu, and deletes
// the menu last. Variables missing along the way count as ordinary answers, so their messages are
// cleared.
constexpr int kFirstFont = 41;
constexpr int kLastFont = 79;
constexpr int kMaxPromptedNames = 1000;

// Builds a member's full variable name: TYPES, 3 and TCODE give TYPES.F3.TCODE.
std::string fontname(const char* record, int n, const char* member) {
  char name[48];
  std::snprintf(name, sizeof name, "%s.F%d.%s", record, n, member);
  return name;
}

// A real variable rounded to the nearest integer; false when missing.
bool roundedvar(zdoc_tag* doc, const std::string& name, int* value) {
  float v = 0.0f;
  if (getrealvarbyname(doc, name.c_str(), &v) == 0) {
    clearmsg();
    return false;
  }
  *value = static_cast<int>(std::lround(v));
  return true;
}

// A missing variable gives an empty string. The static buffer is reused by each call, but the
// result is a copy, so two calls can stand in one comparison.
std::string textvar(zdoc_tag* doc, const std::string& name) {
  static char buffer[kVarTextSize + 1];
  buffer[0] = '\0';
  if (gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) == 0) clearmsg();
  return buffer;
}

bool isfontitem(const zitem* item) {
  return item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
}

// Every item of the document's own tree, in place (includes are other
// documents' items).
template <typename F>
void eachtreeitem(zitemtree* node, F&& f) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) f(node->item);
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  eachtreeitem(node->left, f);
  eachtreeitem(node->right, f);
}

// A special section of the design (items 29,000 to 30,000) holding a group.
bool specialsectionhasgroup(zdoc_tag* doc) {
  bool found = false;
  std::vector<zitemtree*> stack;
  zitemtree* root = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  if (root == nullptr || root->kind == TREE_LEAF) return false;
  // The special sections themselves.
  std::vector<zitemtree*> specials;
  std::vector<zitemtree*> walk{root->left, root->right};
  while (!walk.empty()) {
    zitemtree* n = walk.back();
    walk.pop_back();
    if (n == nullptr) continue;
    // Items are not opened in this first walk, so only the section's direct items numbered 29000
    // or more are collected. The second walk then searches them to full depth.
    if (n->header != nullptr || n->kind == TREE_LEAF) {
      if (n->firstnum >= 29000 && n->header != nullptr && n->kind != TREE_INCLUDE) specials.push_back(n);
      continue;
    }
    walk.push_back(n->left);
    walk.push_back(n->right);
  }
  for (zitemtree* s : specials) stack.push_back(s);
  while (!stack.empty() && !found) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr || n->kind == TREE_LEAF || n->kind == TREE_INCLUDE) continue;
    // Class codes 1001 to 1999 mark a group here, and the collected section itself may be one.
    if (n->header != nullptr && n->header->classcode >= 1001 && n->header->classcode <= 1999) found = true;
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  return found;
}

}  // namespace

// ---- fonts

int mapfonttype(zdoc_tag* doc, int code, zfontmap table) {
  // Returns the new code for an old one, adding a font on first use. Codes already mapped are
  // answered from the table. Otherwise the record is found by its TCODE, and a font whose NAME$
  // and WNAME$ both match one already collected shares that one's code. For example, if 45 becomes
  // 41 and 60 has the same names, 60 also becomes 41, while the next different font gets 42. A
  // merged code is not entered in the table, so it goes through the name search each time.
  for (int i = 0; i < *table.count; ++i) {
    if (table.before[i] == code) return table.after[i];
  }
  int k = 0;
  for (int n = 1;; ++n) {
    int tcode = 0;
    // The records are read up to the first one without a TCODE. A code that none of them carries
    // is returned unchanged.
    if (!roundedvar(doc, fontname("TYPES", n, "TCODE"), &tcode)) return code;
    if (tcode == code) {
      k = n;
      break;
    }
  }
  const std::string name = textvar(doc, fontname("TYPES", k, "NAME$"));
  const std::string wname = textvar(doc, fontname("TYPES", k, "WNAME$"));
  for (int i = 1; i <= *table.count; ++i) {
    if (!varexists(doc, fontname("FTMP", i, "NAME$").c_str())) continue;
    if (textvar(doc, fontname("FTMP", i, "NAME$")) == name &&
        textvar(doc, fontname("FTMP", i, "WNAME$")) == wname) {
      int merged = 0;
      if (!roundedvar(doc, fontname("FTMP", i, "TCODE"), &merged)) merged = 0;
      return merged;
    }
  }
  // With the table full, further fonts keep their old codes.
  if (*table.count >= kFontMapSize) return code;
  const int next = kFirstFont + *table.count;
  table.before[*table.count] = code;
  table.after[*table.count] = next;
  // The count is raised before the record name is built, because table slots start at 0 and
  // records at 1: slot 0 goes with FTMP.F1 and code 41.
  ++*table.count;
  char from[32];
  char to[32];
  std::snprintf(from, sizeof from, "TYPES.F%d.", k);
  std::snprintf(to, sizeof to, "FTMP.F%d.", *table.count);
  if (copyrecvar(doc, from, to) == 1) {
    // The copied record still holds the old TCODE, so it is overwritten with the new one.
    setrealvarbyname(doc, fontname("FTMP", *table.count, "TCODE").c_str(), static_cast<float>(next));
  }
  clearmsg();
  return next;
}

// The table's count is taken as the number of fonts already mapped, so a fresh run needs it at
// zero, as renumberdocfonts sets it.
void renumberfonttypes(zdoc_tag* doc, zfontmap table, bool check) {
  if (doc == nullptr) return;
  deletevarbyname(doc, "FTMP.");
  clearmsg();
  definevarbyname(doc, "FTMP.");
  clearmsg();
  // This walk must finish before the TYPES records are replaced, since mapfonttype still reads the
  // old ones. Codes outside 41 to 79 stay as they are.
  eachtreeitem(doc->rootsection, [&](zitem* item) {
    if (!isfontitem(item)) return;
    auto* h = static_cast<zitemhdr*>(item);
    if (h->typecode >= kFirstFont && h->typecode <= kLastFont)
      h->typecode = static_cast<int16_t>(mapfonttype(doc, h->typecode, table));
  });
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "TYPES.F%d.", n);
    // Collected records replace the first ones, and the rest are deleted up to the first missing
    // number. With five old records and two fonts in use, F1 and F2 are replaced and F3 to F5 are
    // deleted, so records no item uses disappear.
    if (n <= *table.count) {
      char from[32];
      std::snprintf(from, sizeof from, "FTMP.F%d.", n);
      deletevarbyname(doc, name);
      clearmsg();
      copyrecvar(doc, from, name);
      deletevarbyname(doc, from);
      clearmsg();
      continue;
    }
    if (deletevarbyname(doc, name) == 0) {
      clearmsg();
      break;
    }
  }
  deletevarbyname(doc, "FTMP.");
  clearmsg();
  // The rule type table and the font table both follow the records anew:
  // a font table left as it was would draw texts with their old fonts.
  loadruletypes(doc);
  releasefonttable(doc);
  getfont(doc, kRebuildFontNumber);
  clearmsg();
  // The TYPES.C records are removed only when the caller asks for the check and no special section
  // holds a group.
  if (!check || specialsectionhasgroup(doc)) return;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "TYPES.C%d.", n);
    if (deletevarbyname(doc, name) == 0) break;
  }
  clearmsg();
}

// The arrays are static and keep their contents between calls. Setting the count to zero is what
// makes old entries ignored.
void renumberdocfonts(zdoc_tag* doc, bool check) {
  static int32_t count;
  static int32_t before[kFontMapSize];
  static int32_t after[kFontMapSize];
  count = 0;
  renumberfonttypes(doc, zfontmap{&count, before, after}, check);
}

// ---- older standards

int collectpromptednames(zdoc_tag* doc, char (*names)[8]) {
  std::vector<std::string> found;
  zlogscan scan{};
  const zcmdbufkeep keep;
  if (beginlogscan(doc, &scan) == 0) return 0;
  char text[kLogTextSize];
  while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
    char name[8];
    if (prompttextvar(text, name) == 0 || name[0] == '\0') continue;
    bool have = false;
    for (const std::string& f : found) have = have || f == name;
    if (!have && found.size() < static_cast<size_t>(kMaxPromptedNames)) found.emplace_back(name);
  }
  if (names != nullptr) {
    for (size_t i = 0; i < found.size(); ++i) std::snprintf(names[i], 8, "%s", found[i].c_str());
  }
  return static_cast<int>(found.size());
}

// Splits a line into the four parts the FILEWIN command needs, and returns 0 with the outputs
// untouched if it does not fit. FITDESIG WINDOW 1 2 GAP 3 4 5 ITEMREF A gives WINDOW 1 2, then 3,
// then 4 5, then A. Each output must hold 4096 characters.
int convertfitdesign(const char* line, char* window, char* offsetfirst, char* offsetrest,
                     char* itemref) {
  const size_t n = std::strlen(line);
  if (n < 17 || std::strncmp(line, "FITDESIG", 8) != 0) return 0;
  std::vector<std::string> words;
  std::string w;
  // The loop runs one step past the end so that the last word is stored too.
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || line[i] == ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(line[i]);
    }
  }
  if (words.size() < 2 || words[1] != "WINDOW") return 0;
  // Zero can stand for not found, because word 0 is the verb itself.
  size_t gap = 0;
  size_t ref = 0;
  for (size_t i = 2; i < words.size(); ++i) {
    if (gap == 0 && words[i] == "GAP") gap = i;
    else if (gap != 0 && ref == 0 && words[i] == "ITEMREF") ref = i;
  }
  // At least one word must lie between GAP and ITEMREF, and one must follow ITEMREF. The part
  // after the first offset may be empty.
  if (gap == 0 || ref == 0 || gap + 1 >= ref || ref + 1 >= words.size()) return 0;
  auto join = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
      if (!out.empty()) out += ' ';
      out += words[i];
    }
    return out;
  };
  const std::string parts[4] = {join(1, gap), words[gap + 1], join(gap + 2, ref), words[ref + 1]};
  char* outs[4] = {window, offsetfirst, offsetrest, itemref};
  for (int i = 0; i < 4; ++i) std::snprintf(outs[i], 4096, "%s", parts[i].c_str());
  return 1;
}

namespace {

// The text written for a prompted variable of the chosen menu.
std::string calctext(const zstdvarinfo& var, const std::string& rest) {
  static char formula[4096];
  std::snprintf(formula, sizeof formula, "%s", var.form);
  quotetext(formula);
  static char desc[4096];
  // Without a description the formula stands in for it. That text has already been through
  // quotetext, so it is not passed a second time.
  if (var.desc[0] == '\0') {
    std::snprintf(desc, sizeof desc, "%s", formula);
  } else {
    std::snprintf(desc, sizeof desc, "%s", var.desc);
    quotetext(desc);
  }
  return std::string("TEXT ") + desc + " FILENUM 1 DESC " + desc + " CALCEXP " + formula + rest;
}

}  // namespace

// Returns 1 when the log was converted and 0 when no menu qualified. Variables without uses are
// deleted from the prompted menus examined even when the answer is 0.
int convertstandardlog(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  int menus = 0;
  if (!roundedvar(doc, "STDV.NMEN", &menus) || menus <= 1) return 0;
  zlogscan probe{};
  {
    const zcmdbufkeep keep;
    // The log is tried before any menu is touched, so a document whose log cannot be scanned is
    // left unchanged.
    if (beginlogscan(doc, &probe) == 0) return 0;
  }
  static char names[kMaxPromptedNames][8];
  int nnames = -1;
  static zstdvarinfo var;
  int chosen = 0;
  for (int b = 1; b <= menus && b <= 100; ++b) {
    if (getvqmenukind(doc, b) != kStdMenuPrompted) continue;
    const int nvar = getstdvarcount(doc, 0, b);
    if (nvar <= 0 || inumbervqvisvars_impl(doc, 0, b) != 0) continue;
    // Counting down keeps the remaining numbers valid, since deleting a variable can only shift
    // those above it, which are already done.
    for (int i = nvar; i >= 1; --i) {
      if (igetvqvardata_impl(doc, 0, b, i, &var) == 0) continue;
      if (countvqvaruses(doc, menus, b, i, var.name) == 0) ideletevqvar_impl(doc, b, i);
    }
    const int left = getstdvarcount(doc, 0, b);
    if (left <= 0) continue;
    // The log is scanned for names once, when the first menu still has variables left, and the
    // result serves the later menus.
    if (nnames < 0) nnames = collectpromptednames(doc, names);
    bool all = true;
    for (int i = 1; i <= left && all; ++i) {
      if (igetvqvardata_impl(doc, 0, b, i, &var) == 0 || var.type != 4) {
        all = false;
        break;
      }
      bool named = false;
      for (int k = 0; k < nnames; ++k) named = named || std::strcmp(names[k], var.name) == 0;
      all = named;
    }
    // If several menus qualify, the last one is taken.
    if (all) chosen = b;
  }
  clearmsg();
  if (chosen == 0) return 0;
  const int nvar = getstdvarcount(doc, 0, chosen);
  const zcmdbufkeep keep;
  zlogscan scan{};
  beginlogscan(doc, &scan);
  for (;;) {
    if (igetnextresizecmd_impl(&scan, nullptr) == kLogEnd) break;
    zundocmd* rec = scan.lastcmd;
    if (rec == nullptr || rec->kind != 0) continue;
    const std::string text = logentrytext(rec);
    char name[8];
    const int at = prompttextvar(text.c_str(), name);
    bool done = false;
    if (at > 0 && name[0] != '\0') {
      for (int i = 1; i <= nvar && !done; ++i) {
        if (igetvqvardata_impl(doc, 0, chosen, i, &var) == 0 || std::strcmp(var.name, name) != 0)
          continue;
        // The position counts from 1. A two-character name at position 6 ends before index 7, and
        // the text from there on is kept behind the new command.
        const size_t after = static_cast<size_t>(at - 1) + std::strlen(name);
        setlogentrytext(rec, calctext(var, after < text.size() ? text.substr(after) : std::string()));
        done = true;
      }
    }
    if (done) continue;
    static char window[4096], first[4096], rest[4096], ref[4096];
    if (convertfitdesign(text.c_str(), window, first, rest, ref) != 0) {
      char out[4 * 4096 + 96];
      std::snprintf(out, sizeof out, "FILEWIN %s OFFSET %s %s LAYER 0 FILETYPE 2 FILENUM 1 ITEMREF %s",
                    window, first, rest, ref);
      setlogentrytext(rec, out);
    }
  }
  // The menu goes only after the whole log is rewritten, because the loop reads its formulas and
  // descriptions.
  ideletevqmenu_impl(doc, chosen);
  clearmsg();
  return 1;
}

// ---- rule type lookups

int ifindlinetypebyname_impl(zdoc_tag* doc, const char* name) {
  // The first record with exactly this name wins, and TP0 up to and including TP with the number
  // NTYPE are tried. No match, or a match without a TCODE, gives -1.
  if (doc == nullptr || name == nullptr || name[0] == '\0') return -1;
  int ntype = 0;
  if (!roundedvar(doc, "TYPES.NTYPE", &ntype)) return -1;
  for (int n = 0; n <= ntype; ++n) {
    char var[40];
    std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", n);
    const std::string have = textvar(doc, var);
    if (have.empty() || have != name) continue;
    std::snprintf(var, sizeof var, "TYPES.TP%d.TCODE", n);
    float code = 0.0f;
    if (getrealvarbyname(doc, var, &code) == 0) {
      clearmsg();
      return -1;
    }
    // Passing through 16 unsigned bits keeps a found code between 0 and 65535, so it cannot be
    // mistaken for -1; a stored -2 comes back as 65534.
    return static_cast<uint16_t>(static_cast<int>(code));
  }
  return -1;
}

// Returns the output's rule type for a code, or -1 when it has none. The offset is set to zero
// first, so it is defined on every return.
int outputruletype(zdoc_tag* doc, int level, int code, float* offset) {
  *offset = 0.0f;
  // Codes in the document's own range are resolved through the rule's gentype, whatever the level.
  // They need a document, and the offset stays zero.
  if (code >= kFirstFont && code <= kLastFont) {
    const zruletype* rule = doc != nullptr ? findruletype(doc, code) : nullptr;
    if (rule == nullptr) return -1;
    switch (rule->gentype) {
      case 1: case 2: return rule->gentype;
      case 223: return 2;
      case 224: return 8;
      case 218: return 1;
      default: return -1;
    }
  }
  constexpr float kHalf = 0.3556f;
  const bool low = level <= 3;
  // These codes have a type only up to level 3. Code 170 at level 2 gives 12 with offset 0.3556,
  // while at level 4 it gives -1 and the offset stays zero.
  auto lowonly = [&](int type, float off) {
    if (!low) return -1;
    *offset = off;
    return type;
  };
  switch (code) {
    case 170: return lowonly(12, kHalf);
    case 171: case 172: return lowonly(12, -kHalf);
    case 173: case 174: return lowonly(12, 0.0f);
    case 175: case 195: case 198: case 199: return lowonly(95, kHalf);
    case 176: case 177: case 185: case 196: case 200: return lowonly(95, -kHalf);
    case 178: case 193: case 197: case 201: return lowonly(18, 0.0f);
    case 179: case 182: case 202: return lowonly(95, 0.0f);
    case 180: case 181: case 188: case 189: return lowonly(0, 0.0f);
    case 183: case 184: return lowonly(92, kHalf);
    case 186: return lowonly(93, 0.0f);
    case 187: case 191: case 192: return lowonly(92, -kHalf);
    case 190: return lowonly(84, 0.0f);
    case 194: return lowonly(92, 0.0f);
    // Unlike the codes above, these two still have a type beyond level 3, where they give 171
    // without an offset.
    case 216: case 217:
      if (low) {
        *offset = -kHalf;
        return 12;
      }
      return 171;
    case 212: return 11;
    case 213: return 85;
    case 218: case 261: return 1;
    case 223: return 2;
    case 224: return 8;
    case 225: return 122;
    case 226: return 123;
    case 251: case 252: return 3;
    case 253: return 6;
    case 254: case 255: case 256: return 5;
    case 262: return 10;
    // Zero is a valid type here, distinct from -1, and applies at any level, whereas codes 180,
    // 181, 188 and 189 give it only up to level 3.
    case 84: case 205: case 206: case 207: case 208: case 209: case 210: case 211: case 214:
    case 215: case 219: case 220: case 221: case 222: case 260: case 263: case 264:
      return 0;
    default: return -1;
  }
}
