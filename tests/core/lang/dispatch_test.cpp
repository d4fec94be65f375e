#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/lang/dispatch.h"
#include "core/lang/errorreport.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "korvid/channels.h"
#include "langtestutil.h"

namespace {

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    // Bare TRACe, dispatched with every other verb, turns all tracing on.
    tracereset();
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    clearmsg();
  }
  static std::string dispatch(int code) {
    clearmsg();
    gwork->parsedcmd.cmdcode = code;
    dispatchcommand();
    return msgcode();
  }
};

TEST_F(DispatchTest, VerbsAnsweredByTheDispatcher) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {kNoCommand, "      "},    // an empty statement dispatches nothing
      {377, "      "},           // out of range: nothing
      {-1, "      "},
      {VERB_MATRIX, "UICSYS"},
      {VERB_KMS, "UICLNK"},
      {VERB_IF, "UICCOD"},       // block verbs must not reach the dispatcher
      {VERB_RETURN, "UICCOD"},
      {VERB_LOGGEOM, "UICCOD"},
      {VERB_VERSION, "      "},  // accepted without effect
      {VERB_ENDASSIST, "      "},
      {VERB_MREPRINT, "      "},   // no menu shown: nothing to print again
      {VERB_ZOOM, "UIPNOC"},     // no plot to zoom
      {VERB_ENDMENU, "ABFORM"},  // no menu being defined
      {VERB_BRIDEL, "UWSCUR"},   // no document to edit
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch(c.code), c.message) << c.code;
}

TEST_F(DispatchTest, TheUnstartedProgramNamesNoFile) {
  setmsgfilename("A.TXT");
  ASSERT_EQ(dispatch(VERB_KMS), "UICLNK");
  char text[kMsgTextSize];
  int16_t length = 0;
  lookupmessage("UICLNK", text, &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)).find("A.TXT"), std::string::npos);
  clearmsg();
}

TEST_F(DispatchTest, AssignmentVerbsClearThePendingCode) {
  for (int code : {VERB_SET, VERB_SETCOORD, VERB_SETI, VERB_SETM, VERB_DSET, VERB_DSETCOORD, VERB_ISET}) {
    setmsg("UIDVAL");
    gwork->parsedcmd.cmdcode = code;
    dispatchcommand();
    EXPECT_TRUE(msgok()) << code;
  }
}

TEST_F(DispatchTest, StyleKeywordTurnsDeleteAndListIntoStyle) {
  // The STYle way must not reach the item deletion, which would read item
  // arguments: a style command without a name lists the styles.
  closekeyword(KEY_STYLE);
  EXPECT_TRUE(haskey(KEY_STYLE));
  EXPECT_EQ(dispatch(VERB_DELETE), "      ");
  EXPECT_EQ(dispatch(VERB_LIST), "      ");
}

TEST_F(DispatchTest, EveryVerbReachesAHandler) {
  // Verbs whose handlers are written already act on a document; they are
  // covered by their own tests.
  const std::set<int> written = {VERB_CLEAR, VERB_BEGINUNDO, VERB_ENDUNDO, VERB_FLUSHUNDO, VERB_LOG,
                                 VERB_LOGP,  VERB_SETUNDO,   VERB_OLDVAR,  VERB_PAUSE, VERB_GOTO, VERB_DO,
                                 // command files: no file or label named here
                                 VERB_EXECUTE, VERB_READ, VERB_GOSUB, VERB_PARAMETER, VERB_JOURNAL,
                                 VERB_TUNE, VERB_PUNCH,
                                 // the section it works on needs a workspace
                                 VERB_JOINFILLS,
                                 // settings, tables and text output
                                 VERB_DV, VERB_EXIT, VERB_LDEFAULT, VERB_MAP, VERB_POINTSEL, VERB_PUT,
                                 VERB_RERUN, VERB_UNITS,
                                 // item changes need a workspace
                                 VERB_CHANGE, VERB_CHANGETEXT, VERB_CUT, VERB_REBRIDGE,
                                 // workspace and section verbs: a file name or a workspace
                                 VERB_CREATE, VERB_NEW, VERB_OLD, VERB_RESTORE, VERB_SAVE, VERB_SCANCFF2,
                                 VERB_SCANDDES, VERB_SECTION, VERB_UNSAVE,
                                 VERB_LOOPWIN, VERB_MATE,

                                 // images and outlines of a workspace
                                 VERB_SMOOTH, VERB_TIFFREAD, VERB_VECTORISE,

                                 // the rebuild snapshot lies in a workspace
                                 VERB_PASTEINIT,
                                 // pointer drags: a shown document, a drag under way
                                 VERB_DRAG, VERB_GETPROMPT,
                                 // waits for a pointer event
                                 VERB_WINDOW,
                                 // size settings, list variables, tables and listings
                                 VERB_ASIZE, VERB_DSIZE, VERB_TSIZE, VERB_KMVAREXE, VERB_KMVARITEM,
                                 VERB_READTABLE, VERB_LV, VERB_NOW,
                                 // masks need a writable working section
                                 VERB_MASK,
                                 // the one-up verbs work on the one-up layer of a layout
                                 VERB_LCOPY, VERB_LDELETE, VERB_LINCLUDE, VERB_LMOVE};
  const std::set<std::string> allowed = {"      ", "NOTIMP", "UICCOD", "UICLNK", "UICSYS",
                                         // what the written menu, pull-down and table verbs
                                         // answer to an empty command
                                         "ABFORM", "UWSCUR", "UIDMIS", "PDNORD", "NOSFRM", "UIKCON",
                                         "UIDVAL",
                                         // a drawing line without an end
                                         "UILUND",
                                         // the plot window verbs without a plot
                                         "UIPNOC"};
  for (int code = 0; code <= kImpliedDrawVerb; ++code) {
    if (written.count(code) != 0) continue;
    clearcmdstate();
    std::string m = dispatch(code);
    EXPECT_TRUE(allowed.count(m) != 0) << code << " " << m;
  }
}

TEST_F(DispatchTest, PauseRoundsToWholeSecondsAndStaysBounded) {
  struct Case {
    float value;
    int seconds;
  } cases[] = {{1.4f, 1}, {1.5f, 2}, {0.0f, 0}, {-0.4f, 0}, {-1.5f, 0}, {-1e9f, 0},
               {2147483.0f, 2147483}, {2147484.0f, 0}, {1e30f, 0}};
  for (const Case& c : cases) EXPECT_EQ(pauseseconds(c.value), c.seconds) << c.value;
  // PAUSE 0 returns at once.
  pushcmdvalue(0.0f);
  EXPECT_EQ(dispatch(VERB_PAUSE), "      ");
}

}  // namespace
