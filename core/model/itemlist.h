// Item lists and item groups.
//
// An item list is a next-linked chain of items owned by whoever holds its
// head link; operations that may change the head take the head link's
// address. Inside a design a section reference item (type 2) opens a
// sub-section and a section end marker (type 0) closes it.
//
// An item group holds one item list with an extent, a transform and a few
// fields of its user's own; groups are recycled through one process-wide
// free list that is never returned to the system while the program runs.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zdoc_tag;

struct zitemgroup {
  zitem* items;
  zsize_tag extent;
  ztransform_tag transform;
  void* user;
  int16_t uservals[4];
  float userreals[2];
  // The rubber code's edge data: the chain's ends, its edge class and kind,
  // flags, the slot state, the chosen rubber type and selections and the
  // edge's offset. A pooled record comes back cleared.
  zcoord_tag startPt;
  zcoord_tag endPt;
  int32_t edgeClass;
  int32_t edgeKind;
  uint8_t edgeFlag;
  uint8_t outsideFlag;
  uint8_t spareFlag;
  int16_t slotState;
  int16_t typeCode;
  int16_t selIndex;
  int16_t otherSelIndex;
  float edgeOffset;
  zitemgroup* next;
};

// Section nesting that `reversenestedlist` follows.
constexpr int kMaxSectionNesting = 50;

// Item lists.
void pushitem(zitem** list, zitem* item);
zitem* appenditem(zitem** list, zitem* item);
void appenditemtail(zitem* item, zitem** list, zitem** tail);
zitem* lastitem(zitem* list, zitem** out = nullptr);
void iappitemlist_impl(zitem* add, zitem** target);
void idelitemlist_impl(zitem** list);
int delfirstitem(zitem** list);
void dellastitem(zitem** list);
void delitemfromlist(zitem** list, zitem** itemlink);
void unlinkitem(zitem* item, zitem** list);
// Copies item by item; returns the new head and writes its tail.
zitem* icopyitemlist_impl(const zitem* list, zitem** tail);
int countlist(const void* first);
int countsectionmembers(const zitem* first);
void delitemsoftype(int16_t code, zitem** list);
zitem* extractitemsbyrule(int16_t code, zitem** list);
zitem* sectionrulelist(zdoc_tag* doc, const char* path, int16_t code);
void wrapinsection(zitem** list);
// Wraps the list into a new section item named by the letter and the
// number (an empty extent), numbered first in its parent; its direct members
// are numbered anew from 100 (step 100, 10 or 1 by their count).
void newgroupsection(char letter, int number, int first, zitem** list);
// Reverses a list with its section nesting; `move` consumes the input.
void reversenestedlist(bool move, zitem** input, bool renumberoutermost, zitem** output);
void fixreversednesting(zitem* before);

// Item groups.
zitemgroup* allocitemgroup();
void freeitemgroup(zitemgroup** group);
void freeitemgroups(zitemgroup* first);
int countitemgroups(const zitemgroup* first);
zitemgroup* unlinkitemgroup(zitemgroup* group, zitemgroup** list);
void appenditemgroup(zitemgroup* group, zitemgroup** list);
void keeplargestitemgroup(zitemgroup** list);
zitem* mergeitemgroups(zitemgroup** list);
zitem* copyitemgroups(const zitemgroup* first);
void dropemptyitemgroups(zitemgroup** list);
// Releases the records of the free list (core shutdown only).
void freeitemgrouppool();
