// The two special rules that are not drawn by repeating a pattern: zippers
// (teeth of a tear strip cut beside a rule) and tack bridges (a bridge in a
// rule bordered by short angled legs). Lengths of the rule type are scaled by
// the search's scale; a mirroring transform flips the side.
#pragma once

struct zitem;
struct zruletype;

// Rebuilds the tack bridge item (a list of one line or Bezier) in place:
// its generic type, the part before the bridge, the legs, the part after.
void maketackbridge(float scale, bool mirrored, zitem** list, const zruletype* rule);
// Replaces a chain of lines and arcs by the zipper's pieces (none when the
// width or repeat length is too small).
void makezipper(float scale, bool mirrored, const zruletype* rule, zitem** chain);
