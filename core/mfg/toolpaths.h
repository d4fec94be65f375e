// Tool paths of the manufacturing output: lists of path nodes, each holding
// one chain of items that the machine travels in one go, the path orderer
// that joins paths whose ends meet and puts the rest into a short travel
// order, the list utilities of the output writers, the output classes of
// tooling layers and the writer of numbered output groups.
//
// Path nodes come from one process-wide free pool and are never handed back
// to the heap; whoever takes a node sets every field that it uses.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zenviron;
struct zoutputtooling;

struct zpathnode {
  zitem* items;              // the chain in travel order (owned)
  int32_t groupkey;          // output group (0 when not used)
  int32_t orderflag;         // 1 in nodes made here
  void* toolrecord;          // tool entry of the group
  uint8_t reversible;        // the path with all joined behind may run backwards
  uint8_t itemsreversible;   // own items turn when the joined path turns
  uint8_t nowidth;
  // Position in the list when the orderer started, from 1; 32 bits so that
  // lists past 32,767 paths keep their connectors apart.
  int32_t seqno;
  zpathnode* next;
  zpathnode* joined;         // nodes joined behind, inside the orderer only
  zcoord_tag startpt;        // start of this node's own items
  zcoord_tag endpt;          // end of this node's own items
  zcoord_tag curend;         // end of the whole joined path
};

// ---- Nodes and the pool ---------------------------------------------------

// A node from the pool holding the list, every other field cleared and the
// order flag 0.
zpathnode* newpathnode(zitem* items);
// Back to the pool, items untouched.
void poolpathnode(zpathnode* node);
// Nodes lying in the pool, and nodes handed out and not yet returned.
int pooledtoolpaths();
int livetoolpaths();

// One node per item (order flag 1) with the group key.
zpathnode* pathperitem(zitem* items, int32_t groupkey);
// One node per run of consecutive items with the same rule type, pen and
// flag word (order flag 1).
zpathnode* pathsbyruns(zitem* items);
// A node holding the path: its group key is the pen of the first item when
// that is a line (else 0); a key naming one of the tooling record's pass
// records gives the order flag and tool data; no width unless the first
// item is a line with a pointage.
zpathnode* newtoolpath(const zoutputtooling* tooling, zitem* items);
// The pending items become a tool path appended to the list; the holder is
// cleared. Nothing happens for an empty holder.
void appendtoolpath(const zoutputtooling* tooling, zitem** pending, zpathnode** list);
void appendpathlist(zpathnode** list, zpathnode* more);
int countpathlist(const zpathnode* list);

// Every item of every node freed, every node back to the pool.
void freepathnodes(zpathnode** list);
// The nodes without items leave the list for the pool.
void dropemptypaths(zpathnode** list);
// The item lists of all nodes in order as one list; the nodes go back.
zitem* pathlistitems(zpathnode** list);
// One node per direct child of the section (sub-section or item) in item
// number order, holding a copy of its items; each child is deleted from the
// section after it is copied. None for an empty section.
zpathnode* sectionpaths(zitemtree* section);

// ---- List utilities of the output writers ---------------------------------

// The items of every following node appended to the node's own; the
// followers go back to the pool.
void joinpathlist(zpathnode* node);
// Items without a rule type freed; nodes left empty go back to the pool.
void dropuntypeditems(zpathnode** list);
// Stable sort by group key, ascending.
void sortpathlist(zpathnode** list);
// Neighbouring nodes merged while a run holds at most 300 items.
void packpathlist(zpathnode** list);

// ---- The path orderer -----------------------------------------------------

// Joins paths whose ends meet and puts the list into a short travel order,
// each path's items in travel direction (the head is replaced). Mode 1 makes
// every path of a single item reversible; mode 0 keeps the caller's flags.
// With a finish point the travel should end near it. Empty nodes go back to
// the pool.
void orderpathlist(int mode, const zcoord_tag* finish, zpathnode** list);
// What the last orderpathlist run did (tests and benchmarks): its join
// cycles and the tolerance it ended with.
struct zpathorderstats {
  int cycles;
  float tolerance;
};
zpathorderstats lastpathorderstats();
// At most 8 paths in the order and directions of least travel.
void orderfewpaths(const zcoord_tag* finish, zpathnode** list);
// Reverses the joined path that starts at the node.
void reversejoinedpath(zpathnode* node);

// ---- Output classes and groups --------------------------------------------

// The output class of the tooling layer above the environment's section.
int outputclass(const zenviron* env);
// Writes the chains of the list as numbered sections under the target by
// the group code (-3 .. 5); the list is consumed. "UILSPA" and nothing
// written when the chains cannot be numbered even after packing.
void writeoutputgroups(zpathnode** list, zitemtree* target, int code);
// The text items of the list moved to a list of their own, in order.
zitem* taketextitems(zitem** list);

// ---- Item sequencing ------------------------------------------------------

// The items of the list put into travel order in place; items whose path
// was reversed are reversed.
void sequenceitemlist(zitem** list, bool allowreverse);
// The same by the items' travel lines between their reference points; the
// items themselves are never reversed.
void sequenceanyitems(zitem** list, bool allowreverse);
