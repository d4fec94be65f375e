// Intersecting a board design with the other designs of its 3D document:
// where another board crosses it, slot lines; where another design's walls
// pass through it, holes, or cut-outs that split a face when they run
// through its whole height. The faces are then rebuilt and the design
// folded again.
#pragma once

#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

// A section of a cut: its name ("H" a hole, "F%d" a full-height cut-out,
// "G%d" a piece, "CROSS" slot lines), its number and its items (owned).
struct zcutsec {
  char name[11] = {};
  int number = 0;
  zitem* items = nullptr;
};
// The sections of one face's cut, freed with it.
struct zcuttree {
  std::vector<zcutsec> secs;
  zcuttree() = default;
  zcuttree(const zcuttree&) = delete;
  zcuttree& operator=(const zcuttree&) = delete;
  zcuttree(zcuttree&& o) noexcept : secs(std::move(o.secs)) { o.secs.clear(); }
  ~zcuttree() { clear(); }
  void clear();
  void add(const char* name, int number, zitem* items);
  int highest() const;
};

// Every section's outline closed (ends merged within 0.4 c, then c, with
// c = 0.25 |w| + 0.3) and turned counter-clockwise; with |g| > 0.005 offset
// by the largest of g, 19/20 g, ... g/20 that keeps its length and breaks
// no more of it than a smaller step; with |k| > 0.005 offset once more by
// g - the step taken + k when that keeps more than half its length.
// Each section is then named "F" when more than half of its outline's
// length came from items marked as a cut-out's, else "H".
void offsetcutoutlines(float w, float g, float k, zcuttree* tree);
// Marks the items as those of a full-height cut-out until
// `offsetcutoutlines` puts their outline back.
void markcutout(zitem* items);
// Each section's outline cleaned and widened by the piece inset (0.47) by
// the face tidy, then its items joined into the loops they close (within
// 0.005); open remnants go, and so do sections left with nothing. Full-height
// cut-outs keep their items marked.
void tidycutouts(zcuttree* tree);
// The holes ("H") cleaned, merged where they overlap and widened by the
// face tidy, by 0.05 and then by 0.42; the other sections stay as they are.
void tidyholes(zcuttree* tree);
// The items joined end to end (within 0.005) and cut into the loops they
// close; what does not close is freed. Consumes the list.
zitem* closeintoloops(zitem* items);
// Each section cut to the parts of its closed regions inside the face's
// outline; sections left with nothing are dropped.
void cliptofaceoutline(zfoldface* face, zcuttree* tree);

// The cut of each face of d (in face order) by the other designs of the
// document: holes ("H") and full-height cut-outs ("F%d") in the face's
// flat coordinates, from the walls of other designs reaching into its
// board; designs in section give slot lines instead. Each face keeps its
// cut as its `cuts` tree, widened by the clearance t unless a is set.
// b = 1 measures each design's crossing depth first and cuts by a slab
// fitted to it; b = 2 leaves the holes as they are, and otherwise a design
// repeating an earlier one of the same master or model in the same place
// takes that one's holes, moved. The number of faces that got holes or
// cut-outs.
int cutbydesigns(zdoc_tag* doc, zview_tag* view, zfolddesign* d, float t, int a, int b,
                 std::vector<zcuttree>* perface);

// Two holes closer than 1.2 joined into one by a strip 0.56 wide along
// their closest points (and a second strip where they come near again at
// least 3.6 away); the joined hole takes the first one's place.
void joinholes(zcuttree* cut);

// A hole inside a larger overlapping one is dropped. Each outline of o
// less the longest full-height cut-out inside it gives pieces, appended to
// c as "G%d"; the cut's name becomes "PB".
void makepieces(zcuttree* o, zcuttree* c);

struct zholesec;
// The chain appended to the loop list as a new loop, unless a loop of the
// list is within a tenth of its length and has its middle within 0.2 of
// the chain's: the chain is then a duplicate and is freed.
void addloopunlessduplicate(zitem* chain, zholesec** loops);
// The pieces ("G" sections) of a cut as loops of the design: each piece's
// closed chain cut at the first fold end on it and joined again so that it
// starts there, duplicates dropped. The loops are appended to the list.
void rebuildfrompieces(zholesec** loops, zdoc_tag* doc, const zcuttree& tree, zfolddesign* design);

// A new face at the end of the design's face list: the face's placement
// and kind, every list, link and derived reference cleared.
zfoldface* appendfacecopy(zfolddesign* design, zfoldface* face);

// After a cut, each face of the design finds its outline, print and back
// print sections again, its loop state is taken from its new outline and
// it is marked changed.
void rederivefacedata(zdoc_tag* doc, zfolddesign* design);
