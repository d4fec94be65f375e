// Item numbers of a section: the next and previous number in use.
#pragma once

struct zitemtree;

// The smallest number >= n held in the section (its items, sub-sections and
// includes), 30,001 when none; also the result.
int nextitemnum(zitemtree* section, int n, int* out);
// The largest number <= n held in the section, 0 when none; also the result.
int previtemnum(zitemtree* section, int n, int* out);
