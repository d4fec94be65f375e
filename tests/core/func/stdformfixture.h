// A loaded design made current whose standard form the tests build: menus
// under "STDV." with variables and radio groups, and helpers that read the
// design's variables back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../lang/loadeddoc.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "tests/core/scratchdir.h"

class StdFormTest : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    define("STDV.");
  }

  void define(const std::string& n) {
    ASSERT_NE(definevarbyname(&doc_, n.c_str()), 0) << n;
    clearmsg();
  }
  void setreal(const std::string& n, float v) { ASSERT_EQ(setrealvarbyname(&doc_, n.c_str(), v), 1) << n; }
  void settext(const std::string& n, const std::string& t) {
    ASSERT_EQ(settextvarbyname(&doc_, n.c_str(), t.c_str()), 1) << n;
  }
  float realof(const std::string& n) {
    float v = -1;
    getrealvarbyname(&doc_, n.c_str(), &v);
    clearmsg();
    return v;
  }
  std::string textof(const std::string& n) {
    char buf[kVarTextSize + 1];
    const bool ok = gettextvarbyname(&doc_, n.c_str(), buf) != 0;
    clearmsg();
    return ok ? buf : "<missing>";
  }
  bool has(const std::string& n) {
    const bool r = varexists(&doc_, n.c_str());
    clearmsg();
    return r;
  }

  static std::string menu(int m) { return "STDV.M" + std::to_string(m) + "."; }
  static std::string var(int m, int i) { return menu(m) + "V" + std::to_string(i) + "."; }

  // Menus 1..n exist (STDV.NMEN = n).
  void menus(int n) {
    setreal("STDV.NMEN", static_cast<float>(n));
    for (int m = 1; m <= n; ++m)
      if (!has(menu(m))) define(menu(m));
  }
  // Variable i of menu m driving the design variable name (NVAR raised).
  void addvar(int m, int i, const std::string& name, const std::string& form = "",
              const std::string& check = "") {
    if (!has(menu(m))) define(menu(m));
    if (realof(menu(m) + "NVAR") < static_cast<float>(i)) setreal(menu(m) + "NVAR", static_cast<float>(i));
    define(var(m, i));
    settext(var(m, i) + "VAR$", name);
    if (!form.empty()) settext(var(m, i) + "FORM$", form);
    if (!check.empty()) settext(var(m, i) + "CHECK$", check);
  }

  // The document's root section (made on first use).
  static zitemtree* root(zdoc_tag* doc) {
    if (doc->rootsection == nullptr) {
      zitem* s = newsectionitem();
      std::memset(assection(s)->name, ' ', 10);
      zitem* slot = s;
      doc->rootsection = makeitemnode(doc, &slot);
      doc->loaded = 1;
    }
    return doc->rootsection;
  }
  // Saves a document as a design file of the test's temporary folder.
  std::string save(zdoc_tag* doc, const std::string& name) {
    const std::string dir = scratchdir(std::string("stdform_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string path = dir + "/" + name;
    root(doc);
    EXPECT_EQ(savedesignfile(doc, path.c_str(), 0), 1) << path;
    clearmsg();
    return path;
  }
};
