// Exported property defaults of a document and the new-design start.
//
// Each get or set makes the document and view current for the call and
// copies one property-default record whole between the caller and the
// document.
#pragma once

#include "core/model/propdefaults.h"

struct zdoc_tag;
struct zview_tag;

// Factory defaults, then "EXE NEWDESDOC" in the document; 1 when it ran
// without error.
int inewdesdoc(zdoc_tag* doc);

void igetgeompropdefaults(zdoc_tag* doc, zview_tag* view, zgeomprops* out);
void isetgeompropdefaults(zdoc_tag* doc, zview_tag* view, const zgeomprops* in);
void igethatchpropdefaults(zdoc_tag* doc, zview_tag* view, zhatchprops* out);
void isethatchpropdefaults(zdoc_tag* doc, zview_tag* view, const zhatchprops* in);
void igetdimpropdefaults(zdoc_tag* doc, zview_tag* view, zdimprops* out);
// 1 when the record's font could be loaded as the document's default font.
int isetdimpropdefaults(zdoc_tag* doc, zview_tag* view, const zdimprops* in);
void igettextpropdefaults(zdoc_tag* doc, zview_tag* view, ztextprops* out);
int isettextpropdefaults(zdoc_tag* doc, zview_tag* view, const ztextprops* in);
void igetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, zarrowprops* out);
void isetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, const zarrowprops* in);
void igetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, zdetailprops* out);
void isetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, const zdetailprops* in);
void igetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, zgraphicsprops* out);
void isetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, const zgraphicsprops* in);
