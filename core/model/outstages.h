// Output conversion stages: a chain that output commands hang on a section
// search so that items come out processed (bridged rules cut into pieces,
// dimensions drawn as lines, geometry stretched to a size, tool paths).
//
// The chain runs from its output end (the first stage) through `next` to the
// input end (kind 0). The search feeds every item it walks into the input
// end; each stage pulls one item at a time from the stage after it and
// produces zero or more items into its own output list. Items in a stage's
// output list belong to the stage: the one handed out last is freed when the
// stage moves past it, so callers copy what they keep.
//
// Stage records come from a free list of the core thread, released at core
// shutdown (freestagepool).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsearch;

// Stage kinds; positive kinds are the tools of sample and cutting tables.
enum : int16_t {
  STAGE_INPUT = 0,
  STAGE_BRIDGES = -1,
  STAGE_PBRIDGES = -2,
  STAGE_AUTODIM = -3,
  STAGE_STRETCH = -4,
  STAGE_MO = -5,
  STAGE_M = -6,
  STAGE_BP = -7,
  STAGE_GEOMETRY = -10,
  STAGE_TABLE = -11,
};

struct zoutstage {
  int32_t state;         // set on start; positive (but for kinds -3, -7): converts coordinates
  int16_t kind;
  zoutstage* next;       // the stage that feeds this one
  void* data;            // the stage's own working data
  zitem* cursor;         // the output item handed out last
  int32_t work;          // cleared on start, for the conversions
  uint8_t needsinput;    // pull an item before each conversion
  zitem* first;          // the output list
  // The stretch stage's size and step.
  float width;
  float height;
  float step;
  // A value given when the stage is added (the offset distance of kind -11).
  float parameter;
  // What a stage of kind -10 clips its items to, set by the caller that adds
  // it.
  zsize_tag clipbox;
  // Set by the conversions that expand special rules before their first
  // expansion.
  uint8_t expanded;
};

// A chain as a section search keeps it: its output end and its input end.
struct zstageholder {
  zoutstage* first;
  zoutstage* last;
};

// Builds the holder's chain from the "PIPe" or "PROcess" words and the
// "STRetch" keyword of the current command. "UIKDUP" (both words given),
// "UITBUF" (a word too long), "UIDINV" (an unknown word, a rotation that is
// not a multiple of 90 degrees, a size below 0.005); on failure the chain is
// freed. Without withstretch "STRetch" is left to the command's transform.
void buildstages(zdoc_tag* doc, zstageholder* holder, bool withstretch = true);
// A new stage in front of every stage but the stretch and geometry ones
// (which keep the order they were inserted in); a holder without stages
// first gets its input end.
zoutstage* insertstage(int kind, zstageholder* holder);
// Starts every stage; a failure frees the whole chain (*chain cleared).
void initstages(zoutstage** chain);
void freestages(zdoc_tag* doc, zoutstage** chain);
// The stage's next output item into *result (none when it has nothing more
// or a conversion failed).
void runstage(zsearch* search, zview_tag* view, zoutstage* stage, zitem** result);
// The search feeds an item in: it goes to the output list of the chain's
// input end, which owns it from now on.
void stageappend(zoutstage* chain, zitem* item);
bool stageidle(const zoutstage* stage);
bool hasconvertingstages(const zoutstage* chain);
zoutstage* stageinputend(zoutstage* chain);
// The tool name of an index (1-based) into name (at least 80 bytes); the
// list of names ends with a name that begins with "*".
void stagetoolname(int index, char* name);
void addstretchstage(zstageholder* holder);
// The document's unit scale; 25.4 without a document.
float docunitscale(const zdoc_tag* doc);

void freestagepool();
int pooledstages();
