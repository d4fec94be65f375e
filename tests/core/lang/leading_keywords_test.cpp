// Values written straight after the verb and followed by a keyword: the
// statement reaches its verb with the leading values and each keyword's
// values apart, whether it runs from text or from a compiled command file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/classsets.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/leadingvalues.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "langtestutil.h"
#include "platform/base/paths.h"

namespace {

constexpr int32_t kToc = kBlockSize + 14;  // after the container header

std::string word(const zvocabword& entry) {
  std::string w(entry.word, kVocabWordLen);
  w.erase(w.find_last_not_of(' ') + 1);
  return w;
}

class LeadingKeywords : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    reset();
    saveddoc_ = getcurdoc();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    dir_ = ::testing::TempDir() + "leadkw_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    clearmsg();
    if (gwork->execlevel > 0) endexeclevel(1, 0, 0);
    resetcontrollevels();
    releaseallfiles();
    reset();
    gwork->nextcmdlen = 0;
    gwork->scanpos = 0;
    setcurdoc(saveddoc_);
    freedoc(&doc_);
    std::filesystem::remove_all(dir_);
  }
  static void reset() {
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->analysismode = 0;
    gwork->parsedcmd.cmdcode = kNoCommand;
    startmemorycode();
  }

  // Compiles the statement at the current compile position.
  static bool compile(const std::string& text) {
    clearmsg();
    setcmdtext(text);
    nextword();
    lookupverb();
    if (!msgok()) return false;
    compilekeywords();
    return msgok();
  }

  // What the code left for the dispatcher: the verb, then every keyword
  // present with its values and texts.
  static std::string parsed() {
    std::string s = std::to_string(gwork->parsedcmd.cmdcode);
    for (int k = 0; k <= kFreeValuesKey; ++k) {
      if (!haskey(k)) continue;
      const zkeyslot& slot = keyslot(k);
      s += " " + std::to_string(k) + ":";
      for (int i = 0; i < slot.valuecount; ++i) s += std::to_string(cmdvalue(slot.firstvalue + i)) + ",";
      for (int i = 0; i < slot.textcount; ++i) {
        int len = 0;
        const char* t = cmdtextslot(slot.firsttext + i, &len);
        s += "'" + std::string(t, static_cast<size_t>(len)) + "',";
      }
    }
    return s;
  }

  // Compiles the statements one after another into a compiled command file
  // (a container whose table of contents names the code and, as a library,
  // the file itself) at dir_/name.
  void writecompiled(const std::string& name, const std::vector<std::string>& statements) {
    const std::string path = dir_ + "/" + name;
    const uint8_t fc = getfilecode(kFileBlockWrite, kCmdFileWrite, path.c_str(), "");
    ASSERT_NE(fc, 0) << msgcode();
    const int16_t head = getblock(fc, 1);
    ASSERT_NE(head, 0);
    std::memcpy(pagedata(head), "I-code CM ", 10);
    putpage16(head, 13, 1100);
    zwork_tag* w = gwork;
    w->compilefilecode = fc;
    w->compileblock = 2;
    w->compileoffset = 0;
    w->compilepos = 2 * kBlockSize;
    w->prevoffset = 0;
    w->prevpos = w->compilepos;
    w->compilepage = getblock(fc, 2);
    for (const std::string& s : statements) ASSERT_TRUE(compile(s)) << s << ": " << msgcode();
    const uint8_t end = static_cast<uint8_t>(kOpEnd);
    emiticode(&end, 1);
    const int32_t codeend = w->compilepos;
    // The library directory: the name, a zero, the entry's table of contents.
    const int32_t dir = codeend;
    std::string entry = name + '\0' + std::string(4, '\0');
    for (int i = 0; i < 4; ++i) entry[name.size() + 1 + static_cast<size_t>(i)] = static_cast<char>((kToc >> (24 - 8 * i)) & 255);
    emiticode(reinterpret_cast<const uint8_t*>(entry.data()), static_cast<int>(entry.size()));
    const int32_t dirend = w->compilepos;
    ASSERT_TRUE(msgok()) << msgcode();
    struct Toc {
      int16_t n;
      int32_t a, b;
    } toc[] = {{1, 2 * kBlockSize, codeend}, {6, dir, dirend}, {0, 0, 0}};
    int off = 15;
    for (const Toc& t : toc) {
      putpage16(head, off, t.n);
      putpage32(head, off + 2, t.a);
      putpage32(head, off + 6, t.b);
      off += 10;
    }
    markpagedirty(head);
    flushfilecode(fc);
    ASSERT_TRUE(msgok()) << msgcode();
    forgetfilecode(fc);
    reset();
  }

  // Runs the statement text at the top level until every level it started
  // has ended; the first failing code ("" when none).
  static std::string run(const std::string& text) {
    reset();
    setpending(text);
    gwork->execlevel = 0;
    std::string first;
    for (int guard = 0; guard < 100; ++guard) {
      char result[6];
      std::memset(result, ' ', sizeof result);
      execommand(result);
      if (result[0] != ' ' && first.empty()) first.assign(result, 6);
      if (gwork->execlevel == 0) break;
    }
    clearmsg();
    return first;
  }

  zdoc_tag doc_{};
  zdoc_tag* saveddoc_ = nullptr;
  std::string dir_;
};

struct zsample {
  std::string text;
  std::string parsed;  // what the code left for the dispatcher, run from text
};

// For every verb of the leading-value grammar that takes keywords too, a
// statement with leading values followed by one of its keywords: the first
// of a few leading texts, keywords and keyword values that compiles and
// leaves both the leading values and the keyword's values.
TEST_F(LeadingKeywords, EveryVerbFromTextAndFromACompiledFile) {
  const char* leads[] = {"2", "'A'", "ZQF", "1,2", "2 3", "S1"};
  const char* values[] = {"1", "'B'", "3 4"};
  std::vector<zsample> samples;
  for (int v = 0; v < kImpliedDrawVerb; ++v) {
    const zleadform_row form = findleadform(v);
    if (form.form == kLeadInterpreter || form.form == kLeadNoValues || form.form == kLeadIgnore) continue;
    // Verbs that compile into control structures or keep no verb instruction.
    if (verbtable[v].icode == 0 || v == VERB_DICTIONARY) continue;
    bool found = false;
    for (int k = 0, tried = 0; k < kNoKeyword && tried < 4 && !found; ++k) {
      if (!keywordallowed(k, verbclasssets[v])) continue;
      ++tried;
      for (const char* lead : leads) {
        for (const char* value : values) {
          const std::string text = word(verbtable[v]) + " " + lead + " " + word(keywordtable[k]) + " " + value;
          reset();
          if (!compile(text)) continue;
          int32_t pos = kBlockSize;
          runicode(0, 0, &pos, kCodePageFirst);
          // A keyword closing leading values is never damage.
          EXPECT_NE(msgcode(), "AICODE") << text;
          EXPECT_NE(msgcode(), "CICODE") << text;
          if (!msgok() || gwork->parsedcmd.cmdcode != v || !haskey(kFreeValuesKey) || !haskey(k)) continue;
          samples.push_back({text, parsed()});
          found = true;
          break;
        }
        if (found) break;
      }
    }
  }
  EXPECT_GT(samples.size(), 150u);

  // The same statements compiled into a command file leave the same parsed
  // commands, one verb instruction after another.
  std::vector<std::string> texts;
  for (const zsample& s : samples) texts.push_back(s.text);
  reset();
  writecompiled("LEADKW", texts);
  const std::string path = dir_ + "/LEADKW";
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, path.c_str(), "");
  ASSERT_NE(fc, 0) << msgcode();
  int32_t pos = 0;
  for (const zsample& s : samples) {
    reset();
    runicode(fc, kToc, &pos, 0);
    ASSERT_TRUE(msgok()) << s.text << ": " << msgcode();
    EXPECT_EQ(parsed(), s.parsed) << s.text;
  }
  reset();
  runicode(fc, kToc, &pos, 0);
  EXPECT_EQ(gwork->curopcode, kOpEnd);
  forgetfilecode(fc);
}

// Statements of this kind run whole, from a text command file and from a
// compiled one called by EXEcute: both end alike, and past the interpreter
// (a handler's own code, not damaged code).
TEST_F(LeadingKeywords, StatementsReachTheirHandlers) {
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  const char* statements[] = {
      "TRIM 2 ITEMREF 1", "CONANGLE 1 2 TIMES 3", "PUT 'a' FILE 2",
      "SAVE 'x' KEEP",    "SETUNDO 5 FILE 3",     "DSIZE 4 EXTGAP 1",
  };
  int n = 0;
  for (const char* s : statements) {
    const std::string name = "LK" + std::to_string(n++);
    writecompiled(name, {s});
    const std::string textfile = dir_ + "/" + name + ".txt";
    FILE* f = std::fopen(textfile.c_str(), "wb");
    std::fprintf(f, "%s\n", s);
    std::fclose(f);
    // SAVe writes its file: each run starts without it.
    std::remove("x");
    const std::string fromtext = run("EXE " + qb::fromsyspath(textfile));
    std::remove("x");
    const std::string fromfile = run("EXE " + name);
    std::remove("x");
    EXPECT_EQ(fromfile, fromtext) << s;
    for (const std::string& code : {fromtext, fromfile}) {
      EXPECT_NE(code, "AICODE") << s;
      EXPECT_NE(code, "CICODE") << s;
    }
  }
  // The handler of TRIM is reached: it answers for itself.
  EXPECT_EQ(run("TRIM 2 ITEMREF 1"), "UILNEX");
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

std::string gtraced;
void tracesink(const uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (b[i] == 3) gtraced += '\n';
    else if (b[i] >= ' ' && b[i] < 127) gtraced += static_cast<char>(b[i]);
  }
}

// A traced command of a compiled file is shown rebuilt from what its code
// left, after the line it came from; an untraced verb is not shown.
TEST_F(LeadingKeywords, CompiledCommandsAreTracedAsTheyRead) {
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  writecompiled("TRCMD", {"PUT 'a' FILE 2", "VERSION"});
  ASSERT_EQ(run("TRACE PUT"), "");
  gtraced.clear();
  consolesink old = setconsolesink(tracesink);
  run("EXE TRCMD");
  flushconsole();
  setconsolesink(old);
  tracereset();
  EXPECT_NE(gtraced.find(": PUT \"a\" FILE 2\n"), std::string::npos) << gtraced;
  EXPECT_EQ(gtraced.find("VERSION"), std::string::npos) << gtraced;
  // The two keywords of one abbreviation come back as they were told apart.
  writecompiled("TRSC1", {"SHORTCRE LENGTH 5"});
  writecompiled("TRSC2", {"SHORTCRE LEN 5"});
  ASSERT_EQ(run("TRACE SHORTCRE"), "");
  gtraced.clear();
  old = setconsolesink(tracesink);
  run("EXE TRSC1");
  run("EXE TRSC2");
  flushconsole();
  setconsolesink(old);
  tracereset();
  EXPECT_NE(gtraced.find(": SHORTCRE LENGTH 5\n"), std::string::npos) << gtraced;
  EXPECT_NE(gtraced.find(": SHORTCRE LEN 5\n"), std::string::npos) << gtraced;
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

}  // namespace
