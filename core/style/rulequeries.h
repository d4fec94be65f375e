// Questions about rule type codes and item lists: generic types (a special
// rule answers with its record's generic type, any other code is its own),
// creases, and special codes replaced by their generic types.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;

// 0 for no item or one that is neither a line nor a Bezier; the item's code
// when it is not special; otherwise its record's generic type (0 without).
int16_t igetgenerictype_impl(zdoc_tag* doc, const zitem* item);
// The code when it is not special, else its record's generic type (0 when
// there is none).
int16_t generictypeofcode(zdoc_tag* doc, int code);
// The crease generic types 2, 5, 6, 15, 223, 224, 253, 254 and 255.
bool iscreasegeneric(int generic);
bool iisCreaseType_impl(zdoc_tag* doc, int code);
// When the list's first item has a special code, every item of the list
// takes that special rule's generic type (1 without a document or record).
void setspecialrulebasetype(zdoc_tag* doc, zitem* list);
// Every item of a special code takes its own rule type's generic type (1
// without a document or record).
void setitemsgenerictype(zdoc_tag* doc, zitem* list);
// The item before item in the list; none when it is the first or absent.
zitem* itembefore(zitem* list, const zitem* item);
// A plain rule type whose land lies in the rounding band of the centred
// perforation layout on a line of the working section: true and its name.
bool findambiguousland(zdoc_tag* doc, char* name, int namesize);
