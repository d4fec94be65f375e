// Automatic dimensioning: the lines and arcs of the working section (or of a
// window of it) go to the automatic-dimensioning geometry, which proposes
// dimensions; each proposal becomes one DISTANCE, ANGLE or RADIUS command
// carrying the document's dimension settings, run (and logged) like a typed
// command.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zseldata;
struct zitem;
struct zdimitem;

// Command texts and their logged form are built in buffers of this size: a
// command that would not fit is dropped.
constexpr int kAutoDimCommandSize = 1024;

// Modes of autodimcommands.
enum : int {
  kAutoDimAdd = 0,       // add the dimensions
  kAutoDimReplace = 1,   // delete the one-up section's dimensions first
  kAutoDimKeep = 2,      // add them without logging, item reference or undo step
};

// The services the command builder uses, replaceable for tests: the
// reference search of a dimension end point (dimformattexts.h), the anchor
// builder (anchors.h) and the command runner (1 when the command
// succeeded).
struct zautodimservices {
  int (*pointref)(const zseldata* filter, int kind, zcoord_tag p, zcoord_tag q, float size, char* out);
  int (*anchor)(const zseldata* filter, int mode, const zsize_tag* box, zcoord_tag point, char* out,
                int boardsize);
  int (*run)(const char* command);
};
// null: the real services.
void setautodimservices(const zautodimservices* services);

// Appends the dimension-settings keywords of the current document to text
// (room for size bytes with its NUL); false (text unchanged) when they do
// not fit.
bool dimsettingstext(const zdimitem* dim, bool radial, char* text, int size);
// Runs one command per proposal of the list (which it frees) and returns
// how many succeeded. A failure of a service that has not been built ends
// the run with its code.
int autodimcommands(int oneup, int mode, const zseldata* filter, zitem* proposals);
// The body of the exported iAutoDimension, on the current document and view;
// corners and point may be null.
int iAutoDimension_impl(int oneup, int mode, const zcoord_tag* corner1, const zcoord_tag* corner2,
                        const float* point);
