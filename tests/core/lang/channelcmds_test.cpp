// TRACe, JOUrnal verb lists, OPEn, CLOse, PUT, BYE and the closing of every
// channel at the end of work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "commandfixture.h"
#include "core/lang/corefiles.h"
#include "core/lang/errorreport.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/filechannels.h"

namespace {

// The trace, the journal and the channel table are globals that outlast a test, so TearDown closes
// whatever a test opened; otherwise the next test would start with it open.
class ChannelCommands : public CommandTest {
 protected:
  void TearDown() override {
    tracereset();
    // JOUrnal OFF with no journal open answers WIJOFF, hence the look at the channel first.
    if (gjournal.channel != nullptr) exec("JOUrnal OFF");
    for (int c = 1; c <= kChannelCount; ++c)
      if (gwork->channeltable[c].mode != CHANNEL_CLOSED) closechannelno(c);
    resetjournalverbs();
    gwork->quitrequest = 0;
    clearmsg();
    // The journal takes its file name upper-cased, as the command line gives it.
    for (const std::string& f : files_) {
      std::remove(f.c_str());
      std::string upper = f;
      // Only the part after the last slash changes, so /tmp/out_7.txt gives /tmp/OUT_7.TXT.
      // Without a slash rfind gives npos, npos + 1 wraps to 0 and the whole name is upper-cased.
      for (std::size_t i = upper.rfind('/') + 1; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
      std::remove(upper.c_str());
    }
    CommandTest::TearDown();
  }
  // A file name of this test alone.
  std::string file(const std::string& stem) {
    // The process id and the test name keep runs side by side apart. The same stem asked for twice
    // in one test gives the same name.
    std::string name = ::testing::TempDir() + stem + "_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    files_.push_back(name);
    return name;
  }
  // Binary mode keeps the carriage returns visible to the caller. A file that can't be opened
  // reads as an empty string.
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The loop includes kImpliedDrawVerb itself, so a full set counts kImpliedDrawVerb + 1; the
  // tests write their larger counts as that sum less the verbs left out.
  static int members(const uint32_t* set) {
    int n = 0;
    for (int v = 0; v <= kImpliedDrawVerb; ++v) n += inset(v, set) != 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> files_;
};

// The cases run in this order with no reset between them, so each command has to replace the
// settings of the one before. CHECK, for instance, must clear the three flags and the verb set
// that plain TRACe has just left.
TEST_F(ChannelCommands, TraceSettings) {
  struct Case {
    const char* text;
    bool commands, all, variables, step;
    int verbs;  // members of the trace verb set
  } cases[] = {
      // Every verb but CHECKBIT and TRACe itself.
      {"TRACe", true, true, true, false, kImpliedDrawVerb + 1 - 2},
      {"TRACe CHECK", false, false, false, false, 0},
      {"TRACe SET", true, false, false, false, 1},
      {"TRACe VARiable 'A='", false, false, true, false, 0},
      {"TRACe ALL EXCept SET STEp", true, true, true, true, kImpliedDrawVerb + 1 - 3},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(exec(c.text), "      ") << c.text;
    EXPECT_EQ(gtrace.commands != 0, c.commands) << c.text;
    EXPECT_EQ(gtrace.all != 0, c.all) << c.text;
    EXPECT_EQ(gtrace.errors, gtrace.all) << c.text;
    EXPECT_EQ(gtrace.variables != 0, c.variables) << c.text;
    EXPECT_EQ(gtrace.step != 0, c.step) << c.text;
    EXPECT_EQ(members(gtrace.verbset), c.verbs) << c.text;
    EXPECT_FALSE(inset(VERB_CHECKBIT, gtrace.verbset)) << c.text;
    EXPECT_FALSE(inset(VERB_TRACE, gtrace.verbset)) << c.text;
  }
  EXPECT_EQ(std::string(gtrace.pattern, 0), "");
  ASSERT_EQ(exec("TRACe VARiable 'A='"), "      ");
  // patternlen bounds the text, and the quotes of the command aren't part of it: 'A=' gives two
  // characters.
  EXPECT_EQ(std::string(gtrace.pattern, static_cast<size_t>(gtrace.patternlen)), "A=");
}

TEST_F(ChannelCommands, TraceFileAndTraceOff) {
  const std::string name = file("trace");
  ASSERT_EQ(exec("TRACe OUTput '" + name + "'"), "      ");
  EXPECT_NE(gtrace.channel, nullptr);
  EXPECT_EQ(gtrace.tofile, 1);  // everything traced goes to the file
  ASSERT_EQ(exec("TRACe OFF"), "      ");
  EXPECT_EQ(gtrace.channel, nullptr);
  for (uint8_t f : {gtrace.variables, gtrace.step, gtrace.commands, gtrace.all, gtrace.errors, gtrace.tofile})
    EXPECT_EQ(f, 0);
}

TEST_F(ChannelCommands, JournalVerbLists) {
  const std::string name = file("journal");
  ASSERT_EQ(exec("JOUrnal OUTput '" + name + "' EXCept SET"), "      ");
  for (int v : {VERB_FIXPLOT, VERB_JOURNAL, VERB_LIST, VERB_LV, VERB_NOW, VERB_PLOT, VERB_PRINT, VERB_REPLOT,
                VERB_ZOOM, VERB_SET})
    EXPECT_FALSE(inset(v, gjournal.verbset)) << v;
  // Nine verbs stay out of a journal by default and EXCept takes SET out as the tenth. The count
  // shows that no other verb is missing.
  EXPECT_EQ(members(gjournal.verbset), kImpliedDrawVerb + 1 - 10);
  // Refused while a journal is open, and the open one survives: the first OFF below still succeeds
  // and only the second finds nothing to close.
  EXPECT_EQ(exec("JOUrnal OUTput '" + name + "'"), "UIJAON");
  ASSERT_EQ(exec("JOUrnal OFF"), "      ");
  EXPECT_EQ(exec("JOUrnal OFF"), "WIJOFF");
  // A verb list right after the file name.
  ASSERT_EQ(exec("JOUrnal OUTput '" + name + "' SET"), "      ");
  EXPECT_EQ(members(gjournal.verbset), 1);
  EXPECT_TRUE(inset(VERB_SET, gjournal.verbset));
  // ALL adds the quiet verbs back to the journal's own set, which keeps CHECKBIT.
  ASSERT_EQ(exec("JOUrnal OFF"), "      ");
  ASSERT_EQ(exec("JOUrnal OUTput '" + name + "' ALL"), "      ");
  EXPECT_EQ(members(gjournal.verbset), kImpliedDrawVerb + 1 - 1);
  EXPECT_TRUE(inset(VERB_CHECKBIT, gjournal.verbset));
  EXPECT_TRUE(inset(VERB_ZOOM, gjournal.verbset));
}

TEST_F(ChannelCommands, NumberedOutputFile) {
  const std::string name = file("put");
  ASSERT_EQ(exec("OPEn OUTput '" + name + "'"), "      ");
  EXPECT_EQ(gwork->channeltable[2].mode, CHANNEL_OUTPUT);
  EXPECT_EQ(exec("PUT 'first line'"), "      ");
  EXPECT_EQ(exec("PUT 'x' FILe 0"), "      ");  // writes nothing
  EXPECT_EQ(exec("PUT 'y' FILe 3"), "UFWOPN");
  ASSERT_EQ(exec("CLOse OUTput"), "      ");
  EXPECT_EQ(gwork->channeltable[2].mode, CHANNEL_CLOSED);
  // Read only after CLOse, when the output has reached the file. One line ended by CR LF is all
  // there is, so neither the PUT to 0 nor the one to 3 left anything.
  EXPECT_EQ(contents(name), "first line\r\n");
  EXPECT_EQ(exec("PUT 'z'"), "UFWOPN");
}

TEST_F(ChannelCommands, OpenAndCloseRefusals) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"OPEn OUTput 'a' APPend 'b'", "UIKCON"},
      {"CLOse GET FILe 9", "UIDVAL"},
      {"CLOse GET", "UFROPN"},
      {"OPEn EMBED 'NOSUCH.QRD'", "UFANEX"},
  };
  for (const Case& c : cases) EXPECT_EQ(exec(c.text), c.code) << c.text;
}

TEST_F(ChannelCommands, LayoutOfATopDocumentChangesNothing) {
  ASSERT_EQ(exec("OPEn LAYOUT"), "      ");
  EXPECT_EQ(getcurdoc(), &doc_);
}

TEST_F(ChannelCommands, EmbedAndLayoutSwitchTheCurrentDocument) {
  zdoc_tag* inner = addembeddoc(&doc_, "INNER.QRD");
  ASSERT_NE(inner, nullptr);
  // The folder and the letter case don't matter to the match: this path finds the document added
  // as INNER.QRD.
  ASSERT_EQ(exec("OPEn EMBED 'C:\\some\\folder\\inner.qrd'"), "      ");
  EXPECT_EQ(getcurdoc(), inner);
  ASSERT_EQ(exec("OPEn LAYOUT"), "      ");
  EXPECT_EQ(getcurdoc(), &doc_);
}

TEST_F(ChannelCommands, ClosingEveryChannel) {
  const std::string journal = file("journal");
  const std::string out = file("out");
  const std::string in = file("in");
  // The unnamed stream is destroyed at the end of the statement, so the line is written and the
  // file closed before OPEn GET uses it.
  std::ofstream(in) << "line\n";
  ASSERT_EQ(exec("JOUrnal OUTput '" + journal + "'"), "      ");
  ASSERT_EQ(exec("TRACe OUTput '" + file("trace") + "'"), "      ");
  ASSERT_EQ(exec("OPEn OUTput '" + out + "'"), "      ");
  ASSERT_EQ(exec("OPEn GET '" + in + "'"), "      ");
  lines();
  closeallfiles();
  // Journal and trace go first, then the channels. GET was opened last yet is reported before
  // OUTPUT, so the order isn't that of opening.
  EXPECT_EQ(textlines(), (std::vector<std::string>{"Closing journal file.", "Closing TRACE file.",
                                                   "Closing GET file.", "Closing OUTPUT file."}));
  EXPECT_EQ(gjournal.channel, nullptr);
  EXPECT_EQ(gtrace.channel, nullptr);
  // Only the trace file goes: what is traced stays traced, on the console.
  EXPECT_EQ(gtrace.all, 1);
  EXPECT_EQ(gtrace.commands, 1);
  for (int c = 1; c <= kChannelCount; ++c) EXPECT_EQ(gwork->channeltable[c].mode, CHANNEL_CLOSED) << c;
  lines();
  ASSERT_EQ(exec("SET A=1"), "      ");
  EXPECT_FALSE(textlines().empty());
  tracereset();
}

TEST_F(ChannelCommands, ByeNeedsNoDesignOutsideTheFrontEnd) {
  // This setting outlives the test and the TearDown above doesn't restore it, so it's put back at
  // the end. The checks are EXPECTs, which let the test run on to that line after a failure.
  const int gui = getguirunning();
  isetguirunning_impl(0);
  EXPECT_EQ(exec("BYE"), "UWSCLE");
  EXPECT_EQ(gwork->quitrequest, 0);
  doc_.loaded = 0;
  EXPECT_EQ(exec("BYE"), "      ");
  EXPECT_EQ(gwork->quitrequest, 1);
  // The front end may end the work with a design loaded.
  gwork->quitrequest = 0;
  doc_.loaded = 1;
  isetguirunning_impl(1);
  EXPECT_EQ(exec("BYE"), "      ");
  EXPECT_EQ(gwork->quitrequest, 1);
  isetguirunning_impl(gui);
}

}  // namespace
