// Release and rebuild of what designs and placed models show: a design's
// face display data when it is not drawn from buffers, the material groups
// of placed models, and the printed-group images of models whose pictures
// were not kept.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;

// A placed model design: with freesolids its model's material groups go.
// A folded design: every face's display node goes when the design is
// see-through (0.1 or more), hidden, shown with the view's second
// projection flag, or drawn face by face rather than from buffers.
void releasedesigndisplay(zdoc_tag* doc, zview_tag* view, zfolddesign* design, int freesolids);
// The material groups of every placed model of the document.
void freesolidbuffers(zdoc_tag* doc);
// Every printed group of a placed model whose image item (200) holds no
// picture, in a group section that also holds its artwork (90) and its
// outline (100), gets a new image rendered from the outline (with the
// resolution mode, see makegroupimage); the model's parts of the group take
// it, and the model's material groups are freed to be built again.
void rebuildsolidgraphics(zdoc_tag* doc, int mode);
// Everything drawn is made again: the designs rebuilt with their meshes,
// the placed models' groups, the carton buffers and face lists released.
void rebuildgraphics(zdoc_tag* doc);
