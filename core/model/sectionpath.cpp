// Section path resolution, items and sections by number, section names.
#include "core/model/sectionpath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/func/wildcard.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

inline bool upperdigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Codes are six characters with no terminator, so they are copied and compared by length, not as C
// strings.
inline void setcode(char* code, const char* c) { std::memcpy(code, c, 6); }
// Six blanks stand for "no error"; the codes set here start with a letter, so the first character
// decides.
inline bool codeok(const char* code) { return code[0] == ' '; }

// Depth-first walk, left branch before right, through header-less nodes down to the first header
// on each branch. If two sub-sections share a name, the leftmost wins. The result says whether the
// name was met, not whether it is usable: an include that could not be entered still gives true
// with an error in code, so callers must check both.
bool searchchild(zitemtree* node, zitemtree* start, const char* name, zenviron* env, char* code,
                 bool* found) {
  if (node == nullptr || *found) return *found;
  if (node->kind == TREE_LEAF || node->kind == TREE_INNER) return false;
  if (node != start && node->header != nullptr) {
    // A named section ends the search inside it: only direct sub-sections count.
    if (std::memcmp(node->header->name, name, 10) != 0) return false;
    *found = true;
    // Set before entering, because entering an include may replace the node; a null node
    // afterwards means there is no tree to continue in.
    env->node = node;
    if (node->header->placement != nullptr) {
      // Entering reports into the work record; a lookup with a code slot of
      // its own takes the code there and leaves the work record's as it was.
      char keep[6];
      std::memcpy(keep, gwork->messagecode, 6);
      const bool entered = enterenvinclude(env, node);
      // The pointers are equal when the caller passed the work record's own slot, as
      // findsectionbyname does. Restoring the saved code then would wipe out the error just
      // reported.
      if (code != gwork->messagecode) {
        if (!entered && !msgok()) setcode(code, gwork->messagecode);
        std::memcpy(gwork->messagecode, keep, 6);
      }
      // A specific code from the failed entry is kept; "USNNOT" is the fallback when none was
      // given.
      if (!entered) {
        if (codeok(code)) setcode(code, "USNNOT");
      } else if (env->node == nullptr) {
        setcode(code, "USNNOT");
      }
    }
    return true;
  }
  if (searchchild(node->left, start, name, env, code, found)) return true;
  return searchchild(node->right, start, name, env, code, found);
}

}  // namespace

// Looks one level below start. start is passed by value, so lookupsection can hand over
// result->node together with result itself: the walk keeps its starting point while the
// environment's node moves.
bool findchildsection(zitemtree* start, const char* name, zenviron* env, char* code) {
  bool found = false;
  // A leaf holds no sections (and its first word is its item).
  if (start == nullptr || start->kind == TREE_LEAF) return false;
  searchchild(start->left, start, name, env, code, &found);
  if (!found) searchchild(start->right, start, name, env, code, &found);
  return found;
}

// Climbs the parent links to the topmost section and compares it with the root of each document in
// the chain, beginning at the chain's top or, without one, at doc itself. Null when no document of
// the chain owns that root.
zdoc_tag* finddocofnode(zdoc_tag* doc, zitemtree* node) {
  if (doc == nullptr || node == nullptr) return nullptr;
  zitemtree* top = node;
  while (top->header != nullptr && top->header->parentnode != nullptr) top = top->header->parentnode;
  zdoc_tag* family = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  for (zdoc_tag* d = family; d != nullptr; d = d == family ? family->docchainnext : d->docchainnext) {
    if (d->rootsection == top) return d;
  }
  return nullptr;
}

// Leaves six blanks in code on success. On failure result may hold the place reached so far, so
// its node must not be used before code has been checked.
void lookupsection(int length, const char* text, const zenviron* from, zenviron* result, char* code) {
  // When code is the work record's slot this also clears an earlier message, so msgok() afterwards
  // speaks for this lookup alone.
  setcode(code, "      ");
  zdoc_tag* doc = from != nullptr && from->document != nullptr ? from->document : getcurdoc();
  if (length <= 0) {
    if (from != nullptr) icopyenviron_impl(from, result);
    else initenviron(doc, doc != nullptr ? doc->rootsection : nullptr, result);
    return;
  }
  int pos = 0;  // 0-based
  if (text[0] == ':') {
    // A start inside an include belongs to the included document; an absolute path means the root
    // of the chain's top document, so the include depth and transform are reset below as well.
    if (doc != nullptr && doc->docchaintop != nullptr && from != nullptr && from->depth > 0)
      doc = doc->docchaintop;
    initenviron(doc, doc != nullptr ? doc->rootsection : nullptr, result);
    result->depth = 0;
    result->hastransform = 0;
    pos = 1;
  } else {
    if (from != nullptr) icopyenviron_impl(from, result);
    else initenviron(doc, doc != nullptr ? doc->rootsection : nullptr, result);
    if (text[0] == '^') {
      while (pos < length && text[pos] == '^' && result->node != nullptr) {
        ++pos;
        zitemtree* up = result->node->header != nullptr ? result->node->header->parentnode : nullptr;
        // At the root of an included document one "^" leaves the include. The include's node in
        // the outer document gives the parent, so the climb lands in the section holding the
        // include, not on the include itself.
        if (up == nullptr && result->depth > 0) {
          zitemtree* inc = result->includes[result->depth];
          --result->depth;
          zdoc_tag* d = finddocofnode(doc, inc);
          if (d != nullptr) doc = d;
          result->document = doc;
          up = inc != nullptr && inc->header != nullptr ? inc->header->parentnode : nullptr;
        }
        result->node = up;
      }
      // The separator after the climb is optional: "^:AB" and "^AB" lead to the same section.
      if (pos < length && text[pos] == ':') ++pos;
      // Climbing past the outermost root is an error, even when no name follows.
      if (result->node == nullptr) {
        setcode(code, "USNNOT");
        return;
      }
    }
  }
  // Each round takes one name and moves result->node down to it; the first error code ends the
  // loop. For "A:B" the first round stops at the ":" and the second skips it and reads "B".
  while (codeok(code) && pos < length) {
    if (text[pos] == ':') ++pos;
    if (pos >= length) {
      setcode(code, "UISNAM");
      break;
    }
    // Stored names are ten bytes padded with blanks and compared whole, so the name read from the
    // path needs the same padding.
    char name[10];
    std::memset(name, ' ', 10);
    int n = 0;
    // The first character is taken as it stands; the ones after it must be upper-case letters or
    // digits.
    name[n++] = text[pos++];
    while (n < 10 && pos < length && upperdigit(text[pos])) name[n++] = text[pos++];
    if (pos < length) {
      // A single character left over cannot be a separator and a name, so "A:" ends here with
      // "UISNAM".
      if (pos == length - 1) {
        setcode(code, "UISNAM");
        break;
      }
      if (text[pos] != ':') {
        // "ABCDEFGHIJKL" stops at "K" after ten characters and is too long, "USNLNG"; "AB-CD"
        // stops at "-", which no name may contain there, "UISNAM".
        setcode(code, upperdigit(text[pos]) ? "USNLNG" : "UISNAM");
        break;
      }
    }
    if (!findchildsection(result->node, name, result, code)) {
      if (codeok(code)) setcode(code, "USNNOT");
    }
  }
  // The transform is computed once, for the final place, after all climbs and descents.
  if (codeok(code)) calcenvtransform(true, result);
}

// Reports through the shared work record, which is why callers follow it with msgok() and, where
// the failure is their own business, clearmsg().
void findsectionbyname(const char* text, int length, const zenviron* from, zenviron* result) {
  lookupsection(length, text, from, result, gwork->messagecode);
}

// The view's working environment goes before the document's. With neither, result is an empty
// environment and the message code is left alone, so callers have to test the node as well as
// msgok().
void findsectionincurrent(const char* text, int length, zenviron* result) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view != nullptr) {
    findsectionbyname(text, length, &view->workenv, result);
  } else if (doc != nullptr) {
    findsectionbyname(text, length, &doc->workenv, result);
  } else {
    initenviron(nullptr, nullptr, result);
  }
}

// Tries the name in the starting section and then in one enclosing section after another. Only
// "USNNOT" leads to another try; a malformed name would fail the same way everywhere, and paths
// starting with "^" or ":" already fix their starting point.
void resolvesectionname(const char* text, int length, const zenviron* from, zenviron* result) {
  findsectionbyname(text, length, from, result);
  zdoc_tag* doc = getcurdoc();
  if (!msgis("USNNOT") || length <= 0 || text[0] == '^' || text[0] == ':') return;
  // The document's working section is the outer limit of the search; its "USNNOT" stays as the
  // answer.
  if (doc != nullptr && sameenviron(from, &doc->workenv)) return;
  clearmsg();
  zenviron up;
  findsectionbyname("^", 1, from, &up);
  // At the outermost root the climb itself fails, which ends the recursion with "USNNOT" still
  // set.
  if (!msgok()) return;
  resolvesectionname(text, length, &up, result);
}

// Works through the shared message and clears it at the end, so a message pending before the call
// is lost. findsection does the same lookup with a code slot of its own and leaves the shared one
// as it was.
zitemtree* findsubsection(zitemtree* node, const char* text) {
  zdoc_tag* doc = getcurdoc();
  zenviron from, result;
  initenviron(doc, node, &from);
  findsectionbyname(text, static_cast<int>(std::strlen(text)), &from, &result);
  zitemtree* found = msgok() ? result.node : nullptr;
  clearmsg();
  return found;
}

zitemtree* findsection(zdoc_tag* doc, zitemtree* node, const char* text) {
  char code[6];
  zenviron from, result;
  initenviron(doc, node, &from);
  lookupsection(static_cast<int>(std::strlen(text)), text, &from, &result, code);
  return codeok(code) ? result.node : nullptr;
}

// Turns the lookup's message into 1 or 0 and clears it. Without a document result is not touched.
int igetsecenv_impl(zdoc_tag* doc, const char* text, zenviron* result) {
  if (doc == nullptr) return 0;
  findsectionbyname(text, static_cast<int>(std::strlen(text)), &doc->workenv, result);
  bool ok = msgok();
  clearmsg();
  return ok ? 1 : 0;
}

// A null node counts as empty, so the node of an environment can be passed unchecked.
bool treenodeempty(const zitemtree* node) {
  return node == nullptr || node->extent.xmin >= 1e10f || node->left == nullptr;
}

int iemptysec_impl(zdoc_tag* doc, const char* text) {
  zenviron env;
  // A section that cannot be found is reported as empty.
  if (!igetsecenv_impl(doc, text, &env)) return 1;
  return treenodeempty(env.node) ? 1 : 0;
}

int igetsecitemnum_impl(const char* text) {
  zdoc_tag* doc = getcurdoc();
  zenviron env;
  if (!igetsecenv_impl(doc, text, &env) || env.node == nullptr) return -1;
  return env.node->firstnum;
}

// Descends by number ranges. With left covering 100 to 300 and right 400 to 600, number 400 goes
// right because 300 is below it; 350 goes right too, ends at 400 and gives null. A node with a
// single number ends the descent, so a sub-section is found but not entered, except for the
// section being searched itself.
void finditemnode(zitemtree* node, zitemtree* section, int number, zitemtree** result) {
  while (node != nullptr && (node->firstnum != node->lastnum || node == section)) {
    if (node->right != nullptr && node->left != nullptr && node->left->lastnum < number) node = node->right;
    else node = node->left;
  }
  // The descent ends at the nearest candidate, so the number has to be checked. A header-less node
  // above the leaves is only a link, and its left child is handed out instead.
  if (node == nullptr || node->firstnum != number) {
    *result = nullptr;
  } else if (node->kind != TREE_LEAF && node->header == nullptr) {
    *result = node->left;
  } else {
    *result = node;
  }
}

void finditembynum(zitemtree* section, int number, zitemtree** result) {
  *result = nullptr;
  if (section == nullptr) return;
  finditemnode(section->left, section, number, result);
  if (*result == nullptr) finditemnode(section->right, section, number, result);
}

// Takes the node out of the tree but does not free it; *result is then the caller's to dispose of,
// as deleteitembynum does.
void unlinkitembynum(zitemtree* section, int number, zitemtree** result) {
  finditembynum(section, number, result);
  if (*result != nullptr) unlinktreenode(*result);
}

void deleteitembynum(zitemtree* section, int number) {
  zitemtree* node = nullptr;
  unlinkitembynum(section, number, &node);
  if (node != nullptr) ideletetree_impl(&node);
}

namespace {

// A root (a document's, or the included document's a path ends in) is held
// by its document, not by a parent: freeing it would leave the document
// pointing at released nodes.
bool deletablesection(const zitemtree* node) { return node != nullptr && node->parent != nullptr; }

}  // namespace

// When the path fails, the lookup's code stays in the work record for the caller; a root section
// is left alone without a message.
void deletesectionbypath(const char* text, int length) {
  zenviron env;
  findsectionincurrent(text, length, &env);
  if (!msgok() || !deletablesection(env.node)) return;
  zitemtree* node = env.node;
  // Unlinking comes first so that the tree holds no pointer to the node when it is freed.
  unlinktreenode(node);
  ideletetree_impl(&node);
}

// Unlike deletesectionbypath it leaves no message: the return value alone tells whether a section
// was deleted.
int deletedocsection(zdoc_tag* doc, const char* text) {
  zenviron env;
  if (!igetsecenv_impl(doc, text, &env) || !deletablesection(env.node)) return 0;
  zitemtree* node = env.node;
  unlinktreenode(node);
  ideletetree_impl(&node);
  return 1;
}

namespace {

// The reference's number times 100 (integer part, after adding bias): false
// for a text that is no number or a number no item can have.
bool refnumber(const char* text, float bias, int* number) {
  float v = 0;
  // Scanning stops at the first character that does not fit the number, so the closing bracket in
  // "12.00)" does no harm.
  if (std::sscanf(text, "%f", &v) != 1) return false;
  // "12.00" gives 1200, while "400" gives 40000 and is refused. The bias matters for texts like
  // "4.18": the float product can fall just short of 418 and would be cut to 417, but with 0.1
  // added it is cut to 418.
  const float scaled = v * 100.0f + bias;
  // NaN fails both tests.
  if (!(scaled >= 0.0f && scaled < 32768.0f)) return false;
  *number = static_cast<int>(scaled);
  return true;
}

}  // namespace

// "(A:B,3.00)" gives the path "A:B" and the number 300. The outputs are cleared first, so a
// failure leaves an empty path and 0. Of the failures only an overlong text sets a message.
int parseitemreftext(const char* text, char* path, int* number) {
  path[0] = '\0';
  *number = 0;
  // The limit on the text is also what guarantees that the path fits the caller's buffer of
  // kRefTextSize bytes.
  const size_t len = std::strlen(text);
  if (len >= static_cast<size_t>(kRefTextSize)) {
    setmsg("UITLNG");
    return 0;
  }
  if (len < 5 || text[0] != '(' || text[len - 1] != ')') return 0;
  // The last comma separates the number, since a name in the path may itself begin with a comma.
  const char* comma = std::strrchr(text, ',');
  if (comma == nullptr) return 0;
  const size_t at = static_cast<size_t>(comma - text);
  // At least one character must stand between the comma and the closing bracket. In "(A:B,3.00)"
  // the comma is at 4, leaving 10 - 1 - 4 = 5 characters, "3.00)", and a path of 4 - 1 = 3.
  if (at < 1 || len - 1 - at < 2) return 0;
  int n = 0;
  if (!refnumber(comma + 1, 0.0f, &n)) return 0;
  std::memcpy(path, text + 1, at - 1);
  path[at - 1] = '\0';
  *number = n;
  return 1;
}

// With prefix "G", 1200 gives "G12", 1250 gives "G1250" and 205 gives "G0205". Without the zero,
// 205 would get the same name as 20500, "G205".
void generatedsecname(int number, const char* prefix, char* text, size_t size) {
  if (number % 100 == 0) std::snprintf(text, size, "%s%d", prefix, number / 100);
  else if (number >= 300) std::snprintf(text, size, "%s%d", prefix, number);
  else std::snprintf(text, size, "%s0%d", prefix, number);
}

void setgeneratedsecname(zitemtree* parent, zitemtree* node, int number, const char* prefix,
                         int16_t classcode) {
  char text[32];
  generatedsecname(number, prefix, text, sizeof text);
  zsechead* h = newsechead();
  std::memset(h->name, ' ', 10);
  // The header's name has no terminator: it is cut at ten characters and otherwise keeps the blank
  // padding.
  for (int i = 0; i < 10 && text[i] != '\0'; ++i) h->name[i] = text[i];
  h->classcode = classcode;
  h->stroke = 0;
  h->strokewidth = 0;
  h->placement = nullptr;
  h->parentnode = parent;
  // The old header is released, but the branches below are dropped without being freed, so the
  // caller must not leave anything there that only this node holds.
  if (node->header != nullptr) freesechead(node->header);
  node->header = h;
  node->left = nullptr;
  node->right = nullptr;
}

// name is ten bytes padded with blanks and is changed in place. A free name is kept; a taken one
// gets a suffix in mode 1 or a higher number in mode 2, and other modes report "USNDEF".
void uniquesectionname(int mode, const zenviron* env, char* name) {
  int n = 10;
  while (n > 0 && name[n - 1] == ' ') --n;
  zenviron r;
  char code[6];
  // Uses a code slot of its own, so trial lookups do not disturb the work record. It reads name
  // itself and therefore sees the characters changed between tries.
  auto taken = [&](int len) {
    lookupsection(len, name, env, &r, code);
    return codeok(code);
  };
  if (!taken(n)) {
    // "USNNOT" means the name is free; another code means the name is unusable, and that is passed
    // on as the message.
    if (std::memcmp(code, "USNNOT", 6) != 0) std::memcpy(gwork->messagecode, code, 6);
    else clearmsg();
    return;
  }
  if (mode == 1) {
    static const char seq[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // "AB" is tried as "AB1" to "AB9", then "ABA" to "ABZ". A name already ten long has its last
    // character replaced.
    int i = n + 1 > 10 ? 10 : n + 1;
    for (int k = 0; seq[k] != '\0'; ++k) {
      name[i - 1] = seq[k];
      if (!taken(i)) {
        clearmsg();
        return;
      }
    }
    // Next come two-character suffixes, "AB11" to "ABZZ". When two do not fit after the name, they
    // take places 9 and 10 and overwrite what stands there.
    int j = i < 10 ? i : 9;
    int minor = i < 10 ? i + 1 : 10;
    for (int a = 0; seq[a] != '\0'; ++a) {
      name[j - 1] = seq[a];
      for (int k = 0; seq[k] != '\0'; ++k) {
        name[minor - 1] = seq[k];
        if (!taken(minor)) {
          clearmsg();
          return;
        }
      }
    }
    setmsg("USNDEF");
    return;
  }
  if (mode != 2) {
    setmsg("USNDEF");
    return;
  }
  // Numbered names: the digits after the last character above "9" count up
  // from the larger of their own value and the number of the section's last
  // item when that is a section of the same initial.
  int p = 0;
  // p is the place after the last character above "9": 3 for "SEC12", whose number is then 12.
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(name[i]) > '9') p = i + 1;
  long v = 0;
  bool digits = false;
  for (int i = p; i < n; ++i) {
    if (name[i] < '0' || name[i] > '9') break;
    digits = true;
    // The cap stops the value below 1000000000, which fits even a 32-bit long however many digits
    // follow.
    if (v < 100000000) v = v * 10 + (name[i] - '0');
  }
  // A name without a number counts as number 1, so "SEC" continues with "SEC2".
  if (!digits) v = 1;
  const int h = env != nullptr ? lastitemnum(env->node) : 0;
  if (h > 0 && p <= 9) {
    zitemtree* last = nullptr;
    finditembynum(env->node, h, &last);
    // For "S1" in a section whose last item is the section "S7", counting starts from 7 and "S8"
    // is the first name tried, which saves testing the numbers between.
    if (last != nullptr && last->header != nullptr && last->header->name[0] == name[0]) {
      long w = 0;
      for (int i = p; i < 10 && last->header->name[i] != ' '; ++i) {
        const char c = last->header->name[i];
        if (c < '0' || c > '9') break;
        if (w < 100000000) w = w * 10 + (c - '0');
      }
      if (w > v) v = w;
    }
  }
  char candidate[32];
  std::memcpy(candidate, name, static_cast<size_t>(p));
  for (;;) {
    ++v;
    const int len = p + std::snprintf(candidate + p, sizeof candidate - static_cast<size_t>(p), "%ld", v);
    lookupsection(len, candidate, env, &r, code);
    if (std::memcmp(code, "USNNOT", 6) == 0) {
      if (len > 10) break;
      std::memcpy(name, candidate, static_cast<size_t>(len));
      clearmsg();
      return;
    }
    // A name grown past ten characters fails the lookup with its own code.
    if (!codeok(code)) break;
  }
  std::memcpy(gwork->messagecode, code, 6);
}

// Goes on climbing after a match and overwrites it, so the last one kept is the outermost. With no
// match the result is null and the code 0.
zitemtree* outermostgroup(zitemtree* node, zitemtree** result, int* classcode) {
  *result = nullptr;
  *classcode = 0;
  for (zitemtree* n = node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr) {
    if (n->header == nullptr) break;
    int c = n->header->classcode;
    if ((c >= 700 && c <= 799) || (c >= 900 && c <= 1999)) {
      *result = n;
      *classcode = c;
    }
  }
  return *result;
}

bool isfixedgroup(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return false;
  int c = node->header->classcode;
  return c == 991 || c == 992 || (c >= 1001 && c <= 1999) || (c == 1000 && node->header->stroke > 0);
}

// Copies hand the caller an item in top-level coordinates, so that a
// referenced item reads the same wherever its section lies.
void copysectionitem(const zenviron* env, int number, zitem** result) {
  *result = nullptr;
  zitemtree* node = nullptr;
  // A null environment leaves node null and is reported like a missing number.
  if (env != nullptr) finditembynum(env->node, number, &node);
  if (node == nullptr) {
    setmsg("UILNEX");
    return;
  }
  zitem* item = nullptr;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) item = icopyitem_impl(node->item);
  } else if (node->header != nullptr) {
    item = sectionitemfromnode(node);
  }
  // An inner node without a header carries no item of its own: nothing.
  if (item == nullptr) return;
  // The transform is applied to the copy; the item in the tree keeps its own coordinates.
  if (env->hastransform != 0) itranspitem_impl(&env->transform, item);
  *result = item;
}

// env stays filled in after the call, so the caller can see which section was searched even when
// the item is missing.
void copyitembypath(const char* text, int length, int number, zitem** result, zenviron* env) {
  *result = nullptr;
  findsectionincurrent(text, length, env);
  if (!msgok()) return;
  copysectionitem(env, number, result);
}

int itemfromreftext(zdoc_tag* doc, void* view, const char* text, zenviron* env, zitem** result) {
  *result = nullptr;
  char path[kRefTextSize];
  int truncated = 0;
  int number = 0;
  // The number is rounded up a little: the two-decimal text may have lost
  // what the float held.
  if (text == nullptr || text[0] != '(' || !parseitemreftext(text, path, &truncated) ||
      !refnumber(std::strrchr(text, ',') + 1, 0.1f, &number)) {
    // Failures are reported by the return value alone, so the "UITLNG" an overlong text may have
    // set is removed.
    clearmsg();
    return 0;
  }
  const zenviron* from = nullptr;
  if (view != nullptr) from = &static_cast<zview_tag*>(view)->workenv;
  else if (doc != nullptr) from = &doc->workenv;
  if (from == nullptr) {
    clearmsg();
    return 0;
  }
  findsectionbyname(path, static_cast<int>(std::strlen(path)), from, env);
  if (msgok()) copysectionitem(env, number, result);
  // The copy can also come back empty without a message, so both are tested; a copy made before an
  // error was reported is freed here.
  if (!msgok() || *result == nullptr) {
    if (*result != nullptr) ideleteitem_impl(result);
    clearmsg();
    return 0;
  }
  return 1;
}

void itemreftext(const zsearch* state, char* text) {
  text[0] = '\0';
  if (state == nullptr || state->top < 1 || static_cast<size_t>(state->top) >= state->nodes.size()) return;
  const zitemtree* node = state->nodes[static_cast<size_t>(state->top)];
  if (node == nullptr) return;
  // Sixteen bytes less than the whole text, which leaves room for the brackets, the comma, a
  // number such as "327.67" and the terminator.
  static char path[kRefTextSize - 16];
  pathfromworking(state, path, static_cast<int>(sizeof path));
  // Item number 250 is written as "2.50" and 5 as "0.05", the form parseitemreftext reads back.
  std::snprintf(text, kRefTextSize, "(%s,%4.2f)", path, node->firstnum / 100.0);
}

// Climbs from the environment's node through classes 1001 to 1999. Codes are returned less 1000,
// and the result is 1 when at least one was found.
int groupcodesofenviron(const zenviron* env, int* a, int* b, int* first, int* second, float* width) {
  *a = *b = *first = *second = 0;
  *width = 0;
  if (env == nullptr || env->node == nullptr) return 0;
  auto groupclass = [](const zitemtree* n) {
    return n != nullptr && n->header != nullptr && n->header->classcode >= 1001 && n->header->classcode <= 1999;
  };
  const zitemtree* t = nullptr;  // last node climbed from
  const zitemtree* u = nullptr;  // the one climbed from before it
  const zitemtree* e = env->node;
  while (e->header != nullptr && e->header->parentnode != nullptr && groupclass(e)) {
    u = t;
    t = e;
    // A group without a positive stroke ends the climb, but only after e has moved to its parent,
    // which may then supply the second code.
    const bool stop = e->header->stroke <= 0;
    e = e->header->parentnode;
    if (stop) break;
  }
  if (t != nullptr && t->header->stroke > 0) {
    // The units and the tens of stroke are separate flags: 1 sets a, 10 sets b, 11 sets both.
    const int s = t->header->stroke;
    *a = s % 10 != 0 ? 1 : 0;
    *b = s >= 10 ? 1 : 0;
  }
  if (*a) {
    *first = t->header->classcode - 1000;
    *width = t->header->strokewidth;
    // With both flags the second code comes from the group just inside. For class 1007 with stroke
    // 1 inside class 1020 with stroke 11, itself not in a group, first is 20 and second is 7.
    if (*b && groupclass(u)) *second = u->header->classcode - 1000;
  } else if (*b) {
    *second = t->header->classcode - 1000;
  } else if (groupclass(e)) {
    *second = e->header->classcode - 1000;
  }
  return (*first > 0 || *second > 0) ? 1 : 0;
}

// The path starts from the document's working section. A failed lookup leaves its message set; an
// unknown number returns 0 without one.
int positionsearchatref(zdoc_tag* doc, const char* text, zsearch* state) {
  if (doc == nullptr || text == nullptr || state == nullptr) return 0;
  char path[kRefTextSize];
  int number = 0;
  if (!parseitemreftext(text, path, &number)) return 0;
  zenviron env;
  findsectionbyname(path, static_cast<int>(std::strlen(path)), &doc->workenv, &env);
  if (!msgok()) return 0;
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr) return 0;
  return positionsearchat(state, env.node, node) ? 1 : 0;
}

void addnumbereditem(const zenviron* env, zitem* item, int* number, int* step) {
  if (env == nullptr || item == nullptr) return;
  const int n = *number;
  if (item->type != ITEM_SECEND) ashdr(item)->itemnum = static_cast<uint16_t>(n);
  addtransformeditem(item, env);
  // The search starts at n + 1 so that the item just added is not taken for the next used number.
  const int next = nextitemnum(env->node, n + 1, nullptr);
  if (n + *step >= next) {
    int narrowed = 0;
    itemnumberstep(n, next, 2, curviewitemstep(), &narrowed);
    if (narrowed == 0) {
      *step = 1;
      *number = 0;
      setmsg("WILNUM");
      return;
    }
    *step = narrowed;
  }
  // Moves on to the next multiple of the step: from 130 with step 100 it gives 130 + 100 - 30 =
  // 200. The test also keeps a zero step out of the remainder.
  if (*step > 0) *number = n + *step - n % *step;
}

void addworkitem(zitem* item) {
  zview_tag* view = getcurview();
  if (view == nullptr) {
    if (item != nullptr) ideleteitem_impl(&item);
    setmsg("UWSCUR");
    return;
  }
  if (item == nullptr) return;
  // The item takes the current number before nextcuritemnum moves it on; an end marker carries no
  // number.
  if (item->type != ITEM_SECEND) ashdr(item)->itemnum = view->curitem;
  zitemtree* placed = nullptr;
  addtransformeditemto(view->workenv.document, item, &view->workenv, &placed);
  echoplaced(&view->workenv, placed);
  nextcuritemnum();
}

namespace {

// The direct sub-sections (and includes) below a section node.
void collectsubsections(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  // Stopping at the first header keeps deeper sections out of the list.
  if (node->header != nullptr) {
    out->push_back(node);
    return;
  }
  collectsubsections(node->left, out);
  collectsubsections(node->right, out);
}

}  // namespace

void deletesectionsmatching(const char* text, int length) {
  int pos = 0;
  while (pos < length) {
    while (pos < length && static_cast<unsigned char>(text[pos]) < '!') ++pos;
    const int start = pos;
    while (pos < length && static_cast<unsigned char>(text[pos]) >= '!') ++pos;
    if (pos == start) break;
    const char* word = text + start;
    const int wordlen = pos - start;
    // The last colon splits the word: "A:B:C=" gives the path "A:B" and the pattern "C=".
    int colon = -1;
    for (int i = 0; i < wordlen; ++i)
      if (word[i] == ':') colon = i;
    // "pattern" names the working section, ":pattern" the root.
    const int pathlen = colon < 0 ? 0 : (colon == 0 ? 1 : colon);
    const char* pattern = word + colon + 1;
    const int patternlen = wordlen - colon - 1;
    zenviron env;
    findsectionincurrent(word, pathlen, &env);
    if (!msgok() || env.node == nullptr) {
      clearmsg();
      continue;
    }
    // Collecting starts at the two branches because the section's own node usually has a header
    // and would be listed itself.
    std::vector<zitemtree*> subs;
    collectsubsections(env.node->left, &subs);
    collectsubsections(env.node->right, &subs);
    // Numbers are gathered before anything is deleted, since deleting changes the tree; each
    // section is then looked up afresh by its number.
    std::vector<int> numbers;
    for (zitemtree* sub : subs) {
      char name[10];
      int namelen = 0;
      for (char c : sub->header->name)
        if (c != ' ') name[namelen++] = c;
      if (namepatternmatches('=', pattern, patternlen, name, namelen)) numbers.push_back(sub->firstnum);
    }
    for (int number : numbers) deleteitembynum(env.node, number);
  }
}

void prependsectionitem(char letter, int number, int itemnumber, zitem** list) {
  char text[32];
  // The letter, at least one digit and eight blanks make ten characters or more, so the name is
  // padded whatever the number.
  std::snprintf(text, sizeof text, "%c%d        ", letter, number);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  std::memcpy(s->name, text, sizeof s->name);
  s->itemnum = static_cast<uint16_t>(itemnumber);
  s->typecode = 0;
  s->include = 0;
  s->u.sub.strokecode = 0;
  s->u.sub.strokewidth = 0;
  clearextent(&s->extent);
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  appenditem(list, end);
  pushitem(list, ref);
}

namespace {

// Looks at the two direct branches and relies on the kinds being ordered, with those below
// TREE_SECTION not being sections; a missing branch counts as holding none.
bool holdsonlyitems(const zitemtree* node) {
  const zitemtree* l = node->left;
  const zitemtree* r = node->right;
  return (l == nullptr || l->kind < TREE_SECTION) && (r == nullptr || r->kind < TREE_SECTION);
}

}  // namespace

// If A holds the plain sections B and C, the calls give B, then C, then whatever follows A in
// root; A itself is passed over because its inner sections were returned.
zitemtree* nextsection(zitemtree* root, zitemtree* after) {
  if (root == nullptr) return nullptr;
  zitemtree* section = root;
  int n = 0;
  // Resumes behind the given section's number in its parent. A null, the root itself or a section
  // without a parent starts again from the beginning.
  if (after != nullptr && after != root && after->header != nullptr && after->header->parentnode != nullptr) {
    section = after->header->parentnode;
    n = after->firstnum;
  }
  for (;;) {
    n = nextitemnum(section, n + 1, nullptr);
    // Nothing is left in this section, so the walk continues in its parent behind this section's
    // own number and ends once root is exhausted.
    if (n > kMaxItemNumber) {
      if (section == root || section->header == nullptr || section->header->parentnode == nullptr) return nullptr;
      n = section->firstnum;
      section = section->header->parentnode;
      continue;
    }
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr || node->header == nullptr || node->header->placement != nullptr ||
        node->kind < TREE_SECTION || node->left == nullptr)
      continue;
    if (holdsonlyitems(node)) return node;
    // The recursive call takes node as its root and so cannot climb out of it; when it finds
    // nothing, node itself is the answer.
    zitemtree* inner = nextsection(node, nullptr);
    return inner != nullptr ? inner : node;
  }
}
