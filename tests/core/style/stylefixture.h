// A loaded design with a view, both current, and helpers that write TYPES
// entries and make rule items.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "tests/core/model/designfixture.h"

using zmembers = std::vector<std::pair<const char*, float>>;

class StyleTest : public DesignTest {
 protected:
  // Tests set the rule label settings the plot conversion reads; the next
  // test meets the ones it found.
  void SetUp() override {
    DesignTest::SetUp();
    settings_ = *coresettings;
  }
  void TearDown() override {
    idelitemlist_impl(&items_);
    if (coresettings != nullptr) *coresettings = settings_;
    DesignTest::TearDown();
  }
  zcoresettings settings_{};
  // Entry i of the rule types with real members (and a name when given);
  // NTYPE grows to cover it.
  void entry(int i, const zmembers& members, const char* name = nullptr) { entryin(&doc, i, members, name); }
  static void entryin(zdoc_tag* d, int i, const zmembers& members, const char* name = nullptr) {
    deftypesrecord(d);
    char path[64];
    std::snprintf(path, sizeof path, "TYPES.TP%d.", i);
    definevarbyname(d, path);
    for (const auto& m : members) {
      std::snprintf(path, sizeof path, "TYPES.TP%d.%s", i, m.first);
      setrealvarbyname(d, path, m.second);
    }
    if (name != nullptr) {
      std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
      settextvarbyname(d, path, name);
    }
    float n = 0;
    getrealvarbyname(d, "TYPES.NTYPE", &n);
    if (n < static_cast<float>(i)) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(i));
    clearmsg();
  }
  // Font variable record i: its font name, face name and number.
  void fontentry(int i, const std::string& fontname, const std::string& face, int number) {
    deftypesrecord(&doc);
    char path[64];
    std::snprintf(path, sizeof path, "TYPES.F%d.", i);
    definevarbyname(&doc, path);
    std::snprintf(path, sizeof path, "TYPES.F%d.WNAME$", i);
    settextvarbyname(&doc, path, fontname.c_str());
    std::snprintf(path, sizeof path, "TYPES.F%d.NAME$", i);
    settextvarbyname(&doc, path, face.c_str());
    std::snprintf(path, sizeof path, "TYPES.F%d.TCODE", i);
    setrealvarbyname(&doc, path, static_cast<float>(number));
    clearmsg();
  }
  float var(const char* name) {
    float v = -12345.0f;
    EXPECT_EQ(getrealvarbyname(&doc, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buffer[4097];
    gettextvarbyname(&doc, name, buffer, 4096);
    return buffer;
  }
  // A rule line of the code, kept by the fixture until handed on.
  static zitem* rule(float x0, float y0, float x1, float y1, int code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = static_cast<int16_t>(code);
    l->pointage = 2;
    return l;
  }
  static std::vector<zitem*> itemsof(zitem* list) {
    std::vector<zitem*> out;
    for (zitem* i = list; i != nullptr; i = i->next) out.push_back(i);
    return out;
  }
  zitem* items_ = nullptr;
};
