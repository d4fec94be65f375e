// Exported services of the standard-design input form (see
// core/func/stdmenus.h for the records and the rules).
#pragma once

#include "core/func/stdmenus.h"

int igetvqmenudata(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list);
int igetvqvardata(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec);
int igetvqradiovardata(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec);
int igetvqvarnames(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list);
int isetvqmenuvar(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec);
int iinsertvqvar(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec);
int ideletevqvar(zdoc_tag* doc, int m, int i);
int ideletevqmenu(zdoc_tag* doc, int m);
int iVQMenuGetMenuType(zdoc_tag* doc, int m);
