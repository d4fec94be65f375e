// A new named section in the current view's working section, at the
// view's current item number: the place a command's result goes when it
// stands as an element of its own ("STRAP", "NAME", "CHOP").
#pragma once

struct zitem;
struct zitemtree;

// The items (consumed) as a new section under the name, recorded in the
// document's undo step; the view's current item number moves on. None with
// "UILCUR" without a working section, "UILEXT" when the section cannot be
// added (no items, or the current item number outside 1..30,000).
zitemtree* addnamedsection(const char* name, zitem* items);
