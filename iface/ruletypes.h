// Exported rule type names and codes, and the colours of rule types and
// pens.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zview_tag;

constexpr int kRuleNameText = 261;

// The name of the rule type of the code into name (kRuleNameText bytes);
// the pair stays current.
void ifindltypename(zdoc_tag* doc, zview_tag* view, int code, char* name);
// 1 and the code of the rule type of that name, else 0.
int ifindtcode(zdoc_tag* doc, const char* name, int* code);
// The generic rule type of a line (special rules through their record).
int igetgenerictype(zdoc_tag* doc, const zitem* item);
// Appends the source's rule type entry of the code to the destination.
void icopytypesrecentry(zdoc_tag* source, int code, zdoc_tag* dest, int* newcode);
// The RGB bytes of colour n; the pair stays current.
uint8_t ifindcolorrgb(zdoc_tag* doc, zview_tag* view, int n, int* red, int* green, int* blue);
// The colour entry (1-based) of the CMYK percentages, added when new.
int igetcmykcolor(zdoc_tag* doc, zview_tag* view, int cyan, int magenta, int yellow, int black);
int32_t iconvcmykrgb(int cyan, int magenta, int yellow, int black);
int32_t idarkenColor(int32_t colour, float factor);
void isetbackcolor(int32_t colour);
int32_t iGetPenColorref(int pen);
int32_t iGetPenColorref1(int pen);
