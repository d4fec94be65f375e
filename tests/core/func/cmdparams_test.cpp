// The PARameter verb of a text command file: the values the caller passed
// become the file's "&" variables, names beyond them plain variables, and a
// mismatch in count or type stops the file.
#include <gtest/gtest.h>

#include "cmdfilefixture.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/func/cmdfiles.h"
#include "core/func/cmdparams.h"
#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/lang/controllevels.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// A value passed to a command file: a real, or a text when text is set.
struct Arg {
  float value;
  const char* text;
};

class CmdParamsTest : public CmdFileFixture {
 protected:


  // Calls the file as an EXEcute statement with the values after its name
  // does (the name and the values in the free slot of the parsed command),
  // then runs it until the level is back at the top; the first failing code
  // ("" for none).
  std::string execute(const std::string& path, const std::vector<Arg>& args) {
    clearmsg();
    clearcmdstate();
    pushcmdtext(path.c_str(), static_cast<int>(path.size()));
    for (const Arg& a : args) {
      if (a.text != nullptr) pushcmdtext(a.text, static_cast<int>(std::strlen(a.text)));
      else pushcmdvalue(a.value);
    }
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

  // A name record as the compiler makes it from the name's text.
  static zvarname varname(const char* text) {
    zvarname n{};
    const int len = static_cast<int>(std::strlen(text));
    std::memcpy(gwork->cmdtext, text, static_cast<size_t>(len));
    gwork->cmdtextlen = static_cast<int16_t>(len);
    parsevarpath(1, len, &n);
    EXPECT_TRUE(msgok()) << text;
    gwork->cmdtextlen = 0;
    return n;
  }
};

TEST_F(CmdParamsTest, PassedValuesBecomeTheFilesVariables) {
  std::string f = writefile("sub.cmd", {"PARAMETER &A,&B$,&C", "SET ZZSUM=&A*10+&C", "SET ZZTXT$=&B$"});
  const int16_t counter = doc_->levelvarcount;
  // A caller's variable of the same name is shadowed, not redefined.
  ASSERT_EQ(definevarbyname(doc_, "&A"), 1);
  ASSERT_EQ(setrealvarbyname(doc_, "&A", 99.0f), 1);
  EXPECT_EQ(execute(f, {{7.0f, nullptr}, {0.0f, "XY"}}), "");
  EXPECT_EQ(real("ZZSUM"), 70.0f);  // &C was not passed: a new variable of value 0
  char text[32] = {};
  EXPECT_EQ(gettextvarbyname(doc_, "ZZTXT$", text, 31), 1);
  EXPECT_STREQ(text, "XY");
  EXPECT_EQ(real("&A"), 99.0f);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(doc_, "&C", &v), 0);
  clearmsg();
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(doc_->levelvarcount, counter + 1);  // only the caller's &A remains
}

TEST_F(CmdParamsTest, CountAndTypeMismatchesStopTheFile) {
  struct Case {
    const char* declaration;
    std::vector<Arg> args;
    const char* code;
  } cases[] = {
      {"PARAMETER &A,&B", {{1, nullptr}, {2, nullptr}, {3, nullptr}}, "UIVNUM"},
      {"PARAMETER &A,&B", {{1, nullptr}, {0, "T"}}, "UIVTYP"},
      {"PARAMETER &A$", {{1, nullptr}}, "UIVTYP"},
      {"PARAMETER &A,&A", {{1, nullptr}, {2, nullptr}}, "UIVDEF"},
      {"PARAMETER &A,&B", {{1, nullptr}, {2, nullptr}}, ""},
      // A file that declares nothing still releases the text it was passed.
      {"SET ZZNONE=1", {{0, "UNUSED"}}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string f = writefile("c" + std::to_string(n++) + ".cmd", {c.declaration, "SET ZZDONE=1"});
    setrealvarbyname(doc_, "ZZDONE", 0);
    const int16_t counter = doc_->levelvarcount;
    EXPECT_EQ(execute(f, c.args), c.code) << c.declaration;
    EXPECT_EQ(real("ZZDONE"), c.code[0] == '\0' ? 1.0f : 0.0f) << c.declaration;
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(doc_->levelvarcount, counter) << c.declaration;
  }
}

TEST_F(CmdParamsTest, TypedAtTheTopLevelDefinesPlainVariables) {
  // No file passed anything: every name is a plain variable of level 0.
  clearcmdstate();
  const zvarname a = varname("&PA");
  const zvarname b = varname("&PB$");
  gwork->parsedcmd.varnames[0] = a;
  gwork->parsedcmd.varnames[1] = b;
  gwork->parsedcmd.varnamecount = 2;
  cmdparameter();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->parsedcmd.varnamecount, 0);
  EXPECT_EQ(real("&PA"), 0.0f);
  char text[8] = {'x'};
  EXPECT_EQ(gettextvarbyname(doc_, "&PB$", text, 7), 1);
  EXPECT_STREQ(text, "");
  // A second declaration of the same name at the same level is refused.
  gwork->parsedcmd.varnames[0] = a;
  gwork->parsedcmd.varnamecount = 1;
  cmdparameter();
  EXPECT_TRUE(msgis("UIVDEF"));
  clearmsg();
}

}  // namespace
