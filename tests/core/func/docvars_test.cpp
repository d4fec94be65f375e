// The variable stores of a document that the front end edits: variable
// access, the bridging formula, print items, parametric menus and property
// defaults, including what a damaged design may hold in them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/func/docvars.h"
#include "core/func/propdefvars.h"
#include "core/func/stdparams.h"
#include "core/func/vqmenus.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Gives each test its own document, made the current one for as long as the test runs. The helpers
// write through the variable store and read back mostly through the front end's functions, so a
// value has to survive both layers.
class DocVars : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before setcurdoc replaces it; TearDown needs the earlier document to put back.
    saved_ = getcurdoc();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    clearmsg();
  }
  void TearDown() override {
    // Part of every test: no message code may be pending at its end, so a lookup that merely finds
    // nothing must not leave one. The clearmsg after it keeps a failure here from spilling into
    // the next test.
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    clearmsg();
    // Switched back before freedoc, so the current document never points at freed contents.
    setcurdoc(saved_);
    freedoc(&doc_);
  }
  // An ASSERT in a void helper leaves only the helper; the test itself carries on after the
  // failure is recorded.
  void real(const char* name, float v) { ASSERT_EQ(setrealvarbyname(&doc_, name, v), 1) << name; }
  void text(const char* name, const char* v) { ASSERT_EQ(settextvarbyname(&doc_, name, v), 1) << name; }
  void record(const char* name) { ASSERT_NE(definevarbyname(&doc_, name), 0) << name; }
  // A missing variable reads as 0, not as the -1 set here, because the read overwrites its output
  // even when it finds nothing. Use has() where absent and zero must be told apart.
  float get(const char* name) {
    float v = -1;
    igetirealvar_impl(&doc_, name, &v);
    return v;
  }
  bool has(const char* name) { return varexists(&doc_, name); }
  zdoc_tag doc_{};
  zdoc_tag* saved_ = nullptr;
};

TEST_F(DocVars, AccessLeavesNothingBehindAndNoCode) {
  EXPECT_EQ(icheckvarexists_impl(&doc_, "NEWNAME"), 0);
  EXPECT_FALSE(has("NEWNAME"));
  real("OLD", 2);
  EXPECT_EQ(icheckvarexists_impl(&doc_, "OLD"), 1);
  EXPECT_TRUE(has("OLD"));
  // Setting a real under a text name reports success, and the name then reads as an empty text.
  EXPECT_EQ(isetirealvar_impl(&doc_, "X$", 5), 1);
  char t[32] = "?";
  EXPECT_EQ(igetitextvar_impl(&doc_, "X$", t, 31), 1);
  EXPECT_STREQ(t, "");
  // Starts at 7 so that the 0 checked below can only come from the failed read.
  float v = 7;
  EXPECT_EQ(igetirealvar_impl(&doc_, "MISSING", &v), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(igetitextvar_impl(&doc_, "X", t, 31), 0);  // a real, not a text
  ideleteivar_impl(&doc_, "OLD");
  EXPECT_FALSE(has("OLD"));
}

TEST_F(DocVars, BridgingFormulaByLimitsOrByInsets) {
  zbridgeformula f{};
  for (int i = 0; i < 5; ++i) {
    f.widths[i] = 1.0f + i;
    f.widthlimits[i] = 10.0f * (i + 1);
    f.llim[i] = 0.5f * i;
    f.alim[i] = 2.0f * i;
  }
  // Method 1 stores the length limits, method 2 the insets. Slot 4 of inset doubles as the factor
  // limit BRIF.FACLIM, so its 0.75 is stored under method 1 while BRIF.INSETD is not.
  f.method = 1;
  f.bridgeson = 1;
  f.inset[4] = 0.75f;
  isavebridgingformula_impl(&doc_, &f);
  EXPECT_EQ(get("BRIF.FACLIM"), 0.75f) << "the factor limit is kept with the length rules too";
  EXPECT_FALSE(has("BRIF.INSETD"));
  zbridgeformula back{};
  EXPECT_EQ(irestorebridgingformula_impl(&doc_, &back), 1);
  EXPECT_EQ(back.method, 1);
  EXPECT_EQ(back.alim[4], 8.0f);
  // Traces the last slot: i = 4 gives a width of 1 + 4 = 5 and, above, an alim of 2 * 4 = 8.
  EXPECT_EQ(back.widths[4], 5.0f);
  // Without LLIM2 the insets are asked for; missing, the restore fails.
  ideleteivar_impl(&doc_, "BRIF.LLIM2");
  EXPECT_EQ(irestorebridgingformula_impl(&doc_, &back), 0);
  // The output is written even though the restore failed: with one limit gone the method has
  // already become 2. Callers must go by the return value, not by the method.
  EXPECT_EQ(back.method, 2);
  f.method = 2;
  for (int i = 0; i < 6; ++i) f.inset[i] = 0.25f * i;
  isavebridgingformula_impl(&doc_, &f);
  // Only LLIM2 was deleted by hand, so LLIM0 was still stored until this save. Saving by insets
  // has to remove the old limits, since their presence is what makes a restore choose method 1.
  EXPECT_FALSE(has("BRIF.LLIM0"));
  EXPECT_EQ(irestorebridgingformula_impl(&doc_, &back), 1);
  EXPECT_EQ(back.method, 2);
  EXPECT_EQ(back.inset[5], 1.25f);
}

TEST_F(DocVars, PrintItemsShrinkAndMoveTheCurrentItem) {
  EXPECT_EQ(igetnprintitems_impl(&doc_), 0);
  zprintitem items[5]{};
  for (int i = 0; i < 5; ++i) {
    // Builds a linked list ITEM1 to ITEM5 with the ids 11 to 15; the null next of the last one
    // ends it.
    std::snprintf(items[i].name, sizeof items[i].name, "ITEM%d", i + 1);
    items[i].id = 11 + i;
    items[i].next = i < 4 ? &items[i + 1] : nullptr;
  }
  std::memset(items[0].overlay, 'O', sizeof items[0].overlay);  // a full field, not terminated
  EXPECT_EQ(isetprintitems_impl(&doc_, items), 1);
  EXPECT_EQ(get("TYPES.CITEM"), 11.0f);
  // Makes the fifth item current, then the list is cut after the third. Ids 11 to 13 remain, so 15
  // names nothing and the current item falls back to the first, 11. The records I4 and I5 must go
  // as well, or stale items would stay in the tree.
  real("TYPES.CITEM", 15);
  items[2].next = nullptr;
  EXPECT_EQ(isetprintitems_impl(&doc_, items), 1);
  EXPECT_EQ(igetnprintitems_impl(&doc_), 3);
  EXPECT_TRUE(has("TYPES.I3."));
  EXPECT_FALSE(has("TYPES.I4."));
  EXPECT_FALSE(has("TYPES.I5."));
  EXPECT_EQ(get("TYPES.CITEM"), 11.0f);
  char ov[400];
  igetitextvar_impl(&doc_, "TYPES.I1.OV$", ov, 399);
  // The whole field comes back and nothing beyond it, so the save is bounded by the field's size
  // and not by a terminator.
  EXPECT_EQ(std::strlen(ov), sizeof items[0].overlay);
}

TEST_F(DocVars, MenusInsertOnlyUpToOnePastTheEnd) {
  iinitvqmenus_impl(&doc_);
  EXPECT_EQ(get("STDV.NMEN"), 1.0f);
  EXPECT_EQ(get("STDV.PREF.VER"), 1.01f);
  // A version that is already stored must survive a second initialisation; only a missing one gets
  // 1.01.
  real("STDV.PREF.VER", 2);
  iinitvqmenus_impl(&doc_);
  EXPECT_EQ(get("STDV.PREF.VER"), 2.0f);  // kept
  // Without a view menu 1 is there already: the board table.
  EXPECT_EQ(iinitvqmenu_impl(&doc_, 1, "First", 0), 2);
  // One menu exists, so positions 1 and 2 are open and 3 would leave a gap. The refusal must not
  // change the count.
  EXPECT_EQ(iinsertvqmenu_impl(&doc_, 3, "Far", 0), 0);
  EXPECT_EQ(get("STDV.NMEN"), 1.0f);
  EXPECT_EQ(iinsertvqmenu_impl(&doc_, 2, "Radio", kVqTypeRadio), 1);
  EXPECT_EQ(inumbervqmenus_impl(&doc_), 2);
  // Inserting at 1 moves the others up: "First" becomes menu 2 and the radio menu becomes menu 3,
  // which is the number used from here on.
  EXPECT_EQ(iinsertvqmenu_impl(&doc_, 1, "New first", 0), 1);
  zstdmenuinfo info{};
  ASSERT_EQ(igetvqmenuname_impl(&doc_, 2, &info), 1);
  EXPECT_STREQ(info.title, "First");
  const std::string longtitle(100, 'T');
  irenamevqmenu_impl(&doc_, 1, longtitle.c_str());
  ASSERT_EQ(igetvqmenuname_impl(&doc_, 1, &info), 1);
  EXPECT_EQ(std::strlen(info.title), 80u);
  // Radio groups of a radio menu are swapped, not variables.
  zvqradiogroup g{};
  std::memcpy(g.name, "RA", 2);
  g.nitems = 2;
  std::strcpy(g.items[0], "One");
  std::strcpy(g.items[1], "Two");
  // The group's choice is stored under the group's own name, so RA reads 2 afterwards.
  g.current = 2;
  EXPECT_EQ(iinsertvqradiovar_impl(&doc_, 3, 1, &g), 1);
  std::memcpy(g.name, "RB", 2);
  EXPECT_EQ(iinsertvqradiovar_impl(&doc_, 3, 2, &g), 1);
  EXPECT_EQ(get("RA"), 2.0f);
  EXPECT_EQ(iswapvqvars_impl(&doc_, 3, 1, 2), 1);
  char name[8];
  EXPECT_EQ(igetvqvarname_impl(&doc_, 3, 1, name), 1);
  EXPECT_STREQ(name, "RB");
  // Menu variables are found whatever the case of the name: "rb" matches the group RB. A name that
  // is found nowhere gives 4, as NOSUCH shows.
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "rb"), 0);
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "GRAIN"), 0);
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "DSIZE"), 1);
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "NOSUCH"), 4);
}

TEST_F(DocVars, WithoutAViewTheFirstMenuIsTheBoardTable) {
  iinitvqmenus_impl(&doc_);
  char text[64] = {};
  ASSERT_EQ(gettextvarbyname(&doc_, "STDV.M1.EXE$", text, 63), 1);
  EXPECT_STREQ(text, "UTBFTMEN");
  ASSERT_EQ(gettextvarbyname(&doc_, "STDV.M1.TIT$", text, 63), 1);
  EXPECT_STREQ(text, "Board selection");
  EXPECT_EQ(get("STDV.M1.NVAR"), 6.0f);
  char name[8];
  EXPECT_EQ(igetvqvarname_impl(&doc_, 1, 1, name), 1);
  EXPECT_STREQ(name, "CAL");
}

TEST_F(DocVars, AStandardsParametersAreItsMenuVariables) {
  zdoc_tag* tool = addembeddoc(&doc_, "TOOL.QRD");
  ASSERT_NE(tool, nullptr);
  tool->loaded = 1;
  // The tool is current only while its menus are built. The names are then asked for with the
  // outer document current, which finds the tool by its file name in any case.
  setcurdoc(tool);
  iinitvqmenus_impl(tool);  // the board table's variables are no parameters
  // Goes in at 2 because initialising without a view has already made menu 1 the board table.
  ASSERT_EQ(iinsertvqmenu_impl(tool, 2, "Sizes", 0), 1);
  ASSERT_EQ(setrealvarbyname(tool, "STDV.M2.NVAR", 2), 1);
  for (const char* v : {"STDV.M2.V1.", "STDV.M2.V2."}) ASSERT_NE(definevarbyname(tool, v), 0);
  ASSERT_EQ(settextvarbyname(tool, "STDV.M2.V1.VAR$", "LEN"), 1);
  ASSERT_EQ(settextvarbyname(tool, "STDV.M2.V2.VAR$", "FLAPW"), 1);
  ASSERT_EQ(iinsertvqmenu_impl(tool, 3, "Style", kVqTypeRadio), 1);
  zvqradiogroup g{};
  std::memcpy(g.name, "LOCK", 4);
  g.nitems = 1;
  std::strcpy(g.items[0], "Tuck");
  g.current = 1;
  ASSERT_EQ(iinsertvqradiovar_impl(tool, 3, 1, &g), 1);
  setcurdoc(&doc_);
  char names[kStdParamNamesMax][kStdParamNameSize];
  // Two variables of menu 2 and one radio group of menu 3 make 3; the six of the board table are
  // left out.
  ASSERT_EQ(getstdparamnames(&doc_, "tool.qrd", names), 3);
  // Names are padded with blanks to the full width and compared by length, without relying on a
  // terminator: LEN is followed by four blanks.
  EXPECT_EQ(std::string(names[0], kStdParamNameSize), "LEN    ");
  EXPECT_EQ(std::string(names[1], kStdParamNameSize), "FLAPW  ");
  EXPECT_EQ(std::string(names[2], kStdParamNameSize), "LOCK   ");
  EXPECT_EQ(getstdparamnames(&doc_, "OTHER.QRD", names), 0);
  EXPECT_EQ(getstdparamnames(nullptr, "TOOL.QRD", names), 0);
}

// The second argument selects the step: 1 takes the backup, 2 restores it and 3 discards it. The
// backup covers the menu tree and the values of the variables the menus name, so LEN goes from 55
// back to 40 and the extra menu disappears. A restore with nothing kept still returns 1 but
// changes nothing.
TEST_F(DocVars, BackupRestoresTheTreeAndTheValues) {
  iinitvqmenus_impl(&doc_);
  iinitvqmenu_impl(&doc_, 1, "Sizes", 0);
  real("STDV.M1.NVAR", 1);
  record("STDV.M1.V1.");
  text("STDV.M1.V1.VAR$", "LEN");
  real("STDV.M1.V1.TYPE", 0);
  real("LEN", 40);
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "LEN"), 1);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 1), 1);
  real("LEN", 55);
  irenamevqmenu_impl(&doc_, 1, "Changed");
  iinsertvqmenu_impl(&doc_, 2, "Extra", 0);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 2), 1);
  EXPECT_EQ(get("LEN"), 40.0f);
  EXPECT_EQ(get("STDV.NMEN"), 1.0f);
  zstdmenuinfo info{};
  igetvqmenuname_impl(&doc_, 1, &info);
  EXPECT_STREQ(info.title, "Sizes");
  // Backed up and discarded: nothing comes back.
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 1), 1);
  real("LEN", 60);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 3), 1);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 2), 1);
  EXPECT_EQ(get("LEN"), 60.0f);
}

TEST_F(DocVars, MenuValueOfATextVariableLeavesTheCallersValue) {
  iinitvqmenus_impl(&doc_);
  iinitvqmenu_impl(&doc_, 1, "Sizes", 0);
  real("STDV.M1.NVAR", 2);
  record("STDV.M1.V1.");
  text("STDV.M1.V1.VAR$", "LEN");
  real("STDV.M1.V1.TYPE", 0);
  record("STDV.M1.V2.");
  text("STDV.M1.V2.VAR$", "NAME$");
  real("STDV.M1.V2.TYPE", 4);
  real("LEN", 40);
  // A marker no variable holds. For NAME$, a text, it must still be there after the call, unlike a
  // plain read of a missing real, which writes 0.
  float value = -7.0f;
  EXPECT_NE(igetvqrealvar_impl(&doc_, 1, 1, &value), 0);
  EXPECT_EQ(value, 40.0f);
  value = -7.0f;
  igetvqrealvar_impl(&doc_, 1, 2, &value);
  EXPECT_EQ(value, -7.0f);
}

TEST_F(DocVars, PropertyDefaultsComeBackWithTheirFallbacks) {
  zdimprops dim{};
  std::strcpy(dim.fontname, "Helvetica");
  dim.size = 5;
  dim.width = 0.5f;
  dim.format = 'S';
  dim.rndval = 8;
  isavedimpropdefaults_impl(&doc_, &dim);
  ideleteivar_impl(&doc_, "PDEF.DIM.MSIZE");
  ideleteivar_impl(&doc_, "PDEF.DIM.MWIDTH");
  zdimprops back{};
  ASSERT_EQ(irestoredimpropdefaults_impl(&doc_, &back), 1);
  // With MSIZE and MWIDTH deleted, the restore takes the plain size and width, 5 and 0.5, in their
  // place.
  EXPECT_EQ(back.msize, 5.0f);
  EXPECT_EQ(back.mwidth, 0.5f);
  // The saved 8 does not come back: the result is 16, or 20 when the twentieths setting is on.
  // That setting is shared by the whole program, so the test puts it back afterwards.
  EXPECT_EQ(back.rndval, 16);
  const int16_t twentieths = coresettings->twentieths;
  coresettings->twentieths = 1;
  irestoredimpropdefaults_impl(&doc_, &back);
  EXPECT_EQ(back.rndval, 20);
  coresettings->twentieths = twentieths;
  ideleteivar_impl(&doc_, "PDEF.DIM.ROT");
  // ROT has no fallback, so without it the whole restore fails.
  EXPECT_EQ(irestoredimpropdefaults_impl(&doc_, &back), 0);

  zhatchprops hatch{};
  hatch.sca = 2.5f;
  hatch.off1 = -1.5f;
  isavehatchpropdefaults_impl(&doc_, &hatch);
  zhatchprops hback{};
  ASSERT_EQ(irestorehatchpropdefaults_impl(&doc_, &hback), 1);
  // Fractions are lost on the way through the store, towards zero: 2.5 gives 2 and -1.5 gives -1.
  EXPECT_EQ(hback.sca, 2.0f);
  EXPECT_EQ(hback.off1, -1.0f);

  zltlabeldefaults lt{};
  lt.extlen = 3;
  isavelinetypelabeldef_impl(&doc_, &lt);
  ideleteivar_impl(&doc_, "PDEF.LTLBL.EXTLEN");
  zltlabeldefaults ltback{};
  ASSERT_EQ(irestorelinetypelabeldef_impl(&doc_, &ltback), 1);
  // The fallback for a missing length is 25.4, not the 3 that was saved.
  EXPECT_FLOAT_EQ(ltback.extlen, 25.4f);

  ztextpropdefaults tx{};
  tx.dfclr = 0;
  tx.clr[2] = 40;
  tx.clr[3] = 7;
  isavetextpropdefaults_impl(&doc_, &tx);
  ideleteivar_impl(&doc_, "PDEF.TEXT.CLR3");
  ztextpropdefaults txback{};
  ASSERT_EQ(irestoretextpropdefaults_impl(&doc_, &txback), 1);
  // One missing colour component reads as 0 and switches dfclr on, although it was saved as 0; the
  // components still stored keep their values.
  EXPECT_EQ(txback.clr[2], 40);
  EXPECT_EQ(txback.clr[3], 0);
  EXPECT_EQ(txback.dfclr, 1);

  zprintareaprops pa{};
  pa.t2use = 1;
  isaveprintareadef_impl(&doc_, &pa);
  EXPECT_EQ(get("PDEF.PAREA.USET2"), 1.0f);
  real("PDEF.PAREA.USET2", 0);
  zprintareaprops paback{};
  ASSERT_EQ(irestoreprintareadef_impl(&doc_, &paback), 1);
  // The flag comes back as 1 even though the stored value was just set to 0.
  EXPECT_EQ(paback.t2use, 1);
  EXPECT_EQ(paback.ideal, 0.0f);  // saved as it was

  zgeomprops geom{3, 4};
  isavegeompropdefaults_impl(&doc_, &geom);
  zgeomprops gback{};
  ASSERT_EQ(irestoregeompropdefaults_impl(&doc_, &gback), 1);
  EXPECT_EQ(gback.type, 3);
  EXPECT_EQ(gback.pointkind, 4);
}

TEST_F(DocVars, DamagedTreesReadWithoutHarm) {
  // Wrong kinds, values out of every range and texts longer than fields.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  record("BRIF.");
  for (int i = 0; i < 4; ++i) {
    real(("BRIF.WID" + std::to_string(i)).c_str(), 1e30f);
    real(("BRIF.WLIM" + std::to_string(i)).c_str(), nan);
  }
  // A text under a name with "$" does not count as the real LLIM0. The limits are therefore
  // incomplete and the insets, all present below, are used, which lets the restore succeed.
  text("BRIF.LLIM0$", "not a number");
  for (const char* n : {"BRIF.INSETD", "BRIF.MINBRI", "BRIF.MAXBRI", "BRIF.ONEBRI", "BRIF.FACLIM", "BRIF.INSFAC"})
    real(n, -1e38f);
  real("BRIF.BRION", nan);
  zbridgeformula f{};
  EXPECT_EQ(irestorebridgingformula_impl(&doc_, &f), 1);
  EXPECT_EQ(f.bridgeson, 0);

  record("STDV.");
  // Two billion fits 32 bits but not 16, and the 1e20 below fits no integer type of 64 bits.
  // Counts like these must be limited before they are converted or looped over.
  real("STDV.NMEN", 2e9f);
  record("STDV.M1.");
  real("STDV.M1.NVAR", 1e20f);
  real("STDV.M1.V1", 3);  // a real where a record belongs
  text("STDV.M1.TIT$", std::string(3000, 'x').c_str());
  zstdmenuinfo info{};
  EXPECT_EQ(igetvqmenuname_impl(&doc_, 1, &info), 1);
  EXPECT_EQ(std::strlen(info.title), 80u);
  EXPECT_EQ(igetvqvartype3_impl(&doc_, "ANY"), 4);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 1), 1);
  EXPECT_EQ(ibackupvqmenus_impl(&doc_, 2), 1);
  // With a count this large there is no room for another menu, so even position 1 is refused.
  EXPECT_EQ(iinsertvqmenu_impl(&doc_, 1, "T", 0), 0);

  record("PDEF.");
  real("PDEF.DIM", 4);  // a real where the record belongs
  zdimprops dim{};
  EXPECT_EQ(irestoredimpropdefaults_impl(&doc_, &dim), 0);
  record("PDEF.MATE.");
  text("PDEF.MATE.FONTN$", std::string(500, 'F').c_str());
  text("PDEF.MATE.NAME$", std::string(500, 'N').c_str());
  for (const char* n : {"PDEF.MATE.SIZE", "PDEF.MATE.TYPE", "PDEF.MATE.SIDE", "PDEF.MATE.SHN", "PDEF.MATE.SHSD",
                        "PDEF.MATE.BEADW", "PDEF.MATE.TRSP", "PDEF.MATE.RCLR", "PDEF.MATE.GCLR", "PDEF.MATE.BCLR"})
    real(n, -3e38f);
  zmatelabelprops mate{};
  EXPECT_EQ(irestorematedef_impl(&doc_, &mate), 1);
  // 500 characters are cut to the field's size less one, which leaves room for the terminator.
  EXPECT_EQ(std::strlen(mate.fontname), sizeof mate.fontname - 1);
  EXPECT_EQ(std::strlen(mate.name), sizeof mate.name - 1);
  EXPECT_EQ(mate.shn, 0);
  // -3e38 lies far below the 32-bit range, so the type stops at the smallest integer instead of
  // overflowing, while shn comes back as 0 from the same stored value.
  EXPECT_EQ(mate.type, std::numeric_limits<int32_t>::min());
}

}  // namespace
