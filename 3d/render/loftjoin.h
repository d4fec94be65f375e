// A lofted body's place in a 3D document: the design carrying it as a
// placed model and its labels' groups in the design's section.
#pragma once

struct zdoc_tag;

// Every design with a placed model finds its printed groups again: the
// groups, in list order, take the numbers of the design section's "G%d"
// sections in number order, each its section, that section's "CLIP" and
// its image (item 200); the model's parts of a group take its image. A
// model shared by a body and its copies is linked once, from the first of
// them whose section holds groups (a copy's own section holds none; when
// the body goes, its groups move to the copy that inherits it).
void linkmodelgroups(zdoc_tag* doc);
// Bodies read back from a file find their printed groups again: for the
// first design placing a model that holds no groups whose section holds
// "G%d" sections (a copy's holds none), each printed part's
// texture word names its group's place in the list of the design
// section's "G%d" sections; the groups are made and linked as above, so
// the parts show their labels. Words past those sections are texture
// numbers and stay. Each group's image is rendered again from its
// artwork ("ORIGINAL") over its outline ("CLIP") and replaces item 200,
// and the group takes its kind from where it sits on the body (bottom,
// top, side, carrying on from the side group before it when its parts were
// printed on the body's far side, or wrapping all the way round, measured
// on the body's cuts).
// The saved texture coordinates stand: they map the same outline.
void rebuildloftmodels(zdoc_tag* doc);
