// Item numbers of a section: the next and previous number in use.
#pragma once

struct zitemtree;

// The smallest number >= n held in the section (its items, sub-sections and
// includes), 30,001 when none; also the result.
int nextitemnum(zitemtree* section, int n, int* out);
// The largest number <= n held in the section, 0 when none; also the result.
int previtemnum(zitemtree* section, int n, int* out);
// The step for placing count items between low and high (the preferred
// step when positive and smaller); 0 and "UILSPA" when there is no room.
int itemnumberstep(int low, int high, int count, int preferred, int* step);
