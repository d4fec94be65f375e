// Exported expression services: table, run-speed and condition texts built
// and parsed for the front end's editors, the marker-size factor, the
// line-type legend and the one-up layer extent of a layout.
#pragma once

#include <cstdint>

#include "core/func/tableexpr.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;

// out holds kTableExprSize bytes.
void iCreateTableExpr(const ztableexpr* table, const zmodifylist* list, char* out);
int iParseTableExpr(const char* text, ztableexpr* table, zmodifylist* list);
void iCreateRunSpeedTableExpr(const ztableexpr* first, const ztableexpr* second,
                              const ztableexpr* third, const zmodifylist* list, char* out);
int iParseRunSpeedTableExpr(const char* text, ztableexpr* first, ztableexpr* second,
                            ztableexpr* third, zmodifylist* list);
// left and out hold kTableTextSize bytes.
int iParseCondition(const char* text, char* left, float* value);
void iMakeCondition(int kind, const char* left, float value, char* out);

// A length in hundredths of an inch as a fraction of the document's marker
// size (the document current for the call).
float igetmsizefactor(zdoc_tag* doc, float value);

// The line-type legend of the document (current for the call): the legend
// built anew with its number of entries, an entry's total length, its name
// (text holds 148 bytes).
int iinitlinetypelegend(zdoc_tag* doc, zview_tag* view, int mode);
int igetltlegendlen(zdoc_tag* doc, zview_tag* view, int index, int mode, float* length);
int igetltlegendname(zdoc_tag* doc, zview_tag* view, int index, int mode, char* text);

// 1 and the extent of the one-up layer of a layout when it has rule
// geometry, else 0.
int igetl1size(zdoc_tag* doc, zsize_tag* extent);

// Checks of expression texts typed by the user: 1 when valid, else 0 with
// the message text in message (kMsgTextSize + 1 bytes) and the text as the
// work record's command text. icheckrealexp works on the default pair.
int icheckrealexp(const char* text, char* message);
int ichecktextexp(zdoc_tag* doc, zview_tag* view, const char* text, char* message);
// The value of a text expression (result: 4,097 bytes); an empty text gives
// an empty result and 1.
int ievaltext(zdoc_tag* doc, zview_tag* view, const char* text, char* result);
// Whether an expression intersects the given item reference with another
// (out: the other one, 4,096 bytes): 2 yes, 1 an intersection of two other
// references, 0 no intersection.
int iinteritemrefs(const char* reference, const char* expression, char* out);
// The anchor expression of a point (millimetres) into out (512 bytes): 1
// when anchored to items, 0 for plain coordinates.
struct zseldata;
int igetautoanchor(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, const zsize_tag* box,
                   zcoord_tag point, char* out, int boardsize);
