// The plot and prompt commands' own logic: the plot target read from the
// keywords, the paper offset, the device count, answer
// fields and exit words, the pick classes, the pointer pixel of FROm, the
// transparent PNG blend, the repaint area, and the plot window verbs
// without a plot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/lang/compilecmd.h"
#include "core/lang/consoleline.h"
#include "core/model/itemrefs.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/selfilter.h"
#include "korvid/cmdoptions.h"
#include "korvid/handlers.h"
#include "korvid/outdevices.h"
#include "korvid/plotcmds.h"
#include "korvid/plotsetup.h"
#include "korvid/prompts.h"
#include "korvid/runcommand.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "core/model/outstages.h"
#include "core/style/plotstyles.h"
#include "core/ws/viewfit.h"
#include "core/ws/wssave.h"
#include "korvid/docplots.h"
#include "korvid/inputevents.h"
#include "platform/base/streaminput.h"
#include "platform/base/windowhost.h"

namespace {

class PlotCommandTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.unitscale = 1.0f;
  }
  void TearDown() override {
    gwork->devicekind = 0;
    DesignTest::TearDown();
  }
  // Compiles a statement as its verb reads it; the code it leaves.
  static std::string parse(const std::string& text) {
    clearcmdstate();
    std::memcpy(gwork->cmdtext, text.data(), text.size());
    gwork->cmdtextlen = static_cast<int16_t>(text.size());
    nextword();
    lookupverb();
    uint8_t done = 0;
    if (msgok()) compilecmd(kStmtCommand, 0, &done);
    return code();
  }
  static std::string code() {
    std::string c = gwork->messagecode[0] == ' ' ? std::string(6, ' ') : std::string(gwork->messagecode, 6);
    clearmsg();
    return c;
  }
  std::string run(const char* text) {
    char result[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, result);
    clearmsg();
    // The run makes the default pair current again.
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(result, 6);
  }
};

TEST_F(PlotCommandTest, TargetsFromTheKeywords) {
  struct Case {
    const char* text;
    int target;      // kind in the work record
    int devicekind;  // 0 none, 1 EPSF, 2 named
    const char* output;
    int quality;     // -1: not a JPEG
    int bitmapcount;
  } cases[] = {
      {"PLOT", kTargetScreen, 0, "", -1, 0},
      {"PLOT EPSF3", kTargetDevice, 1, "EPSF3O.$$", -1, 0},
      {"PLOT 'HPGL'", kTargetDevice, 2, "", -1, 0},
      {"PLOT EPSF", kTargetDevice, 1, "EPSF1O.$$", -1, 0},
      {"PLOT METAFILE", kTargetMetafile, 0, "", -1, 0},
      {"PLOT JPEG 400 300 5 0", kTargetJpeg, 0, "", coresettings->jpegquality, 4},
      {"PLOT JPEG 60 400 300 5 0", kTargetJpeg, 0, "", 60, 4},
      {"PLOT PNG 400 300", kTargetPng, 0, "", -1, 2},
      {"PLOT TIFF 10 20", kTargetTiff, 0, "", -1, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), "      ") << c.text;
    zplottarget t;
    gwork->bitmapquality = -1;
    readplottarget(&t);
    EXPECT_EQ(code(), "      ") << c.text;
    EXPECT_EQ(gwork->devicekind, c.target) << c.text;
    EXPECT_EQ(t.devicekind, c.devicekind) << c.text;
    EXPECT_STREQ(t.outputfile, c.output) << c.text;
    if (c.quality >= 0) {
      EXPECT_EQ(gwork->bitmapquality, c.quality) << c.text;
    }
    EXPECT_EQ(t.bitmapcount, c.bitmapcount) << c.text;
  }
}

// The words a print adds for the view's display are the display keywords
// of the plot, not the item filters spelt alike (BRI also abbreviates the
// bridge-count filter).
TEST_F(PlotCommandTest, TheDisplayWordsOfAPrintAreDisplayKeywords) {
  ASSERT_EQ(parse("PLOT LIN ARC BRI DN COUNTER SEC : SCALE 1"), "      ");
  EXPECT_TRUE(haskey(KEY_BRIDGE));
  EXPECT_FALSE(haskey(KEY_BRIDGES));
  EXPECT_TRUE(haskey(KEY_DN));
  EXPECT_TRUE(haskey(KEY_COUNTER));
  EXPECT_TRUE(haskey(KEY_SECTION));
  ASSERT_EQ(parse("PLOT BRI 2..3"), "      ");
  EXPECT_TRUE(haskey(KEY_BRIDGES)) << "with a count range it is the filter";
}

TEST_F(PlotCommandTest, TwoDevicesAreRefused) {
  ASSERT_EQ(parse("PLOT 'HPGL' EPSF"), "      ");
  zplottarget t;
  readplottarget(&t);
  EXPECT_EQ(t.devicecount, 2);
  openplotdevice(&t);
  EXPECT_EQ(code(), "UIKDEV");
}

TEST_F(PlotCommandTest, DevicesAndMetafilesNeverEnlarge) {
  addline(doc.rootsection, 100, 0, 0, 10, 5);
  zseldata filter{};
  iinitseldata_impl(&filter);
  struct Case {
    int kind;
    zsize_tag paper;
    float scale;
  } cases[] = {
      {kTargetMetafile, {0, 10000, 0, 10000}, 1.0f},
      {kTargetDevice, {0, 1000, 0, 1000}, 1.0f},
      {kTargetScreen, {0, 102, 0, 102}, 10.0f},  // margins of 1 on each side
      {kTargetPng, {0, 402, 0, 302}, 40.0f},
      {kTargetMetafile, {0, 6, 0, 6}, 0.4f},      // a smaller paper shrinks
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse("PLOT"), "      ");
    gwork->devicekind = static_cast<int16_t>(c.kind);
    zplotsetup setup;
    setup.env = &view.workenv;
    setup.filter = &filter;
    setup.originrelative = true;
    setup.target.paper = c.paper;
    fitplotscale(&setup);
    EXPECT_EQ(code(), "      ") << c.kind;
    EXPECT_NEAR(setup.scale, c.scale, 1e-4) << c.kind;
  }
  gwork->penwidthfactor = 0.0f;
  idelseldata_impl(&filter);
}

TEST_F(PlotCommandTest, ClosingAChannelKeepsTheEarlierCode) {
  setmsg("UIKDEV");
  zdevchannel* none = nullptr;
  closechannelkeepcode(&none);
  EXPECT_EQ(code(), "UIKDEV");
  closechannelkeepcode(&none);
  EXPECT_EQ(code(), "      ");
}

TEST_F(PlotCommandTest, PaperOffsetsStayOnThePaper) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"PLOT PAPER 9.9,0", "      "},  // 0.1 below the maximum
      {"PLOT PAPER 9.95,0", "UPLPAP"},
      {"PLOT PAPER 0,4.95", "UPLPAP"},
      {"PLOT PAPER -0.3,0", "      "},
      {"PLOT PAPER -0.35,0", "UPLPAP"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), "      ") << c.text;
    zplottarget t;
    t.paper = zsize_tag{0, 10, 0, 5};
    plotpaperoffset(&t);
    EXPECT_EQ(code(), c.code) << c.text;
  }
  // With two points the second is the size from the moved origin.
  ASSERT_EQ(parse("PLOT PAPER 1,2,3,1"), "      ");
  zplottarget t;
  t.paper = zsize_tag{-1, 10, -1, 5};
  plotpaperoffset(&t);
  EXPECT_EQ(code(), "      ");
  EXPECT_FLOAT_EQ(t.paper.xmin, 1.0f);
  EXPECT_FLOAT_EQ(t.paper.xmax, 3.0f);
  EXPECT_FLOAT_EQ(t.paper.ymin, 2.0f);
  EXPECT_FLOAT_EQ(t.paper.ymax, 1.0f);
}

TEST_F(PlotCommandTest, PlotWindowVerbsNeedAPlot) {
  EXPECT_EQ(run("REPLOT"), "UIPNOC");
  EXPECT_EQ(run("REZOOM"), "UIPNOC");
  EXPECT_EQ(run("ZOOM 1,1,2,2"), "UIPNOC");
  EXPECT_EQ(run("WINTITLE"), "UIDMIS");
  doc.displayed = 1;
  EXPECT_EQ(run("ZOOM 1,1,1,1"), "UIPSCA");
  EXPECT_EQ(run("ZOOM 1,1"), "UIDMIS");
  EXPECT_EQ(run("ZOOM SCALE 20000"), "UIPSCA");
  // TAB answered to the point ends the zoom quietly.
  gcmdoptions.pending.key = 9;
  EXPECT_EQ(run("ZOOM"), "      ");
  EXPECT_EQ(gcmdoptions.pending.key, 0);
  doc.displayed = 0;
}

TEST_F(PlotCommandTest, PlotTargetAndPenWidthReturnToZero) {
  // The picture goes to the temporary folder, not wherever the tests run.
  const std::string out = ::testing::TempDir() + "plotreturn_" + std::to_string(::getpid()) + ".png";
  run(("PLOT PNG 2000 1000 OUTPUT '" + out + "'").c_str());
  EXPECT_EQ(gwork->devicekind, 0);
  EXPECT_EQ(gwork->penwidthfactor, 0.0f);
  ::unlink(out.c_str());
}

TEST(AnswerFields, SplitAtBlanksAndCommasOutsideBracketsAndQuotes) {
  struct Case {
    const char* line;
    int count;
    bool whole;
    std::vector<std::string> fields;
  } cases[] = {
      {"1,2", 2, false, {"1", "2"}},
      {"(1,2) 3", 2, false, {"(1,2)", "3"}},
      {"  4   5 6", 2, false, {"4", "5 6"}},             // the last takes the rest
      {"'a b',c", 2, false, {"'a b'", "c"}},
      {"f((1,2),3),x", 2, false, {"f((1,2),3)", "x"}},
      {"a, b c", 1, true, {"a, b c"}},                    // one text variable: the whole line
      {"", 2, false, {"", ""}},
      {",7", 2, false, {"", "7"}},
  };
  for (const Case& c : cases) {
    const std::string line = c.line;
    const auto f = splitanswer(line.data(), static_cast<int>(line.size()), c.count, c.whole);
    ASSERT_EQ(f.size(), c.fields.size()) << c.line;
    for (size_t i = 0; i < f.size(); ++i)
      EXPECT_EQ(line.substr(static_cast<size_t>(f[i].start), static_cast<size_t>(f[i].end - f[i].start)),
                c.fields[i])
          << c.line << " " << i;
  }
}

TEST(AnswerFields, ExitWords) {
  for (const char* yes : {"EXI", "exit", "Exit", "\t", " exi "})
    EXPECT_TRUE(isexitanswer(yes, static_cast<int>(std::strlen(yes)))) << yes;
  for (const char* no : {"EX", "E", "EXITS", "EXIX", "\t\t", ""})
    EXPECT_FALSE(isexitanswer(no, static_cast<int>(std::strlen(no)))) << no;
}

TEST(AnswerFields, RandomLinesStayInTheirBounds) {
  std::mt19937 random(31);
  const char alphabet[] = "ab1,( )'\"\t";
  for (int n = 0; n < 2000; ++n) {
    std::string line(random() % 64, ' ');
    for (char& ch : line) ch = alphabet[random() % (sizeof alphabet - 1)];
    const int count = 1 + static_cast<int>(random() % 5);
    const auto f = splitanswer(line.data(), static_cast<int>(line.size()), count, false);
    ASSERT_EQ(static_cast<int>(f.size()), count);
    int last = 0;
    for (const zanswerfield& x : f) {
      ASSERT_LE(last, x.start);
      ASSERT_LE(x.start, x.end);
      ASSERT_LE(x.end, static_cast<int>(line.size()));
      last = x.end;
    }
  }
}

TEST(PickClasses, ClassesOfThePickMarksAreLeftOutAndPutBack) {
  zseldata filter{};
  iinitseldata_impl(&filter);
  zpickclasses save;
  excludepickclasses(&filter, &save);
  ASSERT_NE(filter.blocks, nullptr);
  const zselblock* b = filter.blocks;
  EXPECT_EQ(b->kind, 25);
  EXPECT_EQ(b->u.i.rangefrom, 0);
  EXPECT_EQ(b->u.i.rangeto, 797);
  ASSERT_NE(b->nextrange, nullptr);
  EXPECT_EQ(b->nextrange->u.i.rangefrom, 800);
  EXPECT_EQ(b->nextrange->u.i.rangeto, 32767);
  restorepickclasses(&filter, &save);
  EXPECT_EQ(filter.blocks, nullptr);
  idelseldata_impl(&filter);
}

TEST(PromptPointer, PixelOfAWorldPoint) {
  int32_t x = 0, y = 0;
  promptpixel(zcoord_tag{29.0f, 2.9f}, 400, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 400 - 10);
  promptpixel(zcoord_tag{0.2f, 0.0f}, 100, &x, &y);
  EXPECT_EQ(x, 1);  // 0.2 / 0.29 + 0.5 = 1.19, truncated
  EXPECT_EQ(y, 100);
}

TEST(TransparentPng, AlphaIsTheLargestChannelDifference) {
  // Pixel 1: paper (white on white, black on black) is clear; pixel 2: ink
  // drawn the same on both is opaque; pixel 3: a half tone.
  const uint8_t white[] = {255, 255, 255, 10, 20, 30, 200, 180, 255, 0, 0, 0};
  const uint8_t black[] = {0, 0, 0, 10, 20, 30, 80, 100, 0, 0, 0, 0};
  const auto out = blendbitmaps(white, black, 3, 1, 12);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 255);
  EXPECT_EQ(out[4], 10);
  EXPECT_EQ(out[11], 0);  // 255 - 255 (blue)
  EXPECT_EQ(out[8], 200);
  EXPECT_TRUE(blendbitmaps(nullptr, black, 3, 1, 12).empty());
}

TEST(RepaintArea, DamageIsWidenedByTwoPixelsAcrossAndOneUpAndDown) {
  const zsize_tag a = repaintarea(10, 20, 30, 40, 100);
  EXPECT_FLOAT_EQ(a.xmin, 8 * 0.29f);
  EXPECT_FLOAT_EQ(a.xmax, 32 * 0.29f);
  EXPECT_FLOAT_EQ(a.ymin, (100 - 40 - 1) * 0.29f);
  EXPECT_FLOAT_EQ(a.ymax, (100 - 20 + 1) * 0.29f);
}

}  // namespace

namespace {

// PROmpt and GET answered by random lines typed on the keyboard: every
// answer ends in a value, a retry or a code, never past the buffers.
class RandomAnswersTest : public PlotCommandTest {};

TEST_F(RandomAnswersTest, PromptAndGetSurviveRandomLines) {
  std::mt19937 random(4095);
  const char alphabet[] = "09.,+-*/()'\" \tAEXIaexi$[]";
  std::string typed;
  int lines = 0;
  while (typed.size() < 20000) {
    const size_t length = random() % 7 == 0 ? 4000 + random() % 400 : random() % 40;
    std::string line(length, ' ');
    for (char& ch : line) ch = alphabet[random() % (sizeof alphabet - 1)];
    typed += line + "\n";
    ++lines;
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  qb::StreamEventSource keyboard(fds[0]);
  qb::setinputsource(&keyboard);
  const uint8_t echo = gwork->echo;
  gwork->echo = 0;
  std::string last;
  for (int n = 0; n < 8 * lines && last != "UIFEOF"; ++n) {
    last = run(n % 2 == 0 ? "PROMPT 'Q' VAR PA(1) PB$ PC(2)" : "GET GA GB$");
    EXPECT_TRUE(last == "      " || last == "UIFEOF" || last == "ZZEXIT" || last[0] == 'U' || last[0] == 'E')
        << last;
  }
  EXPECT_EQ(last, "UIFEOF");
  gwork->echo = echo;
  qb::setinputsource(nullptr);
  close(fds[0]);
}

}  // namespace

namespace {

std::string gshown;
void captureshown(const uint8_t* bytes, int length) { gshown.append(reinterpret_cast<const char*>(bytes), length); }

// Nothing under the pointer.
bool nothing(int /*mode*/, zpickresult* /*result*/, zcoord_tag* point) {
  *point = zcoord_tag{50, 50};
  return false;
}

// The same line picked every time.
bool sameline(int /*mode*/, zpickresult* result, zcoord_tag* point) {
  result->item = reinterpret_cast<zitem*>(newlinexy(0, 0, 10, 0));
  result->node = getcurdoc()->rootsection;
  *point = zcoord_tag{5, 0};
  return true;
}

TEST_F(PlotCommandTest, PicksNeedAPlotAndTwoDifferentItems) {
  EXPECT_EQ(run("PROMPT 'Q' LOOP VAR PL$"), "UIPNOC");
  EXPECT_EQ(run("PROMPT 'Q' SELECTION VAR PL$"), "UIPNOC");
  const zpicksource saved = setpicksource(sameline);
  char line[kAnswerMax + 1];
  int length = -1;
  pickloopanswer(line, &length);
  EXPECT_EQ(code(), "UIRERR");
  EXPECT_EQ(length, 0);
  // A pick on nothing is no error of the loop: the answer is empty.
  clearmsg();
  setpicksource(nothing);
  length = -1;
  pickloopanswer(line, &length);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(length, 0);
  setpicksource(saved);
  // A pick list holds at most 799 items.
  zpicklist picks;
  for (int i = 0; i < kPickListMax; ++i) ASSERT_TRUE(picks.add("", 0, 100 * (i + 1)));
  EXPECT_FALSE(picks.add("", 0, 100));
  EXPECT_EQ(code(), "UIRERR");
}

TEST_F(PlotCommandTest, AFillPickTakesTheItemsOfTheOutlineRoundThePoint) {
  // A square cut by a line across its middle, and a line away from it.
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  addline(doc.rootsection, 500, 0, 5, 10, 5);
  addline(doc.rootsection, 600, 20, 0, 30, 0);
  zpicklist picks;
  ASSERT_TRUE(outlinepick({5, 2}, &picks)) << code();
  std::vector<int> numbers;
  for (const auto& e : picks.items) numbers.push_back(e.number);
  std::sort(numbers.begin(), numbers.end());
  // Each item once, though the outline holds pieces of 200 and 400.
  EXPECT_EQ(numbers, (std::vector<int>{100, 200, 400, 500}));
  zpicklist none;
  EXPECT_FALSE(outlinepick({25, 5}, &none));
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(code(), "      ");
}

TEST_F(PlotCommandTest, ALoopPickTakesTheItemsBetweenItsTwoPoints) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  zpickresult a{}, b{};
  a.item = line(100, 0, 0, 10, 0);
  b.item = line(300, 10, 10, 0, 10);
  zpicklist picks;
  looptwopoints(a, 0.5f, b, 0.5f, &picks);
  EXPECT_EQ(code(), "      ");
  std::vector<int> numbers;
  for (const auto& e : picks.items) numbers.push_back(e.number);
  std::sort(numbers.begin(), numbers.end());
  // Along the first item's own direction: round by item 200.
  EXPECT_EQ(numbers, (std::vector<int>{100, 200, 300}));
  ideleteitem_impl(&a.item);
  ideleteitem_impl(&b.item);
}

TEST_F(PlotCommandTest, AChainPickTakesTheWholeChain) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 20, 10);
  addline(doc.rootsection, 400, 30, 0, 40, 0);
  zpickresult pick{};
  pick.item = line(200, 10, 0, 10, 10);
  pick.node = doc.rootsection;
  zpicklist picks;
  pickchain(pick, 2, &picks);
  EXPECT_EQ(code(), "      ");
  std::vector<int> numbers;
  for (const auto& e : picks.items) numbers.push_back(e.number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{100, 200, 300}));
  ideleteitem_impl(&pick.item);
}

TEST_F(PlotCommandTest, TheWorkingPathIsWrittenFromTheTop) {
  zitemtree* lid = addsection(doc.rootsection, "LID", 1);
  addsection(lid, "FLAP", 2);
  const consolesink saved = setconsolesink(captureshown);
  for (const char* path : {"", "LID", "LID:FLAP"}) {
    initenviron(&doc, sec(path), &view.workenv);
    gshown.clear();
    printworkingpath();
    flushconsole();
    EXPECT_EQ(gshown, std::string(":") + path) << path;
  }
  setconsolesink(saved);
}

TEST_F(PlotCommandTest, TheScaleQuestionKeepsTheFittedScaleOnAnEmptyAnswer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string typed = "\nnonsense(\n3*2\n";
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  qb::StreamEventSource keyboard(fds[0]);
  qb::setinputsource(&keyboard);
  const uint8_t echo = gwork->echo;
  gwork->echo = 0;
  gshown.clear();
  const consolesink saved = setconsolesink(captureshown);
  EXPECT_FLOAT_EQ(askplotscale(2.5f), 2.5f);
  EXPECT_NE(gshown.find("  Change scale [2.5] ? "), std::string::npos) << gshown;
  // A wrong answer asks again; a value replaces the scale.
  EXPECT_FLOAT_EQ(askplotscale(2.5f), 6.0f);
  EXPECT_TRUE(msgok());
  // The end of the input keeps the scale.
  EXPECT_FLOAT_EQ(askplotscale(1.25f), 1.25f);
  EXPECT_TRUE(msgok());
  flushconsole();
  setconsolesink(saved);
  gwork->echo = echo;
  qb::setinputsource(nullptr);
  close(fds[0]);
}

}  // namespace

namespace {

// A plot of the same file and section stays only when the view would draw
// it the same way.
TEST_F(PlotCommandTest, AKeptPlotNeedsTheSameFilterEnvironmentAndPens) {
  icopyenviron_impl(&view.workenv, &view.dispenv);
  zseldata filter{};
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view.viewfilter, &filter);
  zenviron env{};
  icopyenviron_impl(&view.workenv, &env);
  zplotstyle* pens = view.plot.options.style;
  EXPECT_TRUE(sameplotsettings(&view, &filter, &env, pens));

  // Each difference on its own makes a new plot.
  zseldata kinds{};
  iinitseldata_impl(&kinds);
  icopyseldata_impl(&filter, &kinds);
  kinds.kindflags[4] = kinds.kindflags[4] != 0 ? 0 : 1;
  EXPECT_FALSE(sameplotsettings(&view, &kinds, &env, pens));
  zseldata blocks{};
  iinitseldata_impl(&blocks);
  icopyseldata_impl(&filter, &blocks);
  zselblock* range = allocselblock();
  range->kind = SELK_ITEMS;
  range->u.i.rangefrom = 100;
  range->u.i.rangeto = 200;
  range->nextblock = blocks.blocks;
  blocks.blocks = range;
  EXPECT_FALSE(sameplotsettings(&view, &blocks, &env, pens));
  zseldata level{};
  iinitseldata_impl(&level);
  icopyseldata_impl(&filter, &level);
  level.level = 2;
  EXPECT_FALSE(sameplotsettings(&view, &level, &env, pens));
  zenviron moved = env;
  moved.hastransform = 1;
  moved.transform = ztransform_tag{5, 0, 1, 0, 0, 1};
  EXPECT_FALSE(sameplotsettings(&view, &filter, &moved, pens));
  int other = 0;
  EXPECT_FALSE(sameplotsettings(&view, &filter, &env, reinterpret_cast<zplotstyle*>(&other)));

  for (zseldata* f : {&filter, &kinds, &blocks, &level}) idelseldata_impl(f);
  releasedocref(&env);
}

}  // namespace

namespace {

// POSition counts from the view's offset on the screen (not in a menu's
// plot) and from the paper origin of an open device.
TEST_F(PlotCommandTest, APositionCountsFromTheScreenOffsetOrTheDevicePaper) {
  view.disptrans1 = ztransform_tag{100, 200, 1, 0, 0, 1};
  zoutdevice device{};
  device.extent = zsize_tag{20, 520, 30, 430};
  struct Case {
    const char* text;
    int kind;
    bool menu;
    bool opened;
    float tx, ty;
  } cases[] = {
      {"PLOT POS 5,6", kTargetScreen, false, false, 105, 206},
      {"PLOT POS 5,6", kTargetScreen, true, false, 5, 6},
      {"PLOT 'HPGL' POS 5,6", kTargetDevice, false, true, 25, 36},
      {"PLOT 'HPGL' POS 5,6", kTargetDevice, false, false, 5, 6},
      {"PLOT 'HPGL'", kTargetDevice, false, true, 0, 0},  // placed by the fit, not here
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), "      ") << c.text;
    gwork->devicekind = static_cast<int16_t>(c.kind);
    zplotsetup setup;
    setup.target.device = c.opened ? &device : nullptr;
    plotplacement(&setup, c.menu);
    EXPECT_EQ(code(), "      ") << c.text;
    EXPECT_FLOAT_EQ(setup.transform.tx, c.tx) << c.text << (c.menu ? " (menu)" : "");
    EXPECT_FLOAT_EQ(setup.transform.ty, c.ty) << c.text << (c.menu ? " (menu)" : "");
  }
  // A kept plot keeps the view's transform whatever the command asks.
  ASSERT_EQ(parse("PLOT POS 5,6"), "      ");
  gwork->devicekind = kTargetScreen;
  zplotsetup kept;
  kept.keeptransform = true;
  plotplacement(&kept, false);
  EXPECT_FLOAT_EQ(kept.transform.tx, 100.0f);
  EXPECT_FLOAT_EQ(kept.transform.ty, 200.0f);
}

// SPEed, the process list and HORizontal of a plot to a file.
TEST_F(PlotCommandTest, SpeedProcessAndHorizontalOfAPlot) {
  addline(doc.rootsection, 100, 0, 0, 10, 5);
  const std::string out = ::testing::TempDir() + "plotkeys_" + std::to_string(::getpid()) + ".png";
  const std::string file = " OUTPUT '" + out + "'";
  struct Case {
    std::string text;
    const char* code;
    float speed;
    bool written;
  } cases[] = {
      {"PLOT PNG 200 100" + file, "      ", 0.0f, true},
      {"PLOT PNG 200 100 SPEED 7" + file, "      ", 7.0f, true},
      {"PLOT PNG 200 100 HOR" + file, "      ", 0.0f, true},
      {"PLOT PNG 200 100 PROCESS BRI" + file, "      ", 0.0f, true},
      {"PLOT PNG 200 100 PIPE BRI PROCESS M" + file, "UIKDUP", 0.0f, false},
      {"PLOT PNG 200 100 PROCESS ZQ" + file, "UIDINV", 0.0f, false},
  };
  for (const Case& c : cases) {
    ::unlink(out.c_str());
    gwork->plotspeed = -1.0f;
    EXPECT_EQ(run(c.text.c_str()), c.code) << c.text;
    EXPECT_FLOAT_EQ(gwork->plotspeed, c.speed) << c.text;
    EXPECT_EQ(::access(out.c_str(), F_OK) == 0, c.written) << c.text;
    // A plot to a file leaves the view's own style block as it was.
    EXPECT_EQ(view.plot.options.upright, 0) << c.text;
  }
  ::unlink(out.c_str());
  gwork->plotspeed = 0.0f;

  // Every paint of the plot walks its own chain of the process list.
  ASSERT_EQ(parse("PLOT PROCESS BRI"), "      ");
  EXPECT_EQ(plotprocesschain(&doc), nullptr) << "only while a plot paints";
  setplotprocess(true);
  zoutstage* chain = plotprocesschain(&doc);
  setplotprocess(false);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->kind, STAGE_BRIDGES);
  freestages(&doc, &chain);

  // On the screen SPEed means nothing and HORizontal stays with the plot.
  doc.loaded = 1;
  gwork->plotspeed = -1.0f;
  EXPECT_EQ(run("PLOT HOR SPEED 7"), "      ");
  EXPECT_FLOAT_EQ(gwork->plotspeed, -1.0f);
  EXPECT_EQ(view.plot.options.upright, 1);
  EXPECT_EQ(run("PLOT"), "      ");
  EXPECT_EQ(view.plot.options.upright, 0);
  gwork->plotspeed = 0.0f;

  // The display words are the plot's own: each plot starts from a fresh
  // block, which stays with the view once the plot is on the screen.
  EXPECT_EQ(run("PLOT DN ENDPT"), "      ");
  EXPECT_EQ(view.plot.options.arrows, 1);
  EXPECT_EQ(view.plot.options.endpoints, 1);
  EXPECT_EQ(run("PLOT DN"), "      ");
  EXPECT_EQ(view.plot.options.arrows, 1) << "a fresh block, not a toggle of the last plot's";
  EXPECT_EQ(view.plot.options.endpoints, 0);
  EXPECT_EQ(run(("PLOT PNG 20 10 ENDPT" + file).c_str()), "      ");
  EXPECT_EQ(view.plot.options.endpoints, 0) << "a file plot leaves the view's block";
  // The view's pen map carries over only when the work record keeps it.
  zplotstyle* pens = nullptr;
  inewplotstyle_impl("Kept pens", &pens);
  view.stylename[0] = '\0';
  view.plot.options.style = pens;
  gwork->keepplotstyle = 1;
  EXPECT_EQ(run("PLOT"), "      ");
  EXPECT_EQ(view.plot.options.style, pens);
  gwork->keepplotstyle = 0;
  EXPECT_EQ(run("PLOT"), "      ");
  EXPECT_EQ(view.plot.options.style, nullptr);
  ideletepenmap_impl(&pens);

  // REPlot changes the view's block with its own words.
  doc.displayed = 1;
  EXPECT_EQ(run("REPLOT ENDPT"), "      ");
  EXPECT_EQ(view.plot.options.endpoints, 1);
  EXPECT_EQ(view.plot.options.arrows, 0);
  EXPECT_EQ(run("REPLOT DN"), "      ");
  EXPECT_EQ(view.plot.options.arrows, 1);
  EXPECT_EQ(view.plot.options.endpoints, 1) << "the view's block, not a fresh one";
  ::unlink(out.c_str());
}

}  // namespace

namespace {

// A reprint and a replot draw the section that is on the screen, not the
// working one.
TEST_F(PlotCommandTest, AReprintKeepsTheSectionOnTheScreen) {
  doc.loaded = 1;
  zitemtree* part = addsection(doc.rootsection, "A", 1);
  addline(part, 100, 0, 0, 10, 5);
  addline(doc.rootsection, 200, 0, 0, 40, 20);
  ASSERT_EQ(run("PLOT SEC :A"), "      ");
  ASSERT_EQ(view.dispenv.node, part);
  doc.displayed = 1;
  EXPECT_EQ(run("PLOT REPRINT"), "      ");
  EXPECT_EQ(view.dispenv.node, part);
  EXPECT_EQ(run("REPLOT"), "      ");
  EXPECT_EQ(view.dispenv.node, part) << "REPlot draws the plot that is shown";
  EXPECT_EQ(run("PLOT"), "      ");
  EXPECT_EQ(view.dispenv.node, view.workenv.node) << "without REPrint the working section";
}

// A design read for one plot is released once it is drawn: the screen's
// own repaints afterwards (a replot, a partial repaint, the refit of the
// shown extent) draw the working section and never reach into it.
TEST_F(PlotCommandTest, APlotOfAFileLeavesTheScreenOnTheWorkingSection) {
  doc.loaded = 1;
  // Through the middle of the file's design, where the file's plot leaves
  // the view's window.
  addline(doc.rootsection, 200, 0, 0, 400, 200);
  zdoc_tag other;
  initdoc(&other);
  other.loaded = 1;
  other.rootsection = newnamedtreenode("");
  initenviron(&other, other.rootsection, &other.workenv);
  additemnode(&other, line(100, 0, 0, 300, 150), other.rootsection, nullptr);
  const std::string file = "plotfile_" + std::to_string(getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(&other, file.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  freedoc(&other);
  clearmsg();
  const std::string plot = "PLOT FILE '" + file + "'";
  const std::string result = run(plot.c_str());
  std::remove(file.c_str());
  ASSERT_EQ(result, "      ");
  ASSERT_TRUE(viewplotted());
  EXPECT_EQ(view.dispenv.document, view.workenv.document);
  EXPECT_EQ(view.dispenv.node, view.workenv.node);
  EXPECT_EQ(view.dispenv.auxflag, 0);

  zsize_tag shown{};
  viewextent(&shown);
  EXPECT_NEAR(shown.xmax, 400.0f, 1e-3) << "the working section's extent, not the released design's";
  EXPECT_EQ(run("REPLOT"), "      ");
  EXPECT_EQ(view.dispenv.document, &doc);
  zscreenstate* s = view.screenstate;
  ASSERT_NE(s, nullptr);
  const zsize_tag area{0.0f, 20.0f, 0.0f, 20.0f};
  replotwithextent(&area, s->plotrecord);
  EXPECT_EQ(code(), "      ");
  refreshplotwindow(10);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(run("PLOT REPRINT"), "      ");
  EXPECT_EQ(view.dispenv.node, view.workenv.node);
}

}  // namespace
