/*
 * Exports queries and changes for manufacturing tooling, such as counters, layers, knives, nicks,
 * repeated sections and anomalies. Calls with logic of their own check their arguments, clear
 * their outputs and then read document variables or walk the section tree; the rest pass straight
 * to a core routine. The layer checks share one path: a layer number becomes a section path, the
 * section is looked up, and a recursive walk applies a test to what lies below it. layerofsection
 * goes the other way, from a node up to its layer number, so both must agree on the names "S" and
 * "O" with a number.
 */
#include "iface/mfgtooling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/message.h"
#include "core/geom/itemends.h"
#include "core/mfg/resultitems.h"
#include "core/mfg/bridgerules.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/embedcontext.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/mfg/oneupoutlines.h"
#include "core/model/itemtrees.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/sheettemp.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "core/style/rulekinds.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/picking.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/oldruletypes.h"
#include "core/mfg/doubleknives.h"
#include "core/mfg/doublelines.h"
#include "core/mfg/nickgroups.h"
#include "core/mfg/nickqueries.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/chainselect.h"
#include "core/model/view.h"
#include "iface/frame.h"
#include "korvid/context.h"

int igetcountertype(zdoc_tag* doc) {
  return frforward([&] {
    // The existence test keeps a missing variable apart from a stored value, though both a missing
    // one and a stored 0 give 0.
    if (doc == nullptr || !varexists(doc, "CNTP.TYPE")) {
      clearmsg();
      return 0;
    }
    float value = 0.0f;
    getrealvarbyname(doc, "CNTP.TYPE", &value);
    clearmsg();
    // Cut to its whole part, not rounded; a value out of range reads as none.
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9f) return 0;
    return static_cast<int>(value);
  });
}

bool ichop_knives(zdoc_tag* doc, zview_tag* view, const zchoprecord* chop) {
  return frbracket(doc, view, [&] { return ichop_knives_impl(doc, view, chop); });
}

// Does no work and reports 1, a value that iIsStretchBothSides also hands on.
int iInitPDFLibrary() { return 1; }

int iIsStretchBothSides(zdoc_tag* /*doc*/, zview_tag* /*view*/, zwnddata_tag* /*window*/) {
  // The answer is whatever iInitPDFLibrary returns, so a change to that result changes this one as
  // well.
  return frforward([] { return iInitPDFLibrary(); });
}

namespace {

// Layer 0 is the section ":S" and layer 3 is ":O3". A null document or a path that is not found
// gives null, with the message cleared so that asking for an absent layer stays silent.
zitemtree* layersection(zdoc_tag* doc, int layer) {
  if (doc == nullptr) return nullptr;
  char path[24];
  if (layer == 0) {
    std::snprintf(path, sizeof path, ":S");
  } else {
    std::snprintf(path, sizeof path, ":O%d", layer);
  }
  zenviron env{};
  const bool found = igetsecenv_impl(doc, path, &env) != 0;
  clearmsg();
  return found ? env.node : nullptr;
}

// Whether any item or sub-section below the node passes the test.
bool anybelow(const zitemtree* node, const std::function<bool(const zitem*, const zsechead*)>& test) {
  if (node == nullptr) return false;
  // The test gets either an item or a section header, with null for the other, so each test must
  // check the pointer it reads.
  if (node->kind == TREE_LEAF) return node->item != nullptr && test(node->item, nullptr);
  // The header is tested before the stop at included designs: the section holding such a design
  // can match, but nothing inside it is looked at.
  if (node->header != nullptr && test(nullptr, node->header)) return true;
  if (node->header != nullptr && node->header->placement != nullptr) return false;  // an included design
  return anybelow(node->left, test) || anybelow(node->right, test);
}

// Starts at the two children, so the layer's own section header is not tested; a missing layer
// gives 0.
template <class T>
int layerhas(zdoc_tag* doc, int layer, T test) {
  zitemtree* s = layersection(doc, layer);
  if (s == nullptr) return 0;
  return anybelow(s->left, test) || anybelow(s->right, test) ? 1 : 0;
}

}  // namespace

int layerofsection(zdoc_tag* doc, const zitemtree* node) {
  if (doc == nullptr || doc->rootsection == nullptr) return -1;
  // Overwritten at each section on the way up, so it ends as the outermost one below the root. A
  // null node or the root itself leaves it null and gives -1.
  const zitemtree* top = nullptr;
  // Climb to the section just below the root.
  for (const zitemtree* n = node; n != nullptr && n != doc->rootsection; n = n->parent)
    if (n->header != nullptr) top = n;
  if (top == nullptr) return -1;
  const zsechead* h = top->header;
  // The name field has a fixed width, so trailing blanks and zero bytes are cut before the
  // comparison.
  size_t len = sizeof h->name;
  while (len > 0 && (h->name[len - 1] == ' ' || h->name[len - 1] == '\0')) --len;
  const std::string name(h->name, len);
  if (name == "S") return 0;
  int k = 0, used = 0;
  // The count from %n makes sure that the whole name was read: "O12" reads 3 of 3 characters and
  // gives 12, while "O12A" reads 3 of 4 and gives -1. "O0" is refused because layer 0 is named
  // "S".
  if (std::sscanf(name.c_str(), "O%d%n", &k, &used) == 1 && used == static_cast<int>(name.size()) && k > 0) return k;
  return -1;
}

int iCheckLayerHasItemType(zdoc_tag* doc, int16_t layer, int from, int to) {
  return frforward([&] {
    // A sub-section is an item of the section kind.
    return layerhas(doc, layer, [&](const zitem* i, const zsechead* h) {
      const int type = i != nullptr ? static_cast<int>(i->type) : h != nullptr ? static_cast<int>(ITEM_SECTION) : -1;
      // Both ends of the range count, and the test for -1 keeps a node with neither item nor
      // header from matching a negative range.
      return type >= 0 && type >= from && type <= to;
    });
  });
}

int iCheckLayerHasLinetype(zdoc_tag* doc, int16_t layer, int ruletype) {
  return frforward([&] {
    return layerhas(doc, layer, [&](const zitem* i, const zsechead*) {
      // The type is checked before the cast, so the rule type is read from lines and Beziers and
      // from no other item.
      return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER) &&
             static_cast<const zitemhdr*>(i)->typecode == ruletype;
    });
  });
}

int iCheckLayerHasSecClass(zdoc_tag* doc, int16_t layer, int classcode) {
  return frforward([&] {
    return layerhas(doc, layer, [&](const zitem*, const zsechead* h) { return h != nullptr && h->classcode == classcode; });
  });
}

int igetoverlayorder(zdoc_tag* doc, int* order) {
  return frbracket(doc, nullptr, [&] {
    // Without the variable the result is 0 and the caller's array is not written.
    if (doc == nullptr || !varexists(doc, "ZNOL")) return 0;
    return igetoverlayorder_impl(doc, order);
  });
}

// Finds the first layer other than the given one that the entries touch, or -1 when there is none.
// With layer 2 and entries on layers 2, 0 and 5 the result is 0. Entries on no known layer are
// passed over.
int icheckcurlayer(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int layer) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || doc->rootsection == nullptr) return -1;
    for (const zselitemref* e = entries; e != nullptr; e = e->next) {
      if (e->env.node != doc->rootsection) {
        // Every item of the entry lies in the same top-level section.
        const int k = layerofsection(doc, e->env.node);
        if (k >= 0 && k != layer) return k;
        continue;
      }
      // Items of the root itself: each is a top-level section or lies on none.
      zselitemref one = *e;
      // Cutting the copy off the list limits the walk to this entry; the caller's list is not
      // changed.
      one.next = nullptr;
      int found = -1;
      foreachrefnode(&one, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
        // The walk goes on after a hit, so this test keeps the first layer found.
        if (found >= 0 || node == nullptr) return;
        const int k = layerofsection(doc, node);
        if (k >= 0 && k != layer) found = k;
      });
      if (found >= 0) return found;
    }
    return -1;
  });
}


int icheckdoubleknives(zdoc_tag* doc) {
  return frforward([&] { return icheckdoubleknives_impl(doc); });
}

int icheckdoublelines(zdoc_tag* doc, float tolerance) {
  return frforward([&] { return icheckdoublelines_impl(doc, tolerance); });
}

int iCounterCaliperChanged(zdoc_tag* doc, float* current, float* stored) {
  return frforward([&] {
    if (current != nullptr) *current = 0.0f;
    if (stored != nullptr) *stored = 0.0f;
    if (doc == nullptr) return 0;
    float board = 0.0f, counter = 0.0f;
    // A missing board caliper counts as 0 and is still compared with the counter's.
    if (varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &board);
    clearmsg();
    if (current != nullptr) *current = board;
    if (!varexists(doc, "CNTP.CAL")) {
      clearmsg();
      // With no stored caliper there is nothing to compare, so the answer is 0, but the current
      // caliper has already been handed out.
      return 0;
    }
    getrealvarbyname(doc, "CNTP.CAL", &counter);
    clearmsg();
    // The counter's caliper is kept in mm whatever the drawing's units.
    const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    // The stored value is turned back into drawing units for the caller, while the comparison
    // below is made in mm. At a scale of 25.4 a board of 0.02 is 0.508 mm; against a stored 0.5
    // the difference of 0.008 exceeds 0.005 and gives 1.
    if (stored != nullptr) *stored = counter / scale;
    return std::fabs(board * scale - counter) > 0.005f ? 1 : 0;
  });
}

char* igetlayersontext(zdoc_tag* doc, const zseldata* filter, char* names, char* numbers) {
  return frforward([&]() -> char* { return igetlayersontext_impl(doc, filter, names, numbers); });
}

int itextfileexists(const char* name, char* path) {
  return frforward([&] {
    if (path != nullptr) path[0] = '\0';
    // The path buffer is needed even when just the answer matters; without it the result is 0 and
    // no search is made.
    if (name == nullptr || path == nullptr) return 0;
    return findlibfile(name, kSearchText, path) ? 1 : 0;
  });
}

int iwspaceexists(const char* name, char* path) {
  return frforward([&] {
    if (path != nullptr) path[0] = '\0';
    if (name == nullptr || path == nullptr) return 0;
    // Differs from itextfileexists in the search kind alone.
    return findlibfile(name, kSearchSkip, path) ? 1 : 0;
  });
}

void ideleteitemchain(zitemchain** head) {
  frforward([&] {
    if (head != nullptr) ideleteitemchain_impl(head);
  });
}

zitem* idelconglist(zitem** list) {
  return frforward([&]() -> zitem* { return idelconglist_impl(list); });
}

int ifindcongsubsecs(zdoc_tag* doc, zview_tag* view, const char* section, int rotate, int mirror, float tolerance,
                     zrepeatgroup** classes) {
  return frbracket(doc, view, [&] {
    if (classes == nullptr) return 0;
    *classes = nullptr;
    if (doc == nullptr || doc->rootsection == nullptr) return 0;
    zenviron env{};
    // No section name means the document's working section; any other name is looked up, and an
    // unknown one gives 0 with the list already cleared.
    if (section == nullptr || section[0] == '\0') {
      if (doc->workenv.node == nullptr) return 0;
      env = doc->workenv;
    } else if (igetsecenv_impl(doc, section, &env) == 0 || env.node == nullptr) {
      return 0;
    }
    zcongsettings settings{};
    // Any nonzero flag is brought down to 1 before it goes into the settings.
    settings.rotate = rotate != 0 ? 1 : 0;
    settings.mirror = mirror != 0 ? 1 : 0;
    settings.depth = 0;
    settings.plainmirror = 1;
    settings.tolerance = tolerance;
    findcongsections(&env, &settings, classes);
    int n = 0;
    // The count comes from walking the finished list, which stays with the caller through the
    // classes pointer.
    for (const zrepeatgroup* c = *classes; c != nullptr; c = c->next) ++n;
    return n;
  });
}

int iConvertToOldTypes(int version, zdoc_tag* doc) {
  return frforward([&] { return iConvertToOldTypes_impl(version, doc); });
}

void ichangesheetsize(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] {
    if (doc == nullptr) return;
    // The core routine takes no arguments, so the bracket is what points it at this document and
    // view.
    ichangesheetsize_impl();
  });
}

zdoc_tag* isetmanufacturing() {
  return frforward([] { return clearembedcontext(); });
}

int icalcareah(zdoc_tag* doc, zview_tag* view, int printitem, float* area, float* netarea, zitem** outlines) {
  return frbracket(doc, view, [&] {
    // The outputs are cleared first, so they hold 0 and null when there is no working section to
    // measure.
    if (area != nullptr) *area = 0.0f;
    if (netarea != nullptr) *netarea = 0.0f;
    if (outlines != nullptr) *outlines = nullptr;
    if (doc == nullptr || doc->workenv.node == nullptr) return 0;
    // Local values let the caller leave out either area while the core routine still gets two
    // valid pointers.
    float gross = 0.0f, net = 0.0f;
    const int complete = icalcareah_impl(printitem, &gross, &net, outlines);
    clearmsg();
    if (area != nullptr) *area = gross;
    if (netarea != nullptr) *netarea = net;
    return complete;
  });
}

uint8_t iGetFilterCommandData(zdoc_tag* doc, zview_tag* view, zcommanddata* data, int32_t code) {
  return frbracket(doc, view, [&]() -> uint8_t { return iGetFilterCommandData_impl(data, code) ? 1 : 0; });
}

uint8_t iResetFilterCommandData(zdoc_tag* doc, zview_tag* view, zcommanddata* data) {
  return frbracket(doc, view, [&]() -> uint8_t { return iResetFilterCommandData_impl(data) ? 1 : 0; });
}

void iDeleteCommandData(zcommanddata* data) {
  frforward([&] { iDeleteCommandData_impl(data); });
}

zanomaly* iGetAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data) {
  return frbracket(doc, view, [&]() -> zanomaly* { return iGetAnomalies_impl(doc, view, data); });
}

void iGetAllAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** lists, uint8_t withfits) {
  // The byte flag counts as set for any nonzero value, not just 1.
  frbracket(doc, view, [&] { iGetAllAnomalies_impl(doc, view, data, lists, withfits != 0); });
}

void iFixAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** list, uint8_t all) {
  frbracket(doc, view, [&] { iFixAnomalies_impl(doc, view, data, list, all != 0); });
}

void ideleteanomalies(zanomaly** list) {
  frforward([&] { ideleteanomalies_impl(list); });
}

// No import attributes are made yet: only an empty record can arrive
// here, and anything else is not freed blind.
void iFreeImpAttrs(zimpattrlist* attrs) {
  frforward([&] { iFreeImpAttrs_impl(attrs); });
}

int iisrule(int ruletype) {
  return frforward([&] { return iisrule_impl(ruletype); });
}

int ihaspointage(int ruletype) {
  return frforward([&] { return ihaspointage_impl(ruletype); });
}

void iundodoubleknife(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iundodoubleknife_impl(doc); });
}

zitem* igetknifeerrlines() {
  // No document is passed here or in iclearknifeerrlines, so both work on error lines the core
  // side keeps by itself.
  return frforward([] { return igetknifeerrlines_impl(); });
}

void iclearknifeerrlines() {
  frforward([] { iclearknifeerrlines_impl(); });
}

int inogapexists(zdoc_tag* doc, zview_tag* view, const zseldata* filter, const zselitemref* section) {
  return frbracket(doc, view, [&] {
    if (section == nullptr) return 0;
    // The address of the environment inside the caller's entry is passed, so the entry must
    // outlive the call.
    return inogapexists_impl(doc, filter, &section->env);
  });
}

float iGetPathItem(void* /*ignored*/, const zenviron* section, const zitem* item, zcoord_tag point, zdoc_tag* doc,
                   int pathflag, char* text, zitem** list, zitem** bridged, int* beyond, int* kind, int* whole) {
  return frforward([&] {
    // The first argument is dropped. The document goes along as a plain argument, since frforward
    // is not given one.
    return iGetPathItem_impl(section, item, point, doc, pathflag, text, list, bridged, beyond, kind, whole);
  });
}

int itrySetNicksPath(zitem* path, float a, float b, float c, float r, int n, float w, int joint, float e, float t,
                     int g, znickpathdata* plan) {
  return frforward([&] { return itrySetNicksPath_impl(path, a, b, c, r, n, w, joint, e, t, g, plan); });
}

int iSetLaserErrorFills(zview_tag* view, int code, zitem** items) {
  // Brings the core result down to 1 or 0, whereas iClearLaserErrorFills hands its number back
  // unchanged.
  return frforward([&] { return iSetLaserErrorFills_impl(view, code, items) ? 1 : 0; });
}

int iClearLaserErrorFills(zview_tag* view, int code, zplothints* hints) {
  return frforward([&] { return iClearLaserErrorFills_impl(view, code, hints); });
}
