// Check records, anomaly records, the private item tree and the walk over it.
#include "core/mfg/geomchecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Counts anomaly and anomaly-item records together: both constructors add one and both free
// functions take one off for each record. It returns to zero once every list has been freed.
int liveanomalies = 0;
// Set by spend when a walk runs past its budget, and it stays set across walks until checkpilemet
// is called with clear.
bool pilemet = false;

// An empty extent has its low above its high, so the first real point taken in by min and max
// replaces both ends.
constexpr float kEmptyLow = 1e11f;
constexpr float kEmptyHigh = -1e11f;

// Releases what the filter holds before opening it to all kinds, so the filter must already be in
// a valid state when it comes in.
void passallkinds(zseldata* f) {
  idelseldata_impl(f);
  for (int k = 0; k < kSelKinds; ++k) f->kindflags[k] = 1;
  f->level = 0;
  f->graphicsmode = 0;
}

// Looks a path up from the document's root section. On failure env may be untouched (no document)
// or not meaningful, so callers may read it only after a non-null result.
zitemtree* rootlookup(const char* path, zenviron* env) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron from;
  initenviron(doc, doc->rootsection, &from);
  char code[6] = {' '};
  lookupsection(static_cast<int>(std::strlen(path)), path, &from, env, code);
  // A blank first character means the lookup raised no message; anything else counts as not found.
  if (code[0] != ' ') return nullptr;
  return env->node;
}

// The private section for a path, made (with the numbers and classes of the
// document's sections) where it is missing.
zitemtree* mirrorsection(zitemtree* root, const char* path) {
  // Walks the path one name at a time, going down through sections that exist and adding those
  // that don't. Runs of colons count as one, and an empty path gives the root itself.
  zitemtree* node = root;
  char prefix[kCheckPathSize];
  size_t plen = 0;
  const char* p = path;
  while (*p == ':') ++p;
  while (*p != '\0') {
    const char* e = std::strchr(p, ':');
    const size_t n = e == nullptr ? std::strlen(p) : static_cast<size_t>(e - p);
    // Names are held to ten characters plus the terminator, while the prefix keeps the full text
    // for the lookup in the document.
    char name[11] = {};
    std::memcpy(name, p, std::min<size_t>(n, 10));
    // Stops before the prefix buffer would overflow; the deepest section reached so far is then
    // returned.
    if (plen + n + 2 >= sizeof prefix) break;
    prefix[plen++] = ':';
    std::memcpy(prefix + plen, p, n);
    plen += n;
    prefix[plen] = '\0';
    zitemtree* child = findsubsection(node, name);
    if (child == nullptr) {
      zenviron env;
      const zitemtree* docnode = rootlookup(prefix, &env);
      // A section the document lacks is no error here, so any message from the lookup is dropped.
      clearmsg();
      child = newnamedtreenode(name);
      int number = docnode != nullptr ? docnode->firstnum : 0;
      // Without a usable number from the document, the section takes the one after its parent's
      // last: a parent ending at 7 gives 8.
      if (number <= 0) number = node->lastnum + 1;
      child->firstnum = child->lastnum = static_cast<int16_t>(number);
      if (docnode != nullptr && docnode->header != nullptr) child->header->classcode = docnode->header->classcode;
      ijointree_impl(child, node);
    }
    node = child;
    p += n;
    while (*p == ':') ++p;
  }
  return node;
}

// A top-level section of the check's tree on a locked layer of the current
// document (its overlays, or the layers of a layout): the checks pass its
// items by, as the user has them locked.
bool onlockedlayer(zdoc_tag* doc, zitemtree* top) {
  // Tests the index against the lock array before reading it. In a design the index must also lie
  // within the present overlay count.
  if (doc == nullptr || top == nullptr || top->header == nullptr) return false;
  const int index = getlayerindex(doc, top);
  if (index < 0 || index >= static_cast<int>(sizeof doc->overlaylocks) || doc->overlaylocks[index] == 0) return false;
  // A design's lock flags beyond its overlays are stale.
  return islayoutdoc(doc) || index <= getoverlaycount(doc);
}

// Visits left before right, so entries come out in tree order; zcheckwalk relies on that order
// when it filters one list out of another. Each entry points to the tree's own item and section,
// so the tree must outlive the entries.
void collectentries(zitemtree* n, zitemtree* section, int mode, std::vector<zcheckentry>* out) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && walkyields(n->item, mode)) out->push_back({section, n->item, n->extent});
    return;
  }
  // The root is passed in as its own section, which lets it skip the class and lock tests that
  // each section below it must pass.
  if (n->header != nullptr && n != section) {
    const int c = n->header->classcode;
    if (c == 991 || (c >= 1001 && c <= 1999)) return;
    // Only a direct child of the root, whose parent has no parent of its own, is asked for a layer
    // lock. A locked one drops out with everything under it.
    if (n->header->parentnode != nullptr && n->header->parentnode->header != nullptr &&
        n->header->parentnode->header->parentnode == nullptr && onlockedlayer(getcurdoc(), n))
      return;
    section = n;
    collectentries(n->left, section, mode, out);
    collectentries(n->right, section, mode, out);
    return;
  }
  collectentries(n->left, section, mode, out);
  collectentries(n->right, section, mode, out);
}

// Turns down NaN, infinite and inverted boxes, including an empty extent with low above high. A
// box of zero width or height passes.
bool finitebox(const zsize_tag& b) {
  return std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax) &&
         b.xmin <= b.xmax && b.ymin <= b.ymax;
}

}  // namespace

int pooledanomalies() { return liveanomalies; }

bool checkpilemet(bool clear) {
  // The old value is read before clearing, so the caller that clears the flag still learns whether
  // it was set.
  const bool met = pilemet;
  if (clear) pilemet = false;
  return met;
}

float quickdistance(float ax, float ay, float bx, float by) { return pointdistance({ax, ay}, {bx, by}); }

void checkitemends(const zitem* item, zcoord_tag* start, zcoord_tag* end) {
  *start = {0, 0};
  *end = {0, 0};
  // A null item leaves both ends at the origin, so nearestenddistance then measures to (0, 0).
  if (item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    *start = {g.startx, g.starty};
    *end = {g.endx, g.endy};
  } else if (item->type == ITEM_BEZIER) {
    *start = asbezier(item)->p[0];
    *end = asbezier(item)->p[3];
  } else {
    itemendpts(item, start, end);
  }
}

float nearestenddistance(const zitem* item, float x, float y) {
  zcoord_tag s, e;
  checkitemends(item, &s, &e);
  return std::min(quickdistance(x, y, s.x, s.y), quickdistance(x, y, e.x, e.y));
}

int16_t itemrule(const zitem* item) {
  // Null and ITEM_SECEND are answered with 0 before the cast to zitemhdr is made.
  if (item == nullptr || item->type == ITEM_SECEND) return 0;
  return static_cast<const zitemhdr*>(item)->typecode;
}

// ---- records

void initcommanddata(zcommanddata* data, int32_t code) {
  // Sets the defaults only; tree, selection and layout are filled in afterwards by fillfromview.
  data->code = code;
  std::memset(&data->filter, 0, sizeof data->filter);
  for (int k = 0; k < kSelKinds; ++k) data->filter.kindflags[k] = 1;
  data->filter.level = 0;
  data->filter.graphicsmode = 0;
  data->threshold = 0.0f;
  data->tolerance = 0.25f;
  // The overrun check starts with an angle of 60, all others with 5.
  data->angle = code == kCheckOverrun ? 60.0f : 5.0f;
  if (code == kCheckGaps) {
    data->fields.gap = zgapcheckfields{};
  } else if (code == kCheckDouble) {
    data->fields.dbl.unusedreal = 0.0f;
    data->fields.dbl.unusedbyte = 0;
    data->fields.dbl.unusedreal2 = 0.0f;
    std::memset(&data->fields.dbl.filter, 0, sizeof data->fields.dbl.filter);
    for (int k = 0; k < kSelKinds; ++k) data->fields.dbl.filter.kindflags[k] = 1;
  }
}

namespace {

void fillfromview(zcommanddata* data) {
  data->selection = nullptr;
  zview_tag* view = getcurview();
  if (view != nullptr) {
    // These two kinds follow the current view's filter. They must be copied before the tree is
    // made, because makecheckitemtree uses the filter for its search and then resets it to pass
    // everything.
    copyselblockkind(&view->viewfilter, &data->filter, 8);
    copyselblockkind(&view->viewfilter, &data->filter, 25);
  }
  data->tree = makecheckitemtree(&data->filter, &data->selection);
  data->layout = haskey(kKeywordLayout) ? 1 : 0;
}

bool docloaded() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr && (doc->loaded & 0xff) != 0;
}

}  // namespace

bool iGetFilterCommandData_impl(zcommanddata* data, int32_t code) {
  if (data == nullptr || !docloaded()) return false;
  // Defaults go in first, since fillfromview builds on the open filter. The record then owns its
  // tree until iDeleteCommandData_impl frees it.
  initcommanddata(data, code);
  fillfromview(data);
  return true;
}

bool iResetFilterCommandData_impl(zcommanddata* data) {
  if (data == nullptr || !docloaded()) return false;
  // The old tree is freed before a new one replaces it, so section and item pointers taken from it
  // must not be used after a reset. Threshold, tolerance and angle keep their values.
  if (data->tree != nullptr) ideletetree_impl(&data->tree);
  fillfromview(data);
  return true;
}

void iDeleteCommandData_impl(zcommanddata* data) {
  if (data == nullptr) return;
  if (data->tree != nullptr) ideletetree_impl(&data->tree);
  data->tree = nullptr;
}

// Builds a separate tree from the lines and beziers a search yields, and the caller owns the
// result. It is null when there is no document or nothing qualifies. The selection list is used up
// and set to null, and the filter is reset, even when no search was made.
zitemtree* makecheckitemtree(zseldata* filter, zselitemref** selection) {
  zdoc_tag* doc = getcurdoc();
  zitemtree* root = nullptr;
  if (doc != nullptr && doc->rootsection != nullptr) {
    zenviron env;
    initenviron(doc, doc->rootsection, &env);
    zsearch* state = nullptr;
    zselitemref* refs = selection != nullptr ? *selection : nullptr;
    // With a selection the search gets the references and mode 2, otherwise mode 0.
    startsearch(&env, filter, refs, 0, &identitytrans, nullptr, refs != nullptr ? 2 : 0, &state);
    clearmsg();
    char path[kCheckPathSize];
    zitemtree* lastsec = nullptr;
    zitemtree* lastmirror = nullptr;
    while (state != nullptr) {
      zitem* item = nullptr;
      zitemtree* at = state->environment.node;
      nextsearchitem(&state, &item);
      if (item == nullptr) break;
      if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
        // The search hands over items this function must dispose of: each one either joins the
        // tree or is deleted here.
        ideleteitem_impl(&item);
        continue;
      }
      at = state != nullptr ? state->environment.node : at;
      if (root == nullptr) root = newnamedtreenode("");
      // Successive items from the same section reuse the last mirror and skip the path lookup.
      zitemtree* mirror = lastmirror;
      if (at != lastsec || mirror == nullptr) {
        getenvironpath(&state->environment, path, sizeof path);
        mirror = mirrorsection(root, path);
        lastsec = at;
        lastmirror = mirror;
      }
      item->next = nullptr;
      zitemtree* dup = nullptr;
      finditembynum(mirror, getitemnumber(item), &dup);
      // Item numbers stay unique within a mirrored section: the first item with a number is kept
      // and later ones are deleted.
      if (dup != nullptr) {
        ideleteitem_impl(&item);
        continue;
      }
      additemnode(doc, item, mirror, nullptr);
    }
    if (state != nullptr) endsearch(&state);
    clearmsg();
  }
  if (selection != nullptr && *selection != nullptr) idelselitemlst_impl(selection);
  if (selection != nullptr) *selection = nullptr;
  passallkinds(filter);
  return root;
}

// ---- group sections

zitemtree* groupsection(const char* path) {
  static const char* const patterns[] = {":DIE:BAL",      ":DIE:FIXED:U1", ":DIE:GEOM",  ":DIE:HAN",
                                         ":FSTRIP:GEOM:U1", ":MSTRIP:GEOM:U1", ":STRIP",   ":L1",
                                         ":L1:KNIFE%d",    ":L1O%d:U1",      ":O%d:U1",  ":S:U:U1"};
  // Finds the document section that stands for a path's group. The first pattern matching the
  // start of the path decides; if its section can't be found the answer is null, and later
  // patterns are not tried.
  if (path == nullptr) return nullptr;
  for (const char* pat : patterns) {
    const char* d = std::strstr(pat, "%d");
    char name[kCheckPathSize];
    if (d == nullptr) {
      const size_t n = std::strlen(pat);
      if (std::strncmp(path, pat, n) != 0) continue;
      std::snprintf(name, sizeof name, "%s", pat);
    } else {
      const size_t n = static_cast<size_t>(d - pat);
      if (std::strncmp(path, pat, n) != 0) continue;
      const char* q = path + n;
      if (*q < '0' || *q > '9') continue;
      long number = 0;
      while (*q >= '0' && *q <= '9' && number < 100000) number = number * 10 + (*q++ - '0');
      // The digits in the path replace %d: for ":O12:U1:A" the pattern ":O%d:U1" matches ":O",
      // reads 12 and looks up ":O12:U1".
      std::snprintf(name, sizeof name, "%.*s%ld%s", static_cast<int>(n), pat, number, d + 2);
    }
    zdoc_tag* doc = getcurdoc();
    if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
    zenviron from, env;
    initenviron(doc, doc->rootsection, &from);
    lookupsection(static_cast<int>(std::strlen(name)), name, &from, &env, gwork->messagecode);
    return gwork->messagecode[0] == ' ' ? env.node : nullptr;
  }
  return nullptr;
}

bool sectionisincluded(const zitemtree* section) {
  if (section == nullptr) return false;
  char path[kCheckPathSize];
  nodepathtext(section, path);
  zenviron env;
  const bool found = rootlookup(path, &env) != nullptr;
  clearmsg();
  // The depth is read only after a successful lookup, and it must be above zero, so the root
  // itself does not count as included.
  return found && env.depth > 0;
}

namespace {

zitemtree* groupof(const zitemtree* section) {
  char path[kCheckPathSize];
  nodepathtext(section, path);
  char saved[6];
  // groupsection writes its lookup result into the shared message code, so the code is saved and
  // put back to keep this query from disturbing a pending message.
  std::memcpy(saved, gwork->messagecode, 6);
  zitemtree* g = groupsection(path);
  std::memcpy(gwork->messagecode, saved, 6);
  return g;
}

}  // namespace

bool belongtogether(const zitemtree* a, const zitemtree* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  zitemtree* ga = groupof(a);
  // Two sections outside all groups both give null; the null test keeps them from counting as
  // together.
  return ga != nullptr && ga == groupof(b);
}

// ---- anomaly records

zanomalyitem* newanomalyitem(zitemtree* section, zitem* item, float x, float y) {
  // The record takes over the item, which freeanomalyitems later deletes, so nothing else may free
  // it.
  auto* n = new zanomalyitem{};
  ++liveanomalies;
  n->section = section;
  n->item = item;
  n->x = x;
  n->y = y;
  if (item != nullptr) {
    zcoord_tag s, e;
    checkitemends(item, &s, &e);
    // The comparison is strict, so a point equally far from both ends is marked as not at the
    // start.
    n->atstart = quickdistance(x, y, s.x, s.y) < quickdistance(x, y, e.x, e.y) ? 1 : 0;
  }
  return n;
}

zanomaly* newanomaly(int32_t kind) {
  auto* a = new zanomaly{};
  ++liveanomalies;
  a->kind = kind;
  a->keyword = kKeywordNone;
  a->extent = {kEmptyLow, kEmptyHigh, kEmptyLow, kEmptyHigh};
  a->fixable = 1;
  // Called once the kind and defaults are in place.
  setanomalyops(a);
  return a;
}

void freeanomalyitems(zanomalyitem** list) {
  if (list == nullptr) return;
  zanomalyitem* n = *list;
  while (n != nullptr) {
    // The link is read before the record that holds it is deleted.
    zanomalyitem* next = n->next;
    if (n->item != nullptr) idelitemlist_impl(&n->item);
    delete n;
    --liveanomalies;
    n = next;
  }
  *list = nullptr;
}

void appendanomaly(zanomaly** list, zanomaly* a) {
  // Numbers follow list position from 1, so the third record gets 3. The record's own link is
  // cleared, so this adds one record, not a chain.
  int number = 1;
  zanomaly** slot = list;
  while (*slot != nullptr) {
    slot = &(*slot)->next;
    ++number;
  }
  a->next = nullptr;
  a->number = number;
  *slot = a;
}

void ideleteanomalies_impl(zanomaly** list) {
  if (list == nullptr) return;
  zanomaly* a = *list;
  while (a != nullptr) {
    zanomaly* next = a->next;
    // An anomaly owns three things: its item records, its new items and its display items. All go
    // before the record itself.
    freeanomalyitems(&a->items);
    if (a->newitems != nullptr) idelitemlist_impl(&a->newitems);
    if (a->displayitems != nullptr) idelitemlist_impl(&a->displayitems);
    delete a;
    --liveanomalies;
    a = next;
  }
  *list = nullptr;
}

// ---- the walk

bool walkyields(const zitem* item, int mode) {
  // Mode 0 takes lines that are straight or nearly so, any other nonzero mode takes all lines, and
  // mode 2 adds beziers; type code 99 is left out throughout. Each mode must keep yielding all
  // that the lower one does, because zcheckwalk filters narrower lists from wider ones.
  if (item == nullptr) return false;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    if (l->typecode == 99) return false;
    if (mode != 0) return true;
    const zgeomline& g = l->geom;
    if (g.radius <= 0.0f) return true;
    // An arc passes as straight if its radius, length or bulge from the chord is tiny. Radius 10
    // with sweep 0.05 bulges about 0.003, under the limit of 0.00505, and passes; sweep 0.1 bulges
    // about 0.0125 and doesn't.
    return g.radius < 0.005f ||
           (std::fabs(g.sweep) < 3.14159265f &&
            g.radius * (1.0f - std::cos(g.sweep / 2.0f)) < 0.005f + 5e-6f * g.radius) ||
           g.length < 0.005f;
  }
  if (item->type == ITEM_BEZIER) return mode == 2 && asbezier(item)->typecode != 99;
  return false;
}

namespace {

// The cores of the walks made while a share lives, by tree and mode.
struct zsharedcore {
  // Cores are matched by tree address, so a tree must not be changed or freed and replaced while a
  // share lives.
  const zitemtree* tree;
  int mode;
  std::shared_ptr<zcheckwalk::zcore> core;
};
std::vector<zsharedcore>* sharedcores = nullptr;

}  // namespace

zcheckwalkshare::zcheckwalkshare() {
  if (sharedcores == nullptr) sharedcores = new std::vector<zsharedcore>();
}

zcheckwalkshare::~zcheckwalkshare() {
  // Walks already made keep their cores through their own shared pointers; walks made later gather
  // their own entries.
  delete sharedcores;
  sharedcores = nullptr;
}

zcheckwalk::zcheckwalk(const zcommanddata* data, int mode) {
  const zitemtree* tree = data != nullptr ? data->tree : nullptr;
  int widermode = 0;
  if (sharedcores != nullptr && tree != nullptr) {
    for (const zsharedcore& c : *sharedcores)
      if (c.tree == tree && c.mode == mode) core_ = c.core;
  }
  if (core_ == nullptr) {
    core_ = std::make_shared<zcore>();
    // A walk of a wider mode over the same tree holds these entries in the
    // same order: each mode yields a part of the next one's items.
    const zcore* wider = nullptr;
    // Picks the narrowest of the wider cores, which leaves the fewest entries to filter: mode 0
    // prefers a core of mode 1 to one of mode 2.
    if (sharedcores != nullptr && tree != nullptr)
      for (const zsharedcore& c : *sharedcores)
        if (c.tree == tree && c.mode > mode && (wider == nullptr || c.mode < widermode)) {
          wider = c.core.get();
          widermode = c.mode;
        }
    if (wider != nullptr) {
      for (const zcheckentry& e : wider->entries)
        if (walkyields(e.item, mode)) core_->entries.push_back(e);
    } else if (tree != nullptr) {
      collectentries(data->tree, data->tree, mode, &core_->entries);
    }
    if (sharedcores != nullptr && tree != nullptr) {
      core_->shared = true;
      sharedcores->push_back({tree, mode, core_});
    }
  }
  // The budget belongs to this walk even when the core is shared. With 1000 entries it is 216000
  // results.
  budget_ = 200000 + 16 * static_cast<int64_t>(core_->entries.size());
}

// The grid is made on the first search: walks that only read the items pay
// nothing for it.
void zcheckwalk::zcore::build() {
  built = true;
  // A grid with cells about the size of a typical item: most items fall in
  // one or a few cells; huge or broken boxes are tried against every query.
  std::vector<float> sizes;
  sizes.reserve(entries.size());
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zcheckentry& e : entries) {
    if (!finitebox(e.box)) continue;
    sizes.push_back(std::max(e.box.xmax - e.box.xmin, e.box.ymax - e.box.ymin));
    all.xmin = std::min(all.xmin, e.box.xmin);
    all.xmax = std::max(all.xmax, e.box.xmax);
    all.ymin = std::min(all.ymin, e.box.ymin);
    all.ymax = std::max(all.ymax, e.box.ymax);
  }
  // With no usable box there is no grid: every entry goes into big, and nx is left unset for
  // collect to test.
  if (sizes.empty()) {
    for (size_t k = 0; k < entries.size(); ++k) big.push_back(static_cast<int32_t>(k));
    return;
  }
  // Only the median size is needed, so a partial ordering is enough. Unlike a mean, it isn't
  // pulled up by a few huge items.
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
  const double w = static_cast<double>(all.xmax) - all.xmin;
  const double h = static_cast<double>(all.ymax) - all.ymin;
  // For 100 entries over 1000 by 1000 with median size 10, the limit is 416 cells. The side
  // doubles to 20, 40 and 80, where the estimate falls to about 182, giving a 13 by 13 grid.
  double side = std::max<double>(sizes[sizes.size() / 2], 1.0);
  // No more cells than about four per item.
  const double limit = 4.0 * static_cast<double>(entries.size()) + 16.0;
  while ((w / side + 1) * (h / side + 1) > limit) side *= 2.0;
  cell = static_cast<float>(side);
  ox = all.xmin;
  oy = all.ymin;
  nx = static_cast<int32_t>(w / side) + 1;
  ny = static_cast<int32_t>(h / side) + 1;
  std::vector<int32_t> counts(static_cast<size_t>(nx) * ny + 1, 0);
  auto span = [&](const zsize_tag& b, int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
    *x0 = std::clamp(static_cast<int32_t>((b.xmin - ox) / cell), 0, nx - 1);
    *x1 = std::clamp(static_cast<int32_t>((b.xmax - ox) / cell), 0, nx - 1);
    *y0 = std::clamp(static_cast<int32_t>((b.ymin - oy) / cell), 0, ny - 1);
    *y1 = std::clamp(static_cast<int32_t>((b.ymax - oy) / cell), 0, ny - 1);
  };
  std::vector<char> isbig(entries.size(), 0);
  for (size_t k = 0; k < entries.size(); ++k) {
    const zsize_tag& b = entries[k].box;
    if (!finitebox(b)) {
      isbig[k] = 1;
      continue;
    }
    int32_t x0, x1, y0, y1;
    span(b, &x0, &x1, &y0, &y1);
    // An entry covering more than 64 cells is kept out of the grid, so a few long items can't
    // swell the cell lists.
    if (static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
      isbig[k] = 1;
      continue;
    }
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) ++counts[static_cast<size_t>(y) * nx + x];
  }
  // Running totals turn counts into offsets: counts 2, 0, 3 give starts 0, 2, 2, 5, and cell c
  // owns the range from start[c] up to start[c + 1].
  start.assign(counts.size() + 1, 0);
  for (size_t c = 0; c < counts.size(); ++c) start[c + 1] = start[c] + counts[c];
  cells.assign(static_cast<size_t>(start.back()), 0);
  // A moving write position for each cell. This pass must place exactly the entries the counting
  // pass counted, using the same span, or cells would spill into each other's ranges.
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (size_t k = 0; k < entries.size(); ++k) {
    if (isbig[k]) {
      big.push_back(static_cast<int32_t>(k));
      continue;
    }
    int32_t x0, x1, y0, y1;
    span(entries[k].box, &x0, &x1, &y0, &y1);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) cells[static_cast<size_t>(fill[static_cast<size_t>(y) * nx + x]++)] =
          static_cast<int32_t>(k);
  }
}

// Gathers candidate indexes without touching the budget; around and aroundentry do the charging.
void zcheckwalk::collect(const zsize_tag& box, float tol, std::vector<int32_t>* out) const {
  zcore& g = *core_;
  if (!g.built) g.build();
  if (seen_.size() != g.entries.size()) seen_.assign(g.entries.size(), 0);
  out->clear();
  // A new stamp marks all entries as unseen without clearing the array. When the counter wraps to
  // 0 the old marks could match again, so they are wiped and counting restarts at 1.
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  auto near = [&](const zsize_tag& b) {
    return !(b.xmin > box.xmax + tol || b.xmax < box.xmin - tol || b.ymin > box.ymax + tol ||
             b.ymax < box.ymin - tol);
  };
  // Big entries are returned for every query without a box test, so callers must still check the
  // real geometry.
  for (int32_t k : g.big) {
    seen_[static_cast<size_t>(k)] = stamp_;
    out->push_back(k);
  }
  if (g.nx > 0 && finitebox(box)) {
    // Clamping sends a query outside the grid to its border cells, where the box test turns away
    // entries that are too far off.
    const int32_t x0 = std::clamp(static_cast<int32_t>(std::floor((box.xmin - tol - g.ox) / g.cell)), 0, g.nx - 1);
    const int32_t x1 = std::clamp(static_cast<int32_t>(std::floor((box.xmax + tol - g.ox) / g.cell)), 0, g.nx - 1);
    const int32_t y0 = std::clamp(static_cast<int32_t>(std::floor((box.ymin - tol - g.oy) / g.cell)), 0, g.ny - 1);
    const int32_t y1 = std::clamp(static_cast<int32_t>(std::floor((box.ymax + tol - g.oy) / g.cell)), 0, g.ny - 1);
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) {
        const size_t c = static_cast<size_t>(y) * g.nx + x;
        for (int32_t i = g.start[c]; i < g.start[c + 1]; ++i) {
          const int32_t k = g.cells[static_cast<size_t>(i)];
          // An entry spanning several cells is met several times but tested and returned once.
          if (seen_[static_cast<size_t>(k)] == stamp_) continue;
          seen_[static_cast<size_t>(k)] = stamp_;
          if (near(g.entries[static_cast<size_t>(k)].box)) out->push_back(k);
        }
      }
    }
  }
  // Puts the results back in walk order, whatever cells they came from.
  std::sort(out->begin(), out->end());
}

void zcheckwalk::spend(std::vector<int32_t>* out) const {
  visits_ += static_cast<int64_t>(out->size());
  // The result that crosses the budget is emptied, not cut short, and the flag is raised. Later
  // searches of this walk also return nothing, so an empty result proves no neighbours only while
  // the flag is clear.
  if (visits_ > budget_) {
    out->clear();
    pilemet = true;
  }
}

void zcheckwalk::around(const zsize_tag& box, float tol, std::vector<int32_t>* out) const {
  out->clear();
  if (visits_ > budget_) return;
  collect(box, tol, out);
  spend(out);
}

void zcheckwalk::aroundentry(size_t k, float tol, std::vector<int32_t>* out) const {
  zcore& g = *core_;
  if (k >= g.entries.size()) {
    out->clear();
    return;
  }
  // A NaN tolerance would never equal listtol and would rebuild the lists on every call, so
  // non-finite values go to the direct search.
  if (!g.shared || !std::isfinite(tol)) {
    around(g.entries[k].box, tol, out);
    return;
  }
  // Lists are kept for one tolerance at a time; alternating between two values rebuilds them on
  // each change.
  if (g.listtol != tol) {
    // Every entry's list at once, for this walk and the next ones of the
    // same tolerance; a pile that would outgrow the budget is left to the
    // direct searches and their budget.
    g.listtol = tol;
    g.listsok = true;
    g.liststart.assign(g.entries.size() + 1, 0);
    g.lists.clear();
    const size_t cap = static_cast<size_t>(budget_);
    std::vector<int32_t> one;
    for (size_t e = 0; e < g.entries.size(); ++e) {
      collect(g.entries[e].box, tol, &one);
      if (g.lists.size() + one.size() > cap) {
        // listtol is already set, so later calls with this tolerance go straight to the direct
        // search and don't try to build again.
        g.listsok = false;
        g.lists.clear();
        g.lists.shrink_to_fit();
        break;
      }
      g.lists.insert(g.lists.end(), one.begin(), one.end());
      g.liststart[e + 1] = static_cast<int32_t>(g.lists.size());
    }
  }
  if (!g.listsok) {
    around(g.entries[k].box, tol, out);
    return;
  }
  out->clear();
  if (visits_ > budget_) return;
  // Entry k's neighbours lie between two successive offsets. With a tolerance of zero or more, k
  // itself is among them, so callers comparing pairs will meet it.
  out->assign(g.lists.begin() + g.liststart[k], g.lists.begin() + g.liststart[k + 1]);
  // Ready-made lists are charged like direct searches, so sharing doesn't widen a walk's budget.
  spend(out);
}
