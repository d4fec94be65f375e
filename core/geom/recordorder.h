// Lists of fresh item copies laid out in memory in the list's order.
//
// Copies made in one order and linked in another lie all over memory in the
// list's order: whoever walks the list afterwards (and its deletion) waits
// for each record in turn. Moving the contents among the copies' own
// records, so that each kind takes its records in rising addresses in the
// list's order, lets those walks read memory forwards.
#pragma once

#include <cstddef>
#include <cstdint>

struct zitem;

// Moves the contents of the line and curve items (copies nothing else holds
// yet; other kinds stay where they are) among their own records so that the
// lines, and the curves, take their records in rising addresses in the
// array's order (items[0] .. items[count - 1]); the array names the records
// in their new roles. `kinds` (0 a line, 1 a curve, 2 another kind, per
// item) saves reading each item's kind when the caller knows them.
void inaddressorder(zitem** items, size_t count, const uint8_t* kinds = nullptr);
