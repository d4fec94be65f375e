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
// The fold side lists of the face as inner loops: closed rings as they are
// (gaps closed up to 3); open chains are left to the cap builder.
zholesec* makeinnerloops(zfolddesign* design, zfoldface* face, zitem* outline, zitemlistnode** groups);
// Hole and tab-loop items split where the bend lines cross them (within
// 0.02).
void splitloopsatbendlines(const zitem* lines, zholesec* holes, zholesec* tabloops);
