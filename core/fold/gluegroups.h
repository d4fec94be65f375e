// Glue groups: the designs of a 3D document whose faces are glued to each
// other through glue links (kind 1, glued) form one body. Each group keeps
// its designs in design-list order, a face list with each face's own look,
// a bounding sphere and, when an output asks for it, the merged mesh.
//
// Groups are derived data: `formgluegroups` makes them again from the links
// whenever gluing changes, keeping the look of faces that stay glued. A
// design names its group through `zfolddesign::gluegroup`; the state owns
// the groups (`z3dstate::gluegroups`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/gluebody.h"

struct zlinkentry;
struct z3dundostep;
struct zselnode3d;

// A face of a glue group with the look it has in the body.
struct zgluefacerec {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;        // as the record was made; the number finds it again
  int32_t ref = 0;                  // the face's number in its design, from 1
  zfoldmaterial material{};         // the outside look, from the design at first
  float transparency = 0.0f;        // percent
  float gloss = 0.0f;
  float showthrough = 0.0f;         // percent of the print seen from the back
};

struct zgluegroup {
  std::vector<zfolddesign*> designs;  // design-list order; the first leads
  std::vector<zgluefacerec> faces;
  float centre[3] = {0, 0, 0};        // bounding sphere in scene coordinates
  float radius = 0.0f;
  uint8_t samebothsides = 0;          // view both sides: the back looks like the front
  std::string source;                 // the external file the body came from, empty none
  zgluebody* body = nullptr;          // the merged mesh, built when asked, owned
  zgluebody* share = nullptr;         // what the other designs write: no nodes, owned
  zgluegroup* next = nullptr;
};

// Makes the document's glue groups again from the glued links: designs
// joined through glue links in the glued state share one group (groups of
// one design are not made). Faces that stay in a group keep their look and
// a group keeps its settings when its leading design leads again.
void formgluegroups(zdoc_tag* doc);
// The design's display leaves its group: the group's merged mesh is dropped
// (built again when asked). With flag set the design also leaves the group
// itself, its faces going from the face list; a group left with one design
// is dissolved. The links are untouched: the next forming joins it again.
void leavegluegroup(zdoc_tag* doc, zfolddesign* design, int flag);
// A design that is freed leaves its group without the document at hand;
// the group it leaves is dropped at the next forming when it has no designs.
void detachgluegroup(zfolddesign* design);
// Frees every glue group of the state.
void freegluegroups(z3dstate* state);
// Refreshes the glue-group data of every glued design: dropped meshes,
// spheres and face numbers made again, faces re-linked to their records.
void refreshgluegroups(zdoc_tag* doc);
// 1-based place of the group in the document's list, 0 when it is not there.
int gluegroupnumber(const z3dstate* state, const zgluegroup* group);
// The group's record of the face, none.
zgluefacerec* gluefacerecord(zgluegroup* group, const zfoldface* face);
// The designs reached from the design through glued links, itself first,
// at most limit of them.
std::vector<zfolddesign*> gluedesigns(z3dstate* state, zfolddesign* design, int limit);

// Un-glues at a glue link: the designs joined through it (at most 100) let
// go of their display, the link and its partner leave the glued state (both
// noted in the undo step when one is given), every copy of the same master
// is un-glued at its own link of the same place, and the groups are formed
// again. The number of links that changed state.
int unglueatlink(zdoc_tag* doc, zlinkentry* link, z3dundostep* undo);

// How the selection holds a face of a glue group: 0 not at all, 1 through
// an entry of a whole design of the group, 2 through an entry of single
// faces (its own face, then the faces chained under it through `chain`
// and `next`); the last entry that names the group decides.
int gluefaceselection(const z3dstate* state, const zgluegroup* group, const zfoldface* face);
// Whether any selection entry selects single faces of a glue group.
bool selectionhassubitems(const z3dstate* state);
// 1 when no design of the document belongs to a glue group, else 0.
int nogluedesigns(const zdoc_tag* doc);
