#pragma once

#include "korvid/context.h"

struct zdoc_tag;
struct zview_tag;

// The document and view of an exported call are current while its body
// runs; the default pair is current again once it returns, whichever way.
class zexportcontext {
 public:
  zexportcontext(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zexportcontext() { isetcurrdocview(nullptr, nullptr); }
  zexportcontext(const zexportcontext&) = delete;
  zexportcontext& operator=(const zexportcontext&) = delete;
};
