// The per-document lists of the listing functions: hatch patterns and
// stripping components, kept in the work record until another document is
// current or the die and strip output drops them.
#pragma once

struct zdoc_tag;
struct zhatchlist;
struct zhatchprops;
struct zstripcomplist;

// The hatch patterns of the current document (built on first use).
zhatchlist* hatchlist();
// The stripping components of the current document (built on first use);
// none for a layout without ":MSTRIP".
zstripcomplist* stripcomplist();
void drophatchlist();
// The hatch patterns as the listing functions last loaded them (the list
// is not built here): their count, 0 when none is loaded, and entry n
// (from 1) as the hatch settings its section carries, none outside.
int loadedhatchcount();
const zhatchprops* loadedhatchprops(int n);
// The document a kept list was built for.
zdoc_tag* hatchlistdoc(const zhatchlist* list);
zdoc_tag* stripcomplistdoc(const zstripcomplist* list);
void dropstripcomplist();
// Two hatch records describe the same pattern: names without regard to
// case, the values their own switches make relevant (spacings, scales and
// widths within 0.005); with display, also the layer and offset settings.
// False when either record is missing.
bool hatchequal(const zhatchprops* a, const zhatchprops* b, bool display);
// Two hatch angles in degrees are one when, a negative one turned by 360,
// they differ by less than 0.001.
bool hatchanglesequal(float a, float b);
// The name of a stripping-component section code ("STCOM.C<code-700>.W$")
// into text (capacity characters and a NUL); false when it has none.
bool stripcompname(zdoc_tag* doc, int code, char* text, int capacity);
