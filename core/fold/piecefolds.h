// Folds of tear-away pieces: unique names for the copies of one fold among
// the pieces of a tear group, the saved fold state of each piece read back
// by those names, shared angles of folds that are one line in fact, and the
// geometry of a piece fold derived from its creases.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;

// Copies of one named fold of the whole design among its pieces become
// "name#1", "name#2" ... by nearness to the whole design's fold (a name
// already ending in "#n" is renamed from its base); then every piece reads
// its saved state. However many pieces share a name, all are renamed.
void namepiecefolds(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole);
// The piece's off-stage flag and the saved angles of its named folds, from
// the source document's "FOLDA." (the whole design) or "FOLDA.D%d."
// variables (k counted from the whole design's place in the list).
void readpiecefoldstate(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole, zfolddesign* piece);

// Collinear folds meeting end to end between faces that are flat-joined
// take one angle: the folded one's.
void sharecollinearangles(zfolddesign* design);
// The faces are one, or a flat fold of the design joins them (never when
// either is a bent zone).
bool facesflatjoined(const zfolddesign* design, const zfoldface* a, const zfoldface* b);
// Every angle-link record (joint kind 3) naming the fold gives its angle to
// the record's other folds; true when the last such record names it.
bool shareangleingroup(zfolddesign* design, zfold* fold);

// The fold's ends, direction and reference point from its creases; a single
// crease on a face edge is first lengthened to the shorter of the two faces'
// edges along it.
void setpiecefoldgeometry(zfold* fold);
// Folds lying wholly on another fold of the design, between the same faces
// (or without faces), are removed from the master list and freed. The
// search stops at the first covered fold that joins other faces.
void removeduplicatefolds(zfolddesign* design);

struct zitem;
// The crease items of the fold that outlines a and b share (split where the
// outlines cross), runs farther than 0.1 from the fold dropped, in order
// along the first; the fold's own creases when none is shared but its
// reference point lies on both; none otherwise. Owned by the caller.
zitem* commoncreases(const zfold* fold, const zitem* a, const zitem* b);
// The fold's creases cut back to the part that lies on its first face.
void clipfoldtoface(zfold* fold);
// Where the crease chain breaks (more than 0.01), each face's outline path
// around the gap becomes a gap path of that face, and a connector (rule
// type 0) closes the gap in the creases.
void foldgappaths(zfold* fold);
