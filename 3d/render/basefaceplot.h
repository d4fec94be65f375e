// The set-base-face dialog's plot and base face queries, and the view
// angle track that fits an animation's frames to the scene.
#pragma once

#include <cstdint>

#include "core/fold/render3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zitemtree;

// The dialog's design list (linked through next; not owned): a design
// argument equal to its first design stands for the whole list.
void setbasefacedialoglist(zfolddesign* first);
zfolddesign* basefacedialoglist();
// The dialog's plot tree as last built, or none.
zitemtree* basefacedialogplot();
// While the dialog's list is in use: whether the side document of its last
// plot shows the designs from their inside, with the mirror that turns
// them; false otherwise.
struct ztransform_tag;
bool dialogsideflip(ztransform_tag* mirror);

// The dialog's plot and base face queries are declared with the other
// 3D services (core/fold/render3d.h).

// One frame of an animation's fit track: fitted at this frame (key), and
// the view angle of the frame in radians.
struct zfitentry {
  int16_t key = 0;
  float angle = 0.0f;
};
// Frames 1 .. count of the table (entry 0 unused) between key frames take
// the value interpolated in frame time, those before the first key its
// value and those after the last key the last one's; durations[j] is how
// long frame j lasts (1 each without durations).
void interpolatefittrack(zfitentry* table, const float* durations, int count);
