/*
 * Exposes the standard menu and variable operations as plain functions that run a core _impl
 * function inside one or more wrappers. For the plain entries the choice of wrappers is the only
 * logic: frbracket makes the document, and the view where one is passed, current for the call, and
 * frfresh blanks the message before the core runs. Where frlocked is used it is the outermost
 * layer. Menu numbers, capacities and pointers are handed on unchecked, so their rules are those
 * of the core. A few entries do more: they answer 1 for a setter, or tidy the document afterwards.
 */
#include "iface/stdmenus.h"

#include "core/func/sizecmds.h"
#include "core/func/stddefaults.h"
#include "core/func/stdmenusetup.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/undo.h"
#include "core/ws/wslog.h"

#include "korvid/context.h"
#include "iface/frame.h"

// Each call works on the caller's document and leaves the default pair
// current afterwards.
int igetvqmenudata(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list) {
  // The null second argument means that no view goes with the document. The lambda may capture the
  // parameters by reference because its result is what this function returns, so it has run before
  // they go out of scope.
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
  // The order of the layers matters: the document becomes current inside frlocked and is given up
  // again before frlocked ends. Swapping the two would leave the change of document outside the
  // outer layer.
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
  // Removing a whole menu takes the same two layers, in the same order, as inserting or deleting a
  // single variable.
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
int ievalvqmenuchecks(zdoc_tag* doc, int m, int capacity, int* index, zstdcheck* checks) {
  // The message is blanked after the document has become current and just before the check, so a
  // message found afterwards comes from this check and not from an earlier command.
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return ievalvqmenuchecks_impl(doc, m, capacity, index, checks);  }); });
}
int ivalidatevqexpr(zdoc_tag* doc, int m, int i, const char* name, int ownflag, int type, const char* expr,
                    char* error, char* found) {
  // No length travels with error and found, so the caller must supply buffers large enough for
  // what the core function writes.
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return ivalidatevqexpr_impl(doc, m, i, name, ownflag, type, expr, error, found);  }); });
}
int icheckvqvarincmdfile(zdoc_tag* doc, const char* name, char* command) {
  // Unlike the neighbouring checks this one does not ask for frfresh, so a caller should not take
  // a message found afterwards as proof that this call left it.
  return frbracket(doc, nullptr, [&] { return icheckvqvarincmdfile_impl(doc, name, command); });
}
int icheckvqvardelete(zdoc_tag* doc, int m, int i, int capacity, int* count, zstdvarref* refs, int* inlog,
                      char* command) {
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return icheckvqvardelete_impl(doc, m, i, capacity, count, refs, inlog, command);  }); });
}
int icheckvqmenudelete(zdoc_tag* doc, int m, int capacity, int* count, zstdvarref* refs, int* inlog,
                       char* command) {
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return icheckvqmenudelete_impl(doc, m, capacity, count, refs, inlog, command);  }); });
}
int icheckvqswapmenus(zdoc_tag* doc, int m1, int m2, int capacity, int* count, zstdvarref* refs) {
  // Only the check is run here. The swap is the separate entry iswapvqmenus, and this layer does
  // not tie the two together, so a caller that wants the references must ask before swapping.
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return icheckvqswapmenus_impl(doc, m1, m2, capacity, count, refs);  }); });
}
int icheckvqswapvars(zdoc_tag* doc, int m, int i1, int i2, int capacity, int* count, zstdvarref* refs) {
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return icheckvqswapvars_impl(doc, m, i1, i2, capacity, count, refs);  }); });
}
int icheckvqmovevar(zdoc_tag* doc, int m1, int i, int m2, int pos, int capacity, int* count, zstdvarref* refs) {
  // The variable is named by its present place, m1 and i, and the target by m2 and pos. All four
  // go to the core in that order, so mixing up the pairs would still compile.
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return icheckvqmovevar_impl(doc, m1, i, m2, pos, capacity, count, refs);  }); });
}
int igetvqdependentvars(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count,
                        zstdvarref* refs) {
  return frbracket(doc, nullptr, [&] { return frfresh([&] { return igetvqdependentvars_impl(doc, name, m, i, capacity, count, refs);  }); });
}
void iCheckLWDused(zdoc_tag* doc, zview_tag* view, int* usesl, int* usesw, int* usesd) {
  // The view is made current for the call but is not handed to the core function, which gets only
  // the document and the three result pointers. There is no return value, so the answers come back
  // through those pointers alone.
  frbracket(doc, view, [&] { iCheckLWDused_impl(doc, usesl, usesw, usesd); });
}
int isetvqvardefault(zdoc_tag* doc, int m, int i) {
  return frbracket(doc, nullptr, [&] { return isetvqvardefault_impl(doc, m, i); });
}
int igetvqrealvardef(zdoc_tag* doc, int m, int i, float* value) {
  return frbracket(doc, nullptr, [&] { return igetvqrealvardef_impl(doc, m, i, value); });
}
int isetvqmenudefaults(zdoc_tag* doc, int m, int n, const zstdvarvalue* list) {
  return frbracket(doc, nullptr, [&] { return isetvqmenudefaults_impl(doc, m, n, list); });
}
int igetsetstdfileinfo(zdoc_tag* doc, int mode, int which, zstdcfnrec* rec) {
  // No bracket is used, so this layer does not make the document current; the core function
  // receives it as an argument only.
  return frlocked([&] { return igetsetstdfileinfo_impl(doc, mode, which, rec); });
}
int isetstdcfnrec(zdoc_tag* doc, const zstdcfnrec* rec) {
  // frforward is given neither document nor view, so the core function must work from the doc it
  // is passed and not count on this call having made it current.
  return frforward([&] { return isetstdcfnrec_impl(doc, rec); });
}
int igetdependentfiles(zdoc_tag* doc, int max, zdepfile* list) {
  // Asked for from inside other work too: the pair that was current comes back.
  return frnested(doc, nullptr, [&] { return igetdependentfiles_impl(doc, max, list); });
}
void iinitvqboardtablemenu(zdoc_tag* doc, int m) {
  frbracket(doc, nullptr, [&] { iinitvqboardtablemenu_impl(doc, m); });
}
void iinitvqlwdmenu(zdoc_tag* doc, int m, int mode) {
  frbracket(doc, nullptr, [&] { iinitvqlwdmenu_impl(doc, m, mode); });
}
void iresolveoldstdvmenus(zdoc_tag* doc, const char* file) {
  frbracket(doc, nullptr, [&] { iresolveoldstdvmenus_impl(doc, file); });
}
void iadjuststdvdocplotnames(zdoc_tag* doc, const char* file) {
  frbracket(doc, nullptr, [&] { iadjuststdvdocplotnames_impl(doc, file); });
}
void igetvqradiodocplot(zdoc_tag* doc, int m, int i, char* file, char* section, char* item, char* text) {
  frforward([&] { igetvqradiodocplot_impl(doc, m, i, file, section, item, text); });
}
void isetvqradiodocplot(zdoc_tag* doc, int m, int i, const char* text) {
  frforward([&] { isetvqradiodocplot_impl(doc, m, i, text); });
}
void iVQMenuParseLWDCommandLine(zdoc_tag* doc, int m, char* text, int* flag, int* mode) {
  frbracket(doc, nullptr, [&] { iVQMenuParseLWDCommandLine_impl(doc, m, text, flag, mode); });
}
void icopystandardvars(zdoc_tag* doc, const char* file) {
  frbracket(doc, nullptr, [&] { icopystandardvars_impl(doc, file); });
}
int icalcmsize(zdoc_tag* doc, float size, float* scaled) {
  return frbracket(doc, nullptr, [&] { return icalcmsize_impl(doc, size, scaled); });
}
// A design that can no longer be rebuilt keeps no history to replay and no
// record of the standard it came from.
void idelrebuildsecs(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] {
    // Runs ahead of the null test, so the core function is called for a null document as well.
    idelrebuildsecs_impl(doc);
    // A null document ends the work here, which also skips the clearing of the message below.
    if (doc == nullptr) return;
    clearundoredo(doc);
    freestdlist(doc);
    deletevarbyname(doc, "CFN.");
    // Has to stay last: it drops whatever message the steps above left. As the function returns
    // nothing, the caller gets no sign of how they went.
    clearmsg();
  });
}
int idelpastesec(zdoc_tag* doc, int item) {
  return frbracket(doc, nullptr, [&] { return idelpastesec_impl(doc, item); });
}
int igetlastitemrefs(zdoc_tag* doc, char* text) {
  // The text buffer comes without a length, so its size is an agreement between the caller and the
  // core function.
  return frbracket(doc, nullptr, [&] { return igetlastitemrefs_impl(doc, text); });
}

void iinitvqmenus(zdoc_tag* doc) {
  frlocked([&] { frbracket(doc, nullptr, [&] { iinitvqmenus_impl(doc); }); });
}
int iinitvqmenu(zdoc_tag* doc, int m, const char* title, int type) {
  return frbracket(doc, nullptr, [&] { return iinitvqmenu_impl(doc, m, title, type); });
}
int iinsertvqmenu(zdoc_tag* doc, int position, const char* title, int type) {
  // Unlike iinitvqmenu, which takes the same kinds of argument, an insert also runs under
  // frlocked.
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return iinsertvqmenu_impl(doc, position, title, type); }); });
}
int irenamevqmenu(zdoc_tag* doc, int m, const char* title) {
  return frbracket(doc, nullptr, [&] { return irenamevqmenu_impl(doc, m, title); });
}
int iswapvqmenus(zdoc_tag* doc, int a, int b) {
  return frbracket(doc, nullptr, [&] { return iswapvqmenus_impl(doc, a, b); });
}
int iswapvqvars(zdoc_tag* doc, int m, int a, int b) {
  return frbracket(doc, nullptr, [&] { return iswapvqvars_impl(doc, m, a, b); });
}
int inumbervqmenus(zdoc_tag* doc) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return inumbervqmenus_impl(doc); }); });
}
int inumbervqvars(zdoc_tag* doc, int fromfile, int m) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return inumbervqvars_impl(doc, fromfile, m); }); });
}
int inumbervqradiovars(zdoc_tag* doc, int fromfile, int m) {
  // The plain variable count runs under frlocked, while this count of radio variables takes the
  // bracket alone.
  return frbracket(doc, nullptr, [&] { return inumbervqradiovars_impl(doc, fromfile, m); });
}
int igetvqmenuname(zdoc_tag* doc, int m, zstdmenuinfo* out) {
  return frbracket(doc, nullptr, [&] { return igetvqmenuname_impl(doc, m, out); });
}
int igetvqmenutype(zdoc_tag* doc, int m) {
  return frbracket(doc, nullptr, [&] { return igetvqmenutype_impl(doc, m); });
}
int igetvqvarname(zdoc_tag* doc, int m, int i, char* name) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return igetvqvarname_impl(doc, m, i, name); }); });
}
int igetvqrealvar(zdoc_tag* doc, int m, int i, float* value) {
  return frbracket(doc, nullptr, [&] { return igetvqrealvar_impl(doc, m, i, value); });
}
int igetvqvartype3(zdoc_tag* doc, const char* name) {
  // The variable is given by name only, without a menu or index, so the lookup is left wholly to
  // the core function.
  return frbracket(doc, nullptr, [&] { return igetvqvartype3_impl(doc, name); });
}
int isetvqvartype(zdoc_tag* doc, int m, int i, int type) {
  return frbracket(doc, nullptr, [&] { return isetvqvartype_impl(doc, m, i, type); });
}
int iinsertvqradiovar(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec) {
  return frbracket(doc, nullptr, [&] { return iinsertvqradiovar_impl(doc, m, position, rec); });
}
int isetvqradiovar(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec) {
  return frbracket(doc, nullptr, [&] { return isetvqradiovar_impl(doc, m, g, rec); });
}
int ibackupvqmenus(zdoc_tag* doc, zview_tag* view, int mode) {
  // The layers work from the outside in: document and view become current, the message is blanked,
  // and frquiet covers nothing but the core call. The view is not passed on; the core function
  // gets only the document and the mode.
  return frbracket(doc, view, [&] { return frfresh([&] { return frquiet([&] { return ibackupvqmenus_impl(doc, mode); }); }); });
}
int inumbervqvisvars(zdoc_tag* doc, int fromfile, int m) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return inumbervqvisvars_impl(doc, fromfile, m); }); });
}
int isetnvqvars(zdoc_tag* doc, int m, int n) {
  return frbracket(doc, nullptr, [&] {
    // No result is taken from the core setter, so the 1 below tells the caller that the call ran,
    // not that the number was accepted.
    isetnvqvars_impl(doc, m, n);
    return 1;
  });
}
int isetnvqvisvars(zdoc_tag* doc, int m, int n) {
  return frbracket(doc, nullptr, [&] {
    isetnvqvisvars_impl(doc, m, n);
    return 1;
  });
}
int isetnumbervqvisvars(zdoc_tag* doc, int m, int n) {
  return frbracket(doc, nullptr, [&] {
    return frfresh([&] {
      // The same core setter as in isetnvqvisvars. The blanked message is the only difference, so
      // use this entry when the message is to be read afterwards.
      isetnvqvisvars_impl(doc, m, n);
      return 1;
    });
  });
}
void idelvqtmpfile_stdvrec(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { idelvqtmpfile_stdvrec_impl(doc); });
}
