// Restoring a pasted design through the front end's streams.
#include "core/cmds/pastedesign.h"
#include "core/lang/parsedcmd.h"
#include "iface/docstreams.h"
#include "iface/frame.h"

// The two floats travel on to the core routine as one coordinate.
int irestorepaste(const char* folder, const char* name, const zfileiofns_tag* table, zdoc_tag* doc,
                  zview_tag* view, float x, float y, int first, int second, int* count) {
  (void)second;
  // Command state is cleared on both sides of the restore, so nothing carries over into it or out
  // of it; r holds the result across the second clear.
  return frbracket(doc, view, [&] {
    clearcmdstate();
    const int r = irestorepaste_impl(folder, name, table, doc, view, zcoord_tag{x, y}, first, nullptr, count);
    clearcmdstate();
    return r;
  });
}
