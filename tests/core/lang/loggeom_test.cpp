// LOGGEOM and LOGPREF: the statement text they carry runs as the command
// and enters the document's undo log.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/execloop.h"
#include "core/lang/longstr.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

class LogGeomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    doc_ = new zdoc_tag;
    initdoc(doc_);
    doc_->loaded = 1;
    saved_ = getcurdoc();
    setcurdoc(doc_);
  }
  void TearDown() override {
    gwork->parsedcmd.cmdcode = kNoCommand;
    clearcmdstate();
    gwork->cmdtextlen = 0;
    gwork->nextcmdlen = 0;
    gwork->scanpos = 0;
    endlevelvars(doc_, 0);
    setcurdoc(saved_);
    freedoc(doc_);
    delete doc_;
    clearmsg();
  }

  // Runs one typed line; 1 when it succeeded.
  static int run(const std::string& text) {
    char buf[kMsgTextSize + 1];
    return iexecommands_impl(text.c_str(), buf);
  }
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    clearmsg();
    return v;
  }
  static std::string textof(const zlongstring* str) {
    std::string out(static_cast<size_t>(longstrlen(str)) + 1, '\0');
    int16_t n = 0;
    igettextstr_impl(str, out.data(), &n);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Whether a command record of the undo log holds the text with that verb.
  bool logged(const std::string& text, int verb) {
    for (zundostep* s = doc_->undo.undolist; s != nullptr; s = s->next)
      for (zundocmd* c = s->commands; c != nullptr; c = c->next)
        if (c->text != nullptr && c->code == verb && textof(c->text) == text) return true;
    return false;
  }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saved_ = nullptr;
};

TEST_F(LogGeomTest, TheCarriedStatementRunsAndIsLogged) {
  ASSERT_EQ(run("SET ZZLG=0"), 1);
  beginundostep(doc_);
  struct Case {
    const char* line;
    const char* statement;
    float value;
  } cases[] = {
      {"LOGGEOM \"SET ZZLG=1\"", "SET ZZLG=1", 1.0f},
      {"LOGPREF \"SET ZZLG=ZZLG+2\"", "SET ZZLG=ZZLG+2", 3.0f},
      {"LOGGEOM \"SET ZZLG=ZZLG*2\"", "SET ZZLG=ZZLG*2", 6.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(real("ZZLG"), c.value) << c.line;
    EXPECT_TRUE(logged(c.statement, VERB_SET)) << c.line;
  }
  endundostep(doc_);
  clearmsg();
  // An empty statement runs nothing and is not refused.
  EXPECT_EQ(run("LOGGEOM \"\""), 1);
  EXPECT_EQ(real("ZZLG"), 6.0f);
  // A failing statement fails the line with its own code.
  EXPECT_EQ(run("LOGGEOM \"NOSUCHVERB 1\""), 0);
  EXPECT_EQ(real("ZZLG"), 6.0f);
}

}  // namespace
