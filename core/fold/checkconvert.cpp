// Whether a saved design folds into 3D without failing: opened into a
// document of its own, converted, its first 3D design face-tested and, when
// asked, given a board and drawn, each stage under a guard that turns a
// fault into a result code.
#include <cstdlib>
#include <exception>

#include "core/fold/convertto3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facetest.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/tempdesigns.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"

namespace {

// Runs one stage; a fault is logged with the file name and gives
// 100 + stage - 1.
template <class F>
void guardedstage(int stage, uint32_t line, const char* file, int* result, F&& body) {
  zexceptionreport report;
  initexceptionreport(&report);
  try {
    body();
  } catch (...) {
    setexceptionreport(&report, "checkConvertTo3D", line, caughtexceptioncode(std::current_exception()), nullptr,
                       nullptr);
    walkstack(&report, 0);
    writecrashreport(&report, file);
    *result = 100 + stage - 1;
  }
}

void freedocument(zdoc_tag* doc) {
  if (doc == nullptr) return;
  destroydoc(doc);
  std::free(doc);
}

}  // namespace

int checkConvertTo3D(z3dtestdata* test) {
  if (test == nullptr) return 7;
  zdoc_tag* saveddoc = getcurdoc();
  z3dstate* savedstate = getcur3dstate();
  zview_tag* savedview = getcurview();
  zview_tag view{};
  iinitview_impl(&view);
  setcurview(&view);
  int result = 0;
  zdoc_tag* opened = nullptr;
  zdoc_tag* doc3d = nullptr;
  zfolddesign* first = nullptr;
  bool openfailed = false;

  guardedstage(1, 1001, test->designfile, &result, [&] {
    opened = opendesigndoc(&view, test->designfile, nullptr);
    if (opened == nullptr) {
      openfailed = true;
      result = 7;
      return;
    }
    if (opened->foldmodel != nullptr) {
      doc3d = opened;
      setcurdoc(doc3d);
      setcur3dstate(doc3d->foldmodel);
      result = iGetBadDesign_impl(doc3d) != nullptr ? 9 : 0;
    } else {
      doc3d = convertto3d(opened, &view, 1, 0, &result);
    }
    if (doc3d != nullptr && doc3d->foldmodel != nullptr) first = doc3d->foldmodel->designlist;
  });
  if (!openfailed) {
    guardedstage(2, 1002, test->designfile, &result, [&] {
      if (first != nullptr && result == 0) result = facetestdesign(doc3d, first);
    });
    // The board and picture stages work on the converted document, which
    // the renderer reads as the current one.
    if (first != nullptr && result == 0 && (test->checkboard != 0 || test->checkrender != 0)) {
      setcurdoc(doc3d);
      setcur3dstate(doc3d->foldmodel);
    }
    guardedstage(3, 1003, test->designfile, &result, [&] {
      if (first == nullptr || test->checkboard == 0 || result != 0) return;
      zboardrec board{};
      board.apply[kBoardEdgeCrush] = 1;
      board.edgecrush = 1;
      zselnode3d** selection = &doc3d->foldmodel->designselection;
      clear3dselection(doc3d, selection);
      selectdesign(first, selection, nullptr);
      iset3dBoardProperties_impl(&board);
      clear3dselection(doc3d, selection);
    });
    // With and without OpenGL; the picture is let go at once.
    for (int stage = 4; stage <= 5; ++stage)
      guardedstage(stage, 1000 + stage, test->designfile, &result, [&] {
        if (first != nullptr && test->checkrender != 0 && result == 0) foldedimage3d(doc3d, &view, false, stage == 4);
      });
  }
  // After a fault the documents may be in any state: they are left alone.
  if (result < 100) {
    if (doc3d != opened) freedocument(doc3d);
    freedocument(opened);
  }
  setcurdoc(saveddoc);
  setcur3dstate(savedstate);
  setcurview(savedview);
  freeview(&view);
  return result;
}
