// Where a section lies: its document, its node, the include nodes crossed
// from the top document and the transform from the section's coordinates to
// the top-level coordinates of the document being edited.
//
// The operations on environments (initenviron, icopyenviron_impl,
// sameenviron, calcenvtransform, path texts) live with this record.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;
struct zitem;
struct zsearch;

constexpr int kMaxIncludeDepth = 15;

struct zenviron {
  zdoc_tag* document;                     // document whose tree holds node
  zitemtree* node;                        // section node; null = no section
  zitemtree* includes[kMaxIncludeDepth + 1];  // include nodes, used 1..depth
  int16_t depth;                          // 0: the section lies in the top document
  uint8_t hastransform;
  uint8_t auxflag;
  ztransform_tag transform;               // identity when hastransform is 0
};

// --- Making and comparing
void initenviron(zdoc_tag* doc, zitemtree* node, zenviron* result);
void iinitplotenv_impl(zitemtree* node, zenviron* result);
void icopyenviron_impl(const zenviron* source, zenviron* result);
bool sameenviron(const zenviron* a, const zenviron* b);
bool environwithin(const zenviron* a, const zenviron* b);
int envsectiondepth(const zenviron* env);

// --- Crossing includes
// Moves the environment into the root of the document placed by the include
// node: pushes the include entry, takes the placed document and its root
// (none when that document has no tree). The transform is left as it was:
// callers rebuild it with calcenvtransform when they need it.
// Refused with "RECINC" when that document is already on the environment's
// include chain (or is the family top of one of them), with "ENVINC" when the
// chain already holds kMaxIncludeDepth entries; the environment is then
// unchanged.
bool enterenvinclude(zenviron* env, zitemtree* include);
// Drops the innermost include entry: the section becomes the one holding
// that include, in outerdoc (the document one level out, which the caller
// remembered when it entered). Without outerdoc it is the document of the
// include entry now innermost, or at depth 0 the family top of the document
// being left (right whenever the walk started in a top document).
void leaveenvinclude(zenviron* env, zdoc_tag* outerdoc = nullptr);

// --- Transform
void calcenvtransform(bool withcmdtransform, zenviron* env);

// --- Path texts (names joined by ":"); lengths are buffer sizes in bytes and
// the texts are always terminated.
void appendsectionpath(int depth, const zitemtree* node, const zenviron* env, char* text, int length);
void getenvironpath(const zenviron* env, char* text, int length);
void nodepathtext(const zitemtree* node, char* text);  // text: 4,096 bytes
void getrelativepath(const zenviron* a, const zenviron* b, char* text, int length);
void pathfromworking(const zsearch* state, char* text, int length);

// --- Placing items (item in the environment's top-level coordinates)
void addtransformeditem(zitem* item, const zenviron* env);
void addtransformeditemto(zdoc_tag* doc, zitem* item, const zenviron* env, zitemtree** result);
