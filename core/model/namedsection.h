// A new named section in the current view's working section, at the
// view's current item number: the place a command's result goes when it
// stands as an element of its own ("STRAP", "NAME", "CHOP").
#pragma once

#include <cstdint>

struct zitem;
struct zitemtree;

// The items (consumed) as a new section under the name, recorded in the
// document's undo step; the view's current item number moves on past it.
// With ignoreitemkey clear a command's "ITEm" keyword (hundredths) gives
// the number instead of the view; the section header takes the class code;
// with renumber the items are numbered from 100 on, else they keep their
// numbers. None with "UILCUR" without a working section, "UILEXT" when the
// section cannot be added (no items, the number outside 1..30,000 or
// already taken).
zitemtree* addnamedsection(int ignoreitemkey, const char* name, zitem* items, int16_t classcode, int renumber);
