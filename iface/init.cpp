#include "iface/init.h"

#include <cstdio>

#include "core/model/work.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/frame.h"
#include "iface/runcommand.h"
#include "korvid/settings.h"
#include "korvid/startup.h"

int iinit(const char* versiontext) {
  return frinline([&] { return iinit_impl(versiontext); });
}

int iinit_byErrorCodes(const char* versiontext, char* starterror) {
  return frinline([&] { return iinit_byErrorCodes_impl(versiontext, starterror); });
}

int iinitstartup() {
  return frinline([&] { return iinitstartup_impl(); });
}

int iend(int closeall) {
  return frinline([&] { return iend_core(closeall); });
}

void isetversioninfo(const char* version, const char* build) { isetversioninfo_impl(version, build); }

namespace {
void retiredexport() {}
}  // namespace

void getoptbridges() { retiredexport(); }
void setoptbridges() { retiredexport(); }
void iPDFLTerminateFinal() { retiredexport(); }
void iPDFLUnloadDLL() { retiredexport(); }

void iKorvidCmdWindowWriteHeading() { iKorvidCmdWindowWriteHeading_impl(); }

void igetrootdir(const char* name, char* out) {
  std::snprintf(out, kSettingBufferSize, "%s", getenvsetting(name));
}

int isetguirunning(int flag) {
  return frforward([&] { return isetguirunning_impl(flag); });
}

int istarttrace() {
  return frinline([] {
    zdoc_tag doc{};
    zview_tag view{};
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    iruncommand(&doc, &view, nullptr, "UNSAVE T");
    const int traced = iruncommand(&doc, &view, nullptr, "TRACE OUT T");
    idestroydoc_impl(&doc);
    freeview(&view);
    return traced;
  });
}
