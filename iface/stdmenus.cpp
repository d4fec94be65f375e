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
