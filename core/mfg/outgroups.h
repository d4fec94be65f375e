// Output item groups: the runs of items that manufacturing output hands to
// one tool together, with the value of the output index entry they use.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;

struct zoutitemgroup {
  zitem* items;          // the group's chain (owned)
  int32_t value;         // the caller's value, or the item's output index
  int32_t tablevalue;    // 1, or the value of the output index entry
  const void* tablelist; // outtablemarker(), or the list of the entry (the table's)
  int16_t reserved1;
  uint8_t nopointage;    // not a line, or a line of pointage 0
  zoutitemgroup* next;
  void* reserved2;
};

// The stand-in for an entry's list in groups made without the table.
const void* outtablemarker();
// The byte of a line (after its pointage) or Bezier that selects an entry
// of the document's output index table.
uint8_t outputindexof(const zitem* item);

// A group of the chain (taken), every other field 0.
zoutitemgroup* newoutgroup(zitem* chain);
// Groups and their chains freed; the records go back to the pool.
void freeoutgroups(zoutitemgroup** list);
// Records in use.
int liveoutgroups();
// Consecutive items of equal rule type, pointage and output index, one
// group each; the list is taken.
zoutitemgroup* groupbyattributes(zitem* list);
// One group an item, with the value, table value 1 and the table marker;
// the list is taken.
zoutitemgroup* groupeachitem(zitem* list, int32_t value);
// One group for the item (taken) from the document's output index table:
// the index as value, the entry's value and list when the index is within
// the table, else 0.
zoutitemgroup* groupforitem(zdoc_tag* doc, zitem* item);
// Consecutive items that join (end to start within 0.005) and agree in
// rule type, output index and pointage form one group each (a text always
// stands alone), with the value and table value 1; the list is taken.
zoutitemgroup* groupconnected(zitem* list, int32_t value);
void appendoutgroup(zoutitemgroup* group, zoutitemgroup** list);
// The item (taken, the pointer cleared) as a group of groupforitem at the
// end of the list.
void appendoutitemgroup(zdoc_tag* doc, zitem** item, zoutitemgroup** list);
// Every item that is not a line or arc freed.
void keeplinesonly(zitem** list);
