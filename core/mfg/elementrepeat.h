// Element repetition over congruent one-ups: a tooling element drawn for one
// one-up of a layout is copied onto every other one-up of the same design,
// where the copy lands on the same surroundings without running into other
// one-ups or copies already placed; and the congruent copies of one rule
// item of a layout found from it.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

struct zrepeatrequest {
  int16_t depth = 0;          // group depth of the output stage
  zitem* element = nullptr;   // consumed by the repetition
  bool hasframe = false;
  zsize_tag frame{0, 0, 0, 0};  // its sides count like one more one-up
};

// Copies of the element on the one-ups of the layout environment that match
// its sources (chained, owned by the caller), or none. Modes: 1 only targets
// whose relative placement keeps both diagonal terms non-negative, 2 only a
// non-negative second diagonal term, others every target. The element is
// consumed. Leaves no message code.
zitem* repeatononeups(zdoc_tag* doc, zrepeatrequest* request, const zenviron* layout, bool stripcheck, int mode,
                      bool sameplace, float tolerance);
// The same over ":L1" of the document without a strip check, tolerance 0.0254.
zitem* repeatelementonlayout(zdoc_tag* doc, const zsize_tag* frame, int mode, bool sameplace, zitem* element);

// One congruent copy of a rule item: its section and number.
struct zoneupcopy {
  zenviron env;
  int number;
};
// Every congruent copy in the layers "L1", "DIE" and "STRIP" of the item
// numbered in the section (the item itself included when it is found),
// repeat mode m; none when the document has no ":L1". Rules of type 99 are
// never copies.
// An item of a female board hole or of a male board element has its copies
// in the congruent holes or elements; an item of the male board's air holes
// in "AIRH".
std::vector<zoneupcopy> findoneupitems(zdoc_tag* doc, const zenviron* env, int number, int mode = 3);
// The last item of the section (any level, includes not entered) of the
// item's kind and geometry, within 0.02, after the placement moved the
// item; its section goes to insection. None when there is none.
zitemtree* findcongruentitem(zdoc_tag* doc, const zitem* item, const ztransform_tag* placement, zitemtree* section,
                             zitemtree** insection);
