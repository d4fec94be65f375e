// Exported section grafting, range selections and rule selection queries.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zselblock;
struct zselitemref;
struct zselection;

constexpr int kSecClassSelText = 1600;

// The target's content becomes a copy of the source's.
void igraftsection(zitemtree* source, zitemtree* target);
// 1 when the text is one valid range of whole numbers below 10,000.
int ioneselrangeok(const char* text);
// Filter blocks of the kind from a comma-separated range list.
void isetuprangesel(zdoc_tag* doc, zview_tag* view, int kind, const char* text, zselblock** blocks);
// 1 when the entries hold every rule of the code in the document's working
// section (and at least one).
int iisallruleselected(zdoc_tag* doc, zview_tag* view, int code, const zselitemref* entries);
// The view's filter keeps the overlay sections whose entry it selects.
void ifixplotitemnums(zdoc_tag* doc, zview_tag* view, const int16_t* itemnumbers);
// The selection text, with full section paths, of the sections of the
// class among the selection's entries, into text (kSecClassSelText
// characters and a terminator); its length, 0 when no such section is
// selected (text emptied). Sections inside other selected sections count.
int igetSecClassSelText(zdoc_tag* doc, zview_tag* view, zselection* selection, int klass, char* text);
