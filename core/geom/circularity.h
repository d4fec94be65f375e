// Whether a closed outline is a circle for the tooling's purposes.
#pragma once

struct zitem;

// True when the enclosed area is at least 0.998 of the area of the circle
// with the list's length as perimeter.
bool iscircular(const zitem* list);
