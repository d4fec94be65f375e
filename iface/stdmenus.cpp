#include "iface/stdmenus.h"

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

void iinitvqmenus(zdoc_tag* doc) {
  zdocbracket b(doc);
  iinitvqmenus_impl(doc);
}
int iinitvqmenu(zdoc_tag* doc, int m, const char* title, int type) {
  zdocbracket b(doc);
  return iinitvqmenu_impl(doc, m, title, type);
}
int iinsertvqmenu(zdoc_tag* doc, int position, const char* title, int type) {
  zdocbracket b(doc);
  return iinsertvqmenu_impl(doc, position, title, type);
}
int irenamevqmenu(zdoc_tag* doc, int m, const char* title) {
  zdocbracket b(doc);
  return irenamevqmenu_impl(doc, m, title);
}
int iswapvqmenus(zdoc_tag* doc, int a, int b) {
  zdocbracket br(doc);
  return iswapvqmenus_impl(doc, a, b);
}
int iswapvqvars(zdoc_tag* doc, int m, int a, int b) {
  zdocbracket br(doc);
  return iswapvqvars_impl(doc, m, a, b);
}
int inumbervqmenus(zdoc_tag* doc) {
  zdocbracket b(doc);
  return inumbervqmenus_impl(doc);
}
int inumbervqvars(zdoc_tag* doc, int fromfile, int m) {
  zdocbracket b(doc);
  return inumbervqvars_impl(doc, fromfile, m);
}
int inumbervqradiovars(zdoc_tag* doc, int fromfile, int m) {
  zdocbracket b(doc);
  return inumbervqradiovars_impl(doc, fromfile, m);
}
int igetvqmenuname(zdoc_tag* doc, int m, zstdmenuinfo* out) {
  zdocbracket b(doc);
  return igetvqmenuname_impl(doc, m, out);
}
int igetvqmenutype(zdoc_tag* doc, int m) {
  zdocbracket b(doc);
  return igetvqmenutype_impl(doc, m);
}
int igetvqvarname(zdoc_tag* doc, int m, int i, char* name) {
  zdocbracket b(doc);
  return igetvqvarname_impl(doc, m, i, name);
}
int igetvqrealvar(zdoc_tag* doc, int m, int i, float* value) {
  zdocbracket b(doc);
  return igetvqrealvar_impl(doc, m, i, value);
}
int igetvqvartype3(zdoc_tag* doc, const char* name) {
  zdocbracket b(doc);
  return igetvqvartype3_impl(doc, name);
}
int isetvqvartype(zdoc_tag* doc, int m, int i, int type) {
  zdocbracket b(doc);
  return isetvqvartype_impl(doc, m, i, type);
}
int iinsertvqradiovar(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec) {
  zdocbracket b(doc);
  return iinsertvqradiovar_impl(doc, m, position, rec);
}
int isetvqradiovar(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec) {
  zdocbracket b(doc);
  return isetvqradiovar_impl(doc, m, g, rec);
}
int ibackupvqmenus(zdoc_tag* doc, int mode) {
  zdocbracket b(doc);
  return ibackupvqmenus_impl(doc, mode);
}
void idelvqtmpfile_stdvrec(zdoc_tag* doc) {
  zdocbracket b(doc);
  idelvqtmpfile_stdvrec_impl(doc);
}
