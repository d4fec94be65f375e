// The size settings of a design (ASIZE, DSIZE with the extension gap and
// length and the stroke width of dimensions, TSIZE), the dimension size
// scaled to the size of the design, the sections a rebuild keeps its pasted
// and rebuilt geometry in, and the item references of the last commands.
#pragma once

struct zdoc_tag;

// The verbs ASIZE, DSIZE and TSIZE are declared in handlers.h: on the
// current document; a failed write or keyword read leaves its code for the
// dispatcher.

// 1 with scaled = 1000 x (size / unit scale) / design size; 0 with scaled 0
// without a document, without a design size or for a result that is not
// positive.
int icalcmsize_impl(zdoc_tag* doc, float size, float* scaled);
// Deletes the sections "REBUILD" and "PASTE" of the design; no code remains.
void idelrebuildsecs_impl(zdoc_tag* doc);
// item 0 or below: deletes the section "PASTE"; else the item of that number
// inside it. 1 when something was deleted, else 0; no code remains.
int idelpastesec_impl(zdoc_tag* doc, int item);

// Size of the text of igetlastitemrefs (text and NUL).
constexpr int kLastItemRefsSize = 4096;
// The item references recorded for the design's last command step, blank-
// separated, into text (kLastItemRefsSize bytes); returns how many.
int igetlastitemrefs_impl(zdoc_tag* doc, char* text);
