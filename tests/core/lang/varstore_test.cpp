/*
 * Checks the variable store of a document: reading, writing, defining and deleting by name, the
 * sorted key chains behind the names, and the numbered slots that hold the values. A name is
 * scanned from the command text into a key, the key is searched in a chain of nodes, and the index
 * found there selects a slot. Level, document and member variables draw their indices from
 * separate ranges with their own counters, and several tests pin those numbers exactly. Level
 * chains, current records and the command text live in the shared gwork, so the fixture saves or
 * clears them around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

// Gives an empty string when no message is set, otherwise exactly six characters, without relying
// on a terminating null.
std::string code() { return msgok() ? std::string() : std::string(gwork->messagecode, 6); }

// A loaded document; level chains and level state are put back afterwards.
struct VarStoreTest : ::testing::Test {
  zdoc_tag* doc = nullptr;
  int16_t savedlevel = 0;
  // The name-text operations write the command text buffer.
  std::string savedcmd;
  int16_t savederrorcolumn = 0;
  int32_t savedundefined = 0;
  void SetUp() override {
    clearmsg();
    savedcmd.assign(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen));
    savederrorcolumn = gwork->errorcolumn;
    savedundefined = gwork->undefinedvar;
    doc = new zdoc_tag;
    initdoc(doc);
    // Top-level names can only be defined while the document is marked as loaded.
    doc->loaded = 1;
    savedlevel = gwork->execlevel;
  }
  void TearDown() override {
    for (zvarlevel& lv : gwork->varlevels) {
      // The level chains hang on gwork but are freed together with doc, so this has to come before
      // freedoc and delete.
      freevarlist(doc, 0, &lv.chain);
      lv.currecount = 0;
      lv.savedlevelcount = 0;
    }
    gwork->execlevel = savedlevel;
    gwork->vardeffloor = 0;
    freedoc(doc);
    delete doc;
    std::memcpy(gwork->cmdtext, savedcmd.data(), savedcmd.size());
    gwork->cmdtextlen = static_cast<int16_t>(savedcmd.size());
    gwork->errorcolumn = savederrorcolumn;
    gwork->undefinedvar = savedundefined;
    clearmsg();
  }
  // EXPECT is used since ASSERT cannot return from a function with a result; after a failed read
  // the test goes on with whatever is in v.
  float real(const char* name) {
    float v = -1.0f;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1];
    EXPECT_EQ(gettextvarbyname(doc, name, buf), 1) << name;
    return buf;
  }
};

TEST_F(VarStoreTest, RoundingReadersAndTextAssignmentOfReal) {
  ASSERT_EQ(setrealvarbyname(doc, "Q1", 2.5f), 1);
  // The two integer readers treat halves differently. This one rounds them upwards, 2.5 to 3 and
  // -2.5 to -2, while getintvarbyname rounds -2.5 away from zero to -3.
  EXPECT_EQ(getroundvarbyname(doc, "Q1", 7), 3);
  ASSERT_EQ(setrealvarbyname(doc, "q1", -2.5f), 1);  // same variable
  EXPECT_EQ(getroundvarbyname(doc, "Q1", 7), -2);
  int n = 0;
  EXPECT_EQ(getintvarbyname(doc, "Q1", &n), 1);
  EXPECT_EQ(n, -3);
  EXPECT_EQ(setintvarbyname(doc, "N", 41), 1);
  EXPECT_FLOAT_EQ(real("N"), 41.0f);

  ASSERT_EQ(settextvarbyname(doc, "T$", "abc"), 1);
  // Storing a real under a text name succeeds, but it empties the text instead of writing the
  // number into it.
  EXPECT_EQ(setrealvarbyname(doc, "T$", 5.0f), 1);
  EXPECT_EQ(text("T$"), "");
  // A1 and A1$ are two variables.
  setrealvarbyname(doc, "A1", 3.0f);
  settextvarbyname(doc, "a1$", "x");
  EXPECT_FLOAT_EQ(real("A1"), 3.0f);
  EXPECT_EQ(text("A1$"), "x");
  EXPECT_TRUE(msgok());
}

TEST_F(VarStoreTest, MissingNamesFailQuietlyExceptDefine) {
  float v = 9.0f;
  EXPECT_EQ(getrealvarbyname(doc, "NOPE", &v), 0);
  // A failed read still writes its output: the 9 becomes 0 here, and the "zz" below becomes an
  // empty string.
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(msgok());
  int i = 9;
  EXPECT_EQ(getintvarbyname(doc, "NOPE", &i), 0);
  EXPECT_EQ(i, 0);
  // The 5 passed in is not a fallback result; a missing name gives 0.
  EXPECT_EQ(getroundvarbyname(doc, "NOPE", 5), 0);
  char buf[8] = "zz";
  EXPECT_EQ(gettextvarbyname(doc, "NOPE$", buf, 7), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(varexists(doc, "NOPE"));
  EXPECT_EQ(deletevarbyname(doc, "NOPE"), 0);
  EXPECT_EQ(getrecvarbyname(doc, "NOPE."), nullptr);
  // A malformed name fails without a message when it is set, whereas definevarbyname reports its
  // failures.
  EXPECT_EQ(setrealvarbyname(doc, "BAD*", 1.0f), 0);
  EXPECT_TRUE(msgok());

  // A member of a missing record names the record, and the code stays.
  EXPECT_EQ(definevarbyname(doc, "REC.X"), 0);
  EXPECT_EQ(code(), "UIVUND");
  EXPECT_EQ(std::string(gwork->cmdtext, gwork->cmdtextlen), "Variable REC.");
  int32_t rec = 0;
  // Only four bytes are written and the length is left alone, because scanvarname gets its span as
  // arguments.
  std::memcpy(gwork->cmdtext, "REC.", 4);
  ASSERT_TRUE(scanvarname(1, 4, &rec));
  EXPECT_EQ(gwork->undefinedvar, rec);
  clearmsg();

  EXPECT_EQ(definevarbyname(doc, "D"), 1);
  // The result 2 means that the name was there already, 1 that it was created and 0 that it
  // failed. Case makes no difference, so d finds D.
  EXPECT_EQ(definevarbyname(doc, "d"), 2);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(definevarbyname(doc, "TOOLONGNAME"), 0);
  EXPECT_EQ(code(), "UIVLNG");
  clearmsg();

  // Top-level names need a workspace.
  doc->loaded = 0;
  EXPECT_EQ(definevarbyname(doc, "E"), 0);
  EXPECT_EQ(code(), "UIVUND");
  clearmsg();
}

TEST_F(VarStoreTest, RecordsMembersAndTypeGuards) {
  ASSERT_EQ(definevarbyname(doc, "BRD."), 1);
  ASSERT_EQ(setrealvarbyname(doc, "BRD.CAL", 0.5f), 1);
  ASSERT_EQ(settextvarbyname(doc, "BRD.NAME$", "E-flute"), 1);
  ASSERT_EQ(definevarbyname(doc, "BRD.SUB."), 1);
  ASSERT_EQ(setrealvarbyname(doc, "BRD.SUB.W", 7.0f), 1);
  EXPECT_FLOAT_EQ(real("BRD.CAL"), 0.5f);
  EXPECT_EQ(text("brd.name$"), "E-flute");
  EXPECT_FLOAT_EQ(real("BRD.SUB.W"), 7.0f);
  zvarnode* members = getrecvarbyname(doc, "BRD.");
  ASSERT_NE(members, nullptr);
  // CAL, NAME$ and SUB. are counted. W is not, because it hangs in the chain of SUB.
  EXPECT_EQ(keychaincount(members), 3);

  // A real or text stored over a record would lose its members.
  EXPECT_EQ(setrealvarbyname(doc, "BRD.", 1.0f), 0);
  EXPECT_EQ(keychaincount(getrecvarbyname(doc, "BRD.")), 3);

  // Deleting the record frees its members' indices for reuse.
  const uint16_t counter = doc->membervarcount;
  EXPECT_EQ(deletevarbyname(doc, "BRD."), 1);
  EXPECT_FALSE(varexists(doc, "BRD.CAL"));
  ASSERT_EQ(definevarbyname(doc, "R2."), 1);
  for (const char* m : {"R2.A", "R2.B", "R2.C", "R2.D"}) ASSERT_EQ(setrealvarbyname(doc, m, 1.0f), 1);
  // BRD. used four member indices, one of them for W inside SUB., and R2. needs four again. The
  // counter stays put only if deletion also gave back the nested one.
  EXPECT_EQ(doc->membervarcount, counter);
}

// Works on a chain of its own to pin the split: a full node of 15 keeps 8 entries and passes 7 on,
// and the new key then joins one of the halves. Key 75 falls among 10 to 80 and gives 9 and 7; key
// 85 lies between the halves and joins the second, giving 8 and 8.
TEST_F(VarStoreTest, FullNodeSplitsEightSeven) {
  struct Case {
    int32_t key;
    int firstcount;  // entries of the first node afterwards
    int secondcount;
  };
  // Keys 10..150 fill one node; the new key goes to the half that keeps order.
  for (Case c : {Case{-5, 9, 7}, Case{-85, 8, 8}, Case{-155, 8, 8}, Case{-75, 9, 7}}) {
    zvarnode* head = nullptr;
    for (int k = 1; k <= 15; ++k) {
      zvarnode* node;
      int pos;
      uint16_t idx;
      // insertkeynode needs the node and position of a search for the same key on the unchanged
      // chain, so the two calls go in pairs. Index 0 means not found.
      searchkeynode(-10 * k, head, &node, &pos, &idx);
      ASSERT_EQ(idx, 0);
      insertkeynode(-10 * k, &head, node, pos, static_cast<uint16_t>(100 + k));
    }
    ASSERT_EQ(head->count, 15);
    ASSERT_EQ(head->next, nullptr);
    zvarnode* node;
    int pos;
    uint16_t idx;
    searchkeynode(c.key, head, &node, &pos, &idx);
    insertkeynode(c.key, &head, node, pos, 999);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->count, c.firstcount) << c.key;
    EXPECT_EQ(head->next->count, c.secondcount) << c.key;
    uint32_t prev = 0;
    for (zvarnode* n = head; n; n = n->next)
      for (int i = 0; i < n->count; ++i) {
        // Keys are kept by magnitude in strictly rising order; a duplicate or a zero key would
        // fail here.
        EXPECT_GT(n->keys[i], prev);
        prev = n->keys[i];
      }
    for (int k = 1; k <= 15; ++k) {
      searchkeynode(10 * k, head, &node, &pos, &idx);  // sign does not matter
      EXPECT_EQ(idx, 100 + k);
    }
    searchkeynode(c.key, head, &node, &pos, &idx);
    EXPECT_EQ(idx, 999);
    // This chain belongs to the test and not to doc, so freedoc would not release it.
    freekeychain(&head);
  }
}

TEST_F(VarStoreTest, DeletingTopLevelVariablesKeepsTheRangeDense) {
  setrealvarbyname(doc, "A", 1.0f);
  settextvarbyname(doc, "B$", "bee");
  setrealvarbyname(doc, "C", 3.0f);
  settextvarbyname(doc, "D$", "dee");
  // Document variables start at 3,265, so A, B$, C and D$ hold 3,265 to 3,268.
  ASSERT_EQ(doc->docvarcount, 3268);
  // The highest (D$, 3,268) moves into A's slot 3,265 with its value.
  ASSERT_EQ(deletevarbyname(doc, "A"), 1);
  EXPECT_EQ(doc->docvarcount, 3267);
  EXPECT_EQ(text("D$"), "dee");
  // A slot is found by dividing its index by 64: 3,265 is block 51, place 1. That slot held the
  // real A and now holds the text of D$.
  EXPECT_EQ(doc->varblocks[3265 / 64][3265 % 64].text != nullptr, true);
  EXPECT_EQ(text("B$"), "bee");
  EXPECT_FLOAT_EQ(real("C"), 3.0f);
  EXPECT_FALSE(varexists(doc, "A"));
  // Deleting the highest only lowers the counter.
  ASSERT_EQ(deletevarbyname(doc, "C"), 1);
  EXPECT_EQ(doc->docvarcount, 3266);
  EXPECT_EQ(text("D$"), "dee");
  // A new definition takes the next index and shares nothing.
  setrealvarbyname(doc, "E", 5.0f);
  EXPECT_EQ(doc->docvarcount, 3267);
  EXPECT_EQ(text("D$"), "dee");
  EXPECT_EQ(text("B$"), "bee");
  EXPECT_FLOAT_EQ(real("E"), 5.0f);
}

// Names "A" .. : a base-26 letter name of n.
std::string lettername(int n, const char* prefix = "") {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  } while (n > 0);
  std::string out(prefix);
  out += s;
  return out;
}

TEST_F(VarStoreTest, EndOfEachTopRangeAnswersUIVNUM) {
  // 1,280 top-level variables fit (3,265..4,544); the next must not share.
  for (int i = 0; i < 1280; ++i) ASSERT_EQ(setrealvarbyname(doc, lettername(i).c_str(), float(i)), 1) << i;
  EXPECT_EQ(doc->docvarcount, 4544);
  // The level range ends right below at 3,264 and this one at 4,544; a definition past the end
  // must fail instead of taking an index that is in use.
  EXPECT_EQ(definevarbyname(doc, "ZZZZZ"), 0);
  EXPECT_EQ(code(), "UIVNUM");
  clearmsg();
  EXPECT_EQ(setrealvarbyname(doc, "ZZZZZ", 1.0f), 0);
  // Samples every 97th variable to see that the refused definitions overwrote nothing.
  for (int i = 0; i < 1280; i += 97) EXPECT_FLOAT_EQ(real(lettername(i).c_str()), float(i));

  // 3,200 level variables fit (65..3,264).
  for (int i = 0; i < 3200; ++i) ASSERT_EQ(setrealvarbyname(doc, lettername(i, "&").c_str(), float(-i)), 1) << i;
  EXPECT_EQ(doc->levelvarcount, 3264);
  EXPECT_EQ(definevarbyname(doc, "&ZZZZZ"), 0);
  EXPECT_EQ(code(), "UIVNUM");
  clearmsg();
  // EAA is 4 x 26 x 26 = 2,704 in the letter names, so the value stored there was -2,704.
  EXPECT_FLOAT_EQ(real("&EAA"), -float(4 * 676));
  // Filling the level range must not have touched the document variables either.
  EXPECT_FLOAT_EQ(real(lettername(1279).c_str()), 1279.0f);
}

TEST_F(VarStoreTest, MemberRangeEndsAtUIVNUM) {
  ASSERT_EQ(definevarbyname(doc, "R."), 1);
  // Moves the counter close to its end so that the limit is reached without defining tens of
  // thousands of members.
  doc->membervarcount = 65278;
  EXPECT_EQ(setrealvarbyname(doc, "R.X", 1.0f), 1);  // index 65,279
  EXPECT_EQ(definevarbyname(doc, "R.Y"), 0);
  EXPECT_EQ(code(), "UIVNUM");
  clearmsg();
  EXPECT_FLOAT_EQ(real("R.X"), 1.0f);
  // The slot table itself reaches 64 further than the member indices: 65,343 is the last place of
  // block 1,020 and the last index accepted.
  EXPECT_FALSE(allocvarslot(doc, 65344));
  EXPECT_EQ(code(), "UIVNUM");
  clearmsg();
  EXPECT_TRUE(allocvarslot(doc, 65343));
}

TEST_F(VarStoreTest, TextCopiesAreBounded) {
  zvarname name{};
  std::memcpy(gwork->cmdtext, "LONG$", 5);
  ASSERT_EQ(parsevarpath(1, 5, &name), VARKIND_TEXT);
  std::string big(5000, 'x');
  big[4095] = 'y';
  // A stretch of at most 4,096 characters is stored; one more is refused.
  settextvarpart(doc, &name, 1, big.data(), 1, 4096);
  ASSERT_TRUE(msgok());
  settextvarpart(doc, &name, 1, big.data(), 1, 4097);
  EXPECT_EQ(code(), "UITBUF");
  clearmsg();
  settextvarpart(doc, &name, 1, big.data(), 4095, 4097);
  EXPECT_EQ(text("LONG$"), "xyx");

  // A text longer than the reader's buffer is refused, not overrun.
  settextvar(doc, &name, 1, big.data(), 5000);
  ASSERT_TRUE(msgok());
  // This reader returns a count instead of ending the text with a null, so the buffer has no extra
  // byte for one.
  std::vector<char> buf(kVarTextSize);
  int count = -1;
  gettextvarchars(doc, &name, buf.data(), &count);
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(count, 0);
  clearmsg();
  char small[4];
  EXPECT_EQ(gettextvarbyname(doc, "LONG$", small, 3), 0);
  EXPECT_STREQ(small, "");
  settextvar(doc, &name, 1, big.data(), 4096);
  gettextvarchars(doc, &name, buf.data(), &count);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(count, 4096);
  EXPECT_EQ(buf[4095], 'y');

  // Without a document the read reports UWSCUR before any name is looked up.
  gettextvar(nullptr, &name, buf.data(), &count);
  EXPECT_EQ(code(), "UWSCUR");
  clearmsg();
}

TEST_F(VarStoreTest, LevelVariablesAndDefinitionFloor) {
  ASSERT_EQ(setrealvarbyname(doc, "&X", 1.0f), 1);
  gwork->execlevel = 1;
  beginlevelvars(doc, 1);
  // Found below without a floor.
  EXPECT_FLOAT_EQ(real("&X"), 1.0f);
  gwork->vardeffloor = 1;
  // The result is 1 for a new variable, not 2, because the floor hides the &X of level 0 from the
  // definition.
  ASSERT_EQ(definevarbyname(doc, "&X"), 1);  // shadows the level-0 one
  ASSERT_EQ(setrealvarbyname(doc, "&X", 2.0f), 1);
  ASSERT_EQ(settextvarbyname(doc, "&T$", "level one"), 1);
  EXPECT_FLOAT_EQ(real("&X"), 2.0f);
  // &X of level 0 holds 65; the second &X and &T$ take 66 and 67.
  EXPECT_EQ(doc->levelvarcount, 67);
  // Ends level 1 while it is still the current level. Its two variables go, the counter falls back
  // to 65 and the outer &X shows again.
  endlevelvars(doc, 1);
  gwork->execlevel = 0;
  gwork->vardeffloor = 0;
  EXPECT_EQ(doc->levelvarcount, 65);
  EXPECT_FLOAT_EQ(real("&X"), 1.0f);
  EXPECT_FALSE(varexists(doc, "&T$"));
}

TEST_F(VarStoreTest, RelativeNamesUseTheCurrentRecords) {
  zvarname name{};
  std::memcpy(gwork->cmdtext, ".M", 2);
  parsevarpath(1, 2, &name);
  float v = 0;
  getrealvar(&v, doc, &name);
  // A name that starts with a dot needs a current record, and none is set yet.
  EXPECT_EQ(code(), "NOCREC");
  clearmsg();

  ASSERT_EQ(definevarbyname(doc, "R1."), 1);
  ASSERT_EQ(definevarbyname(doc, "R2."), 1);
  ASSERT_EQ(setrealvarbyname(doc, "R2.M", 4.0f), 1);
  zvarlevel& lv = gwork->varlevels[gwork->execlevel];
  // Fills in two current records by hand. Each needs its parsed name and the index that lookupvar
  // finds for it, and currecount is set only once both are complete.
  for (int r = 0; r < 2; ++r) {
    std::memcpy(gwork->cmdtext, r == 0 ? "R1." : "R2.", 3);
    parsevarpath(1, 3, &lv.currecs[r].name);
    zvarnode* node;
    int pos;
    lookupvar(doc, &lv.currecs[r].name, 0, &node, &pos, &lv.currecs[r].index);
  }
  lv.currecount = 2;
  std::memcpy(gwork->cmdtext, ".M", 2);
  parsevarpath(1, 2, &name);
  getrealvar(&v, doc, &name);
  EXPECT_FLOAT_EQ(v, 4.0f);  // found in the second current record
  // A definition goes into the first one.
  setrealvar(doc, &name, 1, 9.0f);
  ASSERT_TRUE(msgok());
  EXPECT_FLOAT_EQ(real("R1.M"), 9.0f);
  EXPECT_FLOAT_EQ(real("R2.M"), 4.0f);
}

TEST_F(VarStoreTest, ProcessVariablesAndGrain) {
  setrealvarbyname(doc, "GRAIN", 2.7f);
  float v = 0;
  // The names passed here are padded with blanks to seven characters.
  getprocessvar(doc, "GRAIN  ", &v);
  EXPECT_FLOAT_EQ(v, 2.7f);
  // The grain is cut to a whole number and not rounded, so 2.7 gives 2.
  EXPECT_EQ(getgrain(doc), 2);
  getprocessvar(doc, "&STEP  ", &v);
  // The code is made of PV and the first four characters of the missing name.
  EXPECT_EQ(code(), "PV&STE");
  EXPECT_EQ(gwork->errorcolumn, 132);
  EXPECT_EQ(v, 0.0f);
  clearmsg();
  // A document without variables reads its related document's grain.
  zdoc_tag* other = new zdoc_tag;
  initdoc(other);
  EXPECT_EQ(getgrain(other), 0);
  other->oneupdoc = doc;
  EXPECT_EQ(getgrain(other), 2);
  // The link is removed before other is freed, since doc belongs to the fixture and is still used
  // below.
  other->oneupdoc = nullptr;
  freedoc(other);
  delete other;
  setrealvarbyname(doc, "W", 2.0f);
  doc->unitscale = 25.4f;
  // The stored 2.0 is multiplied by the unit scale: 2.0 x 25.4 = 50.8.
  EXPECT_FLOAT_EQ(getlengthvarbyname(doc, "W"), 50.8f);
}

TEST_F(VarStoreTest, AssignmentFromCommandText) {
  std::memcpy(gwork->cmdtext, "LENGTH", 6);
  // The 6 is the length of the name at the start of the command text, and the error column below
  // points at its last character.
  setrealvarattext(doc, 6, 1, 1.0f);  // a keyword of the language
  EXPECT_EQ(code(), "UIVRES");
  EXPECT_EQ(gwork->errorcolumn, 6);
  clearmsg();
  std::memcpy(gwork->cmdtext, "QQ$", 3);
  setrealvarattext(doc, 3, 1, 1.0f);
  // Unlike setrealvarbyname, which empties a text variable and reports success, this call refuses
  // a text name.
  EXPECT_EQ(code(), "UIVTYP");
  clearmsg();
  std::memcpy(gwork->cmdtext, "QQ", 2);
  setrealvarattext(doc, 2, 1, 6.5f);
  ASSERT_TRUE(msgok());
  float v = 0;
  getrealvarattext(doc, 2, &v);
  EXPECT_FLOAT_EQ(v, 6.5f);
  char buf[16];
  int len = 0;
  gettextvarattext(doc, 2, buf, &len, 16);
  EXPECT_EQ(code(), "UIVTYP");
  clearmsg();
}

TEST_F(VarStoreTest, DocumentChainOrderCheckAndRepair) {
  for (const char* n : {"A", "B", "C", "D"}) setrealvarbyname(doc, n, 1.0f);
  EXPECT_EQ(icheckwsvarsoutofseq_impl(doc), 0);
  // Corrupt the order: swap two keys and duplicate one.
  zvarnode* head = doc->varlist;
  std::swap(head->keys[0], head->keys[2]);
  // Keys and slots are swapped together, so each name keeps its own value and only the order is
  // wrong.
  std::swap(head->slots[0], head->slots[2]);
  head->keys[3] = head->keys[1];
  EXPECT_GT(icheckwsvarsoutofseq_impl(doc), 0);
  ifixwsvarsoutofseq_impl(doc);
  EXPECT_EQ(icheckwsvarsoutofseq_impl(doc), 0);
  // The copied key overwrote D, leaving C, B, A, B. The repair sorts them and drops the second B,
  // which leaves three entries.
  EXPECT_EQ(keychaincount(doc->varlist), 3);
  EXPECT_TRUE(varexists(doc, "A"));
  EXPECT_TRUE(varexists(doc, "C"));
}

// Random defines, sets, reads and deletes of members of a few records,
// checked against a plain map: covers node splits, emptied nodes, the chain
// directory of long chains and index recycling.
TEST_F(VarStoreTest, RandomOperationsMatchAModel) {
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  std::map<std::string, float> model;
  const char* records[] = {"P.", "Q.", "S."};
  for (const char* r : records) ASSERT_EQ(definevarbyname(doc, r), 1);
  for (int step = 0; step < 60000; ++step) {
    std::string name(records[rng() % 3]);
    // Up to 4,000 names in each of three records make chains long enough for many splits.
    name += lettername(static_cast<int>(rng() % 4000), "V");
    int op = static_cast<int>(rng() % 10);
    // Half of the steps store, three in ten delete and two in ten read.
    if (op < 5) {
      float value = static_cast<float>(step);
      ASSERT_EQ(setrealvarbyname(doc, name.c_str(), value), 1) << name;
      model[name] = value;
    } else if (op < 8) {
      // erase returns how many entries it removed, so the model itself says whether the delete
      // should have found the name.
      ASSERT_EQ(deletevarbyname(doc, name.c_str()), model.erase(name) ? 1 : 0) << name;
    } else {
      float v = -1;
      int r = getrealvarbyname(doc, name.c_str(), &v);
      auto it = model.find(name);
      ASSERT_EQ(r, it != model.end() ? 1 : 0) << name;
      if (r) {
        // Exact comparison is fine here: the values are step numbers below 60,000, which a float
        // holds without rounding.
        ASSERT_EQ(v, it->second) << name;
      }
    }
  }
  // Every live member has its own slot and reads back its own value.
  std::set<uint16_t> indices;
  size_t live = 0;
  for (const char* r : records) {
    zvarnode* chain = getrecvarbyname(doc, r);
    uint32_t prev = 0;
    for (zvarnode* n = chain; n; n = n->next) {
      // A node that loses its last entry has to leave the chain.
      ASSERT_GT(n->count, 0);
      for (int i = 0; i < n->count; ++i) {
        ASSERT_GT(n->keys[i], prev);
        prev = n->keys[i];
        // The set spans all three records, so a recycled index handed out twice is caught even
        // when its users sit in different records.
        ASSERT_TRUE(indices.insert(n->slots[i]).second);
        ++live;
      }
    }
  }
  // Together with the reads below, this rules out both lost members and deleted ones left behind.
  EXPECT_EQ(live, model.size());
  for (auto& [name, value] : model) ASSERT_FLOAT_EQ(real(name.c_str()), value);
  EXPECT_TRUE(msgok());
}

}  // namespace
