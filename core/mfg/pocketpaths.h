// Milling paths that clear a counter's channels: two passes following each
// channel outline inwards, clean-up strokes into its sharp inner corners,
// and a zigzag over what is left in the middle.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;

struct zpockettool {
  float step;          // overlap of neighbouring strokes
  int16_t direction;   // sweep direction code: 0 270, 1 90, 2 0 degrees, else 180
};

// The step the strokes advance by: the tool's, held to leave 0.2 of the
// diameter.
float pocketstep(const zpockettool* tool, float diameter);
// The closed loops the items form, as copies the caller owns; open chains
// are left out.
std::vector<zitem*> closedpocketloops(const zitem* items);
// The paths (rule type 109, pointage 10) for the channel items (consumed);
// none when the channels form no closed loop.
zitem* makepocketpaths(const zpockettool* tool, zitem* channels, float diameter, float offset);
// A stroke into the corner between a and b and back, linked between them,
// when the corner turns the way of the contour (sense +1 counter-clockwise,
// -1 clockwise) and leaves material deeper than 0.005.
void addcornerstrokes(zitem* a, zitem* b, float offset, float halfstep, int sense);
// Parallel strokes across the closed region, joined into zigzags.
zitem* zigzagfill(const zpockettool* tool, const zitem* region, float diameter, float step);
