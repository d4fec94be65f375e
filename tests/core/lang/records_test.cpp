// Records as wholes and their members: copies within and between documents
// and out of workspace files, "#W.", member accessors, and the standard
// variables of parametric designs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/lang/recordcopy.h"
#include "core/lang/stdvars.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "langtestutil.h"
#include "loadeddoc.h"

namespace {

// Statements go through the inherited run() against doc_, and the helpers read the results back.
// Each reader clears the message after its lookup, so a later msgok() or msgcode() check sees only
// the calls made since.
class Records : public LoadedDocTest {
 protected:
  // A fatal assertion returns from this helper alone: after a failed statement the calling test
  // still goes on with its next line.
  void ok(const std::string& text) { ASSERT_EQ(run(text), 1) << text << ": " << msg_; }
  // The start value -12345 is one that no test here expects, so a lookup that fails without
  // storing anything cannot pass for a real result.
  float real(const char* name) {
    float v = -12345;
    EXPECT_EQ(getrealvarbyname(&doc_, name, &v), 1) << name;
    clearmsg();
    return v;
  }
  // The static buffer is overwritten by the next call; returning a std::string gives the caller a
  // copy of its own.
  std::string text(zdoc_tag* doc, const char* name) {
    static char buffer[kVarTextSize + 1];
    EXPECT_EQ(gettextvarbyname(doc, name, buffer), 1) << name;
    clearmsg();
    return buffer;
  }
  zvarnode* chain(const char* name) {
    zvarnode* c = getrecvarbyname(&doc_, name);
    clearmsg();
    return c;
  }
  // The process id in the name keeps test processes running side by side from writing over each
  // other's files.
  static std::string temppath(const char* leaf) {
    return ::testing::TempDir() + "records_" + std::to_string(::getpid()) + "_" + leaf;
  }
};

TEST_F(Records, CopiesTakeTheirOwnSlots) {
  ok("DEFINE R. R.A R.B$ R.C. R.C.D");
  ok("SET R.A = 1;SET R.B$ = 'bee';SET R.C.D = 4");
  ok("SET S. = R.");
  // R. has to keep 1 and 4 after this, which shows that the nested member C.D was copied too and
  // not shared.
  ok("SET S.A = 7;SET S.C.D = 9");
  EXPECT_EQ(real("R.A"), 1);
  EXPECT_EQ(real("R.C.D"), 4);
  EXPECT_EQ(real("S.A"), 7);
  EXPECT_EQ(text(&doc_, "S.B$"), "bee");
  // Source and target are the same record here. Emptying the target before reading the source
  // would lose S.C.D, which must still be 9.
  ok("SET S. = S.");
  EXPECT_EQ(real("S.C.D"), 9);
  // DSET into an existing record replaces its members.
  ok("DEFINE Q. Q.Z;DSET Q. = R.");
  EXPECT_FALSE(varexists(&doc_, "Q.Z"));
  EXPECT_EQ(real("Q.A"), 1);
}

TEST_F(Records, TheWholeVariableSetAsASource) {
  ok("SET T = 5;SET U$ = 'you';DEFINE R. R.A;SET R.A = 2");
  // The target W. belongs to the very set being copied. It must not end up inside itself, hence
  // the check on "W.W." below.
  ok("SET W. = #W.");
  EXPECT_EQ(real("W.T"), 5);
  EXPECT_EQ(text(&doc_, "W.U$"), "you");
  EXPECT_EQ(real("W.R.A"), 2);
  EXPECT_FALSE(varexists(&doc_, "W.W."));
  ok("SET W.T = 6");
  EXPECT_EQ(real("T"), 5);
  // Deleting the copy gives its member indices back for reuse.
  const uint16_t counter = doc_.membervarcount;
  // V. takes the same members as W. did, because the rest of the set is unchanged. The counter can
  // therefore stay where it was only if the indices freed by this delete are handed out again.
  ASSERT_EQ(deletevarbyname(&doc_, "W."), 1);
  ok("SET V. = #W.");
  EXPECT_EQ(doc_.membervarcount, counter);
}

TEST_F(Records, ARecordOfTheDocumentBecomesItsWholeSet) {
  ok("SET T = 5;DEFINE R. R.A R.B$;SET R.A = 3;SET R.B$ = 'b'");
  // The source is part of the set that gets replaced, so its members must outlive the removal of
  // R. itself. They move up one level: R.A becomes A, while T and R. disappear.
  ok("SET #W. = R.");
  EXPECT_EQ(real("A"), 3);
  EXPECT_EQ(text(&doc_, "B$"), "b");
  EXPECT_FALSE(varexists(&doc_, "T"));
  EXPECT_FALSE(varexists(&doc_, "R."));
  // The two extra variables are A and B$; everything else in the document is the default set.
  EXPECT_EQ(doc_.docvarcount, kDefaultDocVarCount + 2);
}

TEST_F(Records, WholeSetNeedsAWorkspace) {
  zdoc_tag other{};
  initdoc(&other);
  // While `loaded` is not set, a copy into the whole set is refused, whether it comes from another
  // whole set or from a single record. The same call succeeds further down once the flag is 1.
  EXPECT_EQ(icopyirecvar2doc_impl(&doc_, &other, "#W.", "#W."), 0);
  ok("DEFINE R.");
  EXPECT_EQ(icopyirecvar2doc_impl(&doc_, &other, "R.", "#W."), 0);
  other.loaded = 1;
  ok("SET T = 4");
  EXPECT_EQ(icopyirecvar2doc_impl(&doc_, &other, "#W.", "#W."), 1);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&other, "T", &v), 1);
  EXPECT_EQ(v, 4);
  freedoc(&other);
}

TEST_F(Records, MemberAccessors) {
  ok("DEFINE R. R.A R.B$ R.C. R.C.D");
  ok("SET R.A = 2.6;SET R.B$ = 'text';SET R.C.D = 8");
  zvarnode* r = chain("R.");
  ASSERT_NE(r, nullptr);
  float v = 0;
  getrecrealfield(&doc_, r, "C.D", &v);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(v, 8);
  int16_t n = 0;
  getrecintfield(&doc_, r, "A", &n);
  // The integer accessor rounds to the nearest value: 2.6 gives 3, where cutting off would give 2.
  EXPECT_EQ(n, 3);
  getrecrealfield(&doc_, r, "B$", &v);
  EXPECT_EQ(msgcode(), "UIVTYP");
  clearmsg();
  getrecrealfield(&doc_, r, "Z", &v);
  EXPECT_EQ(msgcode(), "UIVUND");
  clearmsg();
  char buffer[16];
  int length = 0;
  EXPECT_EQ(readrectextfield(&doc_, r, "B$", buffer, &length, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "text");
  // Two bytes cannot hold the four characters of "text". The reader answers 0 and leaves no
  // message, unlike the numeric accessors above, which report through the message code.
  EXPECT_EQ(readrectextfield(&doc_, r, "B$", buffer, &length, 2), 0);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(isrealfield(&doc_, r, "A"));
  EXPECT_FALSE(isrealfield(&doc_, r, "B$"));
  EXPECT_NE(getrecref(&doc_, r, "C."), nullptr);
  EXPECT_EQ(getrecref(&doc_, r, "TOOLONGNAME."), nullptr);
  // A store creates a missing member; an empty record takes none this way.
  setrecfield(&doc_, r, "E", 5);
  EXPECT_EQ(real("R.E"), 5);
  setrectextfield(&doc_, r, "C.F$", "ff", 2);
  EXPECT_EQ(text(&doc_, "R.C.F$"), "ff");
  ok("DEFINE EMPTY.");
  setrecfield(&doc_, chain("EMPTY."), "A", 1);
  EXPECT_EQ(msgcode(), "UIVUND");
  clearmsg();
  zvarname record{};
  setcmdtext("R.");
  // The path is parsed out of the command text set just before, here from position 1 to position
  // 2, so setcmdtext() has to come first.
  parsevarpath(1, 2, &record);
  zvarname member{};
  // The blank inside the name is dropped, so "G H" defines the member GH.
  definememberbyname(&doc_, &record, "G H", &member);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(varexists(&doc_, "R.GH"));
  clearrecvar(&doc_, &record);
  EXPECT_EQ(chain("R."), nullptr);
}

TEST_F(Records, CommandVariablesAreDefinedWhenMissing) {
  ok("SET KEEP = 3");
  clearcmdstate();
  const char* names[] = {"KEEP", "NEWV", "R.X", "&L"};
  for (const char* t : names) {
    // Each name takes the next free slot and raises the count, which is why the command state is
    // cleared before the loop.
    zvarname& name = gwork->parsedcmd.varnames[gwork->parsedcmd.varnamecount++];
    setcmdtext(t);
    parsevarpath(1, static_cast<int>(std::strlen(t)), &name);
  }
  // Only plain variables are created. KEEP exists and keeps its 3, NEWV is defined, and R.X and &L
  // are passed over without even making the record R.
  definecmdvars(&doc_);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(real("KEEP"), 3);
  EXPECT_TRUE(varexists(&doc_, "NEWV"));
  EXPECT_FALSE(varexists(&doc_, "R."));
  EXPECT_FALSE(varexists(&doc_, "&L"));
  // The names sit in the shared gwork, so they are removed here before another command can pick
  // them up.
  clearcmdstate();
}

TEST_F(Records, CopiesOutOfAWorkspaceFile) {
  zdoc_tag* source = inewtemporarydesign_impl();
  const std::string longtext(700, 'x');
  setrealvarbyname(source, "T", 5);
  definevarbyname(source, "R.");
  settextvarbyname(source, "R.LONG$", longtext.c_str());
  setrealvarbyname(source, "R.A", 2);
  const std::string path = temppath("SRC.QRD");
  clearmsg();
  ASSERT_EQ(savedesignfile(source, path.c_str(), 4), 1) << msgcode();
  // With the source design closed, the values below can come only from the file.
  iclosetemporarydesign_impl(source);
  clearmsg();

  // The results tell the cases apart: 1 for a copy made, 3 for a record that the file does not
  // hold, 2 for a file that cannot be opened. Neither failure leaves a message or a partly built
  // target.
  EXPECT_EQ(icopyiwsrecvar_impl(&doc_, path.c_str(), "R.", "C."), 1);
  EXPECT_EQ(text(&doc_, "C.LONG$"), longtext);
  EXPECT_EQ(real("C.A"), 2);
  EXPECT_EQ(icopyiwsrecvar_impl(&doc_, path.c_str(), "#W.", "F."), 1);
  EXPECT_EQ(real("F.T"), 5);
  EXPECT_EQ(icopyiwsrecvar_impl(&doc_, path.c_str(), "NONE.", "D."), 3);
  EXPECT_FALSE(varexists(&doc_, "D."));
  EXPECT_EQ(icopyiwsrecvar_impl(&doc_, (path + ".missing").c_str(), "R.", "D."), 2);
  EXPECT_TRUE(msgok());
  // The same through the interpreter.
  ok("SET G. = FILE '" + path + "' R.");
  EXPECT_EQ(real("G.A"), 2);

  // A damaged file changes nothing.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string damaged = temppath("BAD.QRD");
  // The cuts leave half the file, all but its last 7 bytes, and its first 40 bytes. Where the
  // damage is noticed depends on the cut, so both 2 and 3 are accepted, but H. must not exist in
  // any case.
  for (size_t cut : {bytes.size() / 2, bytes.size() - 7, size_t{40}}) {
    // The unnamed stream is closed at the end of this statement, so the shortened file is complete
    // on disk before the copy opens it.
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, cut);
    const int result = icopyiwsrecvar_impl(&doc_, damaged.c_str(), "R.", "H.");
    EXPECT_TRUE(result == 2 || result == 3) << cut;
    EXPECT_FALSE(varexists(&doc_, "H.")) << cut;
    EXPECT_TRUE(msgok());
  }
  std::remove(path.c_str());
  std::remove(damaged.c_str());
}

TEST_F(Records, UnitConversionOfParametricVariables) {
  ok("DEFINE BRD. STDV. STDV.M1. STDV.M1.V1. STDV.M1.V2.");
  ok("SET CAL = 0.5;SET GRAIN = 1;DSET BRD.ADWHT = 300");
  ok("DSET STDV.NMEN = 1;DSET STDV.M1.NVAR = 2");
  ok("DSET STDV.M1.V1.VAR$ = 'FLAP';DSET STDV.M1.V1.TYPE = 3;SET FLAP = -2");
  ok("DSET STDV.M1.V2.VAR$ = 'TAB';DSET STDV.M1.V2.TYPE = 3;SET TAB = 2");
  // Lengths are divided by the factor: CAL goes from 0.5 to about 0.0197. ADWHT has a divisor of
  // its own, and GRAIN is left alone. FLAP and TAB both have TYPE 3, yet only the negative FLAP is
  // converted.
  iconvvqvars_impl(&doc_, 25.4f);
  EXPECT_FLOAT_EQ(real("CAL"), 0.5f / 25.4f);
  EXPECT_EQ(real("GRAIN"), 1);
  EXPECT_FLOAT_EQ(real("BRD.ADWHT"), static_cast<float>(300 / 4882.427734375));
  EXPECT_FLOAT_EQ(real("FLAP"), -2 / 25.4f);
  EXPECT_EQ(real("TAB"), 2);
  EXPECT_FALSE(varexists(&doc_, "IL"));
  // The first conversion left about 0.0614 here, so the value is set back to 300 before the other
  // direction is tried.
  ok("SET BRD.ADWHT = 300");
  iconvvqvars_impl(&doc_, 1 / 25.4f);
  // This divisor is the reciprocal of the one above, 1 / 4882.43, so 300 becomes about 1464728.
  EXPECT_FLOAT_EQ(real("BRD.ADWHT"), static_cast<float>(300 / 0.00020481613951179353));

  // The lower-case name finds FLAP, so the lookup does not depend on case.
  EXPECT_EQ(igetvqvartype2_impl(&doc_, "flap"), 0);
  // Changing the TYPE member alone changes the answer for TAB; its value plays no part in this
  // step.
  ok("SET STDV.M1.V2.TYPE = 0");
  EXPECT_EQ(igetvqvartype2_impl(&doc_, "TAB"), 1);
  EXPECT_EQ(igetvqvartype2_impl(&doc_, "GRAIN"), 0);
  EXPECT_EQ(igetvqvartype2_impl(&doc_, "CAL"), 1);
  EXPECT_EQ(igetvqvartype2_impl(&doc_, "NOSUCH"), 4);
}

TEST_F(Records, SpecialRuleTypeEntriesCopyAsANewLastEntry) {
  zdoc_tag* source = inewtemporarydesign_impl();
  // The source gets five entries with TCODE 41 to 45 and names R1 to R5.
  for (int e = 1; e <= 5; ++e) {
    const std::string rec = "TYPES.TP" + std::to_string(e) + ".";
    definevarbyname(source, "TYPES.");
    definevarbyname(source, rec.c_str());
    setrealvarbyname(source, (rec + "TCODE").c_str(), static_cast<float>(40 + e));
    settextvarbyname(source, (rec + "NAME$").c_str(), ("R" + std::to_string(e)).c_str());
  }
  ok("DEFINE TYPES. TYPES.TP1. TYPES.TP2. TYPES.TP3.");
  int code = 0;
  // The entry is looked up by its TCODE, 45, and lands behind the three that the target has, as
  // TP4. It is renumbered to match, 40 + 4 = 44, while its name stays R5. NTYPE follows with the
  // new count of 4.
  icopytypesrecentry_impl(source, 45, &doc_, &code);
  EXPECT_EQ(code, 44);
  EXPECT_EQ(real("TYPES.TP4.TCODE"), 44);
  EXPECT_EQ(real("TYPES.NTYPE"), 4);
  EXPECT_EQ(text(&doc_, "TYPES.TP4.NAME$"), "R5");
  // No source entry has TCODE 49, and the new code comes back as 0.
  icopytypesrecentry_impl(source, 49, &doc_, &code);
  EXPECT_EQ(code, 0);
  iclosetemporarydesign_impl(source);

  char name[8] = {};
  makerecname('M', 12, name);
  EXPECT_EQ(std::string(name, 7), "M12.   ");
  const zstdvarentry* table = nullptr;
  EXPECT_EQ(getstdvartable(1, &table), 8);
  // The return value is the number of entries, so the last of these 23 has index 22.
  EXPECT_EQ(getstdvartable(9, &table), 23);
  EXPECT_STREQ(table[22].name, "CHWXG");
}

}  // namespace
