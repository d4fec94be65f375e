// The laser-process error report: problems found by the checks before a
// layout goes to the laser, filed as item chains under numeric codes, with
// marker outlines round small or open chains; and the fills a view shows
// for them.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/mfgoutput.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zplothints;

// The report keeps its 208-byte layout: a word not used here, the
// reference extent, the code count and 23 entries of a code with the
// handle of its chain. The chains themselves are held by this module until
// the report is released.
constexpr int kLaserCodes = 23;

// Cleared: no codes, the reference extent empty.
void initlaserprocesserrors(zlaserprocesserrors* report);
// Every filed chain freed; the report cleared.
void freelaserprocesserrors(zlaserprocesserrors* report);
zsize_tag* laserreportextent(zlaserprocesserrors* report);
int laserreportcount(const zlaserprocesserrors* report);
int laserreportcode(const zlaserprocesserrors* report, int entry);
// The chain filed under the entry (still the report's).
zitem* laserreportchain(const zlaserprocesserrors* report, int entry);

// Files the chain (the report takes it) under the code: the new code count
// for a new code, else 0. A small or open chain gets a marker appended
// first (codes 38 to 40 never do). With 23 codes in use a new code is not
// filed: the chain is freed and 0 returned. Without a report nothing is
// filed and the chain stays the caller's.
int addlaserprocesserror(int code, zitem* chain, zlaserprocesserrors* report);
// The same for a chain found in a design shown by the layout's one-ups: it
// is moved by the placement of the first one-up (in number order) that
// shows the design.
int addlaserprocesserrorinlayout(zdoc_tag* layout, zdoc_tag* design, int code, zitem* chain,
                                 zlaserprocesserrors* report);
// Marker items (rule type 101) round a copy of the chain at the distance:
// a 0.1 square at a point, an outline round every other connected run.
zitem* markeroutline(const zitem* chain, float distance);

// The marker and fill items (rule types 101, then 102) taken out of the
// list become fills of the view under the code, one a connected run; true
// when one was added.
bool iSetLaserErrorFills_impl(zview_tag* view, int code, zitem** list);
// Every fill of the code removed (their areas, grown by a little over one
// device unit, to be redrawn); 1 when one was removed.
int iClearLaserErrorFills_impl(zview_tag* view, int code, zplothints* hints);
// Every fill of the view freed.
void freelaserfills(zview_tag* view);
