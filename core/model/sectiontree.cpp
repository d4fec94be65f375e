#include "core/model/sectiontree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/fold/sectionrefs.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/recordslabs.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Free lists: a header links through `parentnode`, a placement through
// `document`. Nodes are pooled by the million when big trees are read and
// released; their pool (recordslabs.h) hands out its lowest free node, so
// that a tree built after any history lies together in memory order. A
// restore takes two nodes per item, and one allocation per node costs more
// than building the tree: slabs double from 8Ki nodes up to 64Ki (4 MiB,
// carved whole once rounded up to huge pages); they are released together
// at core shutdown.
constexpr size_t kFirstSlabNodes = 8192;
constexpr size_t kMaxSlabNodes = 65536;
zrecordpool* nodepool = nullptr;

// The epoch the next edit stamps with; headers made now are stamped with it.
uint32_t editepoch = 1;

inline zrecordpool& nodestore() {
  if (nodepool == nullptr) {
    nodepool = new zrecordpool();
    nodepool->setup(sizeof(zitemtree), kFirstSlabNodes, kMaxSlabNodes);
  }
  return *nodepool;
}
zsechead* headerpool = nullptr;
zplacement* placementpool = nullptr;

template <typename T>
T* allocrecord() {
  void* p = std::calloc(1, sizeof(T));
  if (p == nullptr) std::abort();
  return static_cast<T*>(p);
}

zplacement* newplacement() {
  zplacement* p = placementpool;
  if (p != nullptr) {
    placementpool = reinterpret_cast<zplacement*>(p->document);
  } else {
    p = allocrecord<zplacement>();
  }
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  return p;
}

void poolplacement(zplacement* p) {
  p->document = reinterpret_cast<zdoc_tag*>(placementpool);
  placementpool = p;
}

// A leaf's item is its only content: a leaf never has node children even
// though its `left` word is in use.
inline bool isleaf(const zitemtree* n) { return n->kind == TREE_LEAF; }
inline zitemtree* leftnode(const zitemtree* n) { return isleaf(n) ? nullptr : n->left; }
inline zitemtree* rightnode(const zitemtree* n) { return isleaf(n) ? nullptr : n->right; }

// The shared image record keeps the use count of every holder of an image;
// it has the layout of an image item. An item not yet matched against the
// shared images counts its holders itself.
void changeimageuse(zitem* item, int delta) {
  if (item == nullptr || item->type != ITEM_IMAGE) return;
  zimageitem* image = asimage(item);
  zimageitem* counter = image->shared != nullptr ? reinterpret_cast<zimageitem*>(image->shared) : image;
  counter->usecount += delta;
  if (counter->usecount < 0) counter->usecount = 0;
}

void copypadded(char* dest, const char* name, bool stopatcontrol) {
  int n = 0;
  if (name != nullptr) {
    while (n < 10 && name[n] != '\0') {
      if (stopatcontrol && static_cast<unsigned char>(name[n]) < '!') break;
      ++n;
    }
    std::memcpy(dest, name, static_cast<size_t>(n));
  }
  std::memset(dest + n, ' ', static_cast<size_t>(10 - n));
}

// The union of two extents (what unionextent gives), inline: the bulk build
// takes one per inner node.
inline void unionof(const zsize_tag& a, const zsize_tag& b, zsize_tag* dest) {
  dest->xmin = b.xmin < a.xmin ? b.xmin : a.xmin;
  dest->xmax = b.xmax > a.xmax ? b.xmax : a.xmax;
  dest->ymin = b.ymin < a.ymin ? b.ymin : a.ymin;
  dest->ymax = b.ymax > a.ymax ? b.ymax : a.ymax;
}

// The extent of an inner node from its two children.
inline void childrenextent(const zitemtree* l, const zitemtree* r, zsize_tag* dest) {
  if (l->header != nullptr && l->header->classcode == kSectionClassOwnExtent && isleaf(r)) {
    *dest = l->extent;
    return;
  }
  unionof(l->extent, r->extent, dest);
}

bool sameextent(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

// References to a section node kept in the current view and document follow
// the section when its record changes place.
void movesectionrefs(zitemtree* from, zitemtree* to) {
  if (zview_tag* view = getcurview()) {
    if (view->dispenv.node == from) view->dispenv.node = to;
    if (view->workenv.node == from) view->workenv.node = to;
  }
  if (zdoc_tag* doc = getcurdoc()) {
    if (doc->workenv.node == from) doc->workenv.node = to;
    movefoldsectionrefs(doc, from, to);
  }
}

// The top sections below node (not node itself) get section as their
// parent. Inner nodes of the tree's own keep their kind up to date (an inner
// node with only items below is never a section node), so the walk stays on
// the few paths that lead to sections instead of visiting every leaf of a
// big neighbour.
void sectionparentsbelow(zitemtree* node, zitemtree* section) {
  while (node != nullptr) {
    if (node->header != nullptr) {
      node->header->parentnode = section;
      return;
    }
    if (node->kind == TREE_LEAF || node->kind == TREE_INNER) return;
    sectionparentsbelow(node->left, section);
    node = node->right;
  }
}

void topsectionsto(zitemtree* node, zitemtree* section) {
  if (node == nullptr || isleaf(node)) return;
  sectionparentsbelow(node->left, section);
  sectionparentsbelow(node->right, section);
}

// Splits q: a copy of q goes to one side, the new node to the other.
void splittreenode(zitemtree* q, zitemtree* n, bool nleft) {
  zitemtree* k = newtreenode();
  *k = *q;
  if (nleft) {
    q->left = n;
    q->right = k;
  } else {
    q->left = k;
    q->right = n;
  }
  k->parent = q;
  n->parent = q;
  if (!isleaf(k)) {
    if (k->left != nullptr) k->left->parent = k;
    if (k->right != nullptr) k->right->parent = k;
  }
  switch (k->kind) {
    case TREE_LEAF:
    case TREE_INNER:
      q->kind = n->kind > TREE_INNER ? TREE_SECTION : TREE_INNER;
      break;
    case TREE_SECTION:
      q->header = nullptr;
      if (k->header != nullptr) {
        movesectionrefs(q, k);
        topsectionsto(k, k);
      }
      break;
    default:
      q->header = nullptr;
      q->kind = TREE_SECTION;
      break;
  }
  updateancestors(k);
}

// Releases what one node owns and pools it.
void releasenode(zitemtree* n, bool freeitems) {
  if (n->header != nullptr) freesechead(n->header);
  n->header = nullptr;
  if (isleaf(n) && n->item != nullptr) {
    changeimageuse(n->item, -1);
    if (freeitems) ideleteitem_impl(&n->item);
  }
  pooltreenode(&n);
}

// The nodes below a root, gathered several subtrees side by side, and the
// scratch of the walks (the helpers follow freesubtree).
struct zlanewalk;
zlanewalk* takelanewalk();
void givelanewalk(zlanewalk* w);
void walkbylanes(zitemtree* root, zlanewalk* w);
void releaseinorder(zitemtree* root, zlanewalk* w, bool freeitems);

// Frees a subtree without recursion (trees of very many items stay safe).
// Nodes and items go back in the reverse of the order a read or a build
// takes them (a section's node, its content in number order, then its inner
// nodes); the pools hand out their lowest free records whatever the order
// of release, so this order only keeps the walk's reads and the pools'
// bitmap writes moving through memory together. Each leaf's item is noted
// as the leaf is read, and the nodes go a few steps behind the walk, so
// that the records of the items due next are asked for ahead, as are the
// nodes while the walk pushes them.
void freesubtree(zitemtree** slot, bool freeitems) {
  if (slot == nullptr || *slot == nullptr) return;
  zitemtree* root = *slot;
  *slot = nullptr;
  // A subtree freed where it stands changes the sections holding it.
  touchtreenode(root->parent);
  if (isleaf(root)) {
    releasenode(root, freeitems);
    return;
  }
  zlanewalk* w = takelanewalk();
  releaseinorder(root, w, freeitems);
  givelanewalk(w);
}

// A walk down one path waits for each node before it can read the next,
// and in a large design the nodes lie scattered beyond the caches. The
// first levels are split off until there are about sixteen subtrees; those
// are then walked side by side, a node of each in turn, with each node asked
// for when it is pushed, so that the reads of many nodes are under way at
// once. Every lane walks depth-first, left before right: the leaves come out
// in tree order, lane after lane.
constexpr size_t kLaneTarget = 16;
constexpr size_t kMaxLanes = 2 * kLaneTarget;

struct zlanewalk {
  struct zfound {
    zitemtree* node;
    zitem* item;  // a leaf's item; on the release walk's stack, an opened section
    bool leaf;
    bool header;  // its header goes with it
  };
  std::vector<zitemtree*> front, below;
  std::vector<zitemtree*> stack[kMaxLanes];
  std::vector<zitem*> found[kMaxLanes];  // each lane's leaves' items in tree order
  size_t lanes = 0;
  std::vector<zfound> work;               // the release walk's stack
  std::vector<zitemtree*> content;        // a section's content, from the right
  bool busy = false;
};

// The walk's scratch is kept between calls; a walk that starts while
// another is under way (a released include whose design goes with it) has
// its own.
// The thread's own objects go before the program's static ones, and a
// static object's destructor may still free a design: once the shared
// scratch is gone every walk has its own.
thread_local bool sharedwalkgone = false;

struct zsharedlanewalk {
  zlanewalk walk;
  ~zsharedlanewalk() { sharedwalkgone = true; }
};

zlanewalk* sharedlanewalk() {
  thread_local zsharedlanewalk shared;
  return sharedwalkgone ? nullptr : &shared.walk;
}

zlanewalk* takelanewalk() {
  zlanewalk* w = sharedlanewalk();
  if (w == nullptr || w->busy) w = new zlanewalk();
  w->busy = true;
  return w;
}

void givelanewalk(zlanewalk* w) {
  if (w != nullptr && w == sharedlanewalk()) w->busy = false;
  else delete w;
}

inline void asknode(const zitemtree* n) {
  __builtin_prefetch(n);
  __builtin_prefetch(&n->kind);
}

// The items of the leaves below root (not a leaf), lane by lane.
void walkbylanes(zitemtree* root, zlanewalk* w) {
  w->front.clear();
  w->front.push_back(root);
  for (int level = 0; level < 8 && w->front.size() < kLaneTarget; ++level) {
    w->below.clear();
    bool split = false;
    for (zitemtree* n : w->front) {
      if (isleaf(n)) {
        w->below.push_back(n);
        continue;
      }
      split = true;
      if (n->left != nullptr) {
        asknode(n->left);
        w->below.push_back(n->left);
      }
      if (n->right != nullptr) {
        asknode(n->right);
        w->below.push_back(n->right);
      }
    }
    w->front.swap(w->below);
    if (!split) break;
  }
  const size_t lanes = w->front.size();
  w->lanes = lanes;
  for (size_t k = 0; k < lanes; ++k) {
    w->stack[k].clear();
    w->found[k].clear();
    w->stack[k].push_back(w->front[k]);
  }
  for (size_t active = lanes; active != 0;) {
    active = 0;
    for (size_t k = 0; k < lanes; ++k) {
      std::vector<zitemtree*>& st = w->stack[k];
      if (st.empty()) continue;
      ++active;
      zitemtree* n = st.back();
      st.pop_back();
      if (isleaf(n)) {
        if (n->item != nullptr) w->found[k].push_back(n->item);
        continue;
      }
      if (n->right != nullptr) {
        asknode(n->right);
        st.push_back(n->right);
      }
      if (n->left != nullptr) {
        asknode(n->left);
        st.push_back(n->left);
      }
    }
  }
}

// Releases the nodes a few steps behind the walk that finds them, so that
// the records of the items due next are asked for while one is released.
class zbehindwalk {
 public:
  explicit zbehindwalk(bool freeitems) : freeitems_(freeitems) {}
  void add(const zlanewalk::zfound& f) {
    if (f.leaf && f.item != nullptr) {
      __builtin_prefetch(f.item, 1);
      __builtin_prefetch(reinterpret_cast<const char*>(f.item) + sizeof(zlineitem) - 1, 1);
    }
    if (count_ == kAhead) {
      release(ring_[head_]);
      ring_[head_] = f;
      head_ = (head_ + 1) % kAhead;
      return;
    }
    ring_[(head_ + count_++) % kAhead] = f;
  }
  void finish() {
    for (; count_ > 0; --count_, head_ = (head_ + 1) % kAhead) release(ring_[head_]);
  }

 private:
  static constexpr size_t kAhead = 8;
  void release(const zlanewalk::zfound& f) const {
    zitemtree* n = f.node;
    if (f.header) {
      freesechead(n->header);
      n->header = nullptr;
    }
    if (f.leaf && f.item != nullptr) {
      zitem* item = f.item;
      changeimageuse(item, -1);
      if (freeitems_) ideleteitem_impl(&item);
    }
    nodestore().give(n);
  }
  zlanewalk::zfound ring_[kAhead];
  size_t head_ = 0;
  size_t count_ = 0;
  bool freeitems_;
};

// Releases every node at and below root (not a leaf) in the order of the
// plain walk: for each section, its inner nodes (parent first, right before
// left), then its content from the right (a sub-section in its turn the same
// way), then its own node.
void releaseinorder(zitemtree* root, zlanewalk* w, bool freeitems) {
  zbehindwalk out(freeitems);
  w->work.clear();
  std::vector<zitemtree*>& walk = w->below;
  w->work.push_back({root, nullptr, false, false});
  while (!w->work.empty()) {
    const zlanewalk::zfound t = w->work.back();
    w->work.pop_back();
    zitemtree* n = t.node;
    if (t.leaf || t.item != nullptr) {
      // A leaf, or a section whose content went before it.
      out.add({n, t.leaf ? t.item : nullptr, t.leaf, t.header});
      continue;
    }
    const bool header = n->header != nullptr;
    if (isleaf(n)) {
      out.add({n, n->item, true, header});
      continue;
    }
    // Marked as opened by a non-null item (never read).
    w->work.push_back({n, reinterpret_cast<zitem*>(n), false, header});
    std::vector<zitemtree*>& content = w->content;
    content.clear();
    walk.clear();
    if (n->left != nullptr) walk.push_back(n->left);
    if (n->right != nullptr) walk.push_back(n->right);
    while (!walk.empty()) {
      zitemtree* q = walk.back();
      walk.pop_back();
      if (isleaf(q) || q->header != nullptr) {
        content.push_back(q);
        continue;
      }
      if (q->left != nullptr) {
        asknode(q->left);
        walk.push_back(q->left);
      }
      if (q->right != nullptr) {
        asknode(q->right);
        walk.push_back(q->right);
      }
      out.add({q, nullptr, false, false});
    }
    // The rightmost content is taken first; a leaf's item is noted now,
    // while the leaf is in the cache.
    for (size_t k = content.size(); k-- > 0;) {
      zitemtree* c = content[k];
      if (isleaf(c) && c->header == nullptr) w->work.push_back({c, c->item, true, false});
      else w->work.push_back({c, nullptr, false, false});
    }
  }
  out.finish();
}

void recomputeextents(zitemtree* node, zdoc_tag* doc, bool annotations) {
  if (node == nullptr) return;
  if (isleaf(node)) {
    zitem* item = node->item;
    if (item == nullptr) return;
    const bool measure =
        item->type == ITEM_TEXT || (annotations && item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
    if (measure) itemextent(doc, item, 1, &node->extent);
    return;
  }
  zitemtree* l = node->left;
  zitemtree* r = node->right;
  if (l != nullptr) recomputeextents(l, doc, annotations);
  if (r != nullptr) recomputeextents(r, doc, annotations);
  if (l != nullptr && r != nullptr) {
    childrenextent(l, r, &node->extent);
  } else if (l != nullptr) {
    node->extent = l->extent;
  } else if (r != nullptr) {
    node->extent = r->extent;
  }
}

// Union over the leaves of a document tree of the items placed by t.
void transformedtreeextent(const zitemtree* node, const ztransform_tag* t, zsize_tag* dest) {
  if (node == nullptr) return;
  if (node->kind == TREE_INCLUDE) {
    zsize_tag box;
    itransextent_impl(t, &node->extent, &box);
    unionextent(&box, dest);
    return;
  }
  if (isleaf(node)) {
    const zitem* item = node->item;
    if (item == nullptr || item->type == ITEM_CONLINE || item->type == ITEM_MASK) return;
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return;
    itranspitem_impl(t, copy);
    zsize_tag box;
    itemextent(nullptr, copy, 1, &box);
    ideleteitem_impl(&copy);
    unionextent(&box, dest);
    return;
  }
  transformedtreeextent(node->left, t, dest);
  transformedtreeextent(node->right, t, dest);
}

}  // namespace

// --- Node and header making

namespace {

// A node with stale contents: the caller sets every field.
inline zitemtree* takerawnode() { return static_cast<zitemtree*>(nodestore().take()); }

// A zeroed node whose extent the caller sets.
inline zitemtree* takenode() {
  zitemtree* n = takerawnode();
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  return n;
}

}  // namespace

zitemtree* newtreenode() {
  zitemtree* n = takenode();
  clearextent(&n->extent);
  return n;
}

zsechead* newsechead() {
  zsechead* h = headerpool;
  if (h != nullptr) {
    headerpool = reinterpret_cast<zsechead*>(h->parentnode);
  } else {
    h = allocrecord<zsechead>();
  }
  std::memset(static_cast<void*>(h), 0, sizeof *h);
  // A pooled header can come back at an address a record still remembers.
  h->edits = editepoch;
  return h;
}

namespace {

// Stamps the headers from n up; false once a header already stamped in this
// epoch is met: its own enclosing sections were stamped then (they change
// only by edits that mark again), so the walk may stop there.
inline bool stampfrom(const zitemtree* n) {
  for (; n != nullptr; n = n->parent) {
    zsechead* h = n->header;
    if (h == nullptr) continue;
    if (h->edits == editepoch) return false;
    h->edits = editepoch;
  }
  return true;
}

// Stamps the node's own header whatever it holds: the node may just have
// been moved below new sections.
inline void stampnode(const zitemtree* node) {
  if (node->header != nullptr) node->header->edits = editepoch;
}

}  // namespace

void touchtreenode(const zitemtree* node) {
  if (node == nullptr) return;
  stampnode(node);
  stampfrom(node->parent);
}

uint32_t treeeditstamp(const zitemtree* section) {
  return section != nullptr && section->header != nullptr ? section->header->edits : 0;
}

void markedits() {
  ++editepoch;
  if (editepoch == 0) editepoch = 1;
}

zitemtree* newnamedtreenode(const char* name) {
  zitemtree* n = newtreenode();
  n->kind = TREE_SECTION;
  n->header = newsechead();
  copypadded(n->header->name, name, false);
  return n;
}

namespace {

// Most leaves of a design hold lines: filled field by field.
inline zitemtree* lineleaf(zitemtree* n, zitem* item) {
  n->parent = nullptr;
  n->item = item;
  n->right = nullptr;
  n->header = nullptr;
  const zgeomline* g = &asline(item)->geom;
  if (g->radius <= 0.0f) endsextent(g, &n->extent);
  else segmentextent(g, &n->extent);
  n->firstnum = n->lastnum = static_cast<int16_t>(ashdr(item)->itemnum);
  n->kind = TREE_LEAF;
  n->hasconstr = 0;
  return n;
}

}  // namespace

void makelineleaves(zitem* const* lines, int count, zitemtree** leaves) {
  if (count <= 0) return;
  nodestore().take(reinterpret_cast<void**>(leaves), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) lineleaf(leaves[i], lines[i]);
}

zitemtree* makeitemnode(zdoc_tag* doc, zitem** slot) {
  zitem* item = *slot;
  if (item->type == ITEM_LINE) return lineleaf(takerawnode(), item);
  zitemtree* n = newtreenode();
  const int16_t number = static_cast<int16_t>(getitemnumber(item));
  switch (item->type) {
    case ITEM_SECTION: {
      zsectionitem* s = assection(item);
      n->extent = s->extent;
      n->header = newsechead();
      if (s->include != 0 && s->u.filename[0] != '\0') {
        n->kind = TREE_INCLUDE;
        char filename[sizeof s->u.filename];
        std::memcpy(filename, s->u.filename, sizeof filename);
        filename[sizeof filename - 1] = '\0';
        makeincludeplacement(n, filename, &s->placement, doc);
      } else {
        n->kind = TREE_SECTION;
        n->header->stroke = s->u.sub.strokecode;
        n->header->strokewidth = s->u.sub.strokewidth;
      }
      std::memcpy(n->header->name, s->name, sizeof s->name);
      n->header->classcode = s->typecode;
      n->header->parentnode = nullptr;
      ideleteitem_impl(slot);
      break;
    }
    case ITEM_CONLINE:
    case ITEM_MASK:
      n->kind = TREE_LEAF;
      n->hasconstr = 1;
      n->item = item;
      break;
    case ITEM_IMAGE:
      n->kind = TREE_LEAF;
      itemextent(nullptr, item, 1, &n->extent);
      changeimageuse(item, 1);
      n->item = item;
      break;
    default:
      n->kind = TREE_LEAF;
      itemextent(nullptr, item, 1, &n->extent);
      n->item = item;
      break;
  }
  n->firstnum = number;
  n->lastnum = number;
  return n;
}

zitemtree* newitemnodecurdoc(zitem** slot) { return makeitemnode(getcurdoc(), slot); }

zitem* sectionitemfromnode(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return nullptr;
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  const zsechead* h = node->header;
  s->itemnum = static_cast<uint16_t>(node->firstnum);
  s->typecode = h->classcode;
  s->extent = node->extent;
  std::memcpy(s->name, h->name, sizeof s->name);
  s->placement = identitytrans;
  if (h->placement != nullptr) {
    s->include = 1;
    s->placement = h->placement->transform;
    std::memset(s->u.filename, 0, sizeof s->u.filename);
    if (h->placement->document != nullptr) {
      std::strncpy(s->u.filename, h->placement->document->docfilename, sizeof s->u.filename - 1);
    }
  } else {
    s->include = 0;
    s->u.sub.strokecode = h->stroke;
    s->u.sub.strokewidth = h->strokewidth;
  }
  return item;
}

// --- Insertion

zitemtree* inserttreenode(zitemtree** rootslot, zitemtree* n) {
  if (rootslot == nullptr || n == nullptr) return n;
  if (*rootslot == nullptr) {
    *rootslot = n;
    n->parent = nullptr;
    return n;
  }
  zitemtree* q = *rootslot;
  bool atroot = true;
  for (;;) {
    zitemtree* l = leftnode(q);
    zitemtree* r = rightnode(q);
    int16_t lo;
    int16_t hi;
    if (atroot) {
      lo = l != nullptr ? l->firstnum : q->firstnum;
      hi = r != nullptr ? r->lastnum : lo;
    } else {
      lo = q->firstnum;
      hi = q->lastnum;
    }
    const bool before = n->lastnum < lo;
    const bool after = hi < n->firstnum;
    zitemtree* next = nullptr;

    if (l != nullptr && r != nullptr) {
      const int16_t leftspan = static_cast<int16_t>(l->lastnum - lo);
      const int16_t rightspan = static_cast<int16_t>(hi - r->firstnum);
      if (before) {
        if (atroot || (q->header == nullptr && leftspan < rightspan)) {
          next = l;
        } else {
          splittreenode(q, n, true);
        }
      } else if (after) {
        if (atroot || (q->header == nullptr && rightspan < leftspan)) {
          next = r;
        } else {
          splittreenode(q, n, false);
        }
      } else {
        next = l->lastnum < n->firstnum ? r : l;
      }
    } else if (isleaf(q) || l != nullptr) {
      // Only a left child (a leaf's item counts as one).
      if (atroot && !isleaf(q)) {
        if (before) {
          q->right = q->left;
          q->left = n;
        } else {
          q->right = n;
        }
        n->parent = q;
        updateancestors(n);
      } else {
        splittreenode(q, n, before);
      }
    } else if (atroot) {
      // An empty section takes the node, or the children of a whole tree.
      q->extent = n->extent;
      q->hasconstr = n->hasconstr;
      if (n->kind > TREE_INNER) q->kind = TREE_SECTION;
      if (isleaf(n) || n->header != nullptr) {
        q->left = n;
        n->parent = q;
      } else {
        q->left = n->left;
        q->right = n->right;
        if (q->left != nullptr) q->left->parent = q;
        if (q->right != nullptr) q->right->parent = q;
        if (q->header == nullptr) {
          q->firstnum = n->firstnum;
          q->lastnum = n->lastnum;
        }
        zitemtree* gone = n;
        pooltreenode(&gone);
        updateancestors(q);
        return nullptr;
      }
    } else {
      splittreenode(q, n, before);
    }

    if (n->kind > TREE_INNER) q->kind = TREE_SECTION;
    if (next == nullptr) return n;
    q = next;
    atroot = false;
  }
}

void updateancestors(zitemtree* node) {
  if (node == nullptr) return;
  stampnode(node);
  // The walk stamps the headers it passes and, where it stops early, goes on
  // alone to the stamps above (see touchtreenode).
  bool stamping = true;
  bool kindmoving = true;
  bool extentmoving = true;
  bool numbersmoving = true;
  bool constrmoving = true;
  zitemtree* p = node->parent;
  for (; p != nullptr; p = p->parent) {
    if (!(kindmoving || extentmoving || numbersmoving || constrmoving)) break;
    if (stamping && p->header != nullptr) {
      if (p->header->edits == editepoch) stamping = false;
      else p->header->edits = editepoch;
    }
    zitemtree* l = leftnode(p);
    zitemtree* r = rightnode(p);
    if (l == nullptr || r == nullptr) {
      zitemtree* only = l != nullptr ? l : r;
      if (only != nullptr) {
        p->extent = only->extent;
        p->hasconstr = only->hasconstr;
        p->kind = (only->kind < TREE_SECTION && p->header == nullptr) ? TREE_INNER : TREE_SECTION;
      } else {
        clearextent(&p->extent);
        p->hasconstr = 0;
      }
      numbersmoving = false;
      continue;
    }
    if (kindmoving) {
      const int32_t kind =
          (p->header != nullptr || l->kind >= TREE_SECTION || r->kind >= TREE_SECTION) ? TREE_SECTION : TREE_INNER;
      if (kind == p->kind) {
        kindmoving = false;
      } else {
        p->kind = kind;
      }
    }
    if (extentmoving) {
      zsize_tag e;
      childrenextent(l, r, &e);
      if (sameextent(e, p->extent)) {
        extentmoving = false;
      } else {
        p->extent = e;
      }
    }
    if (numbersmoving) {
      if (p->header != nullptr) {
        numbersmoving = false;
      } else if (p->firstnum == l->firstnum && p->lastnum == r->lastnum) {
        numbersmoving = false;
      } else {
        p->firstnum = l->firstnum;
        p->lastnum = r->lastnum;
      }
    }
    if (constrmoving) {
      const uint8_t c = (l->hasconstr != 0 || r->hasconstr != 0) ? 1 : 0;
      if (c == p->hasconstr) {
        constrmoving = false;
      } else {
        p->hasconstr = c;
      }
    }
  }
  if (stamping) stampfrom(p);
}

void ijointree_impl(zitemtree* node, zitemtree* root) {
  if (node == nullptr || root == nullptr) return;
  zitemtree* slot = root;
  zitemtree* placed = inserttreenode(&slot, node);
  if (placed == nullptr) {
    // The whole tree's children now belong to the root.
    topsectionsto(root, root);
    return;
  }
  updateancestors(placed);
  if (placed->header != nullptr) {
    placed->header->parentnode = root;
  } else {
    topsectionsto(placed, root);
  }
}

void additemnode(zdoc_tag* doc, zitem* item, zitemtree* section, zitemtree** result) {
  if (result != nullptr) *result = nullptr;
  if (item == nullptr || section == nullptr) return;
  const bool image = item->type == ITEM_IMAGE;
  zitem* slot = item;
  zitemtree* n = makeitemnode(doc, &slot);
  if (image && section->header != nullptr && section->header->classcode == kSectionClassImages) {
    n->extent = section->extent;
  }
  ijointree_impl(n, section);
  if (doc != nullptr) doc->tempitems = 0;
  if (result != nullptr) *result = n;
}

void treeadditemcur(zitem* item, zitemtree* section, zitemtree** result) {
  additemnode(getcurdoc(), item, section, result);
}

void addsectionnode(zitemtree* node, const char* name, int number, zitemtree* root) {
  if (node == nullptr) return;
  if (node->header == nullptr) {
    if (isleaf(node) && node->item == nullptr) {
      // A fresh node holds nothing yet: an empty section, not a leaf.
      node->kind = TREE_INNER;
      node->left = nullptr;
      node->right = nullptr;
    } else if (isleaf(node)) {
      zitemtree* child = newtreenode();
      child->kind = TREE_LEAF;
      child->extent = node->extent;
      child->hasconstr = node->hasconstr;
      child->firstnum = node->firstnum;
      child->lastnum = node->lastnum;
      child->item = node->item;
      child->parent = node;
      node->left = child;
      node->right = nullptr;
    }
    node->header = newsechead();
  }
  zsechead* h = node->header;
  touchtreenode(node);
  copypadded(h->name, name, true);
  if (h->placement != nullptr) {
    // A section made from an include no longer places its document.
    zplacement* p = h->placement;
    h->placement = nullptr;
    if (p->document != nullptr) --p->document->usecount;
    poolplacement(p);
  }
  h->parentnode = nullptr;
  node->kind = TREE_SECTION;
  node->firstnum = static_cast<int16_t>(number);
  node->lastnum = static_cast<int16_t>(number);
  if (root != nullptr) ijointree_impl(node, root);
}

zitemtree* addincludenode(const zitem* sectionitem, zdoc_tag* doc, zitemtree* section) {
  if (sectionitem == nullptr || sectionitem->type != ITEM_SECTION) return nullptr;
  const zsectionitem* s = assection(sectionitem);
  zitemtree* n = newtreenode();
  n->kind = TREE_INCLUDE;
  n->extent = s->extent;
  n->firstnum = static_cast<int16_t>(s->itemnum);
  n->lastnum = n->firstnum;
  n->header = newsechead();
  std::memcpy(n->header->name, s->name, sizeof s->name);
  n->header->classcode = s->typecode;
  zplacement* p = newplacement();
  p->transform = s->placement;
  p->document = doc;
  n->header->placement = p;
  if (doc != nullptr) {
    ++doc->usecount;
    includeextent(doc, n, p);
  }
  if (section != nullptr) ijointree_impl(n, section);
  return n;
}

void addnextnumbered(zdoc_tag* doc, zitem* item, int* counter, zitemtree** rootslot) {
  if (item == nullptr || counter == nullptr || rootslot == nullptr) return;
  ++*counter;
  if (item->type >= ITEM_LINE && item->type <= ITEM_FILEWIN) ashdr(item)->itemnum = static_cast<uint16_t>(*counter);
  if (*rootslot == nullptr) {
    zitem* slot = item;
    *rootslot = makeitemnode(doc, &slot);
  } else {
    zitemtree* added = nullptr;
    additemnode(doc, item, *rootslot, &added);
  }
}

namespace {

// The balanced tree over nodes[lo, hi): halves become the two children of a
// headerless inner node; one node stands for itself. Inner nodes are
// taken after their children: a released tree gives its nodes back in the
// reverse of that order (see freesubtree), so the next read of the same
// design walks its memory forwards again.
// A long run lies beyond the caches: the leaves a little further along, which
// the build reaches in index order, are fetched while this part is built.
constexpr int kBuildAhead = 16;

// A new headerless inner node over two subtrees; every field is set here
// (its parent by the caller).
inline zitemtree* joinnodes(zitemtree* q, zitemtree* l, zitemtree* r) {
  l->parent = q;
  r->parent = q;
  q->left = l;
  q->right = r;
  q->header = nullptr;
  q->kind = static_cast<uint8_t>((l->kind >= TREE_SECTION || r->kind >= TREE_SECTION) ? TREE_SECTION : TREE_INNER);
  childrenextent(l, r, &q->extent);
  q->hasconstr = (l->hasconstr | r->hasconstr) != 0 ? 1 : 0;
  q->firstnum = l->firstnum;
  q->lastnum = r->lastnum;
  return q;
}

// The next run of records for new nodes, at most kNodeRun of the `owed`
// still to come; how many.
constexpr int kNodeRun = 64;
[[gnu::noinline]] int takenoderun(void** run, int* owed) {
  const int n = *owed < kNodeRun ? *owed : kNodeRun;
  nodestore().take(run, static_cast<size_t>(n));
  *owed -= n;
  return n;
}

// The same tree the halving recursion gives (the first half takes the odd
// node; a node is made after both its subtrees), built with a stack of the
// first halves waiting for their second: the build makes an inner node per
// item, and a call per node cost as much as the node. Runs of up to
// kSmallRun are joined at once, which spares the stack for most nodes.
constexpr int kSmallRun = 7;
zitemtree* balancednodes(zitemtree* const* nodes, int lo, int hi, int count) {
  // The inner nodes (one fewer than the leaves) come from the pool a run at
  // a time, in the order they are joined.
  void* run[kNodeRun];
  int owed = hi - lo - 1;
  int inrun = 0;
  int used = 0;
  auto next = [&] {
    if (used == inrun) {
      inrun = takenoderun(run, &owed);
      used = 0;
    }
    return static_cast<zitemtree*>(run[used++]);
  };
  auto leaf = [nodes, count](int i) {
    if (i + kBuildAhead < count) __builtin_prefetch(nodes[i + kBuildAhead], 1);
    return nodes[i];
  };
  // Runs of up to kSmallRun are built without the stack, each subtree in a
  // statement of its own: a node is taken only after its subtrees.
  auto upto3 = [&](int i, int n) __attribute__((always_inline)) {
    zitemtree* a = leaf(i);
    if (n == 1) return a;
    zitemtree* b = leaf(i + 1);
    a = joinnodes(next(), a, b);
    if (n == 2) return a;
    b = leaf(i + 2);
    return joinnodes(next(), a, b);
  };
  auto smalltree = [&](int i, int n) __attribute__((always_inline)) {
    if (n <= 3) return upto3(i, n);
    const int h = (n + 1) / 2;
    zitemtree* a = upto3(i, h < 4 ? h : 2);
    if (h == 4) {
      zitemtree* a2 = upto3(i + 2, 2);
      a = joinnodes(next(), a, a2);
    }
    zitemtree* b = upto3(i + h, n - h);
    return joinnodes(next(), a, b);
  };
  struct waiting {
    zitemtree* first;  // the first half once built
    int mid, hi;       // the second half
  };
  // The halves shrink from 2^31 to 8: at most 29 wait at once.
  waiting stack[32];
  int depth = 0;
  for (;;) {
    while (hi - lo > kSmallRun) {
      const int mid = lo + (hi - lo + 1) / 2;
      stack[depth++] = {nullptr, mid, hi};
      hi = mid;
    }
    zitemtree* built = smalltree(lo, hi - lo);
    for (;;) {
      if (depth == 0) return built;
      waiting& w = stack[depth - 1];
      if (w.first == nullptr) {
        w.first = built;
        lo = w.mid;
        hi = w.hi;
        break;
      }
      built = joinnodes(next(), w.first, built);
      --depth;
    }
  }
}

}  // namespace

bool buildsectioncontent(zitemtree* section, zitemtree* const* nodes, int count, bool ordered) {
  if (section == nullptr || isleaf(section) || section->left != nullptr || section->right != nullptr) return false;
  if (count <= 0) return true;
  if (!ordered) {
    // One pass reads each node for the order check and notes whether any is
    // a section; only then is a second pass needed.
    bool sections = nodes[0]->header != nullptr;
    for (int i = 1; i < count; ++i) {
      if (i + kBuildAhead < count) __builtin_prefetch(nodes[i + kBuildAhead]);
      const zitemtree* n = nodes[i];
      if (!(n->lastnum >= n->firstnum && nodes[i - 1]->lastnum < n->firstnum)) return false;
      sections = sections || n->header != nullptr;
    }
    if (sections)
      for (int i = 0; i < count; ++i) {
        if (nodes[i]->header != nullptr) nodes[i]->header->parentnode = section;
      }
  }
  if (count == 1) {
    zitemtree* only = nodes[0];
    only->parent = section;
    section->left = only;
    section->right = nullptr;
    section->extent = only->extent;
    section->hasconstr = only->hasconstr;
    section->kind = (only->kind < TREE_SECTION && section->header == nullptr) ? TREE_INNER : TREE_SECTION;
  } else {
    const int mid = (count + 1) / 2;
    zitemtree* l = mid == 1 ? nodes[0] : balancednodes(nodes, 0, mid, count);
    zitemtree* r = count - mid == 1 ? nodes[mid] : balancednodes(nodes, mid, count, count);
    l->parent = section;
    r->parent = section;
    section->left = l;
    section->right = r;
    section->kind = (section->header != nullptr || l->kind >= TREE_SECTION || r->kind >= TREE_SECTION)
                        ? TREE_SECTION
                        : TREE_INNER;
    childrenextent(l, r, &section->extent);
    section->hasconstr = (l->hasconstr != 0 || r->hasconstr != 0) ? 1 : 0;
    if (section->header == nullptr) {
      section->firstnum = l->firstnum;
      section->lastnum = r->lastnum;
    }
  }
  // The section's own ancestors (when it already lies in a tree) follow.
  updateancestors(section);
  return true;
}

zitemtree* wrapsectioncontent(zitemtree* section) {
  if (section == nullptr || isleaf(section)) return nullptr;
  touchtreenode(section);
  zitemtree* inner = newtreenode();
  inner->kind = TREE_SECTION;
  inner->extent = section->extent;
  inner->hasconstr = section->hasconstr;
  inner->left = section->left;
  inner->right = section->right;
  inner->firstnum = 100;
  inner->lastnum = 100;
  inner->parent = section;
  inner->header = newsechead();
  copypadded(inner->header->name, "P1", false);
  inner->header->classcode = section->header != nullptr ? section->header->classcode : 0;
  inner->header->parentnode = section;
  section->left = inner;
  section->right = nullptr;
  // The moved nodes and sub-sections hang below the new section now: a walk
  // up from them must pass it.
  fixparentlinks(inner->left, inner, inner);
  fixparentlinks(inner->right, inner, inner);
  return inner;
}

// --- Removal

void unlinktreenode(zitemtree* node) {
  if (node == nullptr) return;
  zitemtree* p = node->parent;
  if (p != nullptr) {
    zitemtree* s = p->left == node ? p->right : p->left;
    if (s == nullptr) {
      p->left = nullptr;
      p->right = nullptr;
      clearextent(&p->extent);
      p->hasconstr = 0;
    } else if (p->header == nullptr) {
      zitemtree* keepparent = p->parent;
      *p = *s;
      p->parent = keepparent;
      if (!isleaf(p)) {
        if (p->left != nullptr) p->left->parent = p;
        if (p->right != nullptr) p->right->parent = p;
      }
      if (s->header != nullptr) {
        movesectionrefs(s, p);
        topsectionsto(p, p);
      }
      pooltreenode(&s);
    } else {
      p->extent = s->extent;
      p->hasconstr = s->hasconstr;
      if (isleaf(s) || s->header != nullptr) {
        p->left = s;
        p->right = nullptr;
      } else {
        p->left = s->left;
        p->right = s->right;
        if (p->left != nullptr) p->left->parent = p;
        if (p->right != nullptr) p->right->parent = p;
        pooltreenode(&s);
      }
    }
    updateancestors(p);
  }
  node->parent = nullptr;
  if (node->header != nullptr) node->header->parentnode = nullptr;
}

void cleartreenode(zitemtree* node) {
  if (node == nullptr) return;
  touchtreenode(node);
  if (isleaf(node)) {
    if (node->item != nullptr) {
      changeimageuse(node->item, -1);
      ideleteitem_impl(&node->item);
    }
    node->kind = TREE_INNER;
    node->left = nullptr;
    node->right = nullptr;
    return;
  }
  freesubtree(&node->left, true);
  freesubtree(&node->right, true);
}

void freeleafnode(zitemtree** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zitemtree* n = *slot;
  touchtreenode(n->parent);
  if (n->header != nullptr) freesechead(n->header);
  n->header = nullptr;
  if (isleaf(n) && n->item != nullptr) {
    changeimageuse(n->item, -1);
    ideleteitem_impl(&n->item);
  }
  pooltreenode(slot);
}

void ideletetree_impl(zitemtree** slot) { freesubtree(slot, true); }

void releasetree(zitemtree** slot) { freesubtree(slot, false); }

void freesechead(zsechead* header) {
  if (header == nullptr) return;
  if (zplacement* p = header->placement) {
    header->placement = nullptr;
    zdoc_tag* doc = p->document;
    if (doc != nullptr) {
      --doc->usecount;
      if (doc->usecount <= 0 && doc->dockind == 2) deletedoc(doc);
    }
    poolplacement(p);
  }
  header->parentnode = reinterpret_cast<zitemtree*>(headerpool);
  headerpool = header;
}

void pooltreenode(zitemtree** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  nodestore().give(*slot);
  *slot = nullptr;
}

// --- Walks

// The items are linked in tree order after a walk by lanes (see
// walkbylanes): each link is a write into a scattered item, so the items
// some steps ahead are asked for while the current one is linked.
constexpr int kSmallTreeDepth = 6;

void flattentree(zitemtree* node, zitem** headtail) {
  if (node == nullptr) return;
  zitem* head = headtail[0];
  zitem* tail = headtail[1];
  auto link = [&](zitem* item) {
    if (head == nullptr) head = item;
    else tail->next = item;
    tail = item;
  };
  // A small tree (a short leftmost path) is walked as it is: lanes pay
  // only where the nodes are many.
  int depth = 0;
  for (const zitemtree* n = node; !isleaf(n) && n->left != nullptr && depth <= kSmallTreeDepth; n = n->left) ++depth;
  if (isleaf(node)) {
    if (node->item != nullptr) link(node->item);
  } else if (depth <= kSmallTreeDepth) {
    zitemtree* stack[2 * kSmallTreeDepth + 8];
    std::vector<zitemtree*> more;  // a lopsided tree's overflow
    int top = 0;
    stack[top++] = node;
    while (top > 0 || !more.empty()) {
      zitemtree* n;
      if (!more.empty()) {
        n = more.back();
        more.pop_back();
      } else {
        n = stack[--top];
      }
      if (isleaf(n)) {
        if (n->item != nullptr) link(n->item);
        continue;
      }
      for (zitemtree* c : {n->right, n->left}) {
        if (c == nullptr) continue;
        if (more.empty() && top < static_cast<int>(std::size(stack))) stack[top++] = c;
        else more.push_back(c);
      }
    }
  } else {
    zlanewalk* w = takelanewalk();
    walkbylanes(node, w);
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < w->lanes; ++k) {
      const std::vector<zitem*>& items = w->found[k];
      const size_t count = items.size();
      for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(items[i + kAhead], 1);
        link(items[i]);
      }
    }
    givelanewalk(w);
  }
  headtail[0] = head;
  headtail[1] = tail;
}

zitem* gettreeitems(zitemtree* tree, zitem** result) {
  zitem* headtail[2] = {nullptr, nullptr};
  flattentree(tree, headtail);
  if (headtail[1] != nullptr) headtail[1]->next = nullptr;
  if (result != nullptr) *result = headtail[0];
  return headtail[0];
}

void refreshincludeextents(zitemtree* node) {
  if (node == nullptr) return;
  if (node->kind == TREE_INCLUDE) {
    zplacement* p = node->header != nullptr ? node->header->placement : nullptr;
    if (p != nullptr && p->document != nullptr && p->document->rootsection != nullptr) {
      includeextent(p->document, node, p);
      updateancestors(node);
    }
    return;
  }
  if (node->kind != TREE_SECTION) return;
  refreshincludeextents(node->left);
  refreshincludeextents(node->right);
}

void recomputetextextents(zitemtree* node, zdoc_tag* doc) { recomputeextents(node, doc, false); }

void recomputeannotextents(zitemtree* node, zdoc_tag* doc) { recomputeextents(node, doc, true); }

void fixemptysectionextents(zitemtree* node, zdoc_tag* doc) {
  if (node == nullptr || (node->kind != TREE_SECTION && node->kind != TREE_INCLUDE)) return;
  if (isextentempty(&node->extent)) {
    recomputetextextents(node, doc);
    updateancestors(node);
  }
  if (node->kind == TREE_SECTION) {
    fixemptysectionextents(node->left, doc);
    fixemptysectionextents(node->right, doc);
  }
}

// --- Parent repair

void setsubsectionparents(zitemtree* node, zitemtree* section) {
  if (node == nullptr) return;
  if (node->header != nullptr) {
    node->header->parentnode = section;
    return;
  }
  if (isleaf(node)) return;
  setsubsectionparents(node->left, section);
  setsubsectionparents(node->right, section);
}

void fixparentlinks(zitemtree* node, zitemtree* parent, zitemtree* section) {
  if (node == nullptr) return;
  node->parent = parent;
  if (node->header != nullptr) {
    node->header->parentnode = section;
    section = node;
  }
  if (isleaf(node)) return;
  fixparentlinks(node->left, node, section);
  fixparentlinks(node->right, node, section);
}

void fixtreeparents(zitemtree* node) {
  if (node == nullptr || isleaf(node)) return;
  zitemtree* section = node;
  while (section != nullptr && section->header == nullptr) section = section->parent;
  if (section == nullptr) section = node;
  fixparentlinks(node->left, node, section);
  fixparentlinks(node->right, node, section);
}

// --- Pools

void freenodepool() {
  // Every node lies in a slab of the pool, whether free or still held.
  delete nodepool;
  nodepool = nullptr;
}

void freesecheadpool() {
  // Pooled headers dropped their placements when they were released.
  while (headerpool != nullptr) {
    zsechead* next = reinterpret_cast<zsechead*>(headerpool->parentnode);
    std::free(headerpool);
    headerpool = next;
  }
}

void freeplacementpool() {
  while (placementpool != nullptr) {
    zplacement* next = reinterpret_cast<zplacement*>(placementpool->document);
    std::free(placementpool);
    placementpool = next;
  }
}

int pooledtreenodes() { return nodepool != nullptr ? static_cast<int>(nodepool->released()) : 0; }

void reservetreenodes(size_t count) { (void)nodestore().reserve(count); }

size_t treenoderoom() { return nodestore().capacity() - nodestore().held(); }

// --- Placed documents

zplacement* makeincludeplacement(zitemtree* node, const char* filename, const ztransform_tag* t,
                                 zdoc_tag* family) {
  zplacement* p = newplacement();
  zdoc_tag* doc = addembeddoc(family != nullptr ? family : getcurdoc(), filename);
  p->document = doc;
  p->transform = t != nullptr ? *t : identitytrans;
  if (node != nullptr) {
    if (node->header == nullptr) node->header = newsechead();
    node->header->placement = p;
    includeextent(doc, node, p);
  }
  if (doc != nullptr) ++doc->usecount;
  return p;
}

void includeextent(zdoc_tag* doc, zitemtree* node, const zplacement* placement) {
  if (doc == nullptr || node == nullptr || placement == nullptr || doc->rootsection == nullptr) return;
  const ztransform_tag* t = &placement->transform;
  if (std::fabs(t->m11) > 1e-5f && std::fabs(t->m12) > 1e-5f) {
    zsize_tag e;
    clearextent(&e);
    transformedtreeextent(doc->rootsection, t, &e);
    node->extent = e;
  } else {
    itransextent_impl(t, &doc->rootsection->extent, &node->extent);
  }
}

void setembeddocname(zdoc_tag* doc, const char* filename) {
  if (doc == nullptr) return;
  std::memset(doc->docfilename, 0, sizeof doc->docfilename);
  if (filename != nullptr) std::strncpy(doc->docfilename, filename, sizeof doc->docfilename - 1);
  doc->rootsection = nullptr;
  doc->usecount = 1;
  doc->docchainnext = nullptr;
}
