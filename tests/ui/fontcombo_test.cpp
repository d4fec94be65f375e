// The font combo: the order of TrueType and table fonts, the bold and
// italic buttons following the chosen family, the style words, and the
// text size check.
#include "buildpaths.h"
#include "ui/controls/fontcombo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/menutable.h"
#include "iface/items.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

template <typename T>
bool attach(T* control, Owner* owner, const char* cls, uint32_t id, uint32_t style) {
  QWidget* w = qb::desk::makecontrol(cls, qb::kStyleChild | qb::kStyleVisible | style, "", owner->widget());
  return w != nullptr && control->attach(w, owner, id);
}

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

struct Boxes {
  std::vector<std::string> seen;
  Boxes() {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      seen.push_back(c.caption + "|" + c.text);
      return qb::kAnswerOk;
    });
  }
  ~Boxes() {
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
};

// The installed tables off the search lists for a while, so that a table in
// the working folder, or none, is what is read.
struct NoInstalledTables {
  static inline int depth = 0;
  NoInstalledTables() {
    if (depth++ == 0)
      for (int list = 0; list < 3; ++list) iremovesearch(QB_DATA_DIR "/start", list);
  }
  ~NoInstalledTables() {
    if (--depth == 0)
      for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
  }
};

// A font table of two stroke fonts in the working folder.
struct FontTable {
  NoInstalledTables off;
  std::filesystem::path folder, old = std::filesystem::current_path();
  FontTable() {
    folder = std::filesystem::temp_directory_path() / ("qb-fonttable-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TBLFONT") << "TBLFONT\n1.0 5\nthree\nfour\nfive\nsix\nseven\neight\nnine\n"
                                         "Menu: Fonts\n"
                                         "s Simplex SIMPLEX\n-\n"
                                         "b Block BLOCK\n"
                                         "-\n";
    std::filesystem::current_path(folder);
  }
  ~FontTable() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

ztruetype_tag font(const char* name, int priority = 4) {
  ztruetype_tag r;
  r.name = name;
  r.anystyle = r.boldface = r.italicface = 1;
  r.priority = priority;
  return r;
}

std::vector<std::string> items(const CFontCombo& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.getcount(); ++i) out.push_back(c.getlbtext(i));
  return out;
}

struct CodePage {
  explicit CodePage(int cp) : old(FontComboCodePage()) { SetFontComboCodePage(cp); }
  ~CodePage() { SetFontComboCodePage(old); }
  int old;
};

TEST(FontCombo, OrdersByPriorityVerticalFacesLastTableFontsOnlyOnAWesternCodePage) {
  Owner owner;
  CFontCombo combo;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDownList));
  FontTable table;
  int error = -1;
  ASSERT_TRUE(combo.LoadTable("TBLFONT", "", 0, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(combo.getcount(), 0);  // kept as table fonts, not listed
  for (const char* n : {"Zeta", "@Alpha", "Beta"}) combo.AddFont(font(n));
  combo.AddFont(font("Kana", 1));
  combo.AddFont(font("Plain", 0));
  {
    CodePage cp(936);
    combo.Fill(true, true);
    EXPECT_EQ(items(combo), (std::vector<std::string>{"Beta", "Zeta", "@Alpha", "Kana", "Plain"}));
  }
  {
    CodePage cp(1252);
    combo.Fill(true, true);
    EXPECT_EQ(items(combo), (std::vector<std::string>{"Beta", "Zeta", "@Alpha", "Kana", "Plain", "Block", "Simplex"}));
    EXPECT_EQ(combo.getitemdata(6), CFontCombo::kTableFont);
    EXPECT_EQ(combo.IconAt(0), CFontCombo::kTrueTypeIcon);
    EXPECT_EQ(combo.IconAt(4), CFontCombo::kOtherIcon);
    EXPECT_EQ(combo.IconAt(5), CFontCombo::kTableIcon);
    combo.Fill(false, true);
    EXPECT_EQ(items(combo), (std::vector<std::string>{"Block", "Simplex"}));
  }
  for (uint32_t id : {CFontCombo::kTableIcon, CFontCombo::kTrueTypeIcon, CFontCombo::kOtherIcon})
    EXPECT_FALSE(qb::res::image(id).empty()) << id;
  EXPECT_EQ(CFontCombo::MeasureItem(), 14);

  // Choosing by name: the first beginning with it, else the first item.
  CodePage cp(936);
  combo.Fill(true, true);
  EXPECT_TRUE(SelectFontByName(&combo, "ze"));
  EXPECT_EQ(combo.getcursel(), 1);
  EXPECT_EQ(FindFontBeginning(&combo, "Nothing"), -1);
  EXPECT_TRUE(SelectFontByName(&combo, "Nothing"));
  EXPECT_EQ(combo.getcursel(), 0);
  EXPECT_TRUE(SelectFontByName(&combo, "ZE"));
  EXPECT_EQ(combo.getcursel(), 1);
  EXPECT_FALSE(SelectFontByName(&combo, ""));
  EXPECT_EQ(combo.getcursel(), -1);
}

TEST(FontCombo, FacesOfAFamilyJoinAndTheButtonsFollowTheChosenFamily) {
  Owner owner;
  CFontCombo combo;
  qb::desk::Button bold, italic;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDownList));
  ASSERT_TRUE(attach(&bold, &owner, "BUTTON", 101, qb::kButtonAutoCheckBox));
  ASSERT_TRUE(attach(&italic, &owner, "BUTTON", 102, qb::kButtonAutoCheckBox));
  EnumTrueTypeFontsProc(&combo, "BoldOnly", true, false);
  EnumTrueTypeFontsProc(&combo, "ItalicOnly", false, true);
  EnumTrueTypeFontsProc(&combo, "Full", true, false);
  EnumTrueTypeFontsProc(&combo, "Full", false, false);
  EnumTrueTypeFontsProc(&combo, "Pair", true, false);
  EnumTrueTypeFontsProc(&combo, "Pair", false, true);
  ASSERT_EQ(combo.TrueTypeFonts().size(), 4u);
  combo.Fill(true, false);
  ASSERT_EQ(items(combo), (std::vector<std::string>{"BoldOnly", "Full", "ItalicOnly", "Pair"}));
  const ztruetype_tag* pair = combo.FontAt(3);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->anystyle, 0);  // a bold and an italic face, but no regular one
  EXPECT_EQ(pair->boldface, 1);
  EXPECT_EQ(pair->italicface, 1);

  std::string name;
  italic.setcheck(qb::kChecked);
  combo.setcursel(0);
  EXPECT_TRUE(OnFontSelected(&combo, &bold, &italic, &name));
  EXPECT_EQ(name, "BoldOnly");
  EXPECT_EQ(bold.getcheck(), qb::kChecked);
  EXPECT_FALSE(bold.isenabled());
  EXPECT_EQ(italic.getcheck(), qb::kChecked);
  EXPECT_TRUE(italic.isenabled());

  combo.setcursel(1);
  OnFontSelected(&combo, &bold, &italic, &name);
  EXPECT_TRUE(bold.isenabled());
  EXPECT_TRUE(italic.isenabled());
  EXPECT_EQ(bold.getcheck(), qb::kChecked);  // states kept

  combo.setcursel(2);
  bold.setcheck(qb::kUnchecked);
  OnFontSelected(&combo, &bold, &italic, &name);
  EXPECT_FALSE(italic.isenabled());
  EXPECT_EQ(italic.getcheck(), qb::kChecked);
  EXPECT_TRUE(bold.isenabled());

  combo.setcursel(-1);
  OnFontSelected(&combo, &bold, &italic, &name);
  EXPECT_EQ(name, "");
  EXPECT_FALSE(bold.isenabled());
  EXPECT_FALSE(italic.isenabled());
  EXPECT_EQ(italic.getcheck(), qb::kUnchecked);
}

TEST(FontCombo, StyleWordsBothWays) {
  Owner owner;
  CFontCombo combo;
  qb::desk::Button bold, italic;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDownList));
  ASSERT_TRUE(attach(&bold, &owner, "BUTTON", 101, qb::kButtonAutoCheckBox));
  ASSERT_TRUE(attach(&italic, &owner, "BUTTON", 102, qb::kButtonAutoCheckBox));
  const struct {
    const char* word;
    uint32_t b, i;
  } cases[] = {{"TTF R", 0, 0}, {"TTF B", 1, 0}, {"TTF I", 0, 1}, {"TTF BI", 1, 1}, {"ttf bi", 0, 0}, {"", 0, 0}};
  EnumTrueTypeFontsProc(&combo, "Face", false, false);
  combo.Fill(true, false);
  combo.setcursel(0);
  for (const auto& c : cases) {
    bold.setcheck(qb::kChecked);
    italic.setcheck(qb::kChecked);
    SetStyleButtons(&bold, &italic, c.word);
    EXPECT_EQ(bold.getcheck(), c.b) << c.word;
    EXPECT_EQ(italic.getcheck(), c.i) << c.word;
    std::string name, style;
    ASSERT_TRUE(BuildFontSpec(&combo, &bold, &italic, &name, &style));
    EXPECT_EQ(name, "Face");
    if (c.b == 1 || c.i == 1 || std::string(c.word) == "TTF R") EXPECT_EQ(style, c.word);
    else EXPECT_EQ(style, "TTF R");
  }

  // A table font's style is its table value; one the table lacks is NONE.
  {
    FontTable table;
    CodePage cp(1252);
    ASSERT_TRUE(combo.LoadTable("TBLFONT", "", 0, nullptr));
    combo.AddTableFont("Missing");
    combo.Fill(false, true);
    ASSERT_EQ(items(combo), (std::vector<std::string>{"Block", "Missing", "Simplex"}));
    std::string name, style;
    combo.setcursel(2);
    ASSERT_TRUE(BuildFontSpec(&combo, &bold, &italic, &name, &style));
    EXPECT_EQ(style, "SIMPLEX");
    combo.setcursel(1);
    ASSERT_TRUE(BuildFontSpec(&combo, &bold, &italic, &name, &style));
    EXPECT_EQ(name, "Missing");
    EXPECT_EQ(style, "NONE");
  }

  Boxes boxes;
  combo.setcursel(-1);
  std::string name = "kept", style = "kept";
  EXPECT_FALSE(BuildFontSpec(&combo, &bold, &italic, &name, &style));
  EXPECT_EQ(boxes.seen, std::vector<std::string>{"ERROR|Plese set"});
  EXPECT_EQ(name, "kept");
}

TEST(FontCombo, AMissingFontTableIsReportedAndLeavesTheTrueTypeFonts) {
  NoInstalledTables off;
  Owner owner;
  CFontCombo combo;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDownList));
  Boxes boxes;
  CodePage cp(1252);
  EXPECT_TRUE(InitFontCombo(&owner, &combo, true, true));
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].rfind(str(21644) + "|" + str(21643) + " - TBLFONT\n", 0), 0u) << boxes.seen[0];
  EXPECT_TRUE(combo.TableFonts().empty());
  EXPECT_EQ(combo.getcount(), static_cast<int>(combo.TrueTypeFonts().size()));
  for (int i = 0; i < combo.getcount(); ++i) EXPECT_NE(combo.getitemdata(i), CFontCombo::kTableFont);
  // A plain table combo of a table that does not load stays empty.
  CTableCombo plain;
  ASSERT_TRUE(attach(&plain, &owner, "COMBOBOX", 101, qb::kComboDropDownList));
  int error = 0;
  EXPECT_FALSE(plain.LoadTable("TBLFONT", "Simplex", 0, &error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(plain.getcount(), 0);
  EXPECT_EQ(plain.GetSelectedEntry(), nullptr);
  FontTable table;
  ASSERT_TRUE(plain.LoadTable("TBLFONT", "Block", 0, &error));
  ASSERT_EQ(plain.getcount(), 2);
  ASSERT_NE(plain.GetSelectedEntry(), nullptr);
  EXPECT_EQ(plain.GetSelectedEntry()->Value(), "BLOCK");
}

TEST(FontCombo, TheInstalledFontTableLoadsWithoutABox) {
  Owner owner;
  CFontCombo combo;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDownList));
  Boxes boxes;
  CodePage cp(1252);
  EXPECT_TRUE(InitFontCombo(&owner, &combo, true, true));
  EXPECT_TRUE(boxes.seen.empty()) << (boxes.seen.empty() ? std::string() : boxes.seen[0]);
  // No stroke font files are installed, so the table offers none.
  EXPECT_TRUE(combo.TableFonts().empty());
}

class Page : public CTextSizePage {
 public:
  bool EvaluateSize(const std::string& text, float* value) override {
    *value = std::stof(text);
    return true;
  }
  zdoc_tag* SizeDocument() override { return nullptr; }
};

TEST(FontCombo, TextSizesLieAboveOneUpToEightHundredPoints) {
  Owner owner;
  qb::desk::ComboBox combo;
  ASSERT_TRUE(attach(&combo, &owner, "COMBOBOX", 100, qb::kComboDropDown));
  Boxes boxes;
  const struct {
    const char* text;
    bool ok;
    float stored;
  } cases[] = {{"12", true, 3.048f}, {"800", true, 203.2f}, {"1", false, 0.0f}, {"800.5", false, 0.0f},
               {"0", false, 0.0f},   {"x+", false, 0.0f},   {"", false, 0.0f},  {"6*2", true, 3.048f}};
  for (const auto& c : cases) {
    combo.settext(c.text);
    float stored = 7.0f;
    bool changed = false;
    EXPECT_EQ(ValidateTextSize(nullptr, &combo, &stored, &changed), c.ok) << c.text;
    EXPECT_NEAR(stored, c.ok ? c.stored : 7.0f, 1e-4) << c.text;
    EXPECT_EQ(changed, c.ok) << c.text;
  }
  EXPECT_EQ(boxes.seen.size(), 5u);
  EXPECT_EQ(boxes.seen[0], str(21712) + "|" + str(21711));
  // A size within 0.005 of the stored one is no change.
  combo.settext("12");
  float stored = 3.05f;
  bool changed = false;
  EXPECT_TRUE(ValidateTextSize(nullptr, &combo, &stored, &changed));
  EXPECT_FALSE(changed);
  // A page evaluates the text itself; without a document its limits stay.
  Page page;
  combo.settext("1.5");
  EXPECT_TRUE(ValidateTextSize(&page, &combo, &stored, &changed));
  EXPECT_NEAR(stored, 0.381f, 1e-5);
  combo.settext("1500");
  EXPECT_FALSE(ValidateTextSize(&page, &combo, &stored, &changed));
  EXPECT_EQ(boxes.seen.size(), 6u);

  // Shown in points: an item beginning with the text is chosen.
  combo.addstring("10.00");
  combo.addstring("12.00");
  ShowTextSize(&combo, 3.048f);
  EXPECT_EQ(combo.getcursel(), 1);
  ShowTextSize(&combo, 1.27f);
  EXPECT_EQ(combo.getcursel(), -1);
  EXPECT_EQ(combo.text(), "5.00");
}

}  // namespace
