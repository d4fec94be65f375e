// Congruent rubber editing: an edit of one rubber piece (a numbered piece
// of a type section RUBBER:RT<t>) carried over to the pieces of the same
// shape, and the nicks of one rubber item repeated on the matching items of
// those pieces.
#pragma once

#include <vector>

#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zselitemref;

// The separator placement and the naming of the nested pieces live with the
// rubber tooling, which installs them; without them an edited piece keeps
// the separators it had and the sheets keep their names.
struct zrubberlayouthooks {
  // Re-places the separators of a piece's outline of the 0-based type.
  void (*replaceseparators)(zdoc_tag* doc, int typeindex, zitem** chain);
  // Renames the nested pieces of the types after the index.
  void (*renumberlayout)(zdoc_tag* doc, int typeindex, bool undo);
};
void setrubberlayouthooks(const zrubberlayouthooks* hooks);

// Stores the congruent mode of rubber edits.
void isetRubberCongruent_impl(int mode);
// The piece's flat outline for nesting (a new list; changed 1 when it was
// unfolded or turned); the same in the console as in the desktop program.
zitem* expandrubberoutline(zdoc_tag* doc, zitemtree* piece, int* changed);

// True for a section at or below a numbered piece of a rubber type section.
bool isrubberpiece(const zitemtree* section);

// Prepares the congruent list for an edit of the piece: its type sections
// recorded for undo, the pieces congruent to it under the current congruent
// mode (the piece itself left out). The piece.
zitemtree* findcongruentrubber(zdoc_tag* doc, zitemtree* piece);
// The piece an editing verb names by "(:RUBBER:RT..." after the verb in the
// running command, its list prepared; none (the list untouched) when the
// congruent mode is 0 or the text names none. path receives the piece's
// section path (at least 4,096 bytes) when given.
zitemtree* congruentrubberfromcommand(const char* verb, zdoc_tag* doc, char* path);
// The piece all references of the selection lists lie in; none when they
// span two pieces or lie outside the rubber.
zitemtree* congruentrubberfromselection(zdoc_tag* doc, char* path, zselitemref* a, zselitemref* b, zselitemref* c);
// After the edit: separators placed afresh on the piece, the edit copied
// onto every piece of the congruent list, the sheets renamed and the types
// recorded as whole nodes. The undo recording's result (0 failed).
int relayoutrubberelement(zdoc_tag* doc, zitemtree* piece);
// The number of pieces the prepared list holds.
int congruentrubbercount();

// One matching item of a congruent piece: its section, number, the
// transform that carries the edited piece onto that piece, and whether the
// item runs against the moved one (as on a mirrored counterclockwise piece;
// positions along it then count from its end).
struct zrubbernickcopy {
  zenviron env;
  int number;
  bool reversed;
  ztransform_tag transform;
};
// The items matching the item numbered in the piece's section on every
// piece congruent to it under the mode, the item itself first.
std::vector<zrubbernickcopy> congruentnickitems(zdoc_tag* doc, const zenviron* env, int number, int mode);
