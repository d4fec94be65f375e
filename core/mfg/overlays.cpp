// The overlays of a design: their sections, count, names and kinds as the
// overlay table shows them, and the one-up a section of a layout belongs to.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cmds/layers.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/loglayers.h"

namespace {

// Whether the selection's top-level section block shows the section of
// that item number (no block: every section is shown).
uint8_t showsnumber(const zseldata* filter, int number) {
  if (filter == nullptr) return 0;
  const zselblock* block = findselblock(filter, SELK_ITEMS);
  if (block == nullptr) return 1;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (number >= r->u.i.rangefrom && number <= r->u.i.rangeto) return 1;
  return 0;
}

uint8_t showssection(const zseldata* filter, const zitemtree* section) {
  return showsnumber(filter, section != nullptr ? section->firstnum : 100);
}

}  // namespace

zitemtree* findoverlaysec(zdoc_tag* doc, int n) {
  if (doc == nullptr || doc->workenv.node == nullptr || n < 0) return nullptr;
  char path[16];
  if (n == 0) std::snprintf(path, sizeof path, ":S");
  else std::snprintf(path, sizeof path, ":O%d", n);
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  zenviron found{};
  char code[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &found, code);
  std::memcpy(gwork->messagecode, keep, 6);
  if (code[0] != ' ' || found.node == nullptr || found.node->header == nullptr) return nullptr;
  return found.node;
}

namespace {

// The numbers of the working section's top-level sections that are layers
// (":S" or an overlay), and of its other top-level members. The low
// sections 10 to 20 are the filter's own business and count as neither.
void toplevelnumbers(zdoc_tag* doc, std::vector<int>* layers, std::vector<int>* others) {
  zitemtree* work = doc != nullptr ? doc->workenv.node : nullptr;
  if (work == nullptr) return;
  foreachnumbernode(work, 1, 32767, [&](int number, zitemtree* node) {
    if (number >= 10 && number <= 20) return;
    int n = -1;
    const bool layer = node != nullptr && node->header != nullptr && layernumfromname(node->header->name, &n);
    (layer ? layers : others)->push_back(number);
  });
}

}  // namespace

std::vector<std::pair<int, int>> baselayerranges(zdoc_tag* doc) {
  std::vector<int> layers, others;
  toplevelnumbers(doc, &layers, &others);
  std::sort(layers.begin(), layers.end());
  // What is drawn later keeps to layer 0 as well: every number no layer
  // takes, not only those in use now.
  std::vector<std::pair<int, int>> ranges;
  int from = 1;
  auto add = [&](int a, int b) {
    // 10 to 20 are left out of layer 0.
    if (a <= 9) ranges.emplace_back(a, std::min(b, 9));
    if (b >= 21) ranges.emplace_back(std::max(a, 21), b);
  };
  for (int n : layers) {
    if (n > from) add(from, n - 1);
    from = std::max(from, n + 1);
  }
  if (from <= 32767) add(from, 32767);
  return ranges;
}

int baselayernumber(zdoc_tag* doc) {
  std::vector<int> layers, others;
  toplevelnumbers(doc, &layers, &others);
  return others.empty() ? 100 : others.front();
}

int getoverlaycount(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  float value = 0.0f;
  const int got = getrealvarbyname(doc, "ZNOL", &value);
  std::memcpy(gwork->messagecode, keep, 6);
  return got != 0 ? static_cast<int>(value) : 0;
}

namespace {

// The documents whose overlays the table describes: designs. A layout keeps
// the count and names in the same variables but its views select by its
// own layers.
bool tabledoc(const zdoc_tag* doc) { return doc->docmode == 0 || doc->docmode == 1 || doc->docmode == 4; }

}  // namespace

void igetoverlaysused_impl(zdoc_tag* doc, const zseldata* filter, zoverlayuse* out) {
  if (doc == nullptr || out == nullptr) return;
  if (!tabledoc(doc)) return;
  out->count = 0;
  out->kinds[0] = 0;
  std::snprintf(out->names[0], kOverlayNameSize, "S");
  zitemtree* base = findoverlaysec(doc, 0);
  out->shown[0] = base != nullptr ? showssection(filter, base) : showsnumber(filter, baselayernumber(doc));
  if (!varexists(doc, "ZNOL")) {
    clearmsg();
    return;
  }
  float value = 0.0f;
  if (getrealvarbyname(doc, "ZNOL", &value) == 0) {
    setmsg("UIVTYP");
    return;
  }
  int znol = static_cast<int>(value);
  if (znol > kOverlaySlots - 1) znol = kOverlaySlots - 1;
  for (int n = 1; n <= znol; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "O%dN$", n);
    out->names[n][0] = '\0';
    // Names come from users and design files: a long one is cut to the
    // table's entry, not taken for a value of the wrong kind.
    static char whole[kVarTextSize + 1];
    whole[0] = '\0';
    if (varexists(doc, name) && gettextvarbyname(doc, name, whole, kVarTextSize) == 0) {
      setmsg("UIVTYP");
      return;
    }
    clearmsg();
    const size_t kept = strnlen(whole, kOverlayNameSize - 1);
    std::memcpy(out->names[n], whole, kept);
    out->names[n][kept] = '\0';
    zitemtree* section = findoverlaysec(doc, n);
    if (section == nullptr) {
      // The overlays that exist are the ones counted.
      out->count = n - 1;
      setrealvarbyname(doc, "ZNOL", static_cast<float>(n - 1));
      clearmsg();
      return;
    }
    out->kinds[n] = section->header->classcode;
    out->shown[n] = showssection(filter, section);
  }
  out->count = znol;
}

int getoneupindex(zdoc_tag* doc, zitemtree* node) {
  if (doc == nullptr || node == nullptr || (doc->docmode != 3 && doc->docmode != 6)) return -1;
  // The top-level section above the node: the one whose parent is the root.
  zitemtree* section = node;
  while (section != nullptr && section->header == nullptr) section = section->parent;
  while (section != nullptr) {
    zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
    if (parent == nullptr) return -1;
    if (parent->header == nullptr || parent->header->parentnode == nullptr) break;
    section = parent;
  }
  if (section == nullptr || section->header == nullptr) return -1;
  const char* name = section->header->name;
  if (std::memcmp(name, "L1O", 3) != 0) return -1;
  int number = 0;
  int k = 3;
  for (; k < 10 && name[k] >= '0' && name[k] <= '9'; ++k) number = number * 10 + (name[k] - '0');
  if (k == 3 || number < 1 || number > 100) return -1;
  for (; k < 10; ++k) {
    if (name[k] != ' ') return -1;
  }
  return number;
}

// ---- making, ordering and storing overlays ----------------------------------

namespace {

constexpr int kTopFirst = 100;
constexpr int kTopLast = 10100;
constexpr int kMaxOverlayCount = 99;
constexpr int kOverlayTokenChars = 49;
constexpr int kOverlayListChars = 299;

zitemtree* worksection(zdoc_tag* doc) { return doc != nullptr ? doc->workenv.node : nullptr; }

// The top-level member (leaf or section) of that number, found anew: nodes
// move when their neighbours are unlinked or inserted.
zitemtree* topmember(zdoc_tag* doc, int number) {
  zitemtree* node = nullptr;
  zitemtree* work = worksection(doc);
  if (work != nullptr) finditembynum(work, number, &node);
  return node;
}

void renumbermember(zitemtree* node, int number) {
  node->firstnum = static_cast<int16_t>(number);
  node->lastnum = static_cast<int16_t>(number);
  if (node->header == nullptr && node->kind == TREE_LEAF && node->item != nullptr) static_cast<zitemhdr*>(node->item)->itemnum = static_cast<uint16_t>(number);
}

}  // namespace

void overlaysecname(int n, char* out, size_t size) {
  if (n == 0) std::snprintf(out, size, ":S");
  else std::snprintf(out, size, ":O%d", n);
}

void overlaydrawname(int n, char* out, size_t size) {
  if (n == 0) std::snprintf(out, size, ":S:U");
  else std::snprintf(out, size, ":O%d", n);
}

bool overlayshowslow(const zseldata* filter) {
  const zselblock* block = filter != nullptr ? findselblock(filter, SELK_ITEMS) : nullptr;
  if (block == nullptr) return true;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (r->u.i.rangefrom == 10 && r->u.i.rangeto == 20) return true;
  return false;
}

void isetoverlaysused_impl(zdoc_tag* doc, const zoverlayuse* use, zseldata* filter, uint8_t lowsections) {
  if (doc == nullptr || use == nullptr) return;
  if (use->count < 0 || use->count > kOverlaySlots - 1) {
    setmsg("UIOVNO");
    return;
  }
  setrealvarbyname(doc, "ZNOL", static_cast<float>(use->count));
  if (!msgok() || filter == nullptr) return;
  zselblock* chain = nullptr;
  overlayitemsblock(doc, use, &chain, lowsections);
  if (!msgok()) return;
  removeselblock(filter, SELK_ITEMS);
  if (chain != nullptr) {
    chain->nextblock = filter->blocks;
    filter->blocks = chain;
  }
}

int icreateoverlay_impl(zdoc_tag* doc, zview_tag* view, const char* name, int kind, int makecurrent) {
  zitemtree* work = worksection(doc);
  if (work == nullptr) return -1;
  zseldata* filter = view != nullptr ? &view->viewfilter : nullptr;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused_impl(doc, filter, table.get());
  if (!msgok()) return -1;
  // The table is left empty for a layout: its count is the variable's.
  const bool tabled = tabledoc(doc);
  const int count = tabled ? table->count : std::max(0, getoverlaycount(doc));
  if (count >= kMaxOverlayCount) return -1;
  const int n = count + 1;
  char sname[16];
  std::snprintf(sname, sizeof sname, "O%d", n);
  zitemtree* section = doc->newoverlayok != 0 ? findoverlaysec(doc, n) : nullptr;
  if (section == nullptr) {
    addlayersection(work, sname, nextoverlaynumber(work), kind);
    section = findoverlaysec(doc, n);
    if (section == nullptr) {
      if (msgok()) setmsg("UILSPA");
      return -1;
    }
  }
  section->header->classcode = static_cast<int16_t>(kind);
  // The layer's section takes the next free top-level number, which is the
  // number a view drawing in the working section gives its next item: that
  // view moves on past the section as if it had placed an item there.
  if (view != nullptr && view->numberingon != 0 && view->workenv.node == work &&
      nextitemnum(work, view->curitem, nullptr) == view->curitem) {
    char saved[6];
    std::memcpy(saved, gwork->messagecode, 6);
    nextcuritemnumof(view);
    std::memcpy(gwork->messagecode, saved, 6);
  }
  setrealvarbyname(doc, "ZNOL", static_cast<float>(n));
  if (makecurrent == 1) {
    setrealvarbyname(doc, "CUROL", static_cast<float>(n));
    doc->curoneup = static_cast<int16_t>(n);
  }
  doc->overlaylocks[n] = 0;
  // The overlay exists from here on: a later failure leaves its code but
  // the number stands.
  char var[16];
  std::snprintf(var, sizeof var, "O%dN$", n);
  settextvarbyname(doc, var, name != nullptr ? name : "");
  // Storing a table that a layout never fills would set its count back to
  // none and hide its layers from the view.
  if (!msgok() || !tabled) return n;
  const bool low = overlayshowslow(filter);
  *table = zoverlayuse{};
  igetoverlaysused_impl(doc, filter, table.get());
  if (!msgok()) return n;
  table->shown[n] = 1;
  isetoverlaysused_impl(doc, table.get(), filter, low ? 1 : 0);
  return n;
}

void igetovitemnums_impl(zdoc_tag* doc, int16_t* numbers) {
  zitemtree* work = worksection(doc);
  if (work == nullptr || numbers == nullptr) return;
  for (int k = nextitemnum(work, kTopFirst, nullptr); k > 0 && k <= kTopLast; k = nextitemnumafter(work, k, nullptr)) {
    const zitemtree* node = topmember(doc, k);
    int n = -1;
    if (node == nullptr || node->header == nullptr || !layernumfromname(node->header->name, &n)) continue;
    // The caller's array has a slot per overlay: a section named past the
    // last one is no overlay.
    if (n < 0 || n > kOverlaySlots - 1) continue;
    numbers[n] = static_cast<int16_t>(k);
  }
}

void remapoverlayrefs(zdoc_tag* doc, const int16_t* map) {
  if (doc == nullptr || map == nullptr) return;
  float count = 0.0f;
  if (!varexists(doc, "TYPES.NITEMS") || getrealvarbyname(doc, "TYPES.NITEMS", &count) == 0) {
    clearmsg();
    return;
  }
  auto text = std::make_unique<char[]>(kVarTextSize + 1);
  for (int n = 1; n <= static_cast<int>(count); ++n) {
    char var[32];
    std::snprintf(var, sizeof var, "TYPES.I%d.OV$", n);
    if (!varexists(doc, var) || gettextvarbyname(doc, var, text.get(), kVarTextSize) == 0) {
      clearmsg();
      continue;
    }
    std::string rebuilt;
    const char* p = text.get();
    while (*p != '\0') {
      while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
      const char* start = p;
      while (*p != '\0' && static_cast<unsigned char>(*p) > 32) ++p;
      const size_t length = static_cast<size_t>(p - start);
      if (length == 0 || length > kOverlayTokenChars) continue;
      int d = 0;
      bool digits = true;
      for (size_t i = 0; i < length && digits; ++i) {
        digits = start[i] >= '0' && start[i] <= '9';
        if (digits && d <= 1000) d = d * 10 + (start[i] - '0');
      }
      if (!digits || d > kOverlaySlots || map[d] == 32767) continue;
      char entry[16];
      std::snprintf(entry, sizeof entry, "%d", map[d]);
      const size_t add = std::strlen(entry) + (rebuilt.empty() ? 0 : 1);
      // A list never grows past what its variable holds.
      if (rebuilt.size() + add > kOverlayListChars) break;
      if (!rebuilt.empty()) rebuilt += ' ';
      rebuilt += entry;
    }
    settextvarbyname(doc, var, rebuilt.c_str());
    clearmsg();
  }
}

void isetfirstoverlay_impl(zdoc_tag* doc, int overlay) {
  zitemtree* work = worksection(doc);
  if (work == nullptr) return;
  const int count = getoverlaycount(doc);
  if (overlay < 0 || overlay > count || overlay > kOverlaySlots - 1) return;
  zitemtree* section = findoverlaysec(doc, overlay);
  if (section == nullptr) return;
  const int c = section->firstnum;
  std::vector<zitemtree*> moved;
  for (int k = nextitemnum(work, kTopFirst, nullptr); k > 0 && k < c; k = nextitemnum(work, kTopFirst, nullptr)) {
    zitemtree* node = topmember(doc, k);
    if (node == nullptr) break;
    unlinktreenode(node);
    moved.push_back(node);
    work = worksection(doc);
  }
  section = findoverlaysec(doc, overlay);
  if (section == nullptr) return;
  unlinktreenode(section);
  renumbermember(section, kTopFirst);
  ijointree_impl(section, worksection(doc));
  for (size_t j = 0; j < moved.size(); ++j) {
    renumbermember(moved[j], kTopFirst + 100 * static_cast<int>(j + 1));
    ijointree_impl(moved[j], worksection(doc));
  }
  int16_t map[kOverlaySlots + 1];
  for (int k = 0; k <= kOverlaySlots; ++k) map[k] = static_cast<int16_t>(k);
  const int i = static_cast<int>(moved.size());
  for (int k = 1; k <= i && k + 1 <= kOverlaySlots; ++k) map[k] = static_cast<int16_t>(k + 1);
  if (i + 1 <= kOverlaySlots) map[i + 1] = 1;
  remapoverlayrefs(doc, map);
}

int igetoverlayorder_impl(zdoc_tag* doc, int32_t* order) {
  const int count = getoverlaycount(doc);
  if (doc == nullptr || count < 0 || count > kOverlaySlots - 1) return 0;
  std::vector<std::pair<int, int>> layers;  // item number, overlay
  for (int n = 0; n <= count; ++n) {
    const zitemtree* s = findoverlaysec(doc, n);
    if (s == nullptr) return 0;
    layers.emplace_back(s->firstnum, n);
  }
  // Swaps of strictly larger neighbours only: equal numbers keep their order.
  for (size_t pass = 0; pass < layers.size(); ++pass)
    for (size_t i = 0; i + 1 < layers.size(); ++i)
      if (layers[i].first > layers[i + 1].first) std::swap(layers[i], layers[i + 1]);
  if (order != nullptr)
    for (size_t i = 0; i < layers.size(); ++i) order[i] = layers[i].second;
  return count;
}

int ideleteoverlay_impl(zdoc_tag* doc, zview_tag* view, int position) {
  int32_t order[kOverlaySlots + 1] = {};
  const int count = igetoverlayorder_impl(doc, order);
  if (count <= 0 || position < 0 || position > count) return 0;
  const int gone = order[position];
  zitemtree* section = findoverlaysec(doc, gone);
  if (section == nullptr) return 0;
  int s = section->firstnum;
  zitemtree* parent = section->header->parentnode;
  unlinktreenode(section);
  ideletetree_impl(&section);
  if (parent != nullptr) updateancestors(parent);
  int16_t map[kOverlaySlots + 1];
  for (int k = 0; k <= kOverlaySlots; ++k) map[k] = static_cast<int16_t>(k);
  if (s / 100 <= kOverlaySlots) map[s / 100] = 32767;
  // Every later overlay moves one place forward.
  for (int q = position + 1; q <= count; ++q) {
    zitemtree* later = findoverlaysec(doc, order[q]);
    if (later == nullptr) continue;
    const int a = later->firstnum;
    unlinktreenode(later);
    renumbermember(later, s);
    ijointree_impl(later, worksection(doc));
    if (a / 100 <= kOverlaySlots) map[a / 100] = static_cast<int16_t>(s / 100);
    s = a;
  }
  char var[16], from[16];
  for (int m = gone + 1; m <= count; ++m) {
    zitemtree* node = findoverlaysec(doc, m);
    if (node != nullptr) {
      char name[16];
      if (m - 1 == 0) std::snprintf(name, sizeof name, "S");
      else std::snprintf(name, sizeof name, "O%d", m - 1);
      std::memset(node->header->name, ' ', sizeof node->header->name);
      std::memcpy(node->header->name, name, std::strlen(name));
    }
    std::snprintf(from, sizeof from, "O%dN$", m);
    std::snprintf(var, sizeof var, "O%dN$", m - 1);
    auto text = std::make_unique<char[]>(kVarTextSize + 1);
    if (gettextvarbyname(doc, from, text.get()) == 1 && m - 1 > 0) settextvarbyname(doc, var, text.get());
    clearmsg();
    if (m - 1 >= 0 && m < static_cast<int>(sizeof doc->overlaylocks))
      doc->overlaylocks[m - 1] = doc->overlaylocks[m];
  }
  if (count < static_cast<int>(sizeof doc->overlaylocks)) doc->overlaylocks[count] = 0;
  std::snprintf(var, sizeof var, "O%dN$", count);
  deletevarbyname(doc, var);
  setrealvarbyname(doc, "ZNOL", static_cast<float>(count - 1));
  clearmsg();
  remapoverlayrefs(doc, map);
  if (view != nullptr && view->workenv.document == doc) icopyenviron_impl(&doc->workenv, &view->workenv);
  return 1;
}
