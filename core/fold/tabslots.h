// The 3D axis, marker rectangle and alignment frames of the tabs and slots
// of 3D designs.
#pragma once

#include <cstdint>

#include "core/fold/helpers3d.h"

struct zfolddesign;
struct zfoldface;

// A tab or slot found on a face. Kinds 0 to 3 are tabs and wall slots (1
// and 3 joined wall pairs), 4 and 5 hole slots.
struct ztabslot {
  zfolddesign* design;
  zfoldface* face;
  int32_t kind;
  float length;
  float width;
  float depth;
  float position[2];    // on the face
  float direction[2];   // unit, on the face
  zpt3 centre;          // kinds 1 and 3, once the walls are joined
  zpt3 direction3d;     // kind 3
};

struct ztabslotaxis {
  zpt3 centre;
  zpt3 normal;
  zpt3 along;
  zpt3 across;
  zpt3 ends[2];         // the across line
};

// The axis of the entry; corners (when given) the marker rectangle, its
// half extent across never below 2 so that small tabs stay pickable.
void tabslotaxis(zfolddesign* design, const ztabslot* entry, bool usewidth, ztabslotaxis* out, zpt3 corners[4]);

struct ztabslotframe {
  zpt3 axes[3];
  zpt3 origin;
};
// The frame in which a tab is brought onto a slot, turned for the corner
// 0 .. 3 that leads.
void tabslotframe(zfolddesign* design, const ztabslot* entry, int corner, ztabslotframe* out);

// 1 with the crossing of the two lines, 0 when they are nearly parallel.
int lineintersect2d(const float a[2], const float da[2], const float b[2], const float db[2], float out[2]);
