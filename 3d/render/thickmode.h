// The board thickness shown by the 3D view, and the calipers of thin boards
// raised while thickness is shown so that their edges can be seen and cut.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfolddesign;

// A design whose caliper was raised, with the caliper it had.
struct zcalipernote {
  zfolddesign* design;
  float caliper;
};

// Sets whether board thickness is shown. With a record, every folded design
// (not a placed model) of caliper 0.1 or less is raised to 0.105 and noted
// there. The designs' graphics are rebuilt when the mode changed or a
// caliper was raised.
void setthickmode(zdoc_tag* doc, int mode, std::vector<zcalipernote>* noted);
// Puts the noted calipers back on the designs still in the document and
// empties the record.
void restorecalipers(zdoc_tag* doc, std::vector<zcalipernote>* noted);
