// The exported undo, hint, selection and paste services as the front end
// calls them: their results, and the default pair current after a bracket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "iface/editing.h"
#include "iface/plothints.h"
#include "iface/undo.h"
#include "korvid/context.h"

namespace {

TEST(IfaceUndo, ExportsAnswerAsTheFrontEndExpects) {
  setdefaultdocview(nullptr, nullptr);
  zdoc_tag* doc = inewtemporarydesign();
  zview_tag view{};
  iinitview(&view);

  zplothints hints;
  EXPECT_EQ(iinitplothints(&hints), &hints);
  const zsize_tag box{0, 1, 0, 1};
  EXPECT_NE(iaddplothintsextent(&hints, &box), nullptr);
  EXPECT_EQ(iclearplothints(&hints), 1);
  EXPECT_EQ(hints.extents, nullptr);

  // Nothing to redo is no failure; the pair of the call is not left current.
  EXPECT_TRUE(iexredogui(doc, &view, true, &hints));
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_EQ(igetlastpasteitem(doc, &view), 0);
  EXPECT_EQ(iDeleteZeroLength(nullptr, 1), 0);

  const std::string path = ::testing::TempDir() + "ifacedump_" + std::to_string(::getpid()) + ".txt";
  EXPECT_EQ(isavefortesting(doc, &view, path.c_str()), 1);
  EXPECT_TRUE(msgok());
  std::remove(path.c_str());

  zselitemref* list = nullptr;
  EXPECT_EQ(icopyselitemlst(&list, nullptr, 0, 0), 0);
  EXPECT_EQ(idelselitemlst(&list), &list);
  freeview(&view);
  iclosetemporarydesign(doc);
}

}  // namespace
