// The view options of a 3D view the front end reads and sets: printed
// graphics shown, board thickness, the high-graphics flag, and the drag
// image that changes of them make stale.
#include <cstdint>

#include "3d/render/dragbitmap.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

z3dstate* currentstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

// Graphics or thickness changed: what was built for the old look goes.
void setviewoptions3d(zdoc_tag* doc, int graphics, int thick) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // Any mode other than 0 draws the board thick: only on against off counts.
  const bool thickchanged = (s->thickflag != 0) != (thick != 0);
  const bool changed = s->graphflag != graphics || thickchanged;
  s->graphflag = static_cast<int16_t>(graphics);
  s->thickflag = static_cast<int16_t>(thick);
  if (changed && renderstate().lastdoc == doc) releasedesigngraphics(doc, false);
  // The faces' vertices were laid out for the old thickness: a thin face
  // has one sheet, a thick one two.
  if (thickchanged) rebuildall3d(doc, false);
  // Only a held picture asks for the full redraw now; without one the
  // paint already draws the scene.
  dropdragbitmapifany3d(doc);
}

}  // namespace

void igetviewoptions_impl(char* graphics, int16_t* constant) {
  const z3dstate* s = currentstate();
  if (graphics != nullptr) *graphics = static_cast<char>(s != nullptr && s->graphflag > 0 ? 1 : 0);
  if (constant != nullptr) *constant = 2;
}

void igetviewfoldthick_impl(int16_t* thick, int* zero, char* one) {
  const z3dstate* s = currentstate();
  if (thick != nullptr) *thick = s != nullptr ? s->thickflag : 0;
  if (zero != nullptr) *zero = 0;
  if (one != nullptr) *one = 1;
}

void isetviewoptions_impl(int graphics, int, int, int thickness, float) {
  // The front end passes the flag in a wider word: only its low byte counts.
  setviewoptions3d(getcurdoc(), (graphics & 0xff) != 0 ? 1 : 0, thickness != 0 ? 1 : 0);
}

bool isethighgraphics_impl(bool on) {
  zview_tag* view = getcurview();
  if (view != nullptr) view->highgraphics = on ? 1 : 0;
  zdoc_tag* doc = getcurdoc();
  // High graphics turn the printed graphics on; the board is shown as it was.
  if (on && is3ddocument(doc)) setviewoptions3d(doc, 1, doc->foldmodel->thickflag);
  return true;
}
