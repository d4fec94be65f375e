// Rule design files written by a test: a parametric design whose log holds
// the given command lines (one block each, drawn in its layer "S") and whose variables are set
// before it is saved, or a plain design of line items. The current
// document and view are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/ws/cmdlog.h"
#include "core/ws/rebuild.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

struct zruledesignvars {
  std::vector<std::pair<std::string, float>> reals;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::string> records;  // defined before the values
};

inline void writeruledesign(const std::string& file, const std::vector<std::string>& log,
                            const zruledesignvars& vars = {}, bool metric = true) {
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  zdoc_tag design{};
  zview_tag view{};
  iinitdoc_impl(&design);
  iinitview_impl(&view);
  setcurdoc(&design);
  setcurview(&view);
  newemptydoc(&design, file.c_str());
  resetdocworksection(&design, &view);  // variables need a loaded design
  design.unitscale = metric ? 1.0f : 25.4f;
  // The layers a rebuild empties and fills again.
  zitemtree* s = newtreenode();
  addsectionnode(s, "S", 100, design.rootsection);
  for (const char* n : {"D", "U"}) {
    zitemtree* sub = newtreenode();
    addsectionnode(sub, n, n[0] == 'D' ? 100 : 200, s);
  }
  auto text = [&](const std::string& n, const std::string& v) {
    definevarbyname(&design, n.c_str());
    EXPECT_TRUE(settextvarbyname(&design, n.c_str(), v.c_str())) << n;
  };
  text("UNI$", metric ? "MM" : "INCH");
  for (const std::string& r : vars.records) definevarbyname(&design, r.c_str());
  for (const auto& [n, v] : vars.reals) {
    definevarbyname(&design, n.c_str());
    EXPECT_TRUE(setrealvarbyname(&design, n.c_str(), v)) << n;
  }
  for (const auto& [n, v] : vars.texts) text(n, v);
  clearmsg();
  ienablerebuild(&design, &view);
  clearmsg();
  // A design's log starts with its units and its main layer.
  iaddundocmd_impl(&design, nullptr, kLogBlockOnly, metric ? "UNITS METRIC" : "UNITS INCH");
  iaddundocmd_impl(&design, nullptr, kLogBlockOnly, "OLD S");
  for (const std::string& l : log) iaddundocmd_impl(&design, nullptr, kLogBlockOnly, l.c_str());
  design.undo.stepopen = 0;
  design.logvalid = 1;
  design.parametric = 1;
  design.logoptimised = 1;  // the log as written
  clearmsg();
  EXPECT_EQ(savedesignfile(&design, file.c_str(), 0), 1) << file;
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&design);
  setcurdoc(keepdoc);
  setcurview(keepview);
  clearmsg();
}

// A design without a log holding the lines (x0, y0, x1, y1, rule type) in
// its top section.
struct zruledesignline {
  float x0, y0, x1, y1;
  int16_t rule;
};
inline void writeplaindesign(const std::string& file, const std::vector<zruledesignline>& lines) {
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  zdoc_tag design{};
  zview_tag view{};
  iinitdoc_impl(&design);
  iinitview_impl(&view);
  setcurdoc(&design);
  setcurview(&view);
  newemptydoc(&design, file.c_str());
  design.unitscale = 1.0f;
  int number = 100;
  for (const zruledesignline& l : lines) {
    zlineitem* item = newlinexy(l.x0, l.y0, l.x1, l.y1);
    item->itemnum = static_cast<uint16_t>(number);
    number += 100;
    item->typecode = l.rule;
    additemnode(&design, item, design.rootsection, nullptr);
  }
  design.loaded = 1;
  clearmsg();
  EXPECT_EQ(savedesignfile(&design, file.c_str(), 0), 1) << file;
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&design);
  setcurdoc(keepdoc);
  setcurview(keepview);
  clearmsg();
}
