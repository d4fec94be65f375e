/*
 * Reads a design's print items from its numbered "TYPES.I" variables and works out which layers
 * belong to each. An item has an ID, a name and an overlay text whose numbers, times 100, are the
 * section numbers of its layers. Most lookups turn an ID into an item's position first and then
 * read the other variables at that position. The layer functions compare the overlay text with the
 * sections just below the root, and an empty text stands for no restriction to listed layers.
 * Variable reads mostly go through two helpers that keep the message code unchanged, so an absent
 * variable simply counts as empty or 0.
 */
#include "core/graphics/printitems.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/func/textutil.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

// Any nonzero value puts the layer lookup in overlay mode for every document, until the print
// state is reset.
uint8_t goverlayprint = 0;

namespace {

constexpr int kMaxLayers = 100;
// Only sections numbered 50 to 10100, both included, count as layers when the tree is walked.
constexpr int kLayerFirst = 50;
constexpr int kLayerLast = 10100;

// Variable reads here must not leave a code behind: a missing print-item
// variable only means "none".
struct zkeepmsg {
  char saved[6];
  zkeepmsg() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  ~zkeepmsg() { std::memcpy(gwork->messagecode, saved, 6); }
};

// The output is emptied first, so a false return always leaves an empty string and callers may
// ignore the result.
bool readtext(zdoc_tag* doc, const char* name, std::string* out) {
  zkeepmsg keep;
  out->clear();
  if (doc == nullptr || !varexists(doc, name)) return false;
  static char buffer[kVarTextSize + 1];
  buffer[0] = '\0';
  if (gettextvarbyname(doc, name, buffer, kVarTextSize) == 0) return false;
  *out = buffer;
  return true;
}

bool readreal(zdoc_tag* doc, const char* name, float* value) {
  zkeepmsg keep;
  *value = 0.0f;
  if (doc == nullptr || !varexists(doc, name)) return false;
  return getrealvarbyname(doc, name, value) != 0;
}

void itemvar(char* name, size_t size, int i, const char* member) {
  std::snprintf(name, size, "TYPES.I%d.%s", i, member);
}

// Direct children of a section node that are sections themselves, in
// number order.
template <class F>
void eachchildsection(zitemtree* node, const zitemtree* start, F&& visit) {
  if (node == nullptr || node->kind == TREE_LEAF || node->kind == TREE_INNER) return;
  // Descent stops at the first node with a header, so sections nested in a child section are not
  // visited. The start node is exempt, as it has a header of its own to pass through.
  if (node != start && node->header != nullptr) {
    visit(node);
    return;
  }
  eachchildsection(node->left, start, visit);
  eachchildsection(node->right, start, visit);
}

// A lead byte from 0x81 to 0xFE counts as two bytes only when another byte follows, so a step
// never passes the terminating NUL.
int gbkbytes(const char* text, int i) {
  const auto c = static_cast<unsigned char>(text[i]);
  return c >= 0x81 && c <= 0xFE && text[i + 1] != '\0' ? 2 : 1;
}

bool overlayflag(zdoc_tag* doc) {
  if (goverlayprint != 0) return true;
  return doc != nullptr && doc->oneupdoc != nullptr && doc->oneupdoc->docmode == 6;
}

}  // namespace

void initprintitemtable() { resetprintstate(); }

void resetprintstate() {
  idelseldata_impl(&commandfilter);
  iinitseldata_impl(&commandfilter);
  goverlayprint = 0;
}

// True means that the variable group exists, even if the count is 0. The count is rounded and held
// to 32767 so that it fits the 16-bit result.
bool getprintitemcount(zdoc_tag* doc, int16_t* count) {
  *count = 0;
  {
    zkeepmsg keep;
    if (doc == nullptr || !varexists(doc, "TYPES.")) return false;
  }
  float n = 0;
  if (readreal(doc, "TYPES.NITEMS", &n) && n > 0.0f)
    *count = static_cast<int16_t>(std::lround(std::fmin(n, 32767.0f)));
  return true;
}

// Here number is the item's position, not its ID. On entry length is the room in text, on return
// the length of the name. This read is not guarded, so a message code it sets stays for the
// caller.
void printitemnametext(zdoc_tag* doc, int number, int* flag, char* text, int* length) {
  const int room = *length;
  *flag = 0;
  *length = 0;
  if (room > 0) text[0] = '\0';
  char name[40];
  std::snprintf(name, sizeof name, "TYPES.I%d.NAME$", number);
  if (doc == nullptr || room <= 0 || gettextvarbyname(doc, name, text, room) == 0) return;
  *flag = 1;
  *length = static_cast<int>(std::strlen(text));
}

// The flag tells an item's own name (1) from the default one (0). The text buffer must hold one
// byte more than the length passed in: with room 20 and a longer name, the NUL goes to text[20].
void getprintitemname(zdoc_tag* doc, int code, int* flag, char* text, int* length) {
  const int room = *length;
  *flag = 0;
  *length = 0;
  if (room <= 0 || text == nullptr) return;
  text[0] = '\0';
  std::string own;
  const int index = findprintitemid(doc, code);
  if (index > 0) {
    char var[40];
    itemvar(var, sizeof var, index, "NAME$");
    readtext(doc, var, &own);
  }
  *flag = own.empty() ? 0 : 1;
  // Room for the longest name the default rule gives, and its NUL.
  std::vector<char> name(std::max<size_t>(own.size(), 61) + 1, '\0');
  std::memcpy(name.data(), own.data(), own.size());
  int n = static_cast<int>(own.size());
  printitemdefaultname(code, doc, name.data(), &n);
  n = std::min(n, room);
  std::memcpy(text, name.data(), static_cast<size_t>(n));
  text[n] = '\0';
  *length = n;
}

// Positions are tried from 1 until an ID cannot be read, so the numbering must have no gaps: with
// IDs at positions 1, 2 and 4, the fourth is not found. For a repeated ID the lowest position
// wins, and 0 means none.
int findprintitemid(zdoc_tag* doc, int code) {
  if (doc == nullptr) return 0;
  for (int i = 1; i < 32767; ++i) {
    char name[40];
    itemvar(name, sizeof name, i, "ID");
    float id = 0.0f;
    if (!readreal(doc, name, &id)) return 0;
    if (static_cast<int>(id) == code) return i;
  }
  return 0;
}

int getprintitemidat(zdoc_tag* doc, int i) {
  char name[40];
  itemvar(name, sizeof name, i, "ID");
  float id = 0.0f;
  return readreal(doc, name, &id) ? static_cast<int>(id) : 0;
}

// The filter is emptied before anything else, so an unknown item leaves it without ranges. An
// overlay text of "1 3 12" adds the layers 100, 300 and 1200, and characters other than digits
// merely separate.
void printitemlayerfilter(zdoc_tag* doc, int classcode, zseldata* filter) {
  if (filter == nullptr) return;
  idelseldata_impl(filter);
  if (doc == nullptr) return;
  const int index = classcode >= 1 && classcode <= 799 ? findprintitemid(doc, classcode) : 0;
  if (index <= 0) return;
  std::string text;
  char name[40];
  itemvar(name, sizeof name, index, "OV$");
  readtext(doc, name, &text);
  // The overlay numbers, blank-separated; a layer is numbered 100 times its
  // overlay.
  for (size_t p = 0; p < text.size();) {
    if (text[p] < '0' || text[p] > '9') {
      ++p;
      continue;
    }
    long k = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      // Further digits are read but no longer added once the value reaches a million, which keeps
      // the product with 100 within a 32-bit long.
      if (k < 1000000) k = k * 10 + (text[p] - '0');
      ++p;
    }
    const long layer = k * 100;
    if (layer > 0 && layer <= 32767) appendselrange(filter, SELK_ITEMS, static_cast<int>(layer), static_cast<int>(layer));
  }
}

// Builds the list in two stages: the layers named in the overlay text, then, if there is no text
// or it holds something other than digits and blanks, the sections of the tree as well. The list
// pointer may be null when only the count is wanted.
void getprintitemoverlay(zdoc_tag* doc, int classcode, std::vector<uint16_t>* list, int* count) {
  std::vector<uint16_t> local;
  std::vector<uint16_t>& out = list != nullptr ? *list : local;
  out.clear();
  *count = 0;
  if (doc == nullptr || doc->rootsection == nullptr) return;
  const bool flag = overlayflag(doc);
  bool final = false;
  const int index = classcode >= 1 && classcode <= 799 ? findprintitemid(doc, classcode) : 0;
  std::string text;
  char name[40];
  if (index > 0) {
    itemvar(name, sizeof name, index, "OV$");
    readtext(doc, name, &text);
  }
  if (!text.empty()) {
    zitemtree* base = nullptr;
    {
      zkeepmsg keep;
      base = findsubsection(doc->rootsection, "S");
    }
    // Without a section "S" the number is -1, which no layer from the text can equal.
    const int basenum = base != nullptr ? base->firstnum : -1;
    if (base != nullptr && !flag) out.push_back(static_cast<uint16_t>(basenum));
    final = true;
    for (size_t p = 0; p < text.size();) {
      const char c = text[p];
      if (c == ' ') {
        ++p;
      } else if (c >= '0' && c <= '9') {
        long k = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
          if (k < 1000000) k = k * 10 + (text[p] - '0');
          ++p;
        }
        const long layer = k * 100;
        // The base section is passed over because it already heads the list, or, in overlay mode,
        // because it is to stay out. Numbers too large for 16 bits and those beyond the hundredth
        // entry are dropped.
        if (layer != basenum && layer <= 65535 && out.size() < kMaxLayers) out.push_back(static_cast<uint16_t>(layer));
      } else {
        // A character that is neither digit nor blank ends the parsing; what was gathered so far
        // stays, and the sections of the tree are appended.
        final = false;
        break;
      }
    }
  }
  if (!final) {
    bool over = false;
    eachchildsection(doc->rootsection, doc->rootsection, [&](zitemtree* n) {
      if (n->firstnum < kLayerFirst || n->firstnum > kLayerLast || n->left == nullptr) return;
      if (flag && n->header->classcode <= 0) return;
      if (out.size() >= kMaxLayers) {
        over = true;
        return;
      }
      out.push_back(static_cast<uint16_t>(n->firstnum));
    });
    // Too many sections in the tree empty the whole list instead of cutting it short, unlike the
    // numbers from the text, which just stop at the limit.
    if (over) {
      out.clear();
      *count = 0;
      return;
    }
  }
  *count = static_cast<int>(out.size());
}

// Without a code or a section path there is nothing to test and the answer is true. The same holds
// for the root itself and for layers of class 0; only other layers are looked up in the item's
// list.
bool isinprintitemoverlay(zdoc_tag* doc, const zenviron* env, int code) {
  if (code == 0 || doc == nullptr || env == nullptr || env->node == nullptr) return true;
  // The outermost layer on the path: the section just below the root.
  zitemtree* layer = env->node;
  // Climbs until the parent is the root, because the overlay lists name the outermost sections and
  // the environment may sit deeper.
  while (layer->header != nullptr && layer->header->parentnode != nullptr &&
         layer->header->parentnode != doc->rootsection)
    layer = layer->header->parentnode;
  if (layer == doc->rootsection || layer->header == nullptr || layer->header->parentnode == nullptr) return true;
  if (layer->header->classcode == 0) return true;
  std::vector<uint16_t> layers;
  int count = 0;
  getprintitemoverlay(doc, code, &layers, &count);
  for (int i = 0; i < count; ++i)
    if (layers[i] == layer->firstnum) return true;
  return false;
}

// Appends the layer's overlay number to each item that lacks it: layer 300 turns "1 2" into "1 2
// 3".
void addoverlaytoprintitems(zdoc_tag* doc, int layer) {
  float nf = 0.0f;
  if (!readreal(doc, "TYPES.NITEMS", &nf)) return;
  const int n = static_cast<int>(nf);
  const int k = layer / 100;
  for (int i = 1; i <= n; ++i) {
    char name[40];
    itemvar(name, sizeof name, i, "OV$");
    std::string text;
    readtext(doc, name, &text);
    bool present = false;
    for (size_t p = 0; p < text.size();) {
      if (text[p] >= '0' && text[p] <= '9') {
        long v = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
          if (v < 1000000) v = v * 10 + (text[p] - '0');
          ++p;
        }
        // Whole numbers are compared, so a 13 in the text is not taken for 3.
        if (v == k) present = true;
      } else {
        ++p;
      }
    }
    if (present) continue;
    if (!text.empty() && text.back() != ' ') text += ' ';
    text += std::to_string(k);
    if (text.size() >= kPrintItemOverlaySize) continue;  // the front end's record could not hold it
    zkeepmsg keep;
    settextvarbyname(doc, name, text.c_str());
  }
}

// A nonzero length means that a name is already there; it is only cut to 61 bytes. Otherwise the
// name is the file name without its extension plus the code, such as "box:12". The buffer needs 62
// bytes.
void printitemdefaultname(int code, zdoc_tag* doc, char* name, int* length) {
  constexpr int kLimit = 61;
  if (*length != 0) {
    if (*length > kLimit) *length = kLimit;
    name[*length] = '\0';
    return;
  }
  char stripped[kDocFileNameSize + 8];
  stripped[0] = '\0';
  if (doc != nullptr) stripdocext(doc->docfilename, stripped);
  char suffix[16] = "";
  if (code >= 1) std::snprintf(suffix, sizeof suffix, ":%d", code);
  // The suffix is kept whole and the file name gives way: ":12" leaves 58 bytes. A two-byte
  // character starting at offset 57 would end past that, so the cut falls at 57.
  const int room = kLimit - static_cast<int>(std::strlen(suffix));
  std::string base = stripped;
  if (static_cast<int>(base.size()) > room) {
    // Never split a double-byte character.
    int cut = 0;
    for (int i = 0; i < room;) {
      const int step = gbkbytes(base.c_str(), i);
      if (i + step > room) break;
      i += step;
      cut = i;
    }
    base.resize(static_cast<size_t>(cut));
  }
  base += suffix;
  std::memcpy(name, base.c_str(), base.size() + 1);
  *length = static_cast<int>(base.size());
}

// A record is added for every position, even when its variables are missing, so the place in the
// list equals the item number. The count is truncated and capped at 30000. The caller frees the
// list with idelpritem_impl.
int igetprintitems_impl(zdoc_tag* doc, zprintitem** list) {
  *list = nullptr;
  float nf = 0.0f;
  if (!readreal(doc, "TYPES.NITEMS", &nf) || nf < 1.0f) return 0;
  const int n = static_cast<int>(nf < 30000.0f ? nf : 30000.0f);
  zprintitem** tail = list;
  for (int i = 1; i <= n; ++i) {
    zprintitem* rec = inewpritem_impl();
    char name[40];
    std::string text;
    itemvar(name, sizeof name, i, "NAME$");
    readtext(doc, name, &text);
    std::snprintf(rec->name, sizeof rec->name, "%s", text.c_str());
    itemvar(name, sizeof name, i, "OV$");
    readtext(doc, name, &text);
    std::snprintf(rec->overlay, sizeof rec->overlay, "%s", text.c_str());
    float id = 0.0f;
    itemvar(name, sizeof name, i, "ID");
    readreal(doc, name, &id);
    rec->id = static_cast<int32_t>(id);
    *tail = rec;
    tail = &rec->next;
  }
  return n;
}

zprintitem* inewpritem_impl() { return new zprintitem{}; }

void idelpritem_impl(zprintitem** list) {
  while (*list != nullptr) {
    zprintitem* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

// Positions start at 1; one outside the list gives -1, while 0 can be the ID of a record whose
// variable was missing.
int igetprintitemid_impl(const zprintitem* list, int i) {
  if (i < 1) return -1;
  for (int k = 1; list != nullptr; ++k, list = list->next)
    if (k == i) return list->id;
  return -1;
}

void unloadimagedata(zimageitem* item) { dropimagepixels(item); }

// Returns only layers present in the tree, in tree order: "3 1 9" with sections 100, 200 and 300
// gives 100 and 300. An empty text gives all that pass the class filter, which applies only if the
// filter has a class block.
void printitemlayers(zdoc_tag* doc, const zseldata* filter, int code, std::vector<uint16_t>* layers) {
  layers->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return;
  const bool classes = filter != nullptr && findselblock(filter, SELK_CLASSES) != nullptr;
  std::vector<uint16_t> all;
  eachchildsection(doc->rootsection, doc->rootsection, [&](zitemtree* n) {
    if (n->firstnum < kLayerFirst || n->firstnum > kLayerLast || n->left == nullptr) return;
    if (classes && !selkindhasvalue(filter, SELK_CLASSES, n->header->classcode)) return;
    all.push_back(static_cast<uint16_t>(n->firstnum));
  });
  std::string text;
  const int index = code >= 1 && code <= 799 ? findprintitemid(doc, code) : 0;
  if (index > 0) {
    char name[40];
    itemvar(name, sizeof name, index, "OV$");
    readtext(doc, name, &text);
  }
  if (text.empty()) {
    *layers = all;
    return;
  }
  std::vector<uint16_t> listed;
  for (size_t p = 0; p < text.size();) {
    if (text[p] >= '0' && text[p] <= '9') {
      long k = 0;
      while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        if (k < 1000000) k = k * 10 + (text[p] - '0');
        ++p;
      }
      // Without this test 656 would become 65600 and wrap to 64 in 16 bits, which could match a
      // wrong section.
      if (k * 100 <= 65535) listed.push_back(static_cast<uint16_t>(k * 100));
    } else {
      ++p;
    }
  }
  for (uint16_t l : all)
    for (uint16_t m : listed)
      if (l == m) {
        layers->push_back(l);
        // Stops at the first match, so a number repeated in the text does not add its layer twice.
        break;
      }
}
