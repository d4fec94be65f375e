// Item lists set, filtered and cleaned by rule type code and pointage:
// generated items are purged of short and untyped items and given their
// code before they go into a section.
#pragma once

#include <cstdint>

struct zitem;

// Every item's type code := code.
void setitemstype(zitem* list, int code);
// Every item's code := code; lines and Beziers also take the pointage and a
// cleared flag byte.
void setitemsrule(zitem* list, int pointage, int code);
// Every line and Bezier takes the pointage.
void setitemsrulecode2(zitem* list, int pointage);
// Copies of the items whose code equals code, in list order; none when none.
zitem* copyitemsoftype(int code, const zitem* list);
bool haslineitem(const zitem* list);
// Removes and frees every line and Bezier shorter than length; *count the
// number removed.
void deleteshortitems(zitem** list, int* count, float length);
void deletetinyitems(zitem** list, int* count);
void purgetinyitems(zitem** list);
// Removes and frees every item of code 0 and, with flag set, every line and
// Bezier of pointage 0; the last item kept, or none.
zitem* deleteuntypeditems(bool flag, zitem** list);
// Marks an item with n: texts and dimensions of a special code c become
// (c - 39) × 1000 + n when that fits 16 bits; any other item n + 1000.
void markitemcode(int n, zitem* item);
