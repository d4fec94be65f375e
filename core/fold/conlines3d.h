// The construction lines drawn on faces of 3D designs, kept in the two
// lists of the 3D state (kind 1 first, kind 0 second), and their deletion.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct z3dundostep;
struct z3dstate;

struct z3dconlinerec {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  float flatstart[2] = {0, 0};   // in the face's flat coordinates
  float flatend[2] = {0, 0};
  int16_t linekind = 0;          // 99: its ends lie on the face itself
  int16_t facenumber = 0;        // in the design's face list, from 1
  int32_t toolentry = 0;         // the tool entry it came from
  z3dconlinerec* next = nullptr;
};

// A con-line an undo step took out: the step owns it.
struct zundoconline {
  z3dconlinerec* line;
  int16_t kind;
  int16_t flag;
  float point[2];                // inside its face, to find the face again
};

void freeconlinelist(z3dconlinerec** list);

// Drops the selection nodes of the given con-line list that name the line,
// before the line goes.
void dropconlineselection(z3dstate* s, int list, const z3dconlinerec* line);
// Every con-line of either list on the face moves to the undo step (freed
// without one).
void removefaceconlines(zdoc_tag* doc, z3dundostep* undo, const zfoldface* face);
// The same for every con-line of the design.
void removedesignconlines(zdoc_tag* doc, z3dundostep* undo, const zfolddesign* design);
// The con-lines of every design sharing the design's master take the face
// of their design that holds the middle of their flat ends, with its
// number.
void refindconlinefaces(zdoc_tag* doc, zfolddesign* design);
