// The play record of an animation: where a play started and where it goes,
// the frame reached and the time spent before it. The front end keeps one
// for each play and hands it to every step.
#pragma once

#include <cstdint>

struct zview_tag;
struct z3dchange;

struct zplayrec {
  zview_tag* view = nullptr;     // the view whose camera follows the play; none positions only
  int32_t playstart = 0;         // frame numbers counted from 0 (the start state)
  int32_t playtarget = 0;        // below playstart: the play runs backwards
  int32_t frameindex = 0;        // the frame reached
  int32_t playedms = 0;          // milliseconds of play before the frame reached
  int32_t started = 0;           // the record was set up from the animation
  z3dchange* inbetween = nullptr;  // while a frame is under way: the state's pending record, holding the frame reached
};
