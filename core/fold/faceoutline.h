// Clean-up of face outlines before they are meshed: small gaps closed, fold
// runs pulled in from the crease, the result traced into one simple closed
// outline and the holes of the face put back.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zitem;
struct zholesec;

// True when the chain has a cut-in (rule code 99) or a joint open by 0.005
// or more; items of code 100 become code 3 on the way.
bool hascutins(zitem* chain);
// Joints open by more than 0.001 and less than 0.01 closed onto the next
// item's start (the last item followed by the first).
void closefacegaps(zitem* chain);
void cleanfaceoutline(zdoc_tag* doc, zfolddesign* design, float distance, zitem** outline);
// Up to four loops traced from the chain's longest line and joined; the
// chain is replaced (empty when no loop is found).
void simplifyoutline(zitem** chain);
// The largest outer loop is kept; with a hole list the holes among the others
// are handed out and the other outer loops dropped.
void keeplargestfaceloop(zholesec** loops, zholesec** holes);
// The outline of a thick face rebuilt from its closed loops: cut-ins
// dropped, gaps up to 0.025 closed, at most 101 loops, outer loops smaller
// than the largest dropped. An empty outline is the range fault "faceout".
void faceout(zitem** outline);
// Rounds and traces of the last clean-up (for the tests).
struct zcleanstats {
  int rounds;
  int traces;
  bool untouched;
};
zcleanstats lastcleanstats();
// Below the lowest and above the highest pair of cut-ins, the outline gets
// vertices straight under (over) the hole's runs, so that the hole can be
// bridged to them.
void splitatcutins(zitem** outline);
