// The value rules of the 3D view's angle sliders (azimuth, elevation and
// roll), kept apart from the toolkit so that the controls only show them.
#pragma once

#include <string>

struct zanglesliderdef {
  int rangemin;    // degrees
  int rangemax;
  bool wrap;       // a full turn: stepping past an end comes round
};
// The three sliders: the view angle 0 to 360, the elevation -90 to 90 and
// the roll -180 to 180.
const zanglesliderdef& azimuthslider();
const zanglesliderdef& elevationslider();
const zanglesliderdef& rollslider();

// The scroll position after a step (line -1/+1, page -10/+10) from pos on a
// scroll bar of 0 .. max - min: a full turn comes round, any other range is
// held at its ends. False when the position does not change.
bool sliderstep(const zanglesliderdef& def, int pos, int step, int* newpos);
// A typed value brought into the slider's range: a value outside comes
// round by whole degrees; a value inside keeps its fraction.
float slidertypedvalue(const zanglesliderdef& def, float value);
// The text of a value in the value box: two decimals, no leading blanks.
std::string slidervaluetext(float value);
// A preset chosen from the list: "-0" stands for a value just below 0.
std::string sliderlisttext(const std::string& text);
