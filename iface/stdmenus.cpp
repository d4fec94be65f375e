#include "iface/stdmenus.h"

#include "iface/frame.h"

// Each call works on the caller's document and leaves the default pair
// current afterwards.
int igetvqmenudata(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list) {
  return frbracket(doc, nullptr, [&] {
    return igetvqmenudata_impl(doc, file, max, list);
  });
}
int igetvqvardata(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec) {
  return frbracket(doc, nullptr, [&] {
    return igetvqvardata_impl(doc, fromfile, m, i, rec);
  });
}
int igetvqradiovardata(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec) {
  return frbracket(doc, nullptr, [&] {
    return igetvqradiovardata_impl(doc, fromfile, m, i, rec);
  });
}
int igetvqvarnames(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list) {
  return frbracket(doc, nullptr, [&] {
    return igetvqvarnames_impl(doc, fromfile, m, max, list);
  });
}
int isetvqmenuvar(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec) {
  return frbracket(doc, nullptr, [&] {
    return isetvqmenuvar_impl(doc, m, i, rec);
  });
}
int iinsertvqvar(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      return iinsertvqvar_impl(doc, m, pos, visible, rec);
    });
  });
}
int ideletevqvar(zdoc_tag* doc, int m, int i) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      return ideletevqvar_impl(doc, m, i);
    });
  });
}
int ideletevqmenu(zdoc_tag* doc, int m) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      return ideletevqmenu_impl(doc, m);
    });
  });
}
int iVQMenuGetMenuType(zdoc_tag* doc, int m) {
  return frbracket(doc, nullptr, [&] {
    return iVQMenuGetMenuType_impl(doc, m);
  });
}
