// Selection records: pooled blocks, block edits, type-set texts, fixed
// filters and the command filter.
#include "core/model/selfilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

Ranges ranges(const zselblock* block) {
  Ranges out;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange) {
    out.emplace_back(r->u.i.rangefrom, r->u.i.rangeto);
  }
  return out;
}

std::vector<int> blockkinds(const zseldata& f) {
  std::vector<int> out;
  for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock) out.push_back(b->kind);
  return out;
}

// A filter that resets itself so every test returns its nodes to the pool.
struct Filter {
  zseldata f{};
  Filter() { iinitseldata_impl(&f); }
  ~Filter() { idelseldata_impl(&f); }
  zseldata* operator->() { return &f; }
  zseldata* get() { return &f; }
};

bool chainholdsfor(const zselblock* block, int v) {
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (r->u.i.rangefrom <= v && v <= r->u.i.rangeto) return true;
  return false;
}

void setblock(zseldata* f, int kind, const char* text) {
  zselblock* b = parserangetext(text, kind);
  b->nextblock = f->blocks;
  f->blocks = b;
}

TEST(RangeText, Grammar) {
  const struct {
    const char* text;
    Ranges want;
  } cases[] = {
      {"", {}},
      {",, ,", {}},
      {"7", {{7, 7}}},
      {"5..", {{5, 32767}}},
      {"2..1", {{2, 1}}},
      {"0..2,100..", {{0, 2}, {100, 32767}}},
      {" -3 ,\t4..6\n9", {{-3, -3}, {4, 6}, {9, 9}}},
      {"1..9,13,15..16", {{1, 9}, {13, 13}, {15, 16}}},
      {"12abc", {{12, 12}}},
      {"99999", {{32767, 32767}}},
  };
  for (const auto& c : cases) {
    zselblock* chain = parserangetext(c.text, SELK_TYPES);
    EXPECT_EQ(ranges(chain), c.want) << '"' << c.text << '"';
    for (const zselblock* r = chain; r != nullptr; r = r->nextrange) EXPECT_EQ(r->kind, SELK_TYPES);
    freeselranges(&chain);
  }
  EXPECT_EQ(parserangetext(nullptr, SELK_TYPES), nullptr);
}

TEST(RangeText, MalformedTextsEnd) {
  // Not type sets: whatever comes out, parsing ends inside the text.
  for (const char* text : {"..5", ".", "1.2", "3...", "1..2..3", "....."}) {
    zselblock* chain = parserangetext(text, SELK_TYPES);
    freeselranges(&chain);
  }
  std::string longnum(400, '7');
  zselblock* chain = parserangetext(longnum.c_str(), SELK_TYPES);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->nextrange, nullptr);
  freeselranges(&chain);
}

TEST(SelData, AllKindsIgnoresFlags11And12) {
  Filter f;
  EXPECT_TRUE(seldataallkinds(f.get()));
  f->kindflags[SELF_GRAPHICS] = 0;
  f->kindflags[SELF_FILEWIN] = 0;
  EXPECT_TRUE(seldataallkinds(f.get()));
  f->kindflags[SELF_MASK] = 0;
  EXPECT_FALSE(seldataallkinds(f.get()));
  EXPECT_TRUE(seldataallkinds(nullptr));
}

TEST(SelData, ResetReturnsEveryNodeAndCopiesAreDeep) {
  Filter f;
  setblock(f.get(), SELK_TYPES, "1..3,7,9..");
  setblock(f.get(), SELK_CLASSES, "0..2");
  zselblock* w = allocselblock();
  w->kind = SELK_WINDOW;
  w->u.box = {0, 1, 0, 1};
  f->windows = w;
  f->level = 2;
  f->graphicsmode = 1;

  zseldata copy{};
  icopyseldata_impl(f.get(), &copy);
  EXPECT_EQ(blockkinds(copy), blockkinds(f.f));
  EXPECT_EQ(ranges(findselblock(&copy, SELK_TYPES)), (Ranges{{1, 3}, {7, 7}, {9, 32767}}));
  EXPECT_NE(copy.blocks, f->blocks);
  ASSERT_NE(copy.windows, nullptr);
  EXPECT_EQ(copy.windows->u.box.xmax, 1.0f);
  EXPECT_EQ(copy.level, 2);
  EXPECT_EQ(copy.graphicsmode, 1);

  const int before = selblockpoolcount();
  idelseldata_impl(&copy);
  EXPECT_EQ(selblockpoolcount(), before + 5);
  EXPECT_EQ(copy.blocks, nullptr);
  EXPECT_EQ(copy.windows, nullptr);
  EXPECT_EQ(copy.level, 0);
  EXPECT_EQ(copy.graphicsmode, 0);
  EXPECT_TRUE(seldataallkinds(&copy));
  // The source is untouched.
  EXPECT_EQ(ranges(findselblock(f.get(), SELK_TYPES)), (Ranges{{1, 3}, {7, 7}, {9, 32767}}));
  EXPECT_EQ(idelseldata_impl(nullptr), 0);
}

TEST(SelData, RemoveValue) {
  {
    Filter f;
    removeselvalue(f.get(), SELK_TYPES, 0);
    EXPECT_EQ(blockkinds(f.f), std::vector<int>{SELK_TYPES});
    EXPECT_EQ(ranges(f->blocks), (Ranges{{1, 32767}}));
  }
  {
    Filter f;
    setblock(f.get(), SELK_TYPES, "1..10,20,30..40");
    EXPECT_EQ(removeselvalue(f.get(), SELK_TYPES, 15), 0);
    removeselvalue(f.get(), SELK_TYPES, 5);
    EXPECT_EQ(removeselvalue(f.get(), SELK_TYPES, 40), 39);
    EXPECT_EQ(removeselvalue(f.get(), SELK_TYPES, 1), 2);
    removeselvalue(f.get(), SELK_TYPES, 20);
    EXPECT_EQ(ranges(f->blocks), (Ranges{{2, 4}, {6, 10}, {30, 39}}));
  }
  {
    // The block's own range goes: the next range moves into the block node.
    Filter f;
    setblock(f.get(), SELK_CLASSES, "0..2");
    setblock(f.get(), SELK_TYPES, "7,9");
    zselblock* block = f->blocks;
    removeselvalue(f.get(), SELK_TYPES, 7);
    EXPECT_EQ(f->blocks, block);
    EXPECT_EQ(ranges(f->blocks), (Ranges{{9, 9}}));
    removeselvalue(f.get(), SELK_TYPES, 9);
    EXPECT_EQ(blockkinds(f.f), std::vector<int>{SELK_CLASSES});
  }
}

TEST(SelData, ExcludeValue) {
  {
    Filter f;
    setblock(f.get(), SELK_LINTYPE, "3");
    EXPECT_TRUE(excludeselvalue(f.get(), SELK_LINTYPE, 3, 1));
    EXPECT_EQ(f->blocks, nullptr);
  }
  {
    Filter f;
    EXPECT_TRUE(excludeselvalue(f.get(), SELK_LINTYPE, 104, 1));
    EXPECT_EQ(ranges(f->blocks), (Ranges{{0, 103}, {105, 32767}}));
  }
  {
    Filter f;
    EXPECT_TRUE(excludeselvalue(f.get(), SELK_LINTYPE, 2, 5));
    EXPECT_EQ(ranges(f->blocks), (Ranges{{7, 32767}}));
  }
  {
    Filter f;
    setblock(f.get(), SELK_CLASSES, "0");
    setblock(f.get(), SELK_LINTYPE, "3,10..20");
    EXPECT_TRUE(excludeselvalue(f.get(), SELK_LINTYPE, 3, 1));
    EXPECT_EQ(blockkinds(f.f), (std::vector<int>{SELK_LINTYPE, SELK_CLASSES}));
    EXPECT_TRUE(excludeselvalue(f.get(), SELK_LINTYPE, 15, 2));
    EXPECT_EQ(ranges(f->blocks), (Ranges{{10, 13}, {17, 20}}));
    EXPECT_FALSE(excludeselvalue(f.get(), SELK_LINTYPE, 15, 1));
  }
  EXPECT_FALSE(excludeselvalue(nullptr, SELK_LINTYPE, 1, 1));
}

TEST(SelData, AddRangeAndHasValue) {
  Filter f;
  EXPECT_EQ(addselrange(f.get(), SELK_TYPES, 5), nullptr);
  EXPECT_EQ(f->blocks, nullptr);
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_TYPES, 12345));
  setblock(f.get(), SELK_TYPES, "1..3");
  EXPECT_EQ(addselrange(f.get(), SELK_TYPES, 2), f->blocks);
  zselblock* added = addselrange(f.get(), SELK_TYPES, 8);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(ranges(f->blocks), (Ranges{{1, 3}, {8, 8}}));
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_TYPES, 8));
  EXPECT_FALSE(selkindhasvalue(f.get(), SELK_TYPES, 5));
  setseltypevalue(f.get(), SELK_TYPES, 6);
  EXPECT_EQ(ranges(f->blocks), (Ranges{{6, 6}}));
}

TEST(SelData, IntersectKeepsOwnBlocksAndTakesMissingOnes) {
  Filter dst;
  Filter src;
  setblock(dst.get(), SELK_TYPES, "1..5");
  setblock(src.get(), SELK_TYPES, "3..9");
  setblock(src.get(), SELK_LINTYPE, "7");
  dst->kindflags[SELF_TEXT] = 0;
  src->kindflags[SELF_ARC] = 0;
  src->kindflags[SELF_GRAPHICS] = 0;
  intersectseldata(src.get(), dst.get());
  EXPECT_EQ(ranges(findselblock(dst.get(), SELK_TYPES)), (Ranges{{1, 5}}));
  EXPECT_EQ(ranges(findselblock(dst.get(), SELK_LINTYPE)), (Ranges{{7, 7}}));
  EXPECT_EQ(dst->kindflags[SELF_TEXT], 0);
  EXPECT_EQ(dst->kindflags[SELF_ARC], 0);
  EXPECT_EQ(dst->kindflags[SELF_GRAPHICS], 1);
  EXPECT_EQ(dst->kindflags[SELF_STRAIGHT], 1);
}

TEST(TypeSets, FormatRoundTripsTheCategoryTable) {
  for (int flag : {0, 1}) {
    char text[2048];
    const int len = formattypeset(flag, text, sizeof text);
    EXPECT_EQ(len, static_cast<int>(std::strlen(text)));
    EXPECT_EQ(text[0], ' ');
    EXPECT_EQ(std::strchr(text, ','), nullptr);
    zselblock* chain = parserangetext(text, SELK_GENTYPES);
    for (int code = 0; code < kRuleCodes; ++code) {
      const int k = getrulekind(code);
      const bool active = k == 1 || (flag != 0 && k >= 2 && k <= 5);
      bool held = false;
      for (const zselblock* r = chain; r != nullptr; r = r->nextrange) {
        held = held || (r->u.i.rangefrom <= code && code <= r->u.i.rangeto);
      }
      EXPECT_EQ(held, active) << "code " << code << " flag " << flag;
    }
    freeselranges(&chain);
  }
  char small[24];
  const int len = formattypeset(0, small, sizeof small);
  EXPECT_STREQ(small, " 1..9  13..13  15..16");
  EXPECT_EQ(len, 21);
}

TEST(TypeSets, CategoryFilterHasEveryRun) {
  char text[2048];
  EXPECT_LT(formattypeset(1, text, sizeof text), 256);
  Filter f;
  idelseldata_impl(f.get());
  categorytypefilter(f.get(), 1);
  EXPECT_EQ(blockkinds(f.f), (std::vector<int>{SELK_CLASSES, SELK_GENTYPES}));
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_GENTYPES, 238));
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_GENTYPES, 261));
  EXPECT_FALSE(selkindhasvalue(f.get(), SELK_GENTYPES, 262));
}

TEST(TypeSets, SpecialRuleFilterTakesTheCuttingKinds) {
  // kind, generic type, partial cut, whether its code joins "1,99"
  const struct {
    int32_t kind;
    int16_t gentype;
    int16_t pcut;
    bool taken;
  } rows[] = {
      {RKIND_ZIGZAG, 3, 0, true},  {RKIND_SRULE, 3, 0, true},   {RKIND_SPERF, 3, 0, true},
      {RKIND_EPERF, 3, 0, true},   {RKIND_SCALOP, 3, 0, true},  {RKIND_SIDBEV, 3, 0, true},
      {RKIND_EDGEBD, 3, 0, true},  {RKIND_WAVE, 3, 0, true},    {RKIND_WAVE, 3, 1, false},
      {RKIND_OTHER, 1, 0, true},   {RKIND_OTHER, 2, 0, false},  {RKIND_NOTCH, 1, 0, true},
      {RKIND_NOTCH, 2, 0, false},  {RKIND_PLAIN, 1, 0, false},  {RKIND_MPERF, 1, 0, false},
      {RKIND_TACKBR, 1, 0, false}, {RKIND_TEARTP, 1, 0, false}, {RKIND_RECOMP, 1, 0, false},
  };
  constexpr int kRows = static_cast<int>(sizeof rows / sizeof rows[0]);
  auto doc = std::make_unique<zdoc_tag>();
  zruletype types[kRows]{};
  for (int i = 0; i < kRows; ++i) {
    types[i].code = static_cast<int16_t>(41 + i);
    types[i].kind = rows[i].kind;
    types[i].gentype = rows[i].gentype;
    types[i].param5.half[0] = rows[i].pcut;
    types[i].next = i + 1 < kRows ? &types[i + 1] : nullptr;
  }
  doc->ruletypes = &types[0];
  Filter f;
  idelseldata_impl(f.get());
  specialruletypefilter(f.get(), doc.get());
  doc->ruletypes = nullptr;
  EXPECT_EQ(blockkinds(f.f), (std::vector<int>{SELK_CLASSES, SELK_TYPES}));
  EXPECT_EQ(ranges(f->blocks), (Ranges{{0, 2}, {1000, 32767}}));
  EXPECT_EQ(f->graphicsmode, 0);
  EXPECT_EQ(f->kindflags[SELF_TEXT], 0);
  EXPECT_EQ(f->kindflags[SELF_BEZIER], 1);
  const zselblock* typesblock = findselblock(f.get(), SELK_TYPES);
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_TYPES, 1));
  EXPECT_TRUE(selkindhasvalue(f.get(), SELK_TYPES, 99));
  for (int i = 0; i < kRows; ++i) {
    EXPECT_EQ(chainholdsfor(typesblock, 41 + i), rows[i].taken) << "row " << i;
  }
}

TEST(TypeSets, FixedFilters) {
  {
    Filter f;
    idelseldata_impl(f.get());
    zselblock* classes = makerulefilter(f.get(), 2, true);
    EXPECT_EQ(blockkinds(f.f), (std::vector<int>{SELK_GENTYPES, SELK_CLASSES}));
    EXPECT_EQ(ranges(f->blocks), (Ranges{{1, 2}, {99, 99}, {223, 224}}));
    EXPECT_EQ(classes, findselblock(f.get(), SELK_CLASSES));
    EXPECT_EQ(ranges(classes), (Ranges{{0, 2}, {100, 32767}}));
    EXPECT_EQ(f->graphicsmode, 2);
    for (int i = 0; i < kSelKinds; ++i) EXPECT_EQ(f->kindflags[i], i <= 2 ? 1 : 0) << i;
  }
  {
    Filter f;
    idelseldata_impl(f.get());
    makerulefilter(f.get(), 5, false);
    EXPECT_EQ(ranges(f->blocks), (Ranges{{1, 5}}));
  }
  {
    Filter f;
    idelseldata_impl(f.get());
    parsetypeset(f.get(), nullptr, "");
    EXPECT_EQ(blockkinds(f.f), std::vector<int>{SELK_CLASSES});
    EXPECT_EQ(ranges(f->blocks), (Ranges{{0, 2}, {100, 32767}}));
  }
  {
    Filter f;
    setblock(f.get(), SELK_ITEMS, "100..300");
    setblock(f.get(), SELK_TYPES, "4");
    dieruleselfilter(f.get());
    EXPECT_EQ(blockkinds(f.f), (std::vector<int>{SELK_ITEMS, SELK_CLASSES, SELK_GENTYPES}));
    EXPECT_EQ(ranges(f->blocks), (Ranges{{100, 300}}));
    EXPECT_EQ(ranges(findselblock(f.get(), SELK_GENTYPES)),
              (Ranges{{1, 9}, {13, 13}, {15, 15}, {16, 16}, {223, 224}, {251, 256}}));
  }
  {
    Filter f;
    setblock(f.get(), SELK_TYPES, "1");
    addbaseclasses(f.get());
    EXPECT_EQ(ranges(findselblock(f.get(), SELK_TYPES)), (Ranges{{1, 1}, {99, 99}}));
    EXPECT_EQ(ranges(findselblock(f.get(), SELK_CLASSES)), (Ranges{{0, 0}, {1000, 32767}}));
    EXPECT_EQ(f->graphicsmode, 2);
  }
  {
    Filter f;
    setblock(f.get(), SELK_TYPES, "0..300");
    ruletypepreset(f.get(), 3);
    EXPECT_EQ(ranges(f->blocks),
              (Ranges{{1, 83}, {85, 182}, {195, 300}, {184, 184}, {185, 185}}));
    excludecuttingaids(f.get());
    EXPECT_FALSE(selkindhasvalue(f.get(), SELK_TYPES, 184));
    EXPECT_FALSE(selkindhasvalue(f.get(), SELK_TYPES, 177));
    EXPECT_TRUE(selkindhasvalue(f.get(), SELK_TYPES, 176));
  }
  {
    Filter f;
    hidelinetype104(f.get());
    EXPECT_FALSE(selkindhasvalue(f.get(), SELK_LINTYPE, 104));
    EXPECT_TRUE(selkindhasvalue(f.get(), SELK_LINTYPE, 103));
  }
}

// ---- The command filter -------------------------------------------------

struct CommandFilter : ::testing::Test {
  void SetUp() override {
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    idelseldata_impl(&commandfilter);
    clearcmdstate();
    clearmsg();
  }
  static void key(int k, std::initializer_list<float> values) {
    for (float v : values) pushcmdvalue(v);
    closekeyword(k);
  }
};

TEST_F(CommandFilter, NoKeywordsSelectsEverything) {
  buildselfilter(nullptr);
  EXPECT_TRUE(seldataallkinds(&commandfilter));
  for (uint8_t flag : commandfilter.kindflags) EXPECT_EQ(flag, 1);
  EXPECT_EQ(commandfilter.blocks, nullptr);
  EXPECT_EQ(commandfilter.graphicsmode, 0);
}

TEST_F(CommandFilter, KindsAndRanges) {
  key(KEY_ARC, {});
  key(KEY_ITEMS, {1.0f, 1e10f, 2.5f, 3.0f});
  key(KEY_TEXSIZE, {10.0f, 20.0f});
  key(KEY_WINDOW, {10.0f, 10.0f, 0.0f, 0.0f});
  buildselfilter(nullptr);
  for (int i = 0; i < kSelKinds; ++i) {
    const bool on = i == SELF_ARC || i == SELF_FILL || i == SELF_STROKE || i == SELF_GRAPHICS;
    EXPECT_EQ(commandfilter.kindflags[i], on ? 1 : 0) << i;
  }
  EXPECT_EQ(ranges(findselblock(&commandfilter, SELK_ITEMS)), (Ranges{{100, 32767}, {250, 300}}));
  const zselblock* size = findselblock(&commandfilter, SELK_TEXSIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_FLOAT_EQ(size->u.r.rangefrom, 2.54f);
  EXPECT_FLOAT_EQ(size->u.r.rangeto, 5.08f);
  ASSERT_NE(commandfilter.windows, nullptr);
  const zsize_tag box = commandfilter.windows->u.box;
  EXPECT_EQ(box.xmin, 0.0f);
  EXPECT_EQ(box.xmax, 10.0f);
  EXPECT_EQ(box.ymin, 0.0f);
  EXPECT_EQ(box.ymax, 10.0f);
}

TEST_F(CommandFilter, LevelNamesAndGraphics) {
  key(KEY_LINES, {});
  key(KEY_NOGRAPHICS, {});
  key(KEY_LEVEL, {2.0f});
  pushcmdtext("AB=", 3);
  closekeyword(KEY_SNAMES);
  initselfilter(nullptr, 5);
  EXPECT_EQ(commandfilter.kindflags[SELF_STRAIGHT], 1);
  EXPECT_EQ(commandfilter.kindflags[SELF_ARC], 1);
  EXPECT_EQ(commandfilter.kindflags[SELF_TEXT], 0);
  EXPECT_EQ(commandfilter.kindflags[SELF_FILL], 0);
  EXPECT_EQ(commandfilter.graphicsmode, 2);
  EXPECT_EQ(commandfilter.level, 2);
  const zselblock* names = findselblock(&commandfilter, SELK_SNAMES);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names->u.text, "AB=");
}

TEST_F(CommandFilter, LayersByNameFromTheWorkingSection) {
  zdoc_tag* doc = inewtemporarydesign_impl();
  for (const char* name : {"S", "NOSUCH", "S:U"}) {
    pushcmdtext(name, static_cast<int>(std::strlen(name)));
  }
  closekeyword(KEY_LAYERS);
  key(KEY_LINTYPE, {1.0f, 3.0f});
  buildselfilter(doc);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(ranges(findselblock(&commandfilter, SELK_ITEMS)), (Ranges{{100, 100}, {200, 200}}));
  bool restricted = true;
  int count = 0;
  idelseldata_impl(&commandfilter);

  buildlinefilter(doc);
  EXPECT_EQ(blockkinds(commandfilter), (std::vector<int>{SELK_LINTYPE, SELK_ITEMS}));
  EXPECT_EQ(commandfilter.kindflags[SELF_TEXT], 0);
  EXPECT_EQ(commandfilter.kindflags[SELF_BEZIER], 1);
  filterrestricts(&count, &restricted, &count);
  EXPECT_TRUE(restricted);
  EXPECT_EQ(count, 2);  // the reference and the one block of layers
  idelseldata_impl(&commandfilter);

  zenviron list[4];
  EXPECT_EQ(getlayersections(doc, list, 4), 2);
  EXPECT_EQ(list[1].node->firstnum, 200);
  clearcmdstate();
  EXPECT_EQ(getlayersections(doc, list, 4), 1);
  EXPECT_EQ(list[0].node, doc->workenv.node);
  iclosetemporarydesign_impl(doc);
}

TEST_F(CommandFilter, ItemNumbersAloneDoNotRestrict) {
  key(kFreeValuesKey, {1.0f, 2.0f});
  key(KEY_ITEMS, {1.0f, 5.0f});
  buildselfilter(nullptr);
  bool restricted = true;
  int count = 0;
  filterrestricts2(&restricted, &count);
  EXPECT_FALSE(restricted);
  EXPECT_EQ(count, 3);
}

TEST_F(CommandFilter, LongNamePatternsAreRefused) {
  const std::string fits(260, 'A');
  pushcmdtext(fits.data(), static_cast<int>(fits.size()));
  closekeyword(KEY_SNAMES);
  initselfilter(nullptr, 0);
  EXPECT_TRUE(msgok());
  idelseldata_impl(&commandfilter);
  clearcmdstate();
  const std::string over(261, 'A');
  pushcmdtext(over.data(), static_cast<int>(over.size()));
  closekeyword(KEY_INCLUDE);
  initselfilter(nullptr, 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITBUF");
}

}  // namespace
