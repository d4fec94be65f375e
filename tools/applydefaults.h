// Edit > Apply defaults: the dimensions and texts of the current layer
// rewritten from the stored property defaults, as one undo step.
#pragma once

#include <string>

#include "core/model/propdefaults.h"

class CDimensionDefaults;
struct DimensionStyleRecord;
class CKMView;
struct zdoc_tag;

// The dimension group as the core's dimension settings.
void DimensionGroupToProps(const CDimensionDefaults& group, zdimprops& record);
// The same from the group's record, and the settings back into a record
// (its reference length, which the settings do not hold, left as it is).
void DimensionRecordToProps(const DimensionStyleRecord& record, zdimprops& props);
void PropsToDimensionRecord(const zdimprops& props, DimensionStyleRecord& record);

// "CHANGE SEC : LAYER <layer> DIM LEVEL 0 TO ..." of the record; msize the
// design size (0: none), unit the document's unit factor.
std::string DimensionDefaultsCommand(const zdimprops& d, const std::string& layer, zdoc_tag* doc, float unit,
                                     float msize);
// "CHANGE SEC : LAYER <layer> TEXT LEVEL 0 TO ..." of the record;
// unitsperinch the view's document units per inch.
std::string TextDefaultsCommand(const ztextpropdefaults& t, const std::string& layer, float unitsperinch);
// "CHANGE <items> LEVEL 0 TO RDSUFFIX n" ("" without items).
std::string DimensionSuffixCommand(const std::string& items, int style);

// What is applied.
enum ApplyDefaultsKind { kApplyDimensions = 1, kApplyTexts = 2, kApplyDimensionsAndTexts = 3 };
// The whole command: loads the defaults (an error told and nothing done
// when they cannot be read), asks before changing the workspace, and runs
// the size and change commands. True when the change ran.
bool ApplyDefaultsToWorkspace(CKMView* view, int kind);
