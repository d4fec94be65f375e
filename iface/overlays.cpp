/*
 * Creates, deletes, reorders and inspects the overlays of a document, along with related section,
 * item and search calls. An overlay is a section found by its number, with its name in "O<n>N$",
 * the count in "ZNOL" and a lock byte in the document. View filters refer to the same sections by
 * item number, so deleting or moving an overlay has to bring these places back into step. Exported
 * functions run their body through a frame wrapper, while the _impl versions hold the work for
 * callers already inside one.
 */
#include "iface/overlays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemextent.h"
#include "core/mfg/loops.h"
#include "core/model/searchlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/mfg/doublelines.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"
#include "core/mfg/treemoves.h"
#include "core/ws/cmdloglayers.h"
#include "core/ws/cmdlogresize.h"
#include "core/model/rangesel.h"
#include "core/model/typefilter.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"
#include "core/ws/loglayers.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/oneupoutlines.h"
#include "core/mfg/oneupflags.h"
#include "core/model/search.h"
#include "core/geom/transform.h"
#include "iface/frame.h"

namespace {

// Used both for the lookup and for the adding in iaddsearchlib; the two must agree, or an entry
// already listed would not be recognised.
constexpr int32_t kLibraryEntry = 3;

// Looks up "O<n>" from the document's work section, so overlay 7 is found as "O7". A blank first
// character in the code means found; anything else gives null.
zitemtree* overlaysection(zdoc_tag* doc, int overlay) {
  if (doc == nullptr || doc->workenv.node == nullptr) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "O%d", overlay);
  char code[6];
  zenviron found{};
  lookupsection(static_cast<int>(std::strlen(name)), name, &doc->workenv, &found, code);
  return code[0] == ' ' ? found.node : nullptr;
}

// Clears the extents of a whole branch from the top down. Leaves are left alone, and an include
// node loses its own extent but is not entered.
void emptyextents(zitemtree* node) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  clearextent(&node->extent);
  if (node->kind == TREE_INCLUDE) return;
  emptyextents(node->left);
  emptyextents(node->right);
}

}  // namespace

// The box is zeroed first, so a null or unknown path gives a box of zeros and not stale values.
// The path is resolved from the view's work section when it has one, otherwise from the
// document's.
void isecextent(zdoc_tag* doc, zview_tag* view, const char* path, zsize_tag* box) {
  frbracket(doc, view, [&] {
    if (box == nullptr) return;
    *box = zsize_tag{0, 0, 0, 0};
    if (doc == nullptr || path == nullptr) return;
    const zenviron* from = view != nullptr && view->workenv.node != nullptr ? &view->workenv : &doc->workenv;
    char code[6];
    zenviron found{};
    lookupsection(static_cast<int>(std::strlen(path)), path, from, &found, code);
    if (code[0] == ' ' && found.node != nullptr) *box = found.node->extent;
  });
}

// A result of 0 can mean a missing overlay as well as a class code of 0, so it does not prove that
// the overlay exists.
int igetoverlayclass(zdoc_tag* doc, int overlay) {
  return frbracket(doc, nullptr, [&] {
    const zitemtree* s = overlaysection(doc, overlay);
    return s != nullptr && s->header != nullptr ? static_cast<int>(s->header->classcode) : 0;
  });
}

// A missing overlay counts as empty too.
bool ilayerempty(zdoc_tag* doc, zview_tag* view, int overlay) {
  return frbracket(doc, view, [&] {
    const zitemtree* s = overlaysection(doc, overlay);
    return s == nullptr || (s->left == nullptr && s->right == nullptr);
  });
}

void irenameoverlay(zdoc_tag* doc, int overlay, const char* name) {
  frbracket(doc, nullptr, [&] {
    char var[24];
    std::snprintf(var, sizeof var, "O%dN$", overlay);
    isetitextvar_impl(doc, var, name != nullptr ? name : "");
  });
}

int icountoverlays(zdoc_tag* doc, int reserved) {
  (void)reserved;
  // A negative count becomes 0, but there is no upper limit here: with "ZNOL" at 130 this returns
  // 130, while lockedcount returns 100.
  return frbracket(doc, nullptr, [&] { return std::max(0, docintvar(doc, "ZNOL")); });
}

// The caller's buffer must hold kOverlayNameBuffer bytes. It is set to an empty text before
// anything can fail, and a longer name is cut to fit with its terminator.
void igetoverlayname(zdoc_tag* doc, int reserved, int overlay, char* name) {
  (void)reserved;
  if (name == nullptr) return;
  name[0] = '\0';
  frbracket(doc, nullptr, [&] {
    if (doc == nullptr || overlay < 1) return;
    char var[24];
    std::snprintf(var, sizeof var, "O%dN$", overlay);
    char keep[6];
    // The lookup below can change the message code. It is saved and put back, so that asking for a
    // name does not disturb a message that is still pending.
    std::memcpy(keep, gwork->messagecode, 6);
    std::string whole(kVarTextSize + 1, '\0');
    if (varexists(doc, var) && gettextvarbyname(doc, var, whole.data(), kVarTextSize) != 0) {
      const size_t kept = strnlen(whole.c_str(), kOverlayNameBuffer - 1);
      std::memcpy(name, whole.data(), kept);
      name[kept] = '\0';
    }
    std::memcpy(gwork->messagecode, keep, 6);
  });
}

// Empties the overlays, then clears the extents on both sides of the root. An existing "TYPES."
// record is kept and counts as success; otherwise it is defined now and the message state decides
// the result.
int icreatenewdesc(zdoc_tag* doc) {
  return frinline([&] {
    if (doc == nullptr) return 0;
    iclearoverlays(doc);
    if (doc->rootsection != nullptr) {
      emptyextents(doc->rootsection->left);
      emptyextents(doc->rootsection->right);
    }
    if (icheckvarexists_impl(doc, "TYPES.") != 0) return 1;
    deftypesrecord(doc);
    return msgok() ? 1 : 0;
  });
}

uint8_t iisCreaseType(const zitem* item, int code) {
  return frinline([&]() -> uint8_t {
    int c = code;
    // Codes 41 to 79 are replaced by the type code stored in the item. Code 50 on an item with
    // type code 6 is therefore tested as 6 and gives 1; without an item it stays 50 and gives 0.
    if (c >= 41 && c <= 79 && item != nullptr) c = static_cast<const zitemhdr*>(item)->typecode;
    switch (c) {
      case 2: case 5: case 6: case 15: case 223: case 224: case 253: case 254: case 255: return 1;
      default: return 0;
    }
  });
}

void ilocateovsec(zdoc_tag* doc, zview_tag* view, int overlay, zitemtree** section) {
  frbracket(doc, view, [&] {
    if (section != nullptr) *section = findoverlaysec(doc, overlay);
  });
}

// The box starts inside out, with its minimum far above its maximum, which stands for empty. The
// result is false when there is no sheet section, and also when the section exists but its extent
// is still empty.
bool igetsheetsize(zdoc_tag* doc, zsize_tag* box) {
  return frbracket(doc, nullptr, [&] {
    if (box == nullptr) return false;
    *box = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    if (doc == nullptr || doc->workenv.node == nullptr) return false;
    char code[6];
    zenviron found{};
    lookupsection(6, ":SHEET", &doc->workenv, &found, code);
    if (code[0] != ' ' || found.node == nullptr) return false;
    *box = found.node->extent;
    return box->xmin <= box->xmax;
  });
}

bool igetmfgsizeexsheet(zdoc_tag* doc, zview_tag* view, zsize_tag* box) {
  return frcontext(doc, view, [&] {
    if (box == nullptr) return false;
    *box = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    if (doc == nullptr || doc->workenv.node == nullptr) return false;
    zitemtree* work = doc->workenv.node;
    // Walks the numbered entries directly in the work section; a number outside 1 to 30000 ends
    // the loop.
    for (int n = nextitemnum(work, 1, nullptr); n > 0 && n < 30001; n = nextitemnumafter(work, n, nullptr)) {
      zitemtree* node = nullptr;
      finditembynum(work, n, &node);
      // Entries with an inside-out extent hold nothing and are left out of the union.
      if (node == nullptr || node->extent.xmin > node->extent.xmax) continue;
      // The name field is compared over ten bytes, so the blanks after SHEET are part of the test
      // and a name such as "SHEET2" is not skipped.
      if (node->header != nullptr && std::memcmp(node->header->name, "SHEET     ", 10) == 0) continue;
      // As the box starts inside out, the first extent replaces it as a whole. Entries reaching
      // from 0 to 10 and from 5 to 30 in x then give 0 to 30.
      unionextent(&node->extent, box);
    }
    return box->xmin <= box->xmax;
  });
}

void isizeitems(zdoc_tag* doc, zview_tag* view, const zitem* list, zsize_tag* box) {
  frbracket(doc, view, [&] {
    if (box != nullptr) itemlistextent(list, box);
  });
}

// Adds a copy at the end of the caller's list, so the order of the calls is kept and the original
// item stays with its owner.
int iaddhighlightline(const zitem* item, zitem** list) {
  return frinline([&] {
    if (item == nullptr || list == nullptr) return 0;
    // An item the core cannot copy (a kind without a record) is not added.
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return 0;
    // The copy becomes the last item, so its link must be null whatever the source item was linked
    // to.
    copy->next = nullptr;
    zitem** link = list;
    while (*link != nullptr) link = &(*link)->next;
    *link = copy;
    return 1;
  });
}

// Returns a copy of the first item in the numbered section, and the caller must free it. Null is
// returned when the first entry is itself a section, not only when the section is empty.
zitem* iGetFirstItem(const zenviron* env, int number, zenviron* out) {
  return frinline([&]() -> zitem* {
    if (env == nullptr || env->node == nullptr) return nullptr;
    zitemtree* node = nullptr;
    finditembynum(env->node, number, &node);
    if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr) return nullptr;
    // The section's environment is written before the item is looked for, so it can be valid
    // although the function returns null.
    if (out != nullptr) {
      *out = *env;
      out->node = node;
    }
    zitemtree* first = nullptr;
    const int n = nextitemnum(node, 1, nullptr);
    if (n > 0 && n < 30001) finditembynum(node, n, &first);
    if (first == nullptr || first->kind != TREE_LEAF || first->item == nullptr) return nullptr;
    zitem* copy = icopyitem_impl(first->item);
    copy->next = nullptr;
    return copy;
  });
}

int iinitcurrenv(zdoc_tag* doc, zview_tag* view) {
  return frinline([&] {
    if (doc == nullptr || view == nullptr) return 0;
    view->workenv = doc->workenv;
    return 1;
  });
}

int iinitplotenv(zview_tag* view, zitemtree** section) {
  return frinline([&] {
    if (view == nullptr || section == nullptr) return 0;
    iinitplotenv_impl(*section, &view->workenv);
    return 1;
  });
}

// Acts only in document mode 2 and returns 0 otherwise. The message is cleared afterwards, so the
// return value is the only sign of how the deletion went.
int icancel3DPrinting(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || doc->docmode != 2) return 0;
    const int r = deletedocsection(doc, ":FOLDED");
    clearmsg();
    return r;
  });
}

int iaddsearchlib(const char* path) {
  return frinline([&] {
    int r = 0;
    // Returns 0 for a path that is already listed as well as for a null path, so 0 does not always
    // mean that the library cannot be searched.
    if (path != nullptr && !ifindinsearchlist_impl(path, kLibraryEntry)) r = iaddsearch_impl(path, "", kLibraryEntry, false);
    clearmsg();
    return r;
  });
}

// Replaces the contents of an overlay with the given tree. The old contents go first and the
// extents above are updated, so calling it without a tree simply empties the overlay.
void iaddtreetonewoverlay(zdoc_tag* doc, zview_tag* view, int overlay, zitemtree** tree) {
  frbracket(doc, view, [&] {
    zitemtree* section = doc != nullptr ? findoverlaysec(doc, overlay) : nullptr;
    if (section == nullptr) return;
    freetreenode(section);
    updateancestors(section);
    if (tree == nullptr || *tree == nullptr) return;
    zitemtree* t = *tree;
    // An empty branch node is not inserted. It is not taken over either: the caller's pointer
    // stays set and the caller still owns it.
    if (t->kind != TREE_LEAF && t->header == nullptr && t->left == nullptr && t->right == nullptr) return;
    // The section now owns the tree, and the caller's pointer is cleared below so that it is not
    // freed twice.
    addsectionnode(t, "U1", 15000, section);
    *tree = nullptr;
  });
}

int iswapoverlays(zdoc_tag* doc, zview_tag* view, int first, int second) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || first < 1 || second < 1) return 0;
    zitemtree* a = findoverlaysec(doc, first);
    zitemtree* b = findoverlaysec(doc, second);
    if (a == nullptr || b == nullptr || a->header == nullptr || b->header == nullptr) return 0;
    if (a == b) return 1;
    // The layers' contents, classes and names change places; the sections
    // keep their names and numbers, so references to "O<n>" stay valid.
    zitemtree* holder = newlayernode();
    // Three moves through an empty holder exchange the contents: the first overlay is parked, the
    // second moves into its place, and the parked contents go to the second. The extents above are
    // updated only once both are filled.
    moveitemtree(a, holder);
    moveitemtree(b, a);
    moveitemtree(holder, b);
    freelayernode(&holder);
    updateancestors(a);
    updateancestors(b);
    // The class code sits in the header, which stays with its section during the moves, so it has
    // to be exchanged separately.
    std::swap(a->header->classcode, b->header->classcode);
    char namea[24], nameb[24];
    std::snprintf(namea, sizeof namea, "O%dN$", first);
    std::snprintf(nameb, sizeof nameb, "O%dN$", second);
    static char texta[kVarTextSize + 1], textb[kVarTextSize + 1];
    const bool hasa = gettextvarbyname(doc, namea, texta) != 0;
    clearmsg();
    const bool hasb = gettextvarbyname(doc, nameb, textb) != 0;
    clearmsg();
    if (hasb) settextvarbyname(doc, namea, textb);
    if (hasa) settextvarbyname(doc, nameb, texta);
    clearmsg();
    return 1;
  });
}

namespace {

constexpr int kLayerSlots = 101;  // ":S" and overlays 1 to 100

// "ZNOL" held to the lock slots a document has.
int lockedcount(zdoc_tag* doc) {
  const int n = docintvar(doc, "ZNOL");
  // A count of -3 gives 0 and 130 gives 100. The callers use the result to index the lock slots
  // and to size copies, so the limit must stay tied to kLayerSlots.
  return n < 0 ? 0 : (n > kLayerSlots - 1 ? kLayerSlots - 1 : n);
}

// Number 0 stands for the base section ":S"; higher numbers are looked up by their layer path.
zitemtree* layersection(zdoc_tag* doc, int overlay) {
  char code[6];
  return findlayer(doc, overlay == 0 ? std::string(":S") : layerpath(overlay), code);
}

}  // namespace

// Writes the numbers of the existing layers that the filter allows, separated by commas, and
// returns how many were written. Without a filter every existing layer is listed. The list starts
// at 0, the base section, so the text may begin with "0".
int igetoverlayson_impl(const zseldata* filter, char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  text[0] = '\0';
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  const int n = lockedcount(doc);
  int listed = 0;
  int used = 0;
  for (int i = 0; i <= n; ++i) {
    const zitemtree* section = layersection(doc, i);
    if (section == nullptr || (filter != nullptr && !selitemsallow(filter, section->firstnum))) continue;
    char entry[16];
    const int w = std::snprintf(entry, sizeof entry, listed == 0 ? "%d" : ",%d", i);
    // Room for the terminator is needed as well, and a number is written whole or not at all. With
    // length 4, "0" and ",2" fit as "0,2", but adding ",3" would need 6 bytes, so the list ends
    // there and 2 is returned.
    if (used + w >= length) break;
    std::memcpy(text + used, entry, static_cast<size_t>(w) + 1);
    used += w;
    ++listed;
  }
  return listed;
}

int igetoverlayson(const zseldata* filter, char* text, int length) {
  return frforward([&] { return igetoverlayson_impl(filter, text, length); });
}

// Gives class 1 to overlays whose class is still 0 and returns how many were changed. Other
// classes and include sections are left as they are, and base section 0 is not visited.
int ifixlayerclass_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  const int n = lockedcount(doc);
  int changed = 0;
  for (int i = 1; i <= n; ++i) {
    zitemtree* section = layersection(doc, i);
    if (section == nullptr || section->header == nullptr || section->kind == TREE_INCLUDE) continue;
    if (section->header->classcode != 0) continue;
    section->header->classcode = 1;
    ++changed;
  }
  return changed;
}

int ifixlayerclass(zdoc_tag* doc) {
  return frforward([&] { return ifixlayerclass_impl(doc); });
}

// Returns the highest overlay number, not the number of bytes: with 5 overlays it returns 5 and
// copies 6 bytes, because slot 0 belongs to the base section. The caller's array needs up to
// kLayerSlots bytes; -1 means a null argument.
int igetlockedlayers(zdoc_tag* doc, uint8_t* bytes) {
  return frinline([&] {
    if (doc == nullptr || bytes == nullptr) return -1;
    const int n = lockedcount(doc);
    std::memcpy(bytes, doc->overlaylocks, static_cast<size_t>(n) + 1);
    return n;
  });
}

int isetlockedlayers(zdoc_tag* doc, const uint8_t* bytes) {
  return frinline([&] {
    if (doc == nullptr || bytes == nullptr) return -1;
    // The current "ZNOL" decides how many bytes are read from the caller, one more than the count.
    // An array filled before overlays were added would be too short.
    const int n = lockedcount(doc);
    std::memcpy(doc->overlaylocks, bytes, static_cast<size_t>(n) + 1);
    return n;
  });
}

namespace {

// One-ups are placed designs: the walk goes into the design each one
// places, as a search of the layer does; the depth is held so that a
// design placed within itself cannot loop.
bool holdsbezier(const zitemtree* node, int depth = 0) {
  // The depth grows only on entering a placed design, not on going down a branch, so a large tree
  // does not use up the limit of 32.
  if (node == nullptr || depth > 32) return false;
  if (node->kind == TREE_INCLUDE) {
    // An include node has its contents in another document, so the search goes on from that
    // document's root section. A placement without a document counts as having none.
    const zdoc_tag* placed =
        node->header != nullptr && node->header->placement != nullptr ? node->header->placement->document : nullptr;
    return placed != nullptr && holdsbezier(placed->rootsection, depth + 1);
  }
  if (node->kind == TREE_LEAF) return node->item != nullptr && node->item->type == ITEM_BEZIER;
  return holdsbezier(node->left, depth) || holdsbezier(node->right, depth);
}

}  // namespace

bool iEmbedOneupsHaveBeziers(zdoc_tag* doc) {
  return frinline([&] {
    if (doc == nullptr || doc->rootsection == nullptr) return false;
    const zitemtree* l1 = findsection(doc, doc->rootsection, "L1");
    return l1 != nullptr && holdsbezier(l1);
  });
}

namespace {

// Takes the "FHTMP" section out of the tree without freeing it, and passes the node to the caller,
// who then owns it. On failure the result is null and env is left unwritten.
zitemtree* unlinkfhtmp(zdoc_tag* doc, zview_tag* view, zenviron* env) {
  if (doc == nullptr || env == nullptr) return nullptr;
  const zenviron* from = view != nullptr && view->workenv.node != nullptr ? &view->workenv : &doc->workenv;
  if (from->node == nullptr) return nullptr;
  char code[6];
  zenviron found{};
  lookupsection(5, "FHTMP", from, &found, code);
  if (code[0] != ' ' || found.node == nullptr || found.node->parent == nullptr) {
    clearmsg();
    return nullptr;
  }
  zitemtree* node = found.node;
  // Nodes without a header only join branches, so the climb goes on to the next real section,
  // which env will name. It must happen before the unlinking, while the parent links can still be
  // followed.
  zitemtree* holder = node->parent;
  while (holder != nullptr && holder->header == nullptr) holder = holder->parent;
  *env = found;
  env->node = holder;
  unlinktreenode(node);
  return node;
}

}  // namespace

// Removes the section and frees it with its contents, whereas itakeoutfhtmp hands the detached
// section to its caller.
bool ideletefhtmp(zdoc_tag* doc, zview_tag* view, zenviron* env) {
  return frbracket(doc, view, [&] {
    zitemtree* node = unlinkfhtmp(doc, view, env);
    if (node == nullptr) return false;
    ideletetree_impl(&node);
    return true;
  });
}

zitemtree* itakeoutfhtmp(zdoc_tag* doc, zview_tag* view, zenviron* env) {
  return frbracket(doc, view, [&] { return unlinkfhtmp(doc, view, env); });
}

bool icheckcountersubtypeused_impl(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return false;
  const zenviron* env = view != nullptr && view->workenv.node != nullptr ? &view->workenv : &doc->workenv;
  if (env->node == nullptr) return false;
  zseldata filter;
  iinitseldata_impl(&filter);
  {
    // Parsing the filter text uses the shared parsed command in gwork. A copy is put back whether
    // or not parsing succeeds, so that a command in progress keeps its own data.
    auto saved = std::make_unique<zparsedcmd>(gwork->parsedcmd);
    const bool parsed = parsetypefilter(doc, "CLASS 0,9,1000 TYPE 100..101", &filter);
    gwork->parsedcmd = *saved;
    if (!parsed) {
      idelseldata_impl(&filter);
      clearmsg();
      return false;
    }
  }
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.005f, &filter, 0, &identitytrans, 1, &s);
  bool found = false;
  zitem* item = nullptr;
  // Section start and end markers are passed over, and the first real item settles the answer.
  // Each item is deleted after its test, since the search leaves it to the caller.
  while (!found && s != nullptr && nextnearitem(&s, &item) != nullptr && item != nullptr) {
    found = item->type != ITEM_SECTION && item->type != ITEM_SECEND;
    ideleteitem_impl(&item);
  }
  if (item != nullptr) ideleteitem_impl(&item);
  // The search was started with the address of the filter, so it is ended before the filter's data
  // is freed.
  if (s != nullptr) endsearch(&s);
  idelseldata_impl(&filter);
  clearmsg();
  return found;
}

bool icheckcountersubtypeused(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return icheckcountersubtypeused_impl(doc, view); });
}

int igetOneUpsOutlines(zdoc_tag* doc, zview_tag* view, zitemchain** out) {
  return frbracket(doc, view, [&] {
    // Cleared before the other checks, so the caller finds a null chain and not an old pointer
    // when there is no document.
    if (out != nullptr) *out = nullptr;
    if (doc == nullptr || out == nullptr) return 0;
    return igetOneUpsOutlines_impl(doc, view, out);
  });
}

// Returns the list found for the caller to keep. The filter is copied, or a default one built, so
// the exclusion added below never changes the caller's own filter.
zitem* igetdoublelines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, float distance, int flag) {
  return frbracket(doc, view, [&]() -> zitem* {
    if (doc == nullptr || doc->workenv.node == nullptr) return nullptr;
    zseldata own{};
    if (filter != nullptr) {
      icopyseldata_impl(filter, &own);
    } else {
      makedoublelinefilter(&own);
    }
    // Without the flag the layers the user has switched off stay out of the
    // check, as they do out of picks.
    if (flag == 0 && !oneupflagged(doc, 114)) excludeflaggedoneups(&own);
    zitem* found = igetdoublelines_impl(doc, &own, distance);
    idelseldata_impl(&own);
    return found;
  });
}

// Removes one overlay and closes the gap in the numbering. What the view shows is recorded first,
// then the renumbering tables are built, the layers deleted, and references, locks and the view's
// filter brought into line. Numbers below 1, beyond the count or without a section give 0 and
// change nothing.
int ideleteoverlay(zdoc_tag* doc, zview_tag* view, int overlay) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || doc->rootsection == nullptr) return 0;
    const int count = lockedcount(doc);
    if (overlay < 1 || overlay > count || layersection(doc, overlay) == nullptr) return 0;
    // Recorded before the deletion, because the filter names sections by item numbers that the
    // deletion changes.
    zoverlayuse shown{};
    const bool filtered = view != nullptr && findselblock(&view->viewfilter, SELK_ITEMS) != nullptr;
    bool withbase = false;
    if (filtered) {
      igetoverlaysused_impl(doc, &view->viewfilter, &shown);
      for (const zselblock* r = findselblock(&view->viewfilter, SELK_ITEMS); r != nullptr; r = r->nextrange)
        withbase = withbase || (r->u.i.rangefrom == 10 && r->u.i.rangeto == 20);
      clearmsg();
    }
    int32_t map[kLayerMapCount + 1] = {};
    // Maps old overlay numbers to new ones. Deleting 3 of 5 gives 1 to 1, 2 to 2, 3 to -1, 4 to 3
    // and 5 to 4; the count before the deletion goes in the last entry.
    for (int i = 1; i <= count; ++i) map[i] = i < overlay ? i : (i == overlay ? -1 : i - 1);
    map[kLayerMapCount] = count;
    // The layers left are numbered 100, 200, ... in their order: the print
    // items' slot lists follow them, and lose the deleted one's slot.
    int16_t slots[kOverlaySlots + 1];
    // Slots start out mapped to themselves, so those without a section keep their number.
    for (int k = 0; k <= kOverlaySlots; ++k) slots[k] = static_cast<int16_t>(k);
    {
      // This item number must be read while the section still exists; both uses below depend on
      // it.
      const int gone = layersection(doc, overlay)->firstnum;
      zitemtree* work = doc->workenv.node;
      int kept = 0;
      // Starting at 100 leaves lower-numbered sections out of the count. With sections 100, 200,
      // 300 and 400 and 200 being deleted, slot 1 stays 1, slot 3 becomes 2 and slot 4 becomes 3.
      for (int k = nextitemnum(work, 100, nullptr); k > 0 && k <= kMaxItemNumber && kept < count;
           k = nextitemnumafter(work, k, nullptr)) {
        if (k == gone) continue;
        if (k / 100 <= kOverlaySlots) slots[k / 100] = static_cast<int16_t>(++kept);
        else ++kept;
      }
      // The deleted section's slot gets 32767 in place of a new slot number, which sets it apart
      // from the slots that are kept.
      if (gone / 100 <= kOverlaySlots) slots[gone / 100] = 32767;
    }
    ideletedlayers(doc, view, map);
    remapoverlayrefs(doc, slots);
    isetcurrdocview(doc, view);
    if (view != nullptr) freeboxlist(&view->overlayareas);
    // The lock bytes above the deleted overlay move down by one and the freed last slot is
    // unlocked. Without this, overlay 4, now numbered 3, would take over the lock of the deleted
    // one. Slot 0 is not touched.
    for (int i = overlay; i < count; ++i) doc->overlaylocks[i] = doc->overlaylocks[i + 1];
    doc->overlaylocks[count] = 0;
    if (filtered) {
      zoverlayuse now = shown;
      now.count = count - 1;
      // The shown flags move down in the same way as the locks, so the remaining overlays stay
      // visible or hidden as before.
      for (int i = overlay; i < count; ++i) now.shown[i] = shown.shown[i + 1];
      now.shown[count] = 0;
      zselblock* chain = nullptr;
      // The new block is built from the current sections, so it can come only after the deletion.
      // It then takes the place of the old item block, at the head of the filter's list.
      overlayitemsblock(doc, &now, &chain, withbase ? 1 : 0);
      removeselblock(&view->viewfilter, SELK_ITEMS);
      if (chain != nullptr) {
        chain->nextblock = view->viewfilter.blocks;
        view->viewfilter.blocks = chain;
      }
    }
    clearmsg();
    return 1;
  });
}

void igetoverlaysused(zdoc_tag* doc, zview_tag* view, zoverlayuse* table) {
  frbracket(doc, view, [&] {
    igetoverlaysused_impl(doc, view != nullptr ? &view->viewfilter : nullptr, table);
  });
}

void isetoverlaysused(zdoc_tag* doc, zview_tag* view, const zoverlayuse* table) {
  frbracket(doc, view, [&] {
    zseldata* filter = view != nullptr ? &view->viewfilter : nullptr;
    // Whether the filter shows the low sections is worked out before the call changes it, and
    // passed on so that the rebuilt filter keeps that choice.
    isetoverlaysused_impl(doc, table, filter, overlayshowslow(filter) ? 1 : 0);
  });
}

int icreateoverlay(zdoc_tag* doc, zview_tag* view, const char* name, int kind, int makecurrent) {
  return frbracket(doc, view, [&] { return icreateoverlay_impl(doc, view, name, kind, makecurrent); });
}

// Moves an overlay to the front while the view goes on showing the same layers.
void isetfirstoverlay(zdoc_tag* doc, zview_tag* view, int overlay) {
  frbracket(doc, view, [&] {
    if (doc == nullptr) return;
    // The view's block names sections by item number, which the move
    // changes: it is rebuilt from the overlays it showed before.
    const bool filtered = view != nullptr && findselblock(&view->viewfilter, SELK_ITEMS) != nullptr;
    std::unique_ptr<zoverlayuse> shown;
    bool low = false;
    if (filtered) {
      shown = std::make_unique<zoverlayuse>();
      igetoverlaysused_impl(doc, &view->viewfilter, shown.get());
      low = overlayshowslow(&view->viewfilter);
      // If the shown overlays cannot be read, the move is not started, since the filter could not
      // be rebuilt after it.
      if (!msgok()) return;
    }
    isetfirstoverlay_impl(doc, overlay);
    // Rebuilds the filter only after a move that left no error message; otherwise the view's
    // filter stays as it was.
    if (filtered && msgok()) isetoverlaysused_impl(doc, shown.get(), &view->viewfilter, low ? 1 : 0);
  });
}

void igetovitemnums(zdoc_tag* doc, zview_tag* view, int16_t* numbers) {
  frbracket(doc, view, [&] { igetovitemnums_impl(doc, numbers); });
}
