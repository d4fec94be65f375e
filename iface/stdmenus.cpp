#include "iface/stdmenus.h"

#include "core/func/sizecmds.h"
#include "core/func/stddefaults.h"
#include "core/func/stdmenusetup.h"

#include "korvid/context.h"

// Each call works on the caller's document and leaves the default pair
// current afterwards.
namespace {
struct zdocbracket {
  explicit zdocbracket(zdoc_tag* doc) { isetcurrdocview(doc, nullptr); }
  ~zdocbracket() { isetcurrdocview(nullptr, nullptr); }
};
}  // namespace

int igetvqmenudata(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list) {
  zdocbracket b(doc);
  return igetvqmenudata_impl(doc, file, max, list);
}
int igetvqvardata(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec) {
  zdocbracket b(doc);
  return igetvqvardata_impl(doc, fromfile, m, i, rec);
}
int igetvqradiovardata(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec) {
  zdocbracket b(doc);
  return igetvqradiovardata_impl(doc, fromfile, m, i, rec);
}
int igetvqvarnames(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list) {
  zdocbracket b(doc);
  return igetvqvarnames_impl(doc, fromfile, m, max, list);
}
int isetvqmenuvar(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec) {
  zdocbracket b(doc);
  return isetvqmenuvar_impl(doc, m, i, rec);
}
int iinsertvqvar(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec) {
  zdocbracket b(doc);
  return iinsertvqvar_impl(doc, m, pos, visible, rec);
}
int ideletevqvar(zdoc_tag* doc, int m, int i) {
  zdocbracket b(doc);
  return ideletevqvar_impl(doc, m, i);
}
int ideletevqmenu(zdoc_tag* doc, int m) {
  zdocbracket b(doc);
  return ideletevqmenu_impl(doc, m);
}
int iVQMenuGetMenuType(zdoc_tag* doc, int m) {
  zdocbracket b(doc);
  return iVQMenuGetMenuType_impl(doc, m);
}
int ievalvqmenuchecks(zdoc_tag* doc, int m, int capacity, int* index, zstdcheck* checks) {
  zdocbracket b(doc);
  return ievalvqmenuchecks_impl(doc, m, capacity, index, checks);
}
int ivalidatevqexpr(zdoc_tag* doc, int m, int i, const char* name, int ownflag, int type, const char* expr,
                    char* error, char* found) {
  zdocbracket b(doc);
  return ivalidatevqexpr_impl(doc, m, i, name, ownflag, type, expr, error, found);
}
int icheckvqvarincmdfile(zdoc_tag* doc, const char* name, char* command) {
  zdocbracket b(doc);
  return icheckvqvarincmdfile_impl(doc, name, command);
}
int icheckvqvardelete(zdoc_tag* doc, int m, int i, int capacity, int* count, zstdvarref* refs, int* inlog,
                      char* command) {
  zdocbracket b(doc);
  return icheckvqvardelete_impl(doc, m, i, capacity, count, refs, inlog, command);
}
int icheckvqmenudelete(zdoc_tag* doc, int m, int capacity, int* count, zstdvarref* refs, int* inlog,
                       char* command) {
  zdocbracket b(doc);
  return icheckvqmenudelete_impl(doc, m, capacity, count, refs, inlog, command);
}
int icheckvqswapmenus(zdoc_tag* doc, int m1, int m2, int capacity, int* count, zstdvarref* refs) {
  zdocbracket b(doc);
  return icheckvqswapmenus_impl(doc, m1, m2, capacity, count, refs);
}
int icheckvqswapvars(zdoc_tag* doc, int m, int i1, int i2, int capacity, int* count, zstdvarref* refs) {
  zdocbracket b(doc);
  return icheckvqswapvars_impl(doc, m, i1, i2, capacity, count, refs);
}
int icheckvqmovevar(zdoc_tag* doc, int m1, int i, int m2, int pos, int capacity, int* count, zstdvarref* refs) {
  zdocbracket b(doc);
  return icheckvqmovevar_impl(doc, m1, i, m2, pos, capacity, count, refs);
}
int igetvqdependentvars(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count,
                        zstdvarref* refs) {
  zdocbracket b(doc);
  return igetvqdependentvars_impl(doc, name, m, i, capacity, count, refs);
}
void iCheckLWDused(zdoc_tag* doc, int* usesl, int* usesw, int* usesd) {
  zdocbracket b(doc);
  iCheckLWDused_impl(doc, usesl, usesw, usesd);
}
int isetvqvardefault(zdoc_tag* doc, int m, int i) {
  zdocbracket b(doc);
  return isetvqvardefault_impl(doc, m, i);
}
int igetvqrealvardef(zdoc_tag* doc, int m, int i, float* value) {
  zdocbracket b(doc);
  return igetvqrealvardef_impl(doc, m, i, value);
}
int isetvqmenudefaults(zdoc_tag* doc, int m, int n, const zstdvarvalue* list) {
  zdocbracket b(doc);
  return isetvqmenudefaults_impl(doc, m, n, list);
}
int igetsetstdfileinfo(zdoc_tag* doc, int mode, int which, zstdcfnrec* rec) {
  zdocbracket b(doc);
  return igetsetstdfileinfo_impl(doc, mode, which, rec);
}
int isetstdcfnrec(zdoc_tag* doc, const zstdcfnrec* rec) {
  zdocbracket b(doc);
  return isetstdcfnrec_impl(doc, rec);
}
int igetdependentfiles(zdoc_tag* doc, int max, zdepfile* list) {
  zdocbracket b(doc);
  return igetdependentfiles_impl(doc, max, list);
}
void iinitvqboardtablemenu(zdoc_tag* doc, int m) {
  zdocbracket b(doc);
  iinitvqboardtablemenu_impl(doc, m);
}
void iinitvqlwdmenu(zdoc_tag* doc, int m, int mode) {
  zdocbracket b(doc);
  iinitvqlwdmenu_impl(doc, m, mode);
}
void iresolveoldstdvmenus(zdoc_tag* doc, const char* file) {
  zdocbracket b(doc);
  iresolveoldstdvmenus_impl(doc, file);
}
void iadjuststdvdocplotnames(zdoc_tag* doc, const char* file) {
  zdocbracket b(doc);
  iadjuststdvdocplotnames_impl(doc, file);
}
void igetvqradiodocplot(zdoc_tag* doc, int m, int i, char* file, char* section, char* item, char* text) {
  zdocbracket b(doc);
  igetvqradiodocplot_impl(doc, m, i, file, section, item, text);
}
void isetvqradiodocplot(zdoc_tag* doc, int m, int i, const char* text) {
  zdocbracket b(doc);
  isetvqradiodocplot_impl(doc, m, i, text);
}
void iVQMenuParseLWDCommandLine(zdoc_tag* doc, int m, char* text, int* flag, int* mode) {
  zdocbracket b(doc);
  iVQMenuParseLWDCommandLine_impl(doc, m, text, flag, mode);
}
void icopystandardvars(zdoc_tag* doc, const char* file) {
  zdocbracket b(doc);
  icopystandardvars_impl(doc, file);
}
int icalcmsize(zdoc_tag* doc, float size, float* scaled) {
  zdocbracket b(doc);
  return icalcmsize_impl(doc, size, scaled);
}
void idelrebuildsecs(zdoc_tag* doc) {
  zdocbracket b(doc);
  idelrebuildsecs_impl(doc);
}
int idelpastesec(zdoc_tag* doc, int item) {
  zdocbracket b(doc);
  return idelpastesec_impl(doc, item);
}
int igetlastitemrefs(zdoc_tag* doc, char* text) {
  zdocbracket b(doc);
  return igetlastitemrefs_impl(doc, text);
}
