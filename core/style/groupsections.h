// Class group sections (class 1000 to 1999 with a group kind whose last
// digit is above 0) turned into their output form by their kind.
#pragma once

struct zitem;

// Expands the first class group section of the section list in place.
void expandgroupsections(zitem** list);
