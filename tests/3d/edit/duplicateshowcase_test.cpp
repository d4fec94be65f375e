// The showcase of copying a design: the tube carton, the only design of a
// document whose sections are numbered by tens, copied once. Its "dup"
// line (the copy's section name and item number and the design count) goes
// to edit.txt and the document to dup.Q3D.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../renderfixture.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"

namespace {

using DuplicateShowcase = RenderDocTest;

TEST_F(DuplicateShowcase, TheOnlyDesignCopiedTakesTheNextSectionByTens) {
  zfolddesign* a = carton();
  // Its faces' sections, as the conversion gives them.
  ASSERT_TRUE(adddessec(doc_, a));
  toggle3ddesign(doc_, a);
  zitemtree* u = findunfoldedsec(doc_);
  ASSERT_NE(u, nullptr);
  zitemtree* d1 = findsubsection(u, "D1");
  ASSERT_NE(d1, nullptr);
  ASSERT_EQ(d1->firstnum, 10);
  ASSERT_EQ(copyselection3d(doc_, 1, 150, 0, 0), 1);
  zitemtree* d2 = findsubsection(findunfoldedsec(doc_), "D2");
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->firstnum, 20);
  EXPECT_EQ(designcount(doc_), 2);
  const std::filesystem::path dir = outdir();
  EXPECT_EQ(savedesignfile(doc_, (dir / "dup.Q3D").string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  const std::filesystem::path file = dir / "edit.txt";
  std::ostringstream kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("dup\t", 0) != 0) kept << line << "\n";
  }
  kept << "dup\tD2 " << d2->firstnum << " " << designcount(doc_) << "\n";
  std::ofstream(file) << kept.str();
}

}  // namespace
