// Restoring the 3D designs of a document: from another document's live 3D
// state, or from the design records of the older layout ("FOLD.BS%d.").
#pragma once

#include <vector>

struct zdoc_tag;
struct zfolddesign;

// The first design added to the target, or none. The source may be the
// target itself. A design record that cannot be read fails the restore
// with its message code; a member missing from a record that can be read
// takes its default and its code is left for the caller, the designs
// restored (opening a document, which rebuilds its 3D state, drops it).
zfolddesign* restorefolddesigns(zdoc_tag* target, zdoc_tag* source, int flag);
// The style of 3D dimensions from "FOLD.DIM."; the head sizes, line width
// and automatic rotation only when "FOLD.DIM.HSIZE" is there.
void readdimstyle3d(zdoc_tag* source, zdoc_tag* target);
// The 3D dimensions the target takes: another document's live ones, and one
// for each record "FOLD.DIM.D%d." the source keeps (a record without its
// extension line's z is skipped); their lengths measured again.
void readdims3d(zdoc_tag* source, zdoc_tag* target);
// The length of every 3D dimension of the document, in its units.
void measuredims3d(zdoc_tag* target);

// Copies of the live designs of another document appended to the target,
// each with its faces, folds and pose, its masters among the copies; the
// source keeps its designs. The target's design sections "D%d" for them
// must be in place. The new designs in order; none when the source has
// none.
std::vector<zfolddesign*> adddesigncopies(zdoc_tag* target, zdoc_tag* source);
