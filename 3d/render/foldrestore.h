// Restoring the 3D designs of a document: from another document's live 3D
// state, or from the design records of the older layout ("FOLD.BS%d.").
#pragma once

struct zdoc_tag;
struct zfolddesign;

// The first design added to the target, or none. The source may be the
// target itself.
zfolddesign* restorefolddesigns(zdoc_tag* target, zdoc_tag* source, int flag);
// The style of 3D dimensions from "FOLD.DIM."; the head sizes, line width
// and automatic rotation only when "FOLD.DIM.HSIZE" is there.
void readdimstyle3d(zdoc_tag* source, zdoc_tag* target);
