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

// The menu editor's operations (core/func/vqmenus.h).
#include "core/func/vqmenus.h"
void iinitvqmenus(zdoc_tag* doc);
int iinitvqmenu(zdoc_tag* doc, int m, const char* title, int type);
int iinsertvqmenu(zdoc_tag* doc, int position, const char* title, int type);
int irenamevqmenu(zdoc_tag* doc, int m, const char* title);
int iswapvqmenus(zdoc_tag* doc, int a, int b);
int iswapvqvars(zdoc_tag* doc, int m, int a, int b);
int inumbervqmenus(zdoc_tag* doc);
int inumbervqvars(zdoc_tag* doc, int fromfile, int m);
int inumbervqradiovars(zdoc_tag* doc, int fromfile, int m);
int igetvqmenuname(zdoc_tag* doc, int m, zstdmenuinfo* out);
int igetvqmenutype(zdoc_tag* doc, int m);
int igetvqvarname(zdoc_tag* doc, int m, int i, char* name);
int igetvqrealvar(zdoc_tag* doc, int m, int i, float* value);
int igetvqvartype3(zdoc_tag* doc, const char* name);
int isetvqvartype(zdoc_tag* doc, int m, int i, int type);
int iinsertvqradiovar(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec);
int isetvqradiovar(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec);
int ibackupvqmenus(zdoc_tag* doc, int mode);
void idelvqtmpfile_stdvrec(zdoc_tag* doc);
