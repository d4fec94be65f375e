/*
 * Checks how the table file devtab turns a device name into a kind, a file or port name, a host
 * and parameters. Most tests write a devtab into the fixture's folder and look names up through
 * find(). The table stays in memory between lookups, so a test that rewrites the file has to reset
 * the table or give the file a newer time. The remaining tests cover word splitting and field
 * columns without a file, and take a pipe entry through the channel calls from newdevice to
 * freedevice.
 */
#include "korvid/devtab.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvid/channels.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

// The lines between bdef and edef say which word of an entry holds which field. By these, "PLOT
// COM2 direct rs232 9600" has the name PLOT, the file COM2, the host direct, the link rs232 and
// the parameters 9600.
const std::string kHeader =
    "# devices of this office\n"
    "ignored before the header\n"
    "bdef\n"
    "dname 1\n"
    "dfile 2\n"
    "   # a comment inside the header\n"
    "hostname 3\n"
    "data_link 4\n"
    "parameters 5\n"
    "edef\n";

// What one lookup returns; name is the looked-up device itself when no entry applies.
struct Lookup {
  int32_t kind;
  std::string name;
  std::string host;
  std::string params;
};

class DevtabTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Table and machine name outlive a test object, so both are set afresh here and cleared again
    // in TearDown.
    resetdevtab();
    setmachinename("MYPC");
  }
  void TearDown() override {
    setmachinename(nullptr);
    resetdevtab();
    TempFolderTest::TearDown();
  }
  Lookup find(const std::string& device) {
    // This buffer is both input and output: the lookup replaces the device name in it with the
    // entry's file name.
    char name[kChannelNameSize];
    std::snprintf(name, sizeof name, "%s", device.c_str());
    // Starting from "x" shows that a lookup without a result empties host and params itself.
    char host[kChannelParamSize] = "x";
    char params[kChannelParamSize] = "x";
    int32_t kind = finddevtabentry(name, host, params);
    return {kind, name, host, params};
  }
  // Sets the devtab's modification time to seconds after the epoch.
  void stamp(time_t seconds) {
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, (dir_ + "/devtab").c_str(), t, 0);
  }
};

// PLOT2 has no entry of its own and falls back on PLOT, whose name it begins with. Underscores in
// parameters turn into blanks, 9600_cs8 into "9600 cs8", except for printers. A file on a host
// other than direct becomes a remote file, and an unknown link such as teletype gives no device.
TEST_F(DevtabTest, EntriesResolveByNamePrefixHostAndLink) {
  writefile("devtab", kHeader +
                          "PLOT COM2 direct rs232 9600_cs8_-cstopb\n"
                          "PEN /dev/lp0 direct parallel\n"
                          "FAR /jobs/far.txt cadserver file\n"
                          "LASER lp1 direct printer raw_mode\n"
                          "ODD x direct teletype\n"
                          "HID /dev/ttyS3 direct:OTHERPC rs232 9600\n"
                          "HID /dev/ttyS4 direct rs232 4800\n"
                          "MINE /dev/ttyS5 direct:mypc rs232\n"
                          "LAST lastfile direct file");  // no line end
  struct Case {
    const char* device;
    int32_t kind;
    const char* name;
    const char* host;
    const char* params;
  };
  const Case cases[] = {
      {"PLOT2", kDevSerial, "COM2", "direct", "9600 cs8 -cstopb"},
      {"PLOT", kDevSerial, "COM2", "direct", "9600 cs8 -cstopb"},
      {"plot", kDevNone, "plot", "", ""},  // names are compared as written
      {"PEN", kDevParallel, "/dev/lp0", "direct", ""},
      {"FAR", kDevRemoteFile, "/jobs/far.txt", "cadserver", ""},
      {"LASER", kDevPrinter, "lp1", "direct", "raw_mode"},  // printers keep underscores
      {"ODD", kDevNone, "ODD", "", ""},
      // Direct only on another computer: this entry hides the next one.
      {"HID", kDevNone, "HID", "", ""},
      {"MINE", kDevSerial, "/dev/ttyS5", "direct", ""},
      {"LAST", kDevFile, "lastfile", "direct", ""},
      {"NOTHERE", kDevNone, "NOTHERE", "", ""},
  };
  for (const Case& c : cases) {
    Lookup l = find(c.device);
    EXPECT_EQ(l.kind, c.kind) << c.device;
    EXPECT_EQ(l.name, c.name) << c.device;
    EXPECT_EQ(l.host, c.host) << c.device;
    EXPECT_EQ(l.params, c.params) << c.device;
  }
  // An existing file is a plain file whatever the table says.
  writefile("PLOT", "x");
  EXPECT_EQ(find("PLOT").kind, kDevFile);
  EXPECT_EQ(find("PLOT").name, "PLOT");
}

TEST_F(DevtabTest, TouchingTheFileReloadsIt) {
  writefile("devtab", kHeader + "PLOT COM2 direct rs232\n");
  // stamp() has to follow writefile(), because writing sets the time to the present. Fixed times
  // make the outcome independent of how fast the test runs.
  stamp(1000000000);
  EXPECT_EQ(find("PLOT").name, "COM2");
  // Changed without a newer time: the copy in memory stands.
  writefile("devtab", kHeader + "PLOT COM7 direct rs232\n");
  stamp(1000000000);
  EXPECT_EQ(find("PLOT").name, "COM2");
  stamp(1000000001);
  EXPECT_EQ(find("PLOT").name, "COM7");
}

TEST_F(DevtabTest, DamagedTablesGiveNoEntries) {
  EXPECT_EQ(find("PLOT").kind, kDevNone);  // no table at all
  writefile("devtab", "dname 1\nPLOT COM2 direct rs232\n");
  EXPECT_EQ(find("PLOT").kind, kDevNone);
  // Forgets the table just tried, so the next file is read whatever its modification time.
  resetdevtab();
  writefile("devtab", "bdef\ndname 1\nPLOT COM2 direct rs232\n");  // no edef
  EXPECT_EQ(find("PLOT").kind, kDevNone);
  EXPECT_EQ(iGetNumDriverDevices_impl(), 0);
}

// Both lines open with 23 characters of name, file, host and link, so 127 - 23 = 104 filler
// letters bring them to exactly 127.
TEST_F(DevtabTest, AnOverLongLineIsSplitAfter127Characters) {
  // The first 127 characters are one entry, the rest the next one.
  std::string longline = "LONG COM3 direct rs232 " + std::string(127 - 23, 'p') + " TAIL COM9 direct rs232";
  // A line of exactly 127 characters: its line end alone is an empty line.
  std::string exact = "EXACT COM5 direct file " + std::string(127 - 23, 'q');
  writefile("devtab", kHeader + longline + "\n" + exact + "\r\nNEXT COM4 direct rs232\r\n");
  Lookup l = find("LONG");
  EXPECT_EQ(l.name, "COM3");
  EXPECT_EQ(l.params, std::string(127 - 23, 'p'));
  l = find("TAIL");
  EXPECT_EQ(l.kind, kDevSerial);
  EXPECT_EQ(l.name, "COM9");
  EXPECT_EQ(find("EXACT").name, "COM5");
  EXPECT_EQ(find("NEXT").name, "COM4");  // a CR LF line end is a line end too
  // LONG, TAIL, EXACT and NEXT; the empty rest after EXACT adds no entry.
  EXPECT_EQ(iGetNumDriverDevices_impl(), 4);
}

TEST_F(DevtabTest, EntryListingWithAndWithoutPrefix) {
  writefile("devtab", kHeader +
                          "PEN1 /dev/lp0 direct parallel\n"
                          "PLOT COM2 direct rs232\n"
                          "PEN2X /dev/lp1 direct parallel\n"
                          "PEN /dev/lp2 direct parallel\n");
  ASSERT_EQ(iGetNumDriverDevices_impl(), 4);
  char name[kDevNameSlot];
  // Entries are numbered from zero in file order, so 1 is PLOT.
  iGetDriverDevice_impl(1, name);
  EXPECT_STREQ(name, "PLOT");
  // The caller provides one slot of kDevNameSlot characters for each entry, sized here from the
  // count checked above.
  std::vector<char> slots(4 * kDevNameSlot);
  ASSERT_EQ(iGetDriverDevices_impl(nullptr, slots.data()), 4);
  EXPECT_STREQ(slots.data() + 3 * kDevNameSlot, "PEN");
  // With a prefix, names are listed as the prefix and the number after it: PEN2X comes out as
  // PEN2, and PEN without a number is left out.
  ASSERT_EQ(iGetDriverDevices_impl("PEN", slots.data()), 2);
  EXPECT_STREQ(slots.data(), "PEN1");
  EXPECT_STREQ(slots.data() + kDevNameSlot, "PEN2");
}

// wordat moves the pointer to the word asked for and returns its length. Tabs and runs of blanks
// separate words alike, and a word past the last gives length 0.
TEST(DefinitionFile, WordsAndUndefinedFields) {
  const char* line = "  one\ttwo   three";
  const char* c = line;
  EXPECT_EQ(wordat(&c, 2), 3);
  EXPECT_EQ(std::string(c, 3), "two");
  c = line;
  EXPECT_EQ(wordat(&c, 4), 0);
  zdeffield fields[kDefFieldMax + 1] = {};
  std::snprintf(fields[0].name, sizeof fields[0].name, "dfile");
  fields[0].column = 3;
  EXPECT_EQ(fieldcolumn("dfile", fields), 3);
  EXPECT_EQ(fieldcolumn("hostname", fields), 1);  // undefined: the first word
}

}  // namespace

namespace {

// A pipe of this machine has nothing to open: the channel reports the
// device missing and keeps no open device.
TEST_F(DevtabTest, ALocalPipeIsReportedMissing) {
  writefile("devtab", kHeader + "FEED /tmp/feed direct pipe 9600_cs8\n");
  EXPECT_EQ(find("FEED").kind, kDevPipe);
  zdevice* chan = nullptr;
  newdevice(&chan);
  // Six characters without a closing zero, hence the comparisons by length. Six blanks mean that
  // no error was reported.
  char code[6];
  assignchannel("FEED", 0, chan, code);
  ASSERT_EQ(std::string(code, 6), "      ");
  openchannel(false, true, true, false, chan, code);
  EXPECT_EQ(std::string(code, 6), "UPLINI");
  closechannel(chan, code);
  freedevice(&chan);
}

}  // namespace
