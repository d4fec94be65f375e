// A design with a view for undo and redo: steps recorded the way command
// handlers record them, and the structure dump without its command log.
#pragma once

#include <string>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/structuredump.h"
#include "core/model/handlers.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "tests/core/model/designfixture.h"

class UndoDesignTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    savedgui_ = getguirunning();
    isetguirunning_impl(0);
    gwork->parsedcmd.cmdcode = kNoCommand;
  }
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    view.hintsref = nullptr;
    DesignTest::TearDown();
  }

  // BEGINUNDO, the handler's changes, ENDUNDO (with CONTinue when asked).
  template <typename F>
  void step(F change, bool cont = false) {
    clearcmdstate();
    beginundostep(&doc);
    openundostep(&doc);
    change();
    clearcmdstate();
    if (cont) closekeyword(KEY_CONTINUE);
    endundostep(&doc);
    clearcmdstate();
  }
  // A change of an item: its before-image, the new item under the same
  // number, its after-range.
  void replaceline(const zenviron& e, int number, float x0, float y0, float x1, float y1) {
    undosaveitem(&doc, &e, number);
    deleteitembynum(e.node, number);
    additemnode(&doc, line(number, x0, y0, x1, y1), e.node, nullptr);
    undorecordenvitem(&doc, &e, number);
  }
  const zlineitem* lineat(const char* path, int number) {
    zitemtree* node = nullptr;
    finditembynum(sec(path), number, &node);
    return node != nullptr && node->kind == TREE_LEAF ? asline(node->item) : nullptr;
  }
  // The items and variables of the dump (its command log left out).
  std::string state() {
    const std::string d = structuredump(&doc);
    const size_t at = d.find("\nWorkspace:\n");
    return at == std::string::npos ? d : d.substr(at);
  }
  static int countrecords(const zundostep* step) {
    int n = 0;
    for (const zundocmd* r = step != nullptr ? step->commands : nullptr; r != nullptr; r = r->next) ++n;
    return n;
  }

 private:
  int savedgui_ = 0;
};
