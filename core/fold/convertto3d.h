// A flat design folded into 3D without any window: the design is added to a
// private 3D document made for the purpose, its base face is taken from the
// saved fold state (or the face carrying the most fold length), and it is
// folded. Checks that must look at a design in 3D run this, inspect the
// result and free the document again.
#pragma once

#include <cstdint>

#include "core/model/view.h"

struct zdoc_tag;
struct zfolddesign;
struct z3dstate;
struct zfoldface;

// Result codes of convertto3d.
constexpr int kTo3dDone = 0;       // converted and folded
constexpr int kTo3dNoDesign = 8;   // no 3D design, or folding from the base face failed
constexpr int kTo3dFault = 100;    // the fold step raised an exception (crash log written)

// Converts the flat design of source into a new, private 3D document and
// returns it in every case (the caller frees it with destroydoc and a plain
// free of the record). On return the document, its 3D state and the view
// are the current context; putting the previous one back is the caller's.
// raisecaliper: a caliper below 0.3 mm is raised to 0.3 mm in the source
// first. graphics: handed to the face builder (its item passes are left
// out). The source's unit factor follows its "UNI$" and its "CAL" may be
// raised; nothing else of it changes.
zdoc_tag* convertto3d(zdoc_tag* source, zview_tag* view, uint8_t raisecaliper, uint8_t graphics, int* result);

// The face of the design whose attached folds are longest in total (the
// first on ties); the first face when no face carries a fold.
zfoldface* longestfoldface(zfolddesign* design);

// The conversion parameters of a source document: fixed gap, fixed gap + 2,
// extra crease and tolerance, with their defaults for missing variables.
void conversionparams(zdoc_tag* source, float out[4]);

// A private 3D document for a look at a flat design: converted and folded
// as above when a source is given, else empty; its own view. The context
// that was current comes back, and the document goes, on release (at the
// latest when the record goes).
class zprivate3d {
 public:
  zprivate3d(zdoc_tag* source, uint8_t raisecaliper, uint8_t graphics);
  ~zprivate3d() { release(); }
  zprivate3d(const zprivate3d&) = delete;
  zprivate3d& operator=(const zprivate3d&) = delete;
  void release();
  zdoc_tag* doc = nullptr;
  zview_tag view{};
  int result = -1;

 private:
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
  z3dstate* savedstate_ = nullptr;
};
