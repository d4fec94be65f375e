// A manufacturing document with rubber variables and rubber sections built
// by name and number.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/model/selitems.h"
#include "core/model/undoexec.h"
#include "tests/core/model/undofixture.h"
#include "core/lang/varstore.h"
#include "mfg/rubber/rubber.h"

// Gives rubber tests short helpers to set variables, build elements, select them and read the
// result back on top of the undo design fixture. Variables are reached by dotted path, with the
// parents defined before the value is set. Elements are sections of closed outlines found by
// number, and selections made here stay registered until TearDown frees them.
class RubberTest : public UndoDesignTest {
 protected:
  using pts = std::vector<std::pair<float, float>>;

  // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
  // recorded.
  void real(const std::string& path, float v) {
    defineparents(path);
    ASSERT_EQ(setrealvarbyname(&doc, path.c_str(), v), 1) << path;
  }
  void text(const std::string& path, const std::string& v) {
    defineparents(path);
    ASSERT_EQ(settextvarbyname(&doc, path.c_str(), v.c_str()), 1) << path;
  }
  bool has(const std::string& path) {
    const bool found = varexists(&doc, path.c_str());
    clearmsg();
    return found;
  }
  float get(const std::string& path) {
    // This value comes back if the lookup writes nothing, so a missing variable does not pass for
    // zero.
    float v = -12345;
    getrealvarbyname(&doc, path.c_str(), &v);
    clearmsg();
    return v;
  }

  // A closed outline of rule type 220 as the element of that name and number.
  zitemtree* element(zitemtree* parent, const char* name, int number, const pts& p, float dx = 0, float dy = 0) {
    zitemtree* s = addsection(parent, name, number, 1000);
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      // The modulo joins the last point to the first, which closes the outline.
      const auto& b = p[(k + 1) % p.size()];
      additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first + dx, a.second + dy, b.first + dx, b.second + dy, 220),
                  s, nullptr);
    }
    return s;
  }
  static pts box(float w, float h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}}; }
  // The child of that number, looked up afresh (joining moves nodes).
  static zitemtree* at(zitemtree* section, int number) {
    // Stays null when no section has the number. Plain items are passed over because they have no
    // header.
    zitemtree* found = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == number) found = n;
    });
    return found;
  }
  // A selection of elements by number in one section.
  zselitemref* select(zitemtree* section, std::initializer_list<int> numbers) {
    zselitemref* list = nullptr;
    zenviron e;
    initenviron(&doc, section, &e);
    for (int n : numbers) appendselitemref(makeselitemref(&e, n), &list);
    // The fixture keeps the list head for TearDown, so a test must not free the list itself.
    selections.push_back(list);
    return list;
  }
  void TearDown() override {
    for (zselitemref*& s : selections) idelselitemlst_impl(&s);
    UndoDesignTest::TearDown();
  }
  int steps() const {
    int n = 0;
    for (const zundostep* s = doc.undo.undolist; s != nullptr; s = s->next) ++n;
    return n;
  }
  std::vector<zselitemref*> selections;

  static std::vector<std::string> names(zitemtree* section) {
    std::vector<std::string> out;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(name(n));
    });
    return out;
  }

 private:
  void defineparents(const std::string& path) {
    // Defines the prefixes from the outside in, trailing dot included: "RUBT.R1.PROFIL" gives
    // "RUBT." and then "RUBT.R1.". A path without a dot defines nothing.
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
      definevarbyname(&doc, path.substr(0, dot + 1).c_str());
    clearmsg();
  }
};
