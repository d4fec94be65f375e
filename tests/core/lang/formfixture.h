// A text command file that builds menu forms, run statement by statement at
// level 1 of a loaded document, with the console output captured. Forms and
// pull-downs are emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/dispatch.h"
#include "core/lang/execloop.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/icode.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/vocabids.h"
#include "tests/core/lang/levelfilefixture.h"

inline std::string gformoutput;
inline void captureformoutput(const uint8_t* bytes, int length) {
  gformoutput.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

class FormFileTest : public LevelFileTest {
 protected:
  void SetUp() override {
    LevelFileTest::SetUp();
    guirunning = 0;  // forms are drawn on the console of the core
    savedsink_ = setconsolesink(captureformoutput);
    gformoutput.clear();
    initpromptarea();
    pdreset();
  }
  void TearDown() override {
    closeformsto(0);
    initpromptarea();
    pdreset();
    // A test stops before ENDMENU shows its form: what was drawn still waits
    // in the console line and would come out in the next test's output.
    flushconsole();
    setconsolesink(savedsink_);
    LevelFileTest::TearDown();
  }

  // Runs the statements of the entered file, each verb through the
  // dispatcher, until the file ends, a statement fails (its code is
  // returned) or the statement of verb stop is ready (left undispatched).
  std::string runto(int stop = VERB_ENDMENU) {
    for (int guard = 0; guard < 5000 && gwork->execlevel > 0; ++guard) {
      uint8_t replay = 0;
      nextcommand(&replay);
      if (!msgok()) return std::string(gwork->messagecode, 6);
      if (gwork->parsedcmd.cmdcode == stop) return "";
      if (gwork->curopcode != kOpEnd) dispatchcommand();
      if (!msgok()) return std::string(gwork->messagecode, 6);
      clearcmdstate();
    }
    return "";
  }
  // Writes and enters the file, then runs it up to its ENDMENU.
  std::string build(const std::vector<std::string>& lines, int stop = VERB_ENDMENU) {
    writefile(lines);
    enterfile();
    return runto(stop);
  }
  static zform* form() { return currentform(); }
  static zformitem* item(int i) { return currentform()->items[i]; }
  // The characters of a grid row from column c, n of them.
  static std::string cells(int row, int column, int n) {
    const zscreenrow& r = promptarea.rows[row];
    return std::string(r.chars + column - 1, static_cast<size_t>(n));
  }

  consolesink savedsink_ = nullptr;
};
