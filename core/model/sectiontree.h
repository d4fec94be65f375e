// The section tree of a document: two-child nodes per section whose leaves
// hold the items; sub-sections and includes are single nodes with a header.
//
// Inside one section the nodes are ordered by item number and carry the
// extent and the number range of everything below them, so that walks can
// skip subtrees outside a window and find an item by number in logarithmic
// time. A section's children number a space of their own: a node with a
// header never takes its children's numbers.
//
// Nodes, headers and placements come from process-wide free lists without
// locks; the lists are released only at core shutdown (freenodepool,
// freesecheadpool, freeplacementpool).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zdoc_tag;
struct zsechead;

// Node kinds.
constexpr int32_t TREE_LEAF = 0;      // holds one item
constexpr int32_t TREE_INNER = 1;     // inner node with leaves only below
constexpr int32_t TREE_SECTION = 2;   // section node, or a section or include below
constexpr int32_t TREE_INCLUDE = 3;   // a placed document

// Class code whose node extent stands for its parent's when a leaf is beside it.
constexpr int16_t kSectionClassOwnExtent = 991;
// Class code of the sections that hold raster images.
constexpr int16_t kSectionClassImages = 992;

// Laid out without padding (56 bytes): a big design holds two nodes per
// item, so every byte here is memory and cache traffic of loads and walks.
struct zitemtree {
  zitemtree* parent;     // none at a root
  union {
    zitemtree* left;     // first child (inner, section and include nodes)
    zitem* item;         // the item a leaf owns
  };
  zitemtree* right;      // second child; none for leaves
  zsechead* header;      // section and include nodes only
  zsize_tag extent;      // union of everything below; empty for construction items
  int16_t firstnum;      // lowest number below; own number for leaves, sections, includes
  int16_t lastnum;       // highest number below; = firstnum for leaves, sections, includes
  uint8_t kind;          // TREE_...
  uint8_t hasconstr;     // a construction line (9) or mask (10) lies below
};

// Every entry of a section in number order: its leaves and the nodes of its
// sub-sections and includes, without descending into them.
template <typename F>
void foreachsectionentry(zitemtree* section, F&& fn) {
  struct walk {
    static void node(zitemtree* n, F& f) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF || n->header != nullptr) {
        f(n);
        return;
      }
      node(n->left, f);
      node(n->right, f);
    }
  };
  if (section == nullptr || section->kind == TREE_LEAF) return;
  walk::node(section->left, fn);
  walk::node(section->right, fn);
}

struct zplacement {
  ztransform_tag transform;  // included coordinates -> holding section's coordinates
  zdoc_tag* document;        // the embedded document (one use of it is held)
};

struct zsechead {
  char name[10];         // blank-padded, no terminator
  int16_t classcode;     // 700-799, 900-1999 group classes; 991, 992 see above
  int16_t stroke;        // graphics: units digit stroked, tens digit filled
  float strokewidth;
  uint32_t edits;        // edit stamp: see touchtreenode
  zplacement* placement; // includes only
  zitemtree* parentnode; // the section node holding this section; none for a root
};

static_assert(sizeof(zsechead) == 40, "the edit stamp lives in the header's padding");

// --- Edit stamps
// Every edit of a tree, of the items its leaves own and of its headers marks
// the sections holding it, so that a record computed from a section (say,
// the numbering of its pieces) can tell that nothing below the section moved
// without walking it. The model's own edits mark: insertion, removal,
// clearing and building of content, and updateancestors, which every
// in-place change of a leaf's item ends in to keep the extents right (a
// change that cannot move an extent, such as a new rule type or a renamed
// header, calls touchtreenode itself).
//
// A stamp is an epoch number: markedits() closes the current epoch and
// returns it; a header whose stamp still equals a number read before that
// call has seen no edit below it since.
// Marks the node's own header (when it has one) and every enclosing
// section's.
void touchtreenode(const zitemtree* node);
// The stamp of a section's header; 0 for a node without one.
uint32_t treeeditstamp(const zitemtree* section);
// Closes the current epoch: stamps read before this call change with the
// next edit below their sections.
void markedits();

// --- Node and header making
zitemtree* newtreenode();
zsechead* newsechead();
zitemtree* newnamedtreenode(const char* name);
// The node for one item; a section reference item is consumed (freed) and
// its slot cleared.
zitemtree* makeitemnode(zdoc_tag* doc, zitem** slot);
// The leaves of `count` line items (what makeitemnode makes for each), in
// their order: a reader making lines by the thousand makes their leaves in
// one call.
void makelineleaves(zitem* const* lines, int count, zitemtree** leaves);
zitemtree* newitemnodecurdoc(zitem** slot);
// A new section reference item (type 2) describing a section or include node.
zitem* sectionitemfromnode(const zitemtree* node);

// --- Insertion
// Places the node below the root held in the slot (an empty slot takes the
// node as its root); the caller runs updateancestors and sets a header's
// parentnode. Returns the node, or none when a whole headerless tree landed
// in an empty root: its children then belong to the root and the node went
// back to the pool.
zitemtree* inserttreenode(zitemtree** rootslot, zitemtree* node);
void updateancestors(zitemtree* node);
void ijointree_impl(zitemtree* node, zitemtree* root);
void additemnode(zdoc_tag* doc, zitem* item, zitemtree* section, zitemtree** result);
void treeadditemcur(zitem* item, zitemtree* section, zitemtree** result);
void addsectionnode(zitemtree* node, const char* name, int number, zitemtree* root);
zitemtree* addincludenode(const zitem* sectionitem, zdoc_tag* doc, zitemtree* section);
void addnextnumbered(zdoc_tag* doc, zitem* item, int* counter, zitemtree** rootslot);
// Gives an empty section the nodes (leaves, sections, includes not yet in
// any tree) in one pass, as a balanced tree whose extents, kinds and number
// ranges are computed bottom-up once; the section's ancestors are updated.
// The numbers must rise strictly: otherwise, or when the section already has
// content, nothing is done and false is returned (insert one by one then).
// A caller that made the nodes itself may pass `ordered` once it has checked
// the numbers and set the headers' parentnode to the section: the nodes are
// then not read twice more before the build.
bool buildsectioncontent(zitemtree* section, zitemtree* const* nodes, int count, bool ordered = false);
// Moves a section's content into a new inner section "P1" numbered 100.
zitemtree* wrapsectioncontent(zitemtree* section);

// --- Removal
void unlinktreenode(zitemtree* node);
void cleartreenode(zitemtree* node);
void freeleafnode(zitemtree** slot);
void ideletetree_impl(zitemtree** slot);
void releasetree(zitemtree** slot);
void freesechead(zsechead* header);
void pooltreenode(zitemtree** slot);

// --- Walks
zitem* gettreeitems(zitemtree* tree, zitem** result);
void flattentree(zitemtree* node, zitem** headtail);  // headtail[0] head, [1] tail
void refreshincludeextents(zitemtree* node);
void recomputetextextents(zitemtree* node, zdoc_tag* doc);
void recomputeannotextents(zitemtree* node, zdoc_tag* doc);
void fixemptysectionextents(zitemtree* node, zdoc_tag* doc);

// --- Parent repair
void setsubsectionparents(zitemtree* node, zitemtree* section);
void fixparentlinks(zitemtree* node, zitemtree* parent, zitemtree* section);
void fixtreeparents(zitemtree* node);

// --- Pools (core shutdown)
void freenodepool();
void freesecheadpool();
void freeplacementpool();
// Records lying in each pool (tests and benchmarks).
int pooledtreenodes();
// Room for `count` more tree nodes, taken at once before a large build
// (see zrecordpool::reserve); the room the nodes have.
void reservetreenodes(size_t count);
size_t treenoderoom();

// --- Placed documents
// The embedded document is found in, or added to, the family of `family`
// (the current document when none is given).
zplacement* makeincludeplacement(zitemtree* node, const char* filename, const ztransform_tag* t,
                                 zdoc_tag* family = nullptr);
void includeextent(zdoc_tag* doc, zitemtree* node, const zplacement* placement);
void setembeddocname(zdoc_tag* doc, const char* filename);

