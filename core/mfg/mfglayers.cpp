/*
 * Maps layers and overlays to the top-level sections of a document's tree, and back, for layouts
 * and for designs. On import, importlayertarget turns a layer code into a colon-separated path,
 * finding or making an overlay where the code calls for one, and makesectionpath walks such a path
 * and adds the sections it lacks. Overlays are named O1, O2 and so on in a design and L1O1, L1O2
 * in a layout, numbered through the document variable ZNOL. Other routines carry lock flags to and
 * from a text variable, build overlay filters, and report which overlay a node or selection
 * belongs to.
 */
#include "core/mfg/mfglayers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

// The order matters: a name's place is its lock flag and the value getlayerindex returns. With 22
// names, layout overlay 1 takes index 22, which is where the offset of 21 in this code comes from.
const char* const kLayoutLayerNames[kLayoutLayerCount] = {
    "L1",     "SHEET",  "DIE",   "STRIP",    "MSTRIP", "FSTRIP", "GUILL",    "VARNISH",  "FINGERS",  "RUBBER",   "RLAYOUT",
    "RCOVER", "BLANK",  "RULEPATH", "USER1", "USER2",  "USER3",  "BLKFRAME", "BLKLTOOL", "BLKUTOOL", "BLKPUSHER", "COUNTER"};

const zmfglayerdesc kMfgLayerDescs[kMfgLayerDescCount] = {
    {":DIE:FIXED", "Die edge"},
    {":DIE:BAL", "Balance knives"},
    {":STRIP", "Stripping rules"},
    {":DIE:HAN", "Die hand holes"},
    {":DIE:GEOM", "Die miscellaneous"},
    {":FSTRIP:GEOM", "Female stripping board"},
    {":MSTRIP:GEOM", "Male stripping board"},
    {":DIE:RHOLE", "Chase registration"}};
const zmfglayerdesc kSingleKnifeDesc = {"SINGLE KNIFE", "Oneup single knife"};

namespace {

constexpr int kLayoutLockCount = 122;
constexpr int kDesignLockCount = 101;
constexpr int kLockTokenChars = 11;

const char* const kDdes3Names[10] = {"DDES3 00-99",   "DDES3 100-199", "DDES3 200-299", "DDES3 300-399",
                                     "DDES3 400-499", "DDES3 500-599", "DDES3 600-699", "DDES3 700-799",
                                     "DDES3 800-899", "DDES3 900-999"};

struct zcodetarget {
  const char* code;
  const char* path;
};
// Paths leave out the closing :U1, which importlayertarget adds to all but RP.
const zcodetarget kLayoutTargets[] = {{"DE", "DIE:GEOM"},     {"DR", "DIE:RHOLE"},    {"BK", "DIE:BAL"},
                                      {"SR", "STRIP"},        {"DH", "DIE:HAN"},      {"DM", "DIE:GEOM"},
                                      {"FS", "FSTRIP:GEOM"},  {"MS", "MSTRIP:GEOM"},  {"WS", "GUILL:GEOM"},
                                      {"SH", "SHEET"},        {"GR", "FINGERS"},      {"BL", "BLANK:GEOM"},
                                      {"RP", "RULEPATH:RULE"}, {"RU", "RUBBER:GEOM"}};

bool islayout(const zdoc_tag* doc) { return doc != nullptr && (doc->docmode == 3 || doc->docmode == 6); }

// A whole decimal number, optionally signed; false for anything else.
bool readnumber(const char* text, long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // The whole text has to be consumed: -3 is accepted, 12a is not, and out stays as it was on
  // failure. Numbers too big for a long come back clamped.
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') return false;
  *out = v;
  return true;
}

// The name of a section header without its blank padding.
std::string headername(const zsechead* h) {
  std::string s(h->name, 10);
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// The top-level section above the node: the last section before the root.
zitemtree* topsection(zdoc_tag* doc, zitemtree* node) {
  // Nodes without a header are climbed through the tree's own parent links, sections through
  // header->parentnode. The root itself yields null, as does anything lying directly in it.
  zitemtree* top = nullptr;
  for (zitemtree* n = node; n != nullptr;) {
    while (n != nullptr && n->header == nullptr) n = n->parent;
    if (n == nullptr || n == doc->rootsection || n->header->parentnode == nullptr) break;
    top = n;
    n = n->header->parentnode;
  }
  return top;
}

int highestchild(zitemtree* section) { return section != nullptr ? lastitemnum(section) : 0; }

int highestbelow(zitemtree* section, int limit) {
  int highest = 0;
  // Item numbers are taken in rising order up to limit, and the loop also ends as soon as a number
  // fails to rise. With 100, 200 and 15000 and a limit of 10200 the answer is 200.
  for (int k = nextitemnum(section, 1, nullptr); k > highest && k <= limit; k = nextitemnumafter(section, k, nullptr))
    highest = k;
  return highest;
}

// The first overlay of the section that matches: by its name variable when
// a name is given, else by its class.
bool findoverlay(zdoc_tag* doc, zitemtree* section, bool design, int kind, const char* name, char* out) {
  const int count = getroundvarbyname(doc, "ZNOL");
  for (int m = 1; m <= count && m <= 100; ++m) {
    char sec[16];
    std::snprintf(sec, sizeof sec, design ? "O%d" : "L1O%d", m);
    zitemtree* node = findsection(doc, section, sec);
    if (node == nullptr || node->header == nullptr) continue;
    bool match;
    if (name != nullptr && name[0] != '\0') {
      char var[40];
      std::snprintf(var, sizeof var, design ? "O%dN$" : "OLAY.SHT1.O%d.NAME$", m);
      char text[kVarTextSize + 1];
      match = gettextvarbyname(doc, var, text) == 1 && std::strcmp(text, name) == 0;
    } else {
      match = node->header->classcode == kind;
    }
    if (match) {
      std::snprintf(out, 16, "%s", sec);
      return true;
    }
  }
  // Messages from the failed lookups must not linger: newoverlaysec, which the callers try next,
  // reports success through msgok.
  clearmsg();
  return false;
}

bool newoverlaysec(bool layout, zdoc_tag* doc, zitemtree* section, int number, int kind, int* made, char* out) {
  float count = 0.0f;
  // Without a ZNOL variable numbering starts at 1. The limit below makes 99 the last overlay this
  // can add, and hitting it leaves the tree unchanged.
  const int m = getrealvarbyname(doc, "ZNOL", &count) == 1 ? static_cast<int>(count) + 1 : 1;
  if (m >= 100 || m < 1) return false;
  std::snprintf(out, 16, layout ? "L1O%d" : "O%d", m);
  zitemtree* node = newnamedtreenode(out);
  node->extent = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  addsectionnode(node, out, number, section);
  node->header->classcode = static_cast<int16_t>(kind);
  setrealvarbyname(doc, "ZNOL", static_cast<float>(m));
  *made = m;
  return msgok();
}

// Code 0 makes a new overlay without searching, NL goes by layer name, and a positive number goes
// by class. With ZNOL at 2 and no overlay of class 5, code 5 makes L1O3 of class 5 and names it 5.
// NL with an empty name falls back to the first overlay of class 0.
bool layoutimportoverlay(zdoc_tag* doc, zitemtree* section, const char* code, const char* layername, char* out) {
  const bool nl = std::strcmp(code, "NL") == 0;
  long n = 0;
  if (std::strcmp(code, "0") != 0) {
    if (!nl && (!readnumber(code, &n) || n <= 0)) return false;
    if (findoverlay(doc, section, false, static_cast<int>(n), nl ? layername : nullptr, out)) return true;
  }
  int m = 0;
  if (!newoverlaysec(true, doc, section, highestchild(section) + 100, nl ? 0 : static_cast<int>(n), &m, out))
    return false;
  definevarbyname(doc, "OLAY.");
  definevarbyname(doc, "OLAY.SHT1.");
  setrealvarbyname(doc, "OLAY.SHT1.N", static_cast<float>(m));
  char var[40];
  std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.", m);
  definevarbyname(doc, var);
  std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", m);
  settextvarbyname(doc, var, nl ? layername : code);
  clearmsg();
  return true;
}

// The sign picks the rule: 7 looks for an overlay of class 7 and names a new one 7, while -7 looks
// by layer name and gives class 7 to a new one. NL acts like -1, and 0 means the base section,
// with nothing made. An empty layer name turns a name search into a class search.
bool designimportoverlay(zdoc_tag* doc, zitemtree* section, const char* code, const char* layername, char* out) {
  if (std::strcmp(code, "0") == 0) {
    std::snprintf(out, 16, "S:U");
    return true;
  }
  int kind = 1;
  std::string name;
  bool named = true;
  if (std::strcmp(code, "NL") == 0) {
    name = layername;
  } else {
    long n = 0;
    if (!readnumber(code, &n) || n == 0 || n < -32767 || n > 32767) return false;
    if (n < 0) {
      kind = static_cast<int>(-n);
      name = layername;
    } else {
      kind = static_cast<int>(n);
      named = false;
    }
  }
  if (findoverlay(doc, section, true, kind, name.c_str(), out)) return true;
  int m = 0;
  if (!newoverlaysec(false, doc, section, highestbelow(section, 10200) + 100, kind, &m, out)) return false;
  char var[16];
  std::snprintf(var, sizeof var, "O%dN$", m);
  settextvarbyname(doc, var, named ? name.c_str() : code);
  clearmsg();
  return true;
}

}  // namespace

// Can change the document: a nonzero layer with no overlay of that class gets a new one. Layer 0
// gives S:U, and out needs 16 bytes.
bool designlayerpath(zdoc_tag* doc, int layer, char* out) {
  out[0] = '\0';
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  char code[16];
  std::snprintf(code, sizeof code, "%d", layer);
  return designimportoverlay(doc, doc->rootsection, code, "", out);
}

void applyoverlaylock(zdoc_tag* doc, int layout) {
  if (doc == nullptr) return;
  // The record keeps flags for the indexes it has room for; layout overlays
  // past them cannot be locked.
  const int room = static_cast<int>(sizeof doc->overlaylocks);
  int range = layout != 0 ? kLayoutLockCount : kDesignLockCount;
  if (range > room) range = room;
  // Clearing comes before the variable is read, so a document without STATE.OVSLK$ ends up with
  // every flag in range off.
  std::memset(doc->overlaylocks, 0, static_cast<size_t>(range));
  auto text = std::make_unique<char[]>(kVarTextSize + 1);
  if (gettextvarbyname(doc, "STATE.OVSLK$", text.get()) != 1) return;
  // In a layout the text DIE 3 sets flags 2 and 24, the name by its place in the table and the
  // overlay number by adding 21; in a design 3 sets flag 3. Unknown words are passed over.
  for (const char* p = text.get(); *p != '\0';) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ') ++p;
    const size_t length = static_cast<size_t>(p - start);
    // Longer tokens name no layer.
    if (length == 0 || length > kLockTokenChars) continue;
    const std::string token(start, length);
    int index = -1;
    if (layout != 0) {
      for (int i = 0; i < kLayoutLayerCount && index < 0; ++i)
        if (token == kLayoutLayerNames[i]) index = i;
      long n = 0;
      if (index < 0 && readnumber(token.c_str(), &n) && n >= 1 && n <= 100) index = static_cast<int>(n) + 21;
    } else {
      long n = 0;
      if (readnumber(token.c_str(), &n) && n >= 0 && n < range) index = static_cast<int>(n);
    }
    if (index >= 0 && index < range) doc->overlaylocks[index] = 1;
  }
}

void saveoverlaylock(zdoc_tag* doc, int layout) {
  if (doc == nullptr) return;
  const int room = static_cast<int>(sizeof doc->overlaylocks);
  int range = layout != 0 ? kLayoutLockCount : kDesignLockCount;
  if (range > room) range = room;
  std::string text;
  // The reverse of applyoverlaylock: layout flags 2 and 24 are written as DIE 3. With no flag set
  // the text is empty, which replaces any locks stored before.
  for (int index = 0; index < range; ++index) {
    if (doc->overlaylocks[index] == 0) continue;
    if (!text.empty()) text += ' ';
    if (layout == 0) text += std::to_string(index);
    else if (index < kLayoutLayerCount) text += kLayoutLayerNames[index];
    else text += std::to_string(index - 21);
  }
  if (!varexists(doc, "STATE.") && definevarbyname(doc, "STATE.") == 0) return;
  settextvarbyname(doc, "STATE.OVSLK$", text.c_str());
}

void refreshmfglayers(zdoc_tag* doc) { checkcuroverlay(doc); }

void checkcuroverlay(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zview_tag* view = getcurview();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused_impl(doc, view != nullptr ? &view->viewfilter : nullptr, table.get());
  clearmsg();
  const int current = doc->curoneup;
  // A current overlay of kind 99 is given up in favour of 0; one beyond the table's count is left
  // alone. The variable and the field hold the same choice, so they change together.
  if (current > 0 && current <= table->count && table->kinds[current] == 99) {
    setrealvarbyname(doc, "CUROL", 0.0f);
    doc->curoneup = 0;
    clearmsg();
  }
}

// Layout results are places in kLayoutLayerNames or the overlay number plus 21, so L1O4 gives 25,
// and -1 means no layer. In a design the overlay number comes back, and a section that is no
// overlay counts as 0.
int getlayerindex(zdoc_tag* doc, zitemtree* node) {
  if (doc == nullptr || node == nullptr) return -1;
  zitemtree* top = topsection(doc, node);
  if (top == nullptr) return islayout(doc) ? -1 : 0;
  const char* name = top->header->name;
  if (islayout(doc)) {
    // The trailing blank of the padded name tells the base layer L1 from overlays such as L1O4.
    if (std::strncmp(name, "L1 ", 3) == 0) return 0;
    int n = 0;
    if (std::strncmp(name, "L1O", 3) == 0 && std::sscanf(std::string(name + 3, 7).c_str(), "%d", &n) == 1 && n >= 1 &&
        n <= 100)
      return n + 21;
    int index = -1;
    for (int i = 1; i < kLayoutLayerCount; ++i) {
      const size_t length = std::strlen(kLayoutLayerNames[i]);
      if (std::strncmp(name, kLayoutLayerNames[i], length) == 0) index = i;
    }
    return index;
  }
  if (name[0] != 'O') return 0;
  int n = 0;
  return std::sscanf(std::string(name + 1, 5).c_str(), "%d", &n) == 1 ? n : 0;
}

const char* ddes3rangename(const char* code) {
  if (code == nullptr || code[0] != 'D' || code[1] < '0' || code[1] > '9' || code[2] != '\0') return nullptr;
  return kDdes3Names[code[1] - '0'];
}

// Returns 1 with a target such as DIE:GEOM:U1 for layout code DE. On 0, error separates a code
// that is merely skipped from a failure; a layout overlay that cannot be made counts as skipped.
// target needs 64 bytes.
int importlayertarget(zdoc_tag* doc, zitemtree* section, int format, bool layout, const char* code,
                      const char* layername, bool refuseoverlay, bool refusenewoverlay, char* target, bool* error) {
  *error = false;
  target[0] = '\0';
  if (doc == nullptr || section == nullptr || code == nullptr || code[0] == '\0') return 0;
  if (layername == nullptr) layername = "";
  char path[64] = {};
  if (format == 11 && code[0] == 'D' && std::isdigit(static_cast<unsigned char>(code[1]))) {
    const char* range = ddes3rangename(code);
    if (range == nullptr) return 0;
    const bool ok = layout ? layoutimportoverlay(doc, section, "NL", range, path)
                           : designimportoverlay(doc, section, "NL", range, path);
    if (!ok) {
      if (!layout) *error = true;
      return 0;
    }
  } else if (std::isdigit(static_cast<unsigned char>(code[0])) ||
             (code[0] == '-' && std::isdigit(static_cast<unsigned char>(code[1])))) {
    if (layout) {
      // In a layout, code 5 alone gets an overlay of its own; other numbers share DIE:GEOM. This
      // flag turns all numbers away, including those that need no overlay.
      if (refusenewoverlay) return 0;
      if (std::strcmp(code, "5") == 0) {
        if (!layoutimportoverlay(doc, section, code, layername, path)) return 0;
      } else {
        std::snprintf(path, sizeof path, "DIE:GEOM");
      }
    } else if (!designimportoverlay(doc, section, code, layername, path)) {
      *error = true;
      return 0;
    }
  } else if (layout) {
    const bool nl = std::strcmp(code, "NL") == 0;
    if (nl && refusenewoverlay) return 0;
    if (nl || std::strcmp(code, "NM") == 0) {
      if (!layoutimportoverlay(doc, section, "NL", layername, path)) return 0;
    } else {
      for (const zcodetarget& t : kLayoutTargets)
        if (std::strcmp(code, t.code) == 0) std::snprintf(path, sizeof path, "%s", t.path);
      if (path[0] == '\0') {
        if (code[0] != ':') return 0;
        // A path too long to hold is refused below, never cut short.
        std::snprintf(path, sizeof path, "%s", code);
      }
    }
  } else if (std::strcmp(code, "NL") == 0) {
    if (!designimportoverlay(doc, section, "NL", layername, path)) {
      *error = true;
      return 0;
    }
  } else {
    if (refuseoverlay || !designimportoverlay(doc, section, "1", layername, path)) return 0;
  }
  // A target cut to fit would name another section.
  const bool plain = std::strcmp(code, "RP") == 0;
  // snprintf stops at 63 characters, so a cut path plus 3 comes to 66 and is caught; the longest
  // path let through has 60.
  const size_t length = std::strlen(path) + (plain ? 0 : 3);
  if (length >= 64) {
    *error = true;
    return 0;
  }
  std::memcpy(target, path, std::strlen(path));
  std::memcpy(target + std::strlen(path), plain ? "" : ":U1", plain ? 1 : 4);
  return 1;
}

void makesectionpath(zdoc_tag* doc, zitemtree* start, const char* path, bool knife, int knifenumber,
                     int number, zenviron* out) {
  zitemtree* current = start;
  for (const char* p = path; p != nullptr && *p != '\0' && current != nullptr;) {
    while (*p == ':') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    if (end == p) break;
    const std::string component(p, static_cast<size_t>(end - p));
    p = end;
    zitemtree* next = findsubsection(current, component.c_str());
    if (next == nullptr) {
      char padded[11];
      std::snprintf(padded, sizeof padded, "%-10.10s", component.c_str());
      int n;
      // The first rule that applies gives the number. With knife set, names containing KNIFE get
      // knifenumber and the rest 0; otherwise a positive number goes to every section added; U1
      // gets 15000; other names go 100 above the highest number in the parent, so 300 leads to
      // 400.
      if (knife) {
        n = std::strstr(padded, "KNIFE") != nullptr ? knifenumber : 0;
      } else if (number > 0) {
        n = number;
      } else if (std::strstr(padded, "U1 ") != nullptr) {
        // The blank in the pattern keeps U10 out, which works because padded is filled to ten
        // characters.
        n = 15000;
      } else {
        n = highestchild(current) + 100;
        if (n < 100) n = 100;
      }
      zitemtree* node = newnamedtreenode(component.c_str());
      node->extent = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
      addsectionnode(node, padded, n, current);
      next = findsubsection(current, component.c_str());
    }
    current = next;
  }
  clearmsg();
  initenviron(doc, current, out);
}

void isetoneupoverlays_impl(zseldata* filter, const int* flags, int count) {
  if (filter == nullptr) return;
  removeselblock(filter, SELK_CLASSES);
  int kinds[26] = {};
  for (int i = 0; i < 25 && i < count && flags != nullptr; ++i) kinds[i + 1] = flags[i] != 0 ? 1 : 0;
  // Switching on class 8 brings class 12 with it, whatever its own flag says.
  if (kinds[8] != 0) kinds[12] = 1;
  zselblock* block = allocselblock();
  block->kind = SELK_CLASSES;
  block->u.i.rangefrom = 0;
  block->u.i.rangeto = 0;
  zselblock* tail = block;
  auto add = [&](int from, int to) {
    zselblock* r = allocselblock();
    r->kind = SELK_CLASSES;
    r->u.i.rangefrom = static_cast<int16_t>(from);
    r->u.i.rangeto = static_cast<int16_t>(to);
    tail->nextrange = r;
    tail = r;
  };
  add(100, 32767);
  // Neighbouring classes share one range: 1, 2, 3 and 8 come out as 1-3, 8-8 and 12-12. Class 0
  // and 100 to 32767 are in every filter built here.
  for (int k = 1; k <= 25; ++k) {
    if (kinds[k] == 0) continue;
    int last = k;
    while (last + 1 <= 25 && kinds[last + 1] != 0) ++last;
    add(k, last);
    k = last;
  }
  block->nextblock = filter->blocks;
  filter->blocks = block;
}

namespace {

// The top-level section above the node, found without the document: the
// last section on the way up whose own parent is not the root.
zitemtree* toplevelof(zitemtree* node) {
  zitemtree* top = nullptr;
  for (zitemtree* n = node; n != nullptr;) {
    while (n != nullptr && n->header == nullptr) n = n->parent;
    if (n == nullptr || n->header->parentnode == nullptr) break;
    top = n;
    n = n->header->parentnode;
  }
  return top;
}

// The overlay a top-level section is: 0 for the base "S", n for "O<n>",
// -1 for any other section.
int overlayofsection(const zitemtree* top) {
  if (top == nullptr || top->header == nullptr) return -1;
  std::string name = headername(top->header);
  const size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  if (name == "S") return 0;
  if (name.size() < 2 || name[0] != 'O') return -1;
  long n = 0;
  // O12 gives 12; O0, O101 and OX give -1, the same as a section that is no overlay.
  if (!readnumber(name.c_str() + 1, &n) || n < 1 || n > 100) return -1;
  return static_cast<int>(n);
}

}  // namespace

int topsectionclass(zitemtree* node) {
  const zitemtree* top = toplevelof(node);
  return top != nullptr ? top->header->classcode : 0;
}

void showsectionoverlay(zdoc_tag* doc, zseldata* filter, zitemtree* node) {
  if (doc == nullptr || filter == nullptr) return;
  const zitemtree* top = topsection(doc, node);
  if (top == nullptr) return;
  // Without a block every section is shown already.
  if (findselblock(filter, SELK_ITEMS) == nullptr) return;
  addselrange(filter, SELK_ITEMS, top->firstnum);
}

void listshownoverlays(zdoc_tag* doc, const zoverlayuse* table, int all, zshownoverlays* list) {
  if (doc == nullptr || table == nullptr || list == nullptr) return;
  for (int i = 0; i <= table->count && i < kOverlaySlots; ++i) {
    if (table->shown[i] == 0) continue;
    const zitemtree* section = findoverlaysec(doc, i);
    // A shown slot without a section ends the listing, while a kind left out by all == 0 is merely
    // passed over.
    if (section == nullptr) break;
    if (all == 0 && (table->kinds[i] == 11 || table->kinds[i] == 13)) continue;
    // A full list takes no more.
    if (list->count < 0 || list->count >= kShownHalf) break;
    list->numbers[list->count] = static_cast<int16_t>(section->firstnum);
    // Both halves receive the same number at the same offset. Entries are appended, so the caller
    // sets count before the call.
    list->numbers[kShownHalf + list->count] = static_cast<int16_t>(section->firstnum);
    ++list->count;
  }
}

int seloneoverlay(const zselitemref* refs) {
  // Items outside S and the overlays have no say, and an empty selection yields 1. The base counts
  // as overlay 0, so S together with O3 yields 0.
  int found = -1;
  for (const zselitemref* e = refs; e != nullptr; e = e->next) {
    const int k = overlayofsection(toplevelof(e->env.node));
    if (k < 0) continue;
    if (found >= 0 && k != found) return 0;
    found = k;
  }
  return 1;
}

char* igetlayersontext_impl(zdoc_tag* doc, const zseldata* filter, char* names, char* numbers) {
  std::string n, k;
  if (doc != nullptr && doc->workenv.node != nullptr) {
    std::function<void(const zitemtree*)> walk = [&](const zitemtree* node) {
      if (node == nullptr || node->kind == TREE_LEAF) return;
      if (node->header != nullptr) {
        const int number = node->firstnum;
        // Sections are listed without going into them. A number of 400 is written as 4.
        if (number < 100 || number > 10100) return;
        if (filter != nullptr && !selitemsallow(filter, number)) return;
        std::string name;
        for (char c : std::string(node->header->name, sizeof node->header->name))
          if (static_cast<unsigned char>(c) > ' ') name += c;
        const std::string num = std::to_string(number / 100);
        // Each length counts a separator and the terminator. An entry that overflows either text
        // is dropped from both, so names and numbers stay paired; both buffers need
        // kLayersTextSize bytes.
        if (n.size() + name.size() + 2 > kLayersTextSize || k.size() + num.size() + 2 > kLayersTextSize) return;
        n += (n.empty() ? "" : " ") + name;
        k += (k.empty() ? "" : ",") + num;
        return;
      }
      walk(node->left);
      walk(node->right);
    };
    // Starting at the children matters: the walk stops at the first header on each branch, so a
    // work node that is a section would list nothing but itself.
    walk(doc->workenv.node->left);
    walk(doc->workenv.node->right);
  }
  if (names != nullptr) std::memcpy(names, n.c_str(), n.size() + 1);
  if (numbers != nullptr) std::memcpy(numbers, k.c_str(), k.size() + 1);
  return numbers;
}
