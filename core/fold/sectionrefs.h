// The 3D designs of a document hold sections of its tree by address: their
// own "D%d" section, the UNFOLDED section and, for every face, its face,
// outline and print sections. The tree moves a section's record to another
// node when it splits or closes up a level around it; these references then
// follow it as the view's and the document's do.
#pragma once

#include <unordered_map>

struct zdoc_tag;
struct zitemtree;

void movefoldsectionrefs(zdoc_tag* doc, const zitemtree* from, zitemtree* to);

// A move walks every design and face of the document: a batch that builds
// the sections of a whole design, each insert moving a record, would take
// time with the square of the faces. While a batch lasts, the moves in its
// document follow the references through an index of them (every one held
// when it began, and those it sets) instead; the results are the same. In
// a batch every reference of the document is set through set(), and no
// design or face is freed. A batch begun inside another does not index
// anew: its references go to the outer one's index.
class zsectionrefbatch {
 public:
  explicit zsectionrefbatch(zdoc_tag* doc);
  ~zsectionrefbatch();
  zsectionrefbatch(const zsectionrefbatch&) = delete;
  zsectionrefbatch& operator=(const zsectionrefbatch&) = delete;

  void set(zitemtree** slot, zitemtree* node);
  // Follows a move through the index; false when the batch does not stand
  // for the document.
  bool move(const zdoc_tag* doc, const zitemtree* from, zitemtree* to);

 private:
  zdoc_tag* doc_;
  zsectionrefbatch* outer_;
  bool active_;
  std::unordered_multimap<const zitemtree*, zitemtree**> slots_;
};
