// Cutting a bridged rule line into separate pieces, for files and outputs
// that keep rules and bridges as plain lines.
#pragma once

struct zitem;
struct zlineitem;

// The rule pieces and bridge segments that cover the line, in order, as a
// new list the caller owns. Rule pieces take rule type `ruletype` and no
// bridges; bridge segments keep the line's type and hold kind-1 bridges.
// With `merge` equal touching segments become one; with `endflag` a line
// whose one or two bridges sit at its ends comes back whole (one copy).
zitem* splitatbridges(const zlineitem* line, int ruletype, bool merge, bool endflag);

// Cuts a bridged line where the width of its bridges or of its nicks changes,
// for files that keep one width per list and line. The pieces, in order, are
// copies of the line with the bridges and nicks that fall on them (positions
// from each piece's start, one width per list), as a new list the caller
// owns; null when the widths never change and the line stays whole.
zitem* splitbridgewidths(const zlineitem* line);
