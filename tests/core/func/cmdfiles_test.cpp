// Calling command files with values: the values written after the procedure
// name of an EXEcute statement and the arguments of its WITh list reach the
// file's parameters, for a text file (PARameter) and for a compiled file (its
// parameter table).
#include <gtest/gtest.h>

#include "cmdfilefixture.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/func/cmdfiles.h"
#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/func/procvars.h"
#include "core/func/valuestack.h"
#include "core/lang/blockstore.h"
#include "core/lang/cmdscan.h"
#include "core/lang/controllevels.h"
#include "core/lang/execloop.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

class CmdFilesTest : public CmdFileFixture {
 protected:


  // Runs a text file (named by its full path) as an EXEcute without values
  // until the level is back at the top; the first failing code ("" when
  // none).
  std::string run(const std::string& syspath) {
    clearmsg();
    clearcmdstate();
    // Files beside the caller are found through its name in the core's form.
    const std::string path = qb::fromsyspath(syspath);
    pushcmdtext(path.c_str(), static_cast<int>(path.size()));
    closekeyword(kFreeValuesKey);
    gwork->parsedcmd.cmdcode = VERB_EXECUTE;
    callproccmd();
    clearcmdstate();
    if (!msgok()) return std::string(gwork->messagecode, 6);
    std::string first;
    for (int guard = 0; guard < 1000 && gwork->execlevel > 0; ++guard) {
      char result[6];
      std::memset(result, ' ', sizeof result);
      execommand(result);
      if (result[0] != ' ' && first.empty()) first.assign(result, 6);
    }
    clearmsg();
    return first;
  }
};

// The compiled statement "EXE NAME v1 v2 ..." carries the name and the
// values; the called text file declares two parameters.
TEST_F(CmdFilesTest, ExecuteStatementPassesItsValuesToATextFile) {
  // The compiler upper-cases the procedure name: the callees are found
  // through a plain-file folder of the search list.
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchText, &list, false);
  setsearchlist(list);
  writefile("ZPAR", {"PARAMETER &A &B$", "SET ZZPA=&A", "SET ZZPB$=&B$"});
  writefile("ZTWO", {"PARAMETER &A &B", "SET ZZPA=&A", "SET ZZPN=&B"});
  struct Case {
    const char* call;
    const char* code;
    float a;
  } cases[] = {
      {"EXE ZTWO 1 2", "", 1.0f},
      {"EXE ZTWO 2+3,-4", "", 5.0f},
      {"EXE ZPAR 7 \"XY\"", "", 7.0f},
      // One value too many for the declaration.
      {"EXE ZTWO 1 2 3", "UIVNUM", -1.0f},
      // A field that is neither a number nor a text is refused when compiled
  // ("?": any code).
      {"EXE ZTWO 1 )", "?", -1.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    setrealvarbyname(doc_, "ZZPA", -1.0f);
    const int16_t counter = doc_->levelvarcount;
    const std::string caller = writefile("CALLER" + std::to_string(n++), {c.call});
    const std::string code = run(caller);
    if (c.code[0] == '?') {
      EXPECT_FALSE(code.empty()) << c.call;  // whichever syntax code the parser gives
    } else {
      EXPECT_EQ(code, c.code) << c.call;
    }
    EXPECT_EQ(real("ZZPA"), c.a) << c.call;
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(doc_->levelvarcount, counter) << c.call;
  }
  EXPECT_EQ(real("ZZPN"), -4.0f);
  char text[16] = {};
  EXPECT_EQ(gettextvarbyname(doc_, "ZZPB$", text, 15), 1);
  EXPECT_STREQ(text, "XY");
  // Without values the whole leading text is still one file name.
  EXPECT_EQ(run(writefile("CALLERX", {"EXE ZNONE"})), "UFANEX");
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

// "EXE NAME WITH ..." passes a caller's variable by its name (the parameter
// shares it) and a number or a text as a value, after any leading values.
TEST_F(CmdFilesTest, WithListPassesReferencesAndValuesToATextFile) {
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchText, &list, false);
  setsearchlist(list);
  writefile("ZPAR", {"PARAMETER &A &B$", "SET ZZPA=&A", "SET ZZPB$=&B$"});
  writefile("ZTWO", {"PARAMETER &A &B", "SET ZZPA=&A", "SET ZZPN=&B"});
  // Assigning the parameter assigns the caller's variable.
  writefile("ZREF", {"PARAMETER &A", "SET ZZPA=&A", "SET &A=&A+1"});
  writefile("ZREC", {"PARAMETER &R.", "SET ZZPA=&R.A"});
  struct Case {
    const char* call;
    const char* code;
    float a;
    float n;         // ZZPN afterwards (-1: not set)
    const char* b;   // ZZPB$ afterwards
  } cases[] = {
      {"EXE ZTWO WITH 1 2", "", 1.0f, 2.0f, "-"},
      {"EXE ZTWO WITH ZZX,3", "", 4.0f, 3.0f, "-"},
      {"EXE ZPAR WITH 7 ' '", "", 7.0f, -1.0f, " "},
      {"EXE ZPAR WITH ZZX ZZT$", "", 4.0f, -1.0f, "HI"},
      {"EXE ZPAR WITH 2+3,\"QT\"", "", 5.0f, -1.0f, "QT"},
      // Leading values come first.
      {"EXE ZPAR 8 WITH 'XY'", "", 8.0f, -1.0f, "XY"},
      {"EXE ZTWO 9 WITH ZZX", "", 9.0f, 4.0f, "-"},
      {"EXE ZREF WITH ZZX", "", 4.0f, -1.0f, "-"},
      {"DEFINE &Q\nSET &Q=6\nEXE ZREF WITH &Q\nSET ZZPN=&Q", "", 6.0f, 7.0f, "-"},
      // A record goes by its name only, to a record parameter.
      {"DEFINE &S. &S.A\nSET &S.A=3\nEXE ZREC WITH &S.\nSET ZZPN=&S.A", "", 3.0f, 3.0f, "-"},
      {"DEFINE &S. &S.A\nEXE ZTWO WITH &S. 1", "UIVTYP", -1.0f, -1.0f, "-"},
      // More arguments than parameters.
      {"EXE ZTWO WITH 1 2 3", "UIVNUM", -1.0f, -1.0f, "-"},
      {"EXE ZTWO 1 2 WITH ZZX", "UIVNUM", -1.0f, -1.0f, "-"},
      {"EXE ZPAR WITH 'A' 1", "UIVTYP", -1.0f, -1.0f, "-"},
      {"EXE ZTWO WITH ZZNONE 1", "UIPUND", -1.0f, -1.0f, "-"},
  };
  int n = 0;
  for (const Case& c : cases) {
    setrealvarbyname(doc_, "ZZX", 4.0f);
    settextvarbyname(doc_, "ZZT$", "HI");
    setrealvarbyname(doc_, "ZZPA", -1.0f);
    setrealvarbyname(doc_, "ZZPN", -1.0f);
    settextvarbyname(doc_, "ZZPB$", "-");
    const int16_t counter = doc_->levelvarcount;
    const std::string code = run(writefile("WCALLER" + std::to_string(n++), {c.call}));
    EXPECT_EQ(code, c.code) << c.call;
    EXPECT_EQ(real("ZZPA"), c.a) << c.call;
    EXPECT_EQ(real("ZZPN"), c.n) << c.call;
    char text[16] = {};
    EXPECT_EQ(gettextvarbyname(doc_, "ZZPB$", text, 15), 1) << c.call;
    EXPECT_STREQ(text, c.b) << c.call;
    // The variables passed by name outlive the call, changed only by an
    // assignment.
    const bool changed = std::strncmp(c.call, "EXE ZREF", 8) == 0;
    EXPECT_EQ(real("ZZX"), changed ? 5.0f : 4.0f) << c.call;
    EXPECT_EQ(gettextvarbyname(doc_, "ZZT$", text, 15), 1) << c.call;
    EXPECT_STREQ(text, "HI") << c.call;
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(doc_->levelvarcount, counter) << c.call;
  }
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

// #ELINE and #EPOS of a text file: the line of the statement in progress and
// where it starts within that line; at the top level both are 0.
TEST_F(CmdFilesTest, LineAndPositionOfTheStatementInProgress) {
  const std::string file = writefile("ZPOS", {"SET ZZA=1", "SET ZZB=2;SET ZZL=#ELINE;SET ZZP=#EPOS"});
  EXPECT_EQ(run(file), "");
  EXPECT_EQ(real("ZZL"), 2.0f);
  EXPECT_EQ(real("ZZP"), 26.0f);  // the third statement starts at column 26
  float v = -1.0f;
  pvreal(PV_EPOS);
  ASSERT_TRUE(popreal(&v));
  EXPECT_EQ(v, 0.0f);
}

// A compiled command file: an I-code container written through the block
// store whose table of contents names its code (1), the keys of the two
// variables it uses (4), a library directory naming the file (6) and its
// parameter table (7: both variables are parameters).
class CompiledFileTest : public CmdFilesTest {
 protected:
  static constexpr int32_t kToc = kBlockSize + 14;   // after the container header

  // The packed key of "&" and one letter (letter code 1..26).
  static int32_t key(int letter) { return letter * 37 * 37 * 37 * 37 * 39; }

  // lines: the line table (3), one 16-bit run each (lines x 2048 + bytes).
  // externals: the packed names of its external variables (5); labels:
  // its labels with their code offsets (8).
  struct Label {
    std::string name;
    int32_t offset;
  };
  void writecompiled(const std::string& path, const std::string& name,
                     const std::string& code = std::string(1, static_cast<char>(kOpEnd)),
                     const std::vector<int16_t>& lines = {}, const std::vector<int32_t>& externals = {},
                     const std::vector<Label>& labels = {}) {
    const uint8_t fc = getfilecode(kFileBlockWrite, kCmdFileWrite, path.c_str(), "");
    ASSERT_NE(fc, 0) << std::string(gwork->messagecode, 6);
    const int16_t head = getblock(fc, 1);
    ASSERT_NE(head, 0);
    uint8_t* d = pagedata(head);
    std::memcpy(d, "I-code CM ", 10);
    putpage16(head, 13, 1100);  // format version (bytes 12 and 13)
    // Block 2: the code (one end instruction), then the tables.
    const int16_t body = getblock(fc, 2);
    ASSERT_NE(body, 0);
    uint8_t* b = pagedata(body);
    const int32_t base = 2 * kBlockSize;
    std::memcpy(b, code.data(), code.size());
    int at = static_cast<int>(code.size());
    const int32_t vars = base + at;
    putpage32(body, at + 1, key(1));
    putpage32(body, at + 5, key(2));
    at += 8;
    const int32_t params = base + at;
    b[at++] = 1;
    b[at++] = 2;
    const int32_t dir = base + at;
    std::memcpy(b + at, name.data(), name.size());
    at += static_cast<int>(name.size()) + 1;
    putpage32(body, at + 1, kToc);  // the entry's own table of contents
    at += 4;
    const int32_t dirend = base + at;
    const int32_t table = base + at;
    for (const int16_t run : lines) {
      putpage16(body, at + 1, run);
      at += 2;
    }
    const int32_t tableend = base + at;
    const int32_t ext = base + at;
    for (const int32_t e : externals) {
      putpage32(body, at + 1, e);
      at += 4;
    }
    const int32_t extend = base + at;
    const int32_t labs = base + at;
    for (const Label& l : labels) {
      b[at++] = static_cast<uint8_t>(l.name.size());
      std::memcpy(b + at, l.name.data(), l.name.size());
      at += static_cast<int>(l.name.size());
      putpage32(body, at + 1, base + l.offset);
      at += 4;
    }
    const int32_t labsend = base + at;
    struct Entry {
      int16_t n;
      int32_t a, b;
    } toc[] = {{1, base, base + static_cast<int32_t>(code.size())}, {4, vars, vars + 8}, {6, dir, dirend},
               {7, params, params + 2}, {3, table, tableend}, {5, ext, extend}, {8, labs, labsend}, {0, 0, 0}};
    int off = 15;
    for (const Entry& e : toc) {
      putpage16(head, off, e.n);
      putpage32(head, off + 2, e.a);
      putpage32(head, off + 6, e.b);
      off += 10;
    }
    markpagedirty(head);
    markpagedirty(body);
    flushfilecode(fc);
    ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    forgetfilecode(fc);
    clearmsg();
  }
};

TEST_F(CompiledFileTest, ThreeValuesForTwoParametersGiveUivnum) {
  const std::string name = "ZCMP" + std::to_string(getpid());
  writecompiled(dir_ + "/" + name, name);
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);

  // The container as the reader sees it.
  {
    const uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, (dir_ + "/" + name).c_str(), "");
    ASSERT_NE(fc, 0);
    int32_t a = 0, b = 0;
    for (int entry : {1, 4, 6, 7}) {
      readicode(fc, kToc, entry, &a, &b);
      EXPECT_TRUE(msgok()) << entry << " " << std::string(gwork->messagecode, 6);
      EXPECT_LT(a, b) << entry;
      clearmsg();
    }
    forgetfilecode(fc);
    clearmsg();
  }
  // The parameter query reads the names from the compiled tables.
  int count = 0;
  char names[3 * kParamNameSlot] = {};
  const int kind = igetcmdfileparams_impl(name.c_str(), &count, names);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(names, "&A");
  EXPECT_STREQ(names + kParamNameSlot, "&B");

  struct Case {
    const char* values;
    const char* code;
  } cases[] = {{"1 2 3", "UIVNUM"}, {"1 2", ""}, {"", ""},
               // A WITh list counts with the leading values; a name must
               // name a variable of the caller.
               {"WITH 1 ZZX", ""}, {"1 WITH 'T' ZZX", "UIVNUM"}, {"WITH ZZNONE", "UIPUND"}};
  setrealvarbyname(doc_, "ZZX", 4.0f);
  int n = 0;
  for (const Case& c : cases) {
    const int16_t counter = doc_->levelvarcount;
    const std::string caller = writefile("CALL" + std::to_string(n++), {"EXE " + name + " " + c.values});
    EXPECT_EQ(run(caller), c.code) << c.values;
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(doc_->levelvarcount, counter) << c.values;
  }
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

// The variables of a compiled file: its parameters and own variables get
// slots of the level, its code reaches the parameters and the external
// variables through the reference table, and code of the same file run by
// GOSUB goes on with both and with the file's labels.
TEST_F(CompiledFileTest, ReferenceTableAndLabelsReachTheLevelsOfTheFile) {
  const std::string name = "ZREF" + std::to_string(getpid());
  zvarname global{};
  ASSERT_TRUE(parsevarnametext("ZZG", &global));
  setrealvarbyname(doc_, "ZZG", 2.0f);
  writecompiled(dir_ + "/" + name, name, std::string(8, static_cast<char>(kOpEnd)), {},
                {global.parts[0]}, {{"SUB", 3}, {"SUB2", 5}});
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t gslot = 0;
  lookupvar(doc_, &global, 0, &node, &position, &gslot);
  ASSERT_NE(gslot, 0);

  clearmsg();
  clearcmdstate();
  const int16_t counter = doc_->levelvarcount;
  int32_t pos = 0;
  execlevel(kLevelExecute, nullptr, name.c_str(), "", &pos);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(gwork->execlevel, 1);
  uint16_t a = 0, b = 0, g = 0;
  geticodevarindex(1, &a);
  geticodevarindex(2, &b);
  geticodevarindex(3, &g);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(g, gslot);  // the document's own variable, not a new one
  // The parameters' variables are the level's by name as well.
  uint16_t byname = 0;
  searchkeynode(key(1), gwork->varlevels[1].chain, &node, &position, &byname);
  EXPECT_EQ(byname, a);
  int32_t k = 0;
  EXPECT_TRUE(codevariablekey(1, 3, &k));
  EXPECT_EQ(k, global.parts[0]);

  for (const char* label : {"SUB", "SUB2"}) {
    const int16_t before = gwork->execlevel;
    int32_t target = 0;
    execlevel(kLevelGosub, nullptr, "", label, &target);
    ASSERT_TRUE(msgok()) << label << " " << std::string(gwork->messagecode, 6);
    EXPECT_EQ(gwork->execlevel, before + 1);
    uint16_t inner = 0;
    geticodevarindex(3, &inner);
    EXPECT_EQ(inner, gslot) << label;
  }
  EXPECT_EQ(gwork->execlevels[3].codepos, 2 * kBlockSize + 5);
  int32_t target = 0;
  execlevel(kLevelGosub, nullptr, "", "NOSUCH", &target);
  EXPECT_TRUE(msgis("UISNEX"));
  EXPECT_EQ(gwork->execlevel, 3);
  clearmsg();
  unwindlevels(1, 0, 0);
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(doc_->levelvarcount, counter);
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

// #ELINE in a compiled file is the line of its level's code position, read
// from the file's line table: the line counter of the text reader belongs to
// whichever text file was read last.
TEST_F(CompiledFileTest, ElineOfACompiledFileFollowsItsCodePosition) {
  const std::string name = "ZLIN" + std::to_string(getpid());
  const std::string path = dir_ + "/" + name;
  // Three lines of 5, 7 and 4 bytes of code.
  writecompiled(path, name, std::string(16, static_cast<char>(kOpEnd)), {2048 + 5, 2048 + 7, 2048 + 4});
  const uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, path.c_str(), "");
  ASSERT_NE(fc, 0);
  zwork_tag* w = gwork;
  const int16_t savedlevel = w->execlevel;
  const zexeclevel saved = w->execlevels[1];
  w->execlevel = 1;
  w->execlevels[1].filecode = fc;
  w->execlevels[1].tocpos = kToc;
  w->curlinenum = 77;
  struct Case {
    int32_t offset;  // into the code
    float line;
  } cases[] = {{1, 0.0f}, {6, 1.0f}, {13, 2.0f}};
  for (const Case& c : cases) {
    w->execlevels[1].codepos = 2 * kBlockSize + c.offset;
    clearmsg();
    pvreal(PV_ELINE);
    float v = -1.0f;
    ASSERT_TRUE(popreal(&v));
    EXPECT_TRUE(msgok());
    EXPECT_EQ(v, c.line) << c.offset;
  }
  // No position yet: the kept line.
  w->execlevels[1].codepos = 0;
  pvreal(PV_ELINE);
  float v = -1.0f;
  ASSERT_TRUE(popreal(&v));
  EXPECT_EQ(v, 77.0f);
  w->execlevels[1] = saved;
  w->execlevel = savedlevel;
  forgetfilecode(fc);
  clearmsg();
}

// A text command file found through a compiled-code folder runs as the text
// it is, shorter or longer than a block, and as it stands at each call; the
// current folder as that folder finds it by a relative name too.
TEST_F(CompiledFileTest, ATextFileOfACompiledCodeFolderRunsAsItStands) {
  const std::string name = "ZTXT" + std::to_string(getpid());
  zsearchentry* saved = getsearchlist();
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  for (const bool here : {false, true}) {
    zsearchentry* list = nullptr;
    // The current folder as the installation lists it: for compiled code,
    // plain files and workspaces.
    if (here) {
      for (const int32_t kind : {kSearchIcode, kSearchText, kSearchSkip}) addsearchentry(".\\", "", kind, &list, false);
    } else {
      addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
    }
    setsearchlist(list);
    const std::string caller = writefile("CALLT", {"EXE " + name});
    struct Case {
      int value;
      int lines;  // 120 of them take more than a block
    } cases[] = {{1, 1}, {2, 1}, {3, 120}, {4, 1}, {5, 120}, {6, 120}, {7, 1}};
    for (const Case& c : cases) {
      writefile(name, std::vector<std::string>(static_cast<size_t>(c.lines), "SET ZZT=" + std::to_string(c.value)));
      setrealvarbyname(doc_, "ZZT", 0.0f);
      EXPECT_EQ(run(caller), "") << c.value;
      EXPECT_EQ(real("ZZT"), static_cast<float>(c.value)) << here << " " << c.value;
      EXPECT_EQ(gwork->execlevel, 0);
    }
    setsearchlist(saved);
    iclearsearch_impl(&list);
  }
  std::filesystem::current_path(was);
}

// A bare name the search list misses is taken from the current folder, as
// the text it is, whichever kinds the list's folders have; so is a callee
// found beside a caller named by a bare name.
TEST_F(CompiledFileTest, ABareNameTheSearchListMissesRunsAsTextFromTheCurrentFolder) {
  const std::string name = "ZCWD" + std::to_string(getpid());
  const std::string elsewhere = dir_ + "/ELSEWHERE";
  std::filesystem::create_directories(elsewhere);
  zsearchentry* saved = getsearchlist();
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  writefile(name, {"SET ZZC=ZZC+1"});
  writefile("CALLC", {"EXE " + name});
  const std::vector<std::vector<int32_t>> lists = {
      {kSearchIcode, kSearchText, kSearchSkip}, {kSearchText}, {kSearchIcode}};
  for (const std::vector<int32_t>& kinds : lists) {
    zsearchentry* list = nullptr;
    for (const int32_t kind : kinds)
      addsearchentry((qb::fromsyspath(elsewhere) + "\\").c_str(), "", kind, &list, false);
    setsearchlist(list);
    for (const std::string& called : {name, std::string("CALLC")}) {
      setrealvarbyname(doc_, "ZZC", 0.0f);
      EXPECT_EQ(run(called), "") << kinds.size() << " " << called;
      EXPECT_EQ(real("ZZC"), 1.0f) << kinds.size() << " " << called;
      EXPECT_EQ(gwork->execlevel, 0);
    }
    setsearchlist(saved);
    iclearsearch_impl(&list);
    releaseallfiles();
  }
  std::filesystem::current_path(was);
}

// In a current folder too deep to be named whole, such a file is refused as
// a name too long, not read as compiled code by its bare name.
TEST_F(CompiledFileTest, ABareNameInACurrentFolderTooDeepToNameIsRefused) {
  const std::string name = "ZDEEP" + std::to_string(getpid());
  std::string deep = dir_;
  while (deep.size() < 300) deep += "/" + std::string(60, 'D');
  std::filesystem::create_directories(deep);
  zsearchentry* saved = getsearchlist();
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("SET ZZD=1\n", f);
  std::fclose(f);
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  EXPECT_EQ(run(name), "UIFLNG");
  EXPECT_EQ(gwork->execlevel, 0);
  setsearchlist(saved);
  iclearsearch_impl(&list);
  releaseallfiles();
  std::filesystem::current_path(was);
}

// VERSION reads the text its VERSION statement left at the start of the
// compiled code; code that starts otherwise has no version.
TEST_F(CompiledFileTest, VersionIsTheTextOfTheVersionStatement) {
  const std::string stamped = "ZVER" + std::to_string(getpid());
  const std::string plain = "ZVEN" + std::to_string(getpid());
  const std::string end(1, static_cast<char>(kOpEnd));
  writecompiled(dir_ + "/" + stamped, stamped, std::string("\xA9\x04V1.2\xDF\x19", 8) + end);
  writecompiled(dir_ + "/" + plain, plain, std::string("\xA9\x04V1.2", 6) + end);
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  const std::string caller = writefile("CALLV", {"SET ZZV1$=VERSION('" + stamped + "')",
                                                 "SET ZZV2$=VERSION('" + plain + "')"});
  EXPECT_EQ(run(caller), "");
  char text[kVarTextSize + 1] = {};
  ASSERT_NE(gettextvarbyname(doc_, "ZZV1$", text), 0);
  EXPECT_STREQ(text, "V1.2");
  ASSERT_NE(gettextvarbyname(doc_, "ZZV2$", text), 0);
  EXPECT_STREQ(text, "");
  setsearchlist(saved);
  iclearsearch_impl(&list);
}

}  // namespace
