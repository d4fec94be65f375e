// A new metric or inch design with a view, both current, that runs command
// lines through the interface and looks its items up by number.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    gwork->execlevel = 0;
    iinitdoc_impl(&doc_);
    iinitview_impl(&view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view_);
    freedoc(&doc_);
  }
  std::string run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc_, &view_, nullptr, text.c_str(), code);
    setcurdoc(&doc_);
    setcurview(&view_);
    return std::string(code, 6);
  }
  // The item numbered n of a section (the root by default), or none.
  zitem* item(int n, zitemtree* section = nullptr) {
    zitemtree* node = nullptr;
    finditembynum(section != nullptr ? section : doc_.rootsection, n, &node);
    return node != nullptr && node->kind == TREE_LEAF ? node->item : nullptr;
  }
  zitemtree* node(int n, zitemtree* section = nullptr) {
    zitemtree* found = nullptr;
    finditembynum(section != nullptr ? section : doc_.rootsection, n, &found);
    return found;
  }
  const zgeomline* geom(int n) {
    zitem* i = item(n);
    return i != nullptr && i->type == ITEM_LINE ? &asline(i)->geom : nullptr;
  }
  const zconitem* con(int n) {
    zitem* i = item(n);
    return i != nullptr && i->type == ITEM_CONLINE ? ascon(i) : nullptr;
  }

  // Saves as file a scratch design that fill makes (current while it
  // fills), then makes the fixture's design current again.
  void savescratchdesign(const char* file, float unitscale,
                         const std::function<void(zdoc_tag& tool, zview_tag& view)>& fill) {
    zdoc_tag tool{};
    zview_tag view{};
    iinitdoc_impl(&tool);
    iinitview_impl(&view);
    setcurdoc(&tool);
    setcurview(&view);
    newemptydoc(&tool, file);
    tool.unitscale = unitscale;
    fill(tool, view);
    clearmsg();
    EXPECT_EQ(savedesignfile(&tool, file, 0), 1);
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&tool);
    setcurdoc(&doc_);
    setcurview(&view_);
    resetdocworksection(&doc_, &view_);
    clearmsg();
  }

  zdoc_tag doc_{};
  zview_tag view_{};
};
