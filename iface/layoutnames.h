// Exported names of the designs a layout includes, read from the layout's
// "LAY." variables.
#pragma once

struct zdoc_tag;

// "LAY.N1UPS" rounded to the nearest whole number; 0 when missing.
int iLAYGetNum1Ups(zdoc_tag* layout);
// The name and the name at inclusion of included design n ("LAY.FIL<n>.NAME$"
// and "ONAME$"; texts of up to 4,096 characters and a terminator); the
// result of the second read.
bool iLAYGetEmbNameInfo(zdoc_tag* layout, int n, char* name, char* filename);
// The 1-based number of the included design whose name at inclusion equals
// the file name (when one is given) or whose name equals the name, letters
// compared without regard to case; -1 when none does.
int iLAYGetEmbIndex(zdoc_tag* layout, const char* name, const char* filename);
