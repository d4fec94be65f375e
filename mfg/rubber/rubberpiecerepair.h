// Repairs of automatic rubber pieces between the fill and the storing.
#pragma once

struct zdoc_tag;
struct zitem;
struct zholesec;
struct zitemgroup;
struct zrubbercontext;
struct zRubberParams;
struct zRubberTypeSelect;

// Short items at corners between long straight ones taken out (the long
// ones run on to their crossing), short jogs brought onto the long item's
// line; outside board mode slotted pieces checked; slim pieces dropped
// afterwards.
void repairPieceCorners(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** pieces);
// A piece of one run of outline edges and one of split edges cut down to
// the strip of its selection's width along the outline run; parts beyond
// the strip that lie against another piece stay. A piece of split edges
// only and under 5 in area loses its outline.
void checkSlotPiece(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup* pieces,
                    zitemgroup* piece);
// The first and last items of the chain dropped when shorter than the limit
// and turned back sharply against their neighbour.
void trimEndSpikes(float limit, zitem** chain);
// The slot cut edges (103) left by the strip made split edges again, runs
// of them straightened and joined to the split edges along their line.
void restoreSlotEdges(float w, zitemgroup* piece);
// Smallest area first; areas within half a per cent keep their order.
void sortLoopsByArea(zholesec** loops);
// The counter plate's periphery lines of the one-up layer as closed chains
// of split edges, crease end lines spliced in where they bridge them.
zitemgroup* getCounterLines(zdoc_tag* doc);
// Pieces crossing a periphery line grown by the counter line offset cut
// back outside it, pieces inside a hole of the plate cut to the hole shrunk
// by it. 0 when the layout has no counter lines.
int cutAtCounterLines(zdoc_tag* doc, const zRubberParams* params, zitemgroup** pieces);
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
// Curved split edges cut in two at their middle.
void splitCurvedEdges(zitem** items);
// The shallow split runs joined, then in every piece merged from more than
// three parts the zigzag runs of split edges its parts left straightened
// where they keep within the strip width outside one line.
void cleanSplitEdges(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup* pieces);

// Rubber laid along the crease groups (the main entry's where they have no
// selection; rule 222) and along the groups of class 18 or below whose
// selection has no rubber type (rule 220), cut back behind the hollow list
// and appended to it. Thicknesses missing from the table are entered.
void addCreaseMaskPieces(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, float* table, int mainentry,
                         int* tablecount, const zitemgroup* edges, const zrubbercontext* layout,
                         zitemgroup** hollows);
