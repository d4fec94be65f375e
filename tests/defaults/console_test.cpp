// Groups written into documents by the checking tool and read back by the
// console from the saved workspace: the variables a document gets from
// each group, in millimetre and inch documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "buildpaths.h"
#include "platform/base/registry.h"

namespace {

// Checks what a group leaves in a saved design by running two separate programs. The dump tool
// writes the group into a design file, then the console opens that file and runs a small command
// script whose IF lines describe wrong values. A mismatch makes a statement fail, and the
// console's exit code carries that back to the test. Design and script share one output folder and
// are named by the caller, so each check needs a name of its own.
std::string outdir() {
  std::filesystem::path dir = std::filesystem::path(QB_TEST_OUTPUT_DIR) / "console";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Returns the exit code, or -1 if the command could not be started or did not exit normally. Error
// output is merged into the text, which is handed over only once the command has ended.
int run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::string out;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // pclose waits for the command and gives a wait status, not an exit code, hence the unpacking
  // below.
  const int rc = pclose(pipe);
  if (output != nullptr) *output = out;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Writes the group with the tool's arguments, then runs the check (command
// language: any failed statement fails the console) on the saved design.
void writeandcheck(const std::string& name, const std::string& args, const std::string& check) {
  const std::string design = outdir() + "/" + name + ".QRD";
  const std::string cmd = outdir() + "/" + name + ".cmd";
  // A design left by an earlier run would let the console check pass on old data.
  std::filesystem::remove(design);
  {
    // The stream's scope ends before the programs run, so the script is flushed and closed when
    // the console reads it.
    std::ofstream out(cmd);
    out << check;
  }
  std::string output;
  // The arguments go through the shell as they are, so a row name with a blank needs its own
  // quotes. A failed assert leaves this helper only; the calling test goes on.
  ASSERT_EQ(run(std::string(QB_OPTIONSDUMP_PROGRAM) + " --write " + design + " " + args, &output), 0) << output;
  EXPECT_EQ(run(std::string(QB_KORVID_PROGRAM) + " --open " + design + " " + cmd, &output), 0) << name << "\n"
                                                                                               << output;
}

void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx");
}

// The registry value is a 32-bit word holding the float's bit pattern, not its rounded number:
// 25.4f becomes 0x41CB3333.
uint32_t bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Ends each IF line of a script. The body is reached only on a mismatch, where the SET from ZZQ,
// which the scripts never assign, has to fail. It also carries the ENDIF, so an IF without it
// stays open.
const char* kFail = "  SET FAIL = ZZQ\nENDIF\n";

TEST(ConsoleReads, CostCentreOfTheDiePress) {
  clearstore();
  // Stored in millimetres: the inch document must show 25.4 / 25.4 = 1, the millimetre one 25.4.
  // The name goes into the other hive, so one load has to gather both.
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Cost center\\Cost center",
                              "MaxRuleLen", bits(25.4f)));
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Cost center\\Cost center",
                               "CostCenterName", "Bobst"));
  writeandcheck("costcentre-inch", "--load 7 --inch CIntelLayDiePress",
                std::string("IF DPRS.CCNTR.MAXRUL<>1\n") + kFail + "IF FSTring('Bobst',DPRS.CCNTR.NAME$)<>1\n" + kFail +
                    "IF FSTring('I',UNI$)<>1\n" + kFail);
  writeandcheck("costcentre-mm", "--load 7 CIntelLayDiePress", std::string("IF DPRS.CCNTR.MAXRUL<>25.4\n") + kFail);
  clearstore();
}

TEST(ConsoleReads, CustomToolSetVariables) {
  // The SET T$ lines compare nothing; they pass as long as the string variables can be read.
  writeandcheck("customtools", "CCustomToolSet",
                std::string("IF DPRS.DEF.DIE.GTOOL<>0 OR dprs.def.die.ptyp<>0\n") + kFail +
                    "SET T$ = DPRS.DEF.DIE.GTNAM$\nSET T$ = dprs.def.die.prec$\n");
}

TEST(ConsoleReads, BalanceKnivesAndBleedInAnInchDocument) {
  clearstore();
  writeandcheck("knives-inch", "--inch CBalanceKnives",
                std::string("IF die.frst<>1 OR die.midd<>0.5 OR die.last<>0.75 OR die.pobf<>100\n") + kFail +
                    "IF die.form<>1 OR die.bkpoi<>2 OR dprs.czmxh<>0 OR dprs.czmxw<>0\n" + kFail);
  // The bleed lengths are expected unscaled even in an inch document: 7.62 stays 7.62 and does not
  // become 0.3.
  writeandcheck("bleed-inch", "--inch CBleedVarnishDefaults",
                std::string("IF pdef.bleed.bleed0<>7.62 OR pdef.bleed.varin<>6.35 OR pdef.bleed.jointl<>7.62\n") +
                    kFail + "IF pdef.bleed.buseco<>0\n" + kFail);
}

TEST(ConsoleReads, BlankingMachineRowsWriteTheirParameterData) {
  // 75 / 25.4 has no exact value, so the check allows 0.0001. The plus sign tests for a negative
  // number: maxhgt is -1 / 25.4, about -0.0394.
  writeandcheck("blanking-machine", "--inch CBlkMachineParamSets M1",
                std::string("IF ABS(BLKMP.FRAME.boto-75/25.4)>0.0001 OR ABS(BLKMP.UEDGE.maxhgt+1/25.4)>0.0001\n") +
                    kFail);
}

TEST(ConsoleReads, BurnNameVariables) {
  writeandcheck("burn-name-inch", "--inch CBurnName",
                std::string("IF bnam.hght<>0.3 OR bnam.font<>1 OR bnam.rot<>1\n") + kFail);
}

TEST(ConsoleReads, AutomaticStrippingInInchAndMillimetreDocuments) {
  writeandcheck("autostrip-inch", "--inch CAutoStripDefaults",
                std::string("IF fstr.ioff<>0.03125 OR mstrp.auto.blk.off<>0.03125 OR mstrp.slotw<>0.25\n") + kFail +
                    "IF mstrp.gloff<>0.0625 OR fstr.carry.aoffb<>0.0625 OR mstrp.auto.ext.gtyp<>1\n" + kFail +
                    "IF mstrp.auto.blk.mina<>0.5 OR mstrp.auto.xrule.poi<>2 OR fstr.carry.min<>1.5\n" + kFail +
                    "IF FSTring('MFG_CARRIERRULE.QRD',fstr.carry.endws$)<>1 OR fstr.carry.diesd<>1\n" + kFail +
                    "IF mstrp.auto.pins.bsoff<>0 OR mstrp.auto.ext.dist<>10 OR mstrp.auto.pins.dist<>3\n" + kFail +
                    "SET T$ = MSTRP.AUTO.XRULE.BRNAM$\nSET T$ = MSTRP.AUTO.PINS.PPNAM$\n");
  // slotw follows the unit, 6.35 here against 0.25 in inches, while mina is 0.5 in both documents.
  writeandcheck("autostrip-mm", "CAutoStripDefaults",
                std::string("IF mstrp.slotw<>6.35 OR mstrp.auto.blk.mina<>0.5 OR mstrp.auto.useb<>1\n") + kFail);
}

TEST(ConsoleReads, UpperStrippingBoardOfAManufacturingSet) {
  writeandcheck("upper-strip-inch", "--inch CUpperStripManDefaults",
                std::string("IF mstrp.vcrad<>0.75 OR mstrp.pstrp.cutl<>0.25 OR mstrp.pstrp.poff<>0.375\n") + kFail +
                    "IF mstrp.pstrp.rnd<>1 OR mstrp.pstrp.apins<>1\n" + kFail +
                    "IF MSTRP.AUTO.BPIN.NUM<>0 OR MSTRP.AUTO.PINS.NUM<>0\n" + kFail + "SET T$ = mstrp.pstrp.ppin$\n");
}

TEST(ConsoleReads, ChopKnivesInAnInchDocument) {
  writeandcheck("chopknives-inch", "--inch CChopKnivesDefaults",
                std::string("IF strip.grid.ssx<>3 OR STRIP.GRID.SMALL<>0.25 OR strip.grid.bend<>30\n") + kFail +
                    "IF strip.grid.slen1<>1 OR strip.grid.use1<>0 OR strip.grid.hkrad<>0.125\n" + kFail);
}

TEST(ConsoleReads, DiePressAndBlankingRowsInAnInchDocument) {
  clearstore();
  // The row name arrives in dprs.name2$. die.frst and strip.grid.ssx have the values that the
  // knife groups write on their own, so a press row must write its nested groups too.
  writeandcheck("diepress-inch", "--inch CDiePressParamSets \"Press A\"",
                std::string("IF FSTring('Press A',dprs.name2$)<>1 OR die.frst<>1 OR strip.grid.ssx<>3\n") + kFail +
                    "IF DPRS.CCNTR.MAXRUL<>0 OR dprs.dmaxh<>0 OR dprs.dminw<>0\n" + kFail);
  // botpos is negative, -20 / 25.4 or about -0.787, hence the plus sign inside ABS.
  writeandcheck("blanking-inch", "--inch CBlankingParamSets R",
                std::string("IF BLK.FRAME.sugg<>3 OR BLK.FRAME.hgt<>0 OR ABS(BLK.FRAME.botpos+20/25.4)>0.0001\n") +
                    kFail + "IF BLK.LEDGE.left<>0 OR BLK.LEDGE.bottom<>0\n" + kFail);
}

}  // namespace


namespace {

TEST(ConsoleReads, FrontWasteSeparatorOfTheManufacturingDefaults) {
  // Here the corner values crad, vcrad and chamf do get variables, under the sep.def prefix.
  writeandcheck("front-waste-inch", "--inch CFrontWasteSepManDefaults",
                std::string("IF sep.def.off<>0.03125 OR sep.def.umb<>1 OR sep.def.holp<>1\n") + kFail +
                    "IF sep.def.vcrad<>0.75 OR sep.def.chamf<>0.75 OR sep.def.crad<>1\n" + kFail);
}

}  // namespace

namespace {

// Board corners resolve under the separator set they hang in; on their own
// they have no variable to write.
TEST(ConsoleReads, GroupsWithoutVariablesWriteNothing) {
  // Both the prefixed and the bare names are checked, since a lost prefix could leave a variable
  // called just crad. The write itself must still succeed and give a design that opens.
  writeandcheck("wood-corners-alone", "--inch CWoodCorners",
                std::string("IF VAREXISTs(sep.def.crad) OR VAREXISTs(sep.def.vcrad) OR VAREXISTs(sep.def.chamf)\n") +
                    kFail + "IF VAREXISTs(crad) OR VAREXISTs(vcrad) OR VAREXISTs(chamf)\n" + kFail);
}

}  // namespace
