// The menu editor's operations on the parametric menus of a design (the
// "STDV." tree, see core/func/stdmenus.h): initialising the tree, making,
// inserting, renaming and swapping menus, swapping variables and radio
// groups, writing radio groups, the kind of a design variable, and the
// backup of the whole tree with the values its variables name.
//
// Failures of the variable store become 0 results with a blank message
// code. Menu, variable and group numbers count from 1.
#pragma once

#include <cstdint>

#include "core/func/stdmenus.h"

struct zdoc_tag;

// A radio group as the front end passes it.
struct zvqradiogroup {
  char name[8];                       // the design variable the group sets
  int32_t nitems;
  char def[kStdLongText + 4];         // default text
  int32_t current;                    // current item
  char rtl[101];
  char items[kStdMaxRadioItems][80];  // item texts (nitems of them)
};

// Menu types of iinitvqmenu.
enum : int { kVqTypeRadio = 1, kVqTypePrompted = 2, kVqTypeThree = 3 };

void iinitvqmenus_impl(zdoc_tag* doc);
// 1 new, 2 already there, 0 failure.
int iinitvqmenu_impl(zdoc_tag* doc, int m, const char* title, int type);
int iinsertvqmenu_impl(zdoc_tag* doc, int position, const char* title, int type);
int irenamevqmenu_impl(zdoc_tag* doc, int m, const char* title);
int iswapvqmenus_impl(zdoc_tag* doc, int a, int b);
int iswapvqvars_impl(zdoc_tag* doc, int m, int a, int b);
int inumbervqmenus_impl(zdoc_tag* doc);
int inumbervqvars_impl(zdoc_tag* doc, int fromfile, int m);
int inumbervqradiovars_impl(zdoc_tag* doc, int fromfile, int m);
int igetvqmenuname_impl(zdoc_tag* doc, int m, zstdmenuinfo* out);
int igetvqmenutype_impl(zdoc_tag* doc, int m);
// text: at least 8 bytes.
int igetvqvarname_impl(zdoc_tag* doc, int m, int i, char* text);
int igetvqrealvar_impl(zdoc_tag* doc, int m, int i, float* value);
// 0 radio group choice or other type, 1 a length, 2 type 3, 3 type 4, 4
// unknown (with the fixed table of process variables as the last resort).
int igetvqvartype3_impl(zdoc_tag* doc, const char* name);
int isetvqvartype_impl(zdoc_tag* doc, int m, int i, int type);
int iinsertvqradiovar_impl(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec);
// 1, 2 when the group record had to be defined again, 0 failure.
int isetvqradiovar_impl(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec);
// Mode 1 back up, 2 restore, 3 discard.
int ibackupvqmenus_impl(zdoc_tag* doc, int mode);
void idelvqtmpfile_stdvrec_impl(zdoc_tag* doc);
