// The outline pieces a panel geometry tool gives the panel tool: the tool's
// parametric design replayed at the panel's width and length, and its
// pieces ordered onto the panel's edges and centred on them.
#pragma once

struct zdoc_tag;
struct zitem;
struct zview_tag;

// Replays the panel tool's geometry tool with its width and length
// variables at the record's width and length (read back from the tool's
// own variables first on a refresh) and takes its design layers as the
// pieces, each with a copy in its second bank, then arranges them. The
// number of pieces; 0, the pieces emptied, without a record, a tool or a
// replay that gives lines.
int rebuildtoolpieces(zdoc_tag* doc, zview_tag* view, int refresh);

// The record's length becomes the tool's own (its length variable times the
// document's unit scale), so that pieces rebuilt before a length is given
// keep the tool's length rather than none. False, nothing changed, without
// a record, a tool, that variable or a finite value.
bool taketoollength(zdoc_tag* doc);

// Orders the pieces by the centre x of their extents, highest first, and
// gives them the panel's edge slots from the slot of the first piece on;
// each is centred on x = 0. One piece makes one side; two make the tool's
// two banks (the pieces of later slots join the second); three or more a
// ring of four sides whose first two are balanced in width.
void arrangetoolpieces(zdoc_tag* doc);

// Whether an item of the piece that is more than a plain cut (rule type
// above 1) passes within 0.005 of the middle of its bottom edge (the
// centre x of its extent, y 0): the piece is centred on a line of its own.
bool toolpiececentred(const zitem* piece);
