// The section search over the item references of a command (comes with the
// section output search): a near search that walks a list of references one
// after another, hands out copies and runs them through the output stages.
#pragma once

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zselitemref;
struct zsearch;
struct zoutputstage;
struct zitem;

zsearch* startsearch(const zenviron* env, const zseldata* selection, zselitemref* references, int rangesmode,
                     const ztransform_tag* transform, zoutputstage* stages, int mode, zsearch** result);
// For modes 2 and above the command's item references limit the search.
zsearch* startcmdsearch(const zenviron* env, const zseldata* selection, int rangesmode,
                        const ztransform_tag* transform, zoutputstage* stages, int mode, zsearch** result);
// The next item (a copy owned by the caller) into *item; the slot is
// cleared when the search ends.
void nextsearchitem(zsearch** state, zitem** item);
