// Inner loops of a face mesh: the closed loops inside a face (holes and tab
// loops) kept in step with the strips: single folds in tab loops get strips
// of their own, loop vertices snap to strip vertices, repeated loops go,
// and the fold sides of a face become its inner loops.
#pragma once

struct zitem;
struct zitemlistnode;
struct zholesec;
struct zfolddesign;
struct zfoldface;

// Strip groups for tab loops (list nodes) holding exactly one fold-coded
// item; each strip's rectangle is appended as a tab loop of value 3.
zitemlistnode* freefoldstrips(zfolddesign* design, zitemlistnode** tabloops);
// Tab loop vertices within 0.01 of a group item's end move onto it.
void snaploopstogroups(const zitemlistnode* groups, zitemlistnode* tabloops);
// Tab loops repeating another (equal extents, the earlier one's vertices on
// the later) go: the one with less fold length, the later one on a tie.
void dropduplicateloops(zitemlistnode** tabloops);
// Outline items split opposite hole item starts within 0.25 of them.
void splitoutlineatloops(const zholesec* holes, zitem* outline);
// The fold side lists of the face as inner loops: closed rings as they are,
// open chains closed by the part off the face of a cap drawn on their right
// (gaps closed up to 3). Where the fold line leaves such a ring, a zone as
// wide as the fold's bend profile becomes an inner loop too and the regions
// between it and the cap go to the groups (kind 0).
zholesec* makeinnerloops(zfolddesign* design, zfoldface* face, zitem* outline, zitemlistnode** groups);
// Every plain joint into a cut (rule 14 followed by rule 1) is bevelled: the
// cut starts 0.06 on, a cut piece runs there from a point 0.02 beside the
// joint, and the plain item becomes a slit (rule 102); once on each side.
// The outline is only named, never changed.
void bevelcutjoints(zitem** list, const zitem* outline);
// The last item, then the first, goes when shorter than 0.02 and not alone;
// twice.
void dropshortends(zitem** list);
// Hole and tab-loop items split where the bend lines cross them (within
// 0.02).
void splitloopsatbendlines(const zitem* lines, zholesec* holes, zholesec* tabloops);
