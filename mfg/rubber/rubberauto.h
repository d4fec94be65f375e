// Steps the automatic rubbering and the plastic cover share: the layout
// record read and freed, pieces kept to an area and moved onto congruent
// areas, bolt hole clearances cut out of them.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/mfg/rubbercontext.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zsize_tag;
struct zcoord_tag;
struct zRubberCoverParams;
struct zRubberTypeSelect;

zrubbercoverrequest coverrequest(const zRubberCoverParams* cover);
// The layout record, with the cover parameters when given; with the extra
// edge lines asked for it also holds the pruned stripping-rule proposals
// (the lines the rubber is split at).
void readlayout(zdoc_tag* doc, const zRubberCoverParams* cover, zrubbercontext* layout, int extraedgelines = 0);
void freelayout(zrubbercontext* layout);
// Before the first one-up's rubber is copied over its congruent one-ups:
// the pieces of the other one-ups go, except those of local selections and
// those their copies on the other one-ups cross (which take the local
// selection), and those round a whole one-up.
void prepareCongruentRubber(const zRubberTypeSelect* sels, int count, const zrubbercontext* layout,
                            zitemgroup** pieces);
// A moved copy of every piece with its record fields.
zitemgroup* copyPiecesMoved(const ztransform_tag& t, const zitemgroup* pieces);
// The band of the die's rules standing above the layout at the sheet's top:
// its extent (15 wider and higher, from half way between the layout's rules
// and the band's) kept in the record and given out, and its lower edge;
// without one the band stays empty and the layout's top plus 100 comes back.
float upperBand(zdoc_tag* doc, zrubbercontext* layout, zsize_tag* band);
// Only the placements whose die loop round the moved point is the hit
// area's die loop moved there stay.
void keepCongruentAreas(zdoc_tag* doc, zcoord_tag point, const zitemgroup* hit, zitemgroup** places);
// Pieces off the area go; with a sliver width above 0 so do those that
// cover the area only by a sliver narrower than it.
void keepPiecesInArea(float sliver, const zitem* area, zitemgroup** pieces);
void keepPiecesInRect(const zsize_tag& e, zitemgroup** pieces);
// The number of pieces cut (or that would be, with check set).
int cutBoltHoles(zdoc_tag* doc, int check, float size, float second, float offset, zitemgroup** pieces);
