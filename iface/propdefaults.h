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
void igettextpropdefaults(zdoc_tag* doc, zview_tag* view, ztextpropdefaults* out);
int isettextpropdefaults(zdoc_tag* doc, zview_tag* view, const ztextpropdefaults* in);
void igetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, zarrowprops* out);
void isetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, const zarrowprops* in);
void igetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, zdetailprops* out);
void isetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, const zdetailprops* in);
void igetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, zgraphicsprops* out);
void isetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, const zgraphicsprops* in);
void igetlinetypelabeldef(zdoc_tag* doc, zview_tag* view, zltlabeldefaults* out);
void isetlinetypelabeldef(zdoc_tag* doc, zview_tag* view, const zltlabeldefaults* in);
void igetmatedef(zdoc_tag* doc, zview_tag* view, zmatelabelprops* out);
void isetmatedef(zdoc_tag* doc, zview_tag* view, const zmatelabelprops* in);
void igetprintareadef(zdoc_tag* doc, zview_tag* view, zprintareaprops* out);
void isetprintareadef(zdoc_tag* doc, zview_tag* view, const zprintareaprops* in);
void igetdynamicartdef(zdoc_tag* doc, zview_tag* view, zdynamicartprops* out);
void isetdynamicartdef(zdoc_tag* doc, zview_tag* view, const zdynamicartprops* in);

// Saving writes the caller's record into the document's "PDEF." variables;
// restoring fills it from them: 1, or 0 when a required variable is missing
// (see core/func/propdefvars.h).
void isavearrowpropdefaults(zdoc_tag* doc, zview_tag* view, const zarrowprops* rec);
int irestorearrowpropdefaults(zdoc_tag* doc, zview_tag* view, zarrowprops* rec);
void isavedimpropdefaults(zdoc_tag* doc, zview_tag* view, const zdimprops* rec);
int irestoredimpropdefaults(zdoc_tag* doc, zview_tag* view, zdimprops* rec);
void isavetextpropdefaults(zdoc_tag* doc, zview_tag* view, const ztextpropdefaults* rec);
int irestoretextpropdefaults(zdoc_tag* doc, zview_tag* view, ztextpropdefaults* rec);
void isavehatchpropdefaults(zdoc_tag* doc, zview_tag* view, const zhatchprops* rec);
int irestorehatchpropdefaults(zdoc_tag* doc, zview_tag* view, zhatchprops* rec);
void isavegraphicspropdefaults(zdoc_tag* doc, zview_tag* view, const zgraphicsprops* rec);
int irestoregraphicspropdefaults(zdoc_tag* doc, zview_tag* view, zgraphicsprops* rec);
void isavelinetypelabeldef(zdoc_tag* doc, zview_tag* view, const zltlabeldefaults* rec);
int irestorelinetypelabeldef(zdoc_tag* doc, zview_tag* view, zltlabeldefaults* rec);
void isavematedef(zdoc_tag* doc, zview_tag* view, const zmatelabelprops* rec);
int irestorematedef(zdoc_tag* doc, zview_tag* view, zmatelabelprops* rec);
void isaveprintareadef(zdoc_tag* doc, zview_tag* view, const zprintareaprops* rec);
int irestoreprintareadef(zdoc_tag* doc, zview_tag* view, zprintareaprops* rec);
void isavedynamicartdef(zdoc_tag* doc, zview_tag* view, const zdynamicartprops* rec);
int irestoredynamicartdef(zdoc_tag* doc, zview_tag* view, zdynamicartprops* rec);
void isavegeompropdefaults(zdoc_tag* doc, zview_tag* view, const zgeomprops* rec);
int irestoregeompropdefaults(zdoc_tag* doc, zview_tag* view, zgeomprops* rec);
