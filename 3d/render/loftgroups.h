// Printed groups of a lofted body (labels, lids, bottom prints): what kind
// each is, from where it sits on the body and whether it wraps all the way
// round.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "3d/render/lofttriangulate.h"

enum : int16_t {
  LOFTGROUP_TOP = 1,
  LOFTGROUP_BOTTOM = 2,
  LOFTGROUP_SIDE = 3,
  LOFTGROUP_CONTINUED = 4,  // a side group carrying on from the one before
  LOFTGROUP_WRAP = 5,       // a side group wrapping all the way round
  LOFTGROUP_WRAPFULL = 6,   // a wrapping group whose outline fills its box
};

// A group placed on the body: its artwork's outline (x, y pairs, y being
// the height on the body) and what the mapping needs of it.
struct zprintgroup {
  int16_t kind = 0;
  int32_t number = 0;
  void* section = nullptr;
  void* clip = nullptr;
  void* image = nullptr;
  float height = 0.0f;            // of the group's centre on the body
  float centrex = 0.0f;           // of its marker lines, when marked
  bool marked = false;
  float box[4] = {0, 0, 0, 0};    // the mapping box
  std::vector<float> outline;
};

// The group's width and height range, from its outline.
struct zgroupextent {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
zgroupextent groupextent(const zprintgroup& g);
// The area enclosed by a closed outline of x, y pairs.
double outlinearea(const std::vector<float>& outline);

// Whether a group of the width over the height range wraps all the way
// round the body: its width reaches the mean of the largest and the smallest
// perimeter of the strips the range meets. Needs the triangle arrays.
bool groupwrapsaround(const zloftmodel& model, float ymin, float ymax, float width);

// Whether the second group carries on from the first: the two stand at
// the same height on the body, each one's centre height within the other's
// height range, as a back label drawn beside its front label does. The
// group carrying on is printed on the far side of the body.
bool groupscontinue(const zprintgroup& before, const zprintgroup& group);

// A rule telling whether the second group carries on from the first.
using zgroupcontinues = std::function<bool(const zprintgroup& before, const zprintgroup& group)>;

// Gives the groups their kinds in list order: bottom, top or side, a side
// one continuing the one before or wrapping round; of two continuing
// groups in a row the second is dropped, a bottom group in first place
// goes last, and wrapping ones are told apart by how much of their box
// their outline fills. Groups that start of the full wrapping kind (from a
// wrap-around section) are not placed again.
void classifyprintgroups(const zloftmodel& model, const zgroupcontinues& continues, std::vector<zprintgroup>* groups);
