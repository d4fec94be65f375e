// Exported services of the standard-design input form (see
// core/func/stdmenus.h for the records and the rules).
#pragma once

#include "core/func/stdmenus.h"

struct zview_tag;

int igetvqmenudata(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list);
int igetvqvardata(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec);
int igetvqradiovardata(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec);
int igetvqvarnames(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list);
int isetvqmenuvar(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec);
int iinsertvqvar(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec);
int ideletevqvar(zdoc_tag* doc, int m, int i);
int ideletevqmenu(zdoc_tag* doc, int m);
int iVQMenuGetMenuType(zdoc_tag* doc, int m);

// Checks and references (core/func/stdchecks.h).
#include "core/func/stdchecks.h"
int ievalvqmenuchecks(zdoc_tag* doc, int m, int capacity, int* index, zstdcheck* checks);
int ivalidatevqexpr(zdoc_tag* doc, int m, int i, const char* name, int ownflag, int type, const char* expr,
                    char* error, char* found);
int icheckvqvarincmdfile(zdoc_tag* doc, const char* name, char* command);
int icheckvqvardelete(zdoc_tag* doc, int m, int i, int capacity, int* count, zstdvarref* refs, int* inlog,
                      char* command);
int icheckvqmenudelete(zdoc_tag* doc, int m, int capacity, int* count, zstdvarref* refs, int* inlog,
                       char* command);
int icheckvqswapmenus(zdoc_tag* doc, int m1, int m2, int capacity, int* count, zstdvarref* refs);
int icheckvqswapvars(zdoc_tag* doc, int m, int i1, int i2, int capacity, int* count, zstdvarref* refs);
int icheckvqmovevar(zdoc_tag* doc, int m1, int i, int m2, int pos, int capacity, int* count, zstdvarref* refs);
int igetvqdependentvars(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count,
                        zstdvarref* refs);
void iCheckLWDused(zdoc_tag* doc, zview_tag* view, int* usesl, int* usesw, int* usesd);

// Defaults and values (core/func/stddefaults.h).
int isetvqvardefault(zdoc_tag* doc, int m, int i);
int igetvqrealvardef(zdoc_tag* doc, int m, int i, float* value);
int isetvqmenudefaults(zdoc_tag* doc, int m, int n, const zstdvarvalue* list);

// The standard's catalogue record and the dependent files
// (core/func/stdfiles.h).
#include "core/func/stdfiles.h"
int igetsetstdfileinfo(zdoc_tag* doc, int mode, int which, zstdcfnrec* rec);
int isetstdcfnrec(zdoc_tag* doc, const zstdcfnrec* rec);
int igetdependentfiles(zdoc_tag* doc, int max, zdepfile* list);

// Board, LWD and old menus, document plots (core/func/stdmenusetup.h).
void iinitvqboardtablemenu(zdoc_tag* doc, int m);
void iinitvqlwdmenu(zdoc_tag* doc, int m, int mode);
void iresolveoldstdvmenus(zdoc_tag* doc, const char* file);
void iadjuststdvdocplotnames(zdoc_tag* doc, const char* file);
void igetvqradiodocplot(zdoc_tag* doc, int m, int i, char* file, char* section, char* item, char* text);
void isetvqradiodocplot(zdoc_tag* doc, int m, int i, const char* text);
void iVQMenuParseLWDCommandLine(zdoc_tag* doc, int m, char* text, int* flag, int* mode);
void icopystandardvars(zdoc_tag* doc, const char* file);

// Size of a design, rebuild sections and the last item references
// (core/func/sizecmds.h).
#include "core/func/sizecmds.h"
int icalcmsize(zdoc_tag* doc, float size, float* scaled);
void idelrebuildsecs(zdoc_tag* doc);
int idelpastesec(zdoc_tag* doc, int item);
int igetlastitemrefs(zdoc_tag* doc, char* text);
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
// "NVVAR" of a menu (from the temporary copy with fromfile), or the visible
// variables counted when the menu has radio sets or no such entry.
int inumbervqvisvars(zdoc_tag* doc, int fromfile, int m);
// "NVAR" and "NVVAR" of a menu; the last with the message blanked first.
int isetnvqvars(zdoc_tag* doc, int m, int n);
int isetnvqvisvars(zdoc_tag* doc, int m, int n);
int isetnumbervqvisvars(zdoc_tag* doc, int m, int n);
int inumbervqradiovars(zdoc_tag* doc, int fromfile, int m);
int igetvqmenuname(zdoc_tag* doc, int m, zstdmenuinfo* out);
int igetvqmenutype(zdoc_tag* doc, int m);
int igetvqvarname(zdoc_tag* doc, int m, int i, char* name);
int igetvqrealvar(zdoc_tag* doc, int m, int i, float* value);
int igetvqvartype3(zdoc_tag* doc, const char* name);
int isetvqvartype(zdoc_tag* doc, int m, int i, int type);
int iinsertvqradiovar(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec);
int isetvqradiovar(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec);
int ibackupvqmenus(zdoc_tag* doc, zview_tag* view, int mode);
void idelvqtmpfile_stdvrec(zdoc_tag* doc);
