// Finding congruent shapes: the sub-sections of a section sorted into
// classes of congruent outlines, and the congruent copies of a pattern that
// congruent editing works on.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zselitemref;

struct zcongoptions {
  uint8_t rotate;       // rotated members allowed
  uint8_t mirror;       // mirrored members allowed
  uint8_t check;
  uint8_t sectionmode;  // members are whole sub-sections
  float tolerance;
};

// One member of a class: the section and the transform that places the
// class's shape onto it.
struct zcongmember {
  char name[10];        // blank-padded
  ztransform_tag transform;
  zcongmember* next;
};

struct zcongclass {
  int32_t count;
  zcongmember* members;
  zcongclass* next;
};

// Sorts the direct sub-sections of the environment's section into classes
// of congruent shapes.
void findcongruentsections(const zenviron* env, const zcongoptions* options, zcongclass** classes);
// The referenced lines, arcs and Beziers are the pattern; its congruent
// copies in the section become the document's congruence list.
void begincongruent(zdoc_tag* doc, const zcongoptions* options, const zenviron* section, zselitemref* refs);
void freecongclasses(zcongclass** classes);
