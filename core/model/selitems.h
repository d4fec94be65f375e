// Selected-item lists: references to the selected items of one section each
// (the section's environment and ranges of item numbers), the selection that
// holds such a list, their copies and release, the deletion of what a list
// names, the manufacturing layers that searches restrict themselves to, the
// flattened output list of an environment and the merging of box lists.
//
// References, range nodes and box nodes come from three process-wide free
// lists without locks; they are released only at core shutdown
// (freeselitemrefpool, freerangepool, freeboxpool).
#pragma once

#include <cstdint>
#include <functional>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zplothints;
struct zseldata;
struct zsearch;

// A range of item numbers of one section; 0..30,001 stands for the whole
// section.
struct zitemrangenode {
  uint16_t from;
  uint16_t to;
  zitemrangenode* next;
};

struct zselitemref {
  zenviron env;             // the section
  zitemrangenode* ranges;
  zselitemref* next;
};

struct zselection {
  int32_t mode;             // selection level, set by whoever builds the selection
  zselitemref* refs;
};

struct zboxnode {
  zsize_tag box;
  zboxnode* next;
};

constexpr uint16_t kWholeSectionTo = 30001;

// ---- references and range nodes
// A reference node from the pool, not cleared.
zselitemref* allocselitemref(zselitemref** out);
zselitemref* makeselitemref(const zenviron* env, int number);
zselitemref* makeselitemrefrange(const zenviron* env, int from, int to);
void copyselitemref(const zselitemref* source, zselitemref* dest);
// A deep copy of the whole list in order; none for none.
void copyselitemlist(const zselitemref* list, zselitemref** out);
// Every node of an item the entries' ranges name, entry by entry in number
// order, with the entry, its section and the item number.
void foreachrefnode(
    const zselitemref* list,
    const std::function<void(const zselitemref& entry, zitemtree* section, int number, zitemtree* node)>& fn);
// Copies the references from the skip-th on (0-based): at most count of them
// when count is positive, all the rest otherwise. Returns how many.
int icopyselitemlst_impl(zselitemref** out, const zselitemref* list, int count, int skip);
// Returns every reference and its range nodes to the pools and clears *list.
zselitemref** idelselitemlst_impl(zselitemref** list);
void appendselitemref(zselitemref* ref, zselitemref** list);
zitemrangenode* allocrangenode();
zitemrangenode* copyrangelist(const zitemrangenode* list);
void freerangelist(zitemrangenode** list);
// A selection takes a deep copy of the mode and the list; dest's old list is
// released first.
void copyselection(const zselection* source, zselection* dest);

// ---- boxes
zboxnode* allocboxnode();
void freeboxlist(zboxnode** list);
// One merging step: more than 10 boxes become their first one (*merged
// false); otherwise the first strictly overlapping pair in list order is
// merged into the earlier box (*merged true).
void mergeboxlist(zboxnode** list, bool* merged);

// ---- pools
void freeselitemrefpool();
void freerangepool();
void freeboxpool();
// Nodes lying in each pool (tests and shutdown checks).
int pooledselitemrefs();
int pooledrangenodes();
int pooledboxnodes();
// References, range nodes and box nodes taken and not given back.
int selnodesinuse();

// ---- deleting what a selection names
void deleteitemsbyrefs(zdoc_tag* doc, const zselitemref* list);
// Deletes the items of every range of the selection, each through its end;
// each range is recorded in the open undo step first when record is set.
// Returns the number of items deleted.
int deleteselectedranges(zdoc_tag* doc, const zselection* selection, bool record);
void deletefilteredsections(zitemtree* section, const zseldata* filter);
int iDeleteZeroLength_impl(zdoc_tag* doc, int flag);

// ---- layers (the search's item-number range table gets their numbers)
int layeritemnumber(zdoc_tag* doc, const char* name);
void collectdiestriplayers(zdoc_tag* doc, zsearch* search);
void collectrulepathlayers(zdoc_tag* doc, zsearch* search);
void collectsheetlayers(zdoc_tag* doc, zsearch* search);
// mode -2 takes "L1" too.
void collectmfglayers(zdoc_tag* doc, int mode, zsearch* search);
// names: count NUL-terminated section names.
void setitemsfromsectionnames(zdoc_tag* doc, int count, const char* const* names, zseldata* filter);

// ---- copies of the selected items (the front end's selection code)
// Copies of the selected items without section start and end items,
// construction lines and circles only with construction set, masks never; a
// selection of kind 20 keeps only rule lines (of rule type 1, up to 199 with
// ruleflag).
zitem* igetselitems_impl(const zselection* selection, int construction, int ruleflag);

// ---- output list of an environment
void collectplotitems(const zenviron* env, zitem** list);

// ---- selections of the front end (built by the selection code of the
// front-end interface)
// Walks the search into a selection of the given mode.
void buildselection(void* window, int mode, zsearch** search, zselection* out);
