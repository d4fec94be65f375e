// Repairs of automatic rubber pieces between the fill and the storing.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberParams;

// Short items at corners between long straight ones taken out (the long
// ones run on to their crossing), short jogs brought onto the long item's
// line; slim pieces dropped afterwards.
void repairPieceCorners(const zRubberParams* params, zitemgroup** pieces);
// False when b's two ends lie equally far (over 0.4) from a's line: a true
// step, not a notch.
bool isShallowNotch(const zitem* a, const zitem* b);
// Pieces shorter than 0.25 round, thinner than 0.25 on average, or without
// an outline edge and of an area under twice their length leave the list.
void dropSlimPieces(zitemgroup** pieces);
// The corners between two split edges rounded with the radius.
void roundSplitCorners(zdoc_tag* doc, float radius, zitemgroup* pieces);
// A piece reaching out of the working area with no other piece inside its
// extent re-formed into loops.
void reformBorderPieces(const zrubbercontext* layout, zitemgroup* pieces);

struct zRubberTypeSelect;

// Slot-sized one-up holes without stripping rules in them filled by one
// piece: the hole grown inwards by the slotted selection's rule offset and
// half the rule, the first piece inside taking it, the others inside going.
void fillSlotHoles(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, const zrubbercontext* layout,
                   const zitemgroup* edges, zitemgroup** pieces);
// The thickness of the die rule running along the item, else the item's own.
float coincidentRuleThickness(zdoc_tag* doc, const zitem* dierules, const zitem* item);

// Runs of split edges between outline edges that barely leave their chord
// and end within the trim gap of their own first or last item made one
// straight outline edge.
void joinSplitRuns(float gap, zitemgroup* pieces);
void cleanSplitEdges(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup* pieces);

// Rubber laid along the crease groups (the main entry's where they have no
// selection; rule 222) and along the groups of class 18 or below whose
// selection has no rubber type (rule 220), cut back behind the hollow list
// and appended to it. Thicknesses missing from the table are entered.
void addCreaseMaskPieces(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, float* table, int mainentry,
                         int* tablecount, const zitemgroup* edges, const zrubbercontext* layout,
                         zitemgroup** hollows);
