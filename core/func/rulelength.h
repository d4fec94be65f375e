// Rule lengths of a design by rule type (on the layers a layout uses), the
// cumulative crease positions across a design, unit conversions of lengths
// and areas, and the variables of a cost-centre evaluation.
#pragma once

struct zdoc_tag;
struct zenviron;
struct zseldata;

// Measuring modes of rulelength.
enum : int {
  kRuleLenPlain = 1,        // the rules of a design, or of the one-up layer of a layout
  kRuleLenExpanded = 2,     // the same with special rules expanded
  kRuleLenStrip = 3,        // the stripping layer
  kRuleLenDieBoard = 4,     // as 1 with special rules expanded, long default set
  kRuleLenDie = 5,
  kRuleLenFemaleStrip = 6,
  kRuleLenMaleStrip = 7,
  kRuleLenMaleStrip2 = 8,
  kRuleLenGuillotine = 9,
  kRuleLenVarnish = 10,
};

// Pushes the total rule length of the measured document for the mode and
// type-set text (null: the mode's default set), in its user units. Leaves no
// message code of its own: a text that is no selection, a missing layer or a
// document without sections give 0. The value stacks are as before apart
// from the pushed result.
void rulelength(int mode, const char* typeset);

// The length of the line, arc and Bezier items of the environment that pass
// the filter, with special rules expanded when asked, limited to a print
// item's overlay when printitem is above 0.
double sumrulelength(int printitem, bool expand, const zenviron* env, const zseldata* filter);

// The sorted cumulative positions of the straight creases across a design
// along x (axis 0) or y (axis 1), as distances from the first position (from
// the last with reverse), into out (room for 100); returns their count.
int cumpositions(zdoc_tag* doc, int axis, bool reverse, float* out);
// Inserts a value into an ascending list unless an entry lies within 0.005
// of it; returns the new count.
int insertposition(float* list, int count, float value);
