// Special rule types carried by items copied from another document.
#pragma once

struct zenviron;
struct zitem;

// An item copied from another document into a sheet layout takes this
// document's codes for its special rule types (codes 41 to 79), the missing
// types added to the table (transferspecialrules of a single item).
void mapspecialruletypes(const zenviron* env, zitem* item);
