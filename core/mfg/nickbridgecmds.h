// The single-gap editing of rules: the bridge and nick verbs' common work on
// an item's gap list, shared with their tests.
#pragma once

#include <vector>

struct zbridgedata;

struct zgap {
  float at;     // centre along the rule
  float width;
};

// The bridges (nick false) or nicks of an expanded record, bridges made
// explicit for the rule length first.
std::vector<zgap> readgaps(zbridgedata* rec, bool nick, float length);
// Stores the gaps as the record's bridges or nicks, per position when the
// record already has its widths per position.
void writegaps(zbridgedata* rec, bool nick, const std::vector<zgap>& gaps);

// An add of n gaps of the width centred on position s with the step between
// them: every gap closer than 1.25 widths to s goes first. With wider set (an
// "ALL" edit to a wider width) gaps left too close to their neighbours are
// thinned as well. False when the result holds more than limit gaps.
bool addgapgroup(std::vector<zgap>* gaps, float s, int n, float step, float width, bool wider, bool pervarying,
                 int limit);
// Removes the gap whose centre is nearest to s; its width, or -1 when there
// was none.
float removenearestgap(std::vector<zgap>* gaps, float s);
