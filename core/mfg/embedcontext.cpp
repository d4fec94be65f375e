// The embedded design context of expression evaluation.
#include "core/mfg/embedcontext.h"

#include <string>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

// While mfg is set, setembedcontext searches from it and not from the current document, which by
// then is the embedded design itself.
struct zembedcontext {
  zdoc_tag* mfg = nullptr;
  int identity = 0;
  int index = 0;
};

zembedcontext& context() {
  static zembedcontext c;
  return c;
}

// A missing or unreadable variable gives 0, and the message state is cleared either way so that a
// failed read does not surface later.
int realvar(zdoc_tag* doc, const std::string& name) {
  float v = 0;
  const bool ok = varexists(doc, name.c_str()) && getrealvarbyname(doc, name.c_str(), &v) != 0;
  clearmsg();
  return ok ? truncvalue(v) : 0;
}

}  // namespace

bool findembeddeddesign(zdoc_tag* doc, bool byidentity, int index, bool all, zdoc_tag** design, int* identity) {
  if (design != nullptr) *design = nullptr;
  if (identity != nullptr) *identity = 0;
  if (doc == nullptr || index < 1) return false;
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  int n = 0;
  // n runs on across designs, and entries left out by the filter do not advance it. With
  // byidentity and all set, a design of three identities followed by one of kind 5 puts the latter
  // at index 4, with identity 0.
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext) {
    if (d->dockind == 5 || !byidentity) {
      if (!all && countl1includes(doc, d->docfilename, 0) <= 0) continue;
      if (++n == index) {
        if (design != nullptr) *design = d;
        return true;
      }
      continue;
    }
    int count = realvar(d, "TYPES.NITEMS");
    // A design without a usable item count still takes one place, under the identity read from
    // TYPES.I1.ID, or 0 when that is missing.
    if (count < 1) count = 1;
    for (int j = 1; j <= count; ++j) {
      const int id = realvar(d, "TYPES.I" + std::to_string(j) + ".ID");
      if (!all && countl1includes(doc, d->docfilename, id) <= 0) continue;
      if (++n == index) {
        if (design != nullptr) *design = d;
        if (identity != nullptr) *identity = id;
        return true;
      }
    }
  }
  clearmsg();
  return false;
}

int setembedcontext(bool byidentity, int index, bool all, zdoc_tag** design) {
  zembedcontext& c = context();
  zdoc_tag* mfg = c.mfg != nullptr ? c.mfg : getcurdoc();
  zdoc_tag* found = nullptr;
  int identity = 0;
  if (!findembeddeddesign(mfg, byidentity, index, all, &found, &identity)) {
    setcurdoc(mfg);
    c = zembedcontext{};
    if (design != nullptr) *design = nullptr;
    return 0;
  }
  setcurdoc(found);
  c.mfg = mfg;
  // Without byidentity the context keeps 0 in both fields, even though the design was chosen by
  // its index.
  c.identity = byidentity ? identity : 0;
  c.index = byidentity ? index : 0;
  if (design != nullptr) *design = found;
  return 1;
}

zdoc_tag* clearembedcontext() {
  zembedcontext& c = context();
  zdoc_tag* mfg = c.mfg != nullptr ? c.mfg : getcurdoc();
  setcurdoc(mfg);
  c = zembedcontext{};
  return mfg;
}

zdoc_tag* embedcontextdoc() { return context().mfg; }
int embedcontextidentity() { return context().identity; }
void setembedcontextdoc(zdoc_tag* doc) { context().mfg = doc; }
