#include "iface/workspace.h"

#include "core/cmds/savecmd.h"
#include "core/ws/ddesfile.h"
#include "core/ws/stdcmdtext.h"
#include "core/ws/tempdocs.h"

int isavepaste(const zfileiofns_tag* file, zdoc_tag* doc, zview_tag* view, int mode) {
  return isavepaste_impl(file, doc, view, mode);
}

zddesinfo* iddesgetfileinfo(const char* filename, int handle) { return iddesgetfileinfo_impl(filename, handle); }

int ifindlinetypebyname(zdoc_tag* doc, const char* name) { return ifindlinetypebyname_impl(doc, name); }

void isetfilename(zdoc_tag* doc, const char* path) { isetfilename_impl(doc, path); }

zitemtree* iMake3DPasteSec(zdoc_tag* doc, zview_tag* view) { return iMake3DPasteSec_impl(doc, view); }

zitemtree* iDelete3DPasteSec() { return iDelete3DPasteSec_impl(); }

void iInitKorvidCmdCurrentItem(zdoc_tag* doc, zview_tag* view) { iInitKorvidCmdCurrentItem_impl(doc, view); }
