// Property defaults and standard menus read from a design file's "PDEF."
// and "STDV." records that are missing parts, hold the wrong kinds or carry
// texts longer than the caller's fields: the reads stay inside the caller's
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/propdefaults.h"
#include "iface/propdefaults.h"
#include "iface/stdmenus.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceRecordTrees : public DesignTest {};

template <class R>
struct guarded {
  R rec;
  unsigned char guard[64];
  guarded() {
    std::memset(&rec, 0, sizeof rec);
    std::memset(guard, 0xA5, sizeof guard);
  }
  bool intact() const {
    for (unsigned char g : guard)
      if (g != 0xA5) return false;
    return true;
  }
};

TEST_F(IfaceRecordTrees, PropertyDefaults) {
  definevarbyname(&doc, "PDEF.");
  definevarbyname(&doc, "PDEF.ARR.");
  setrealvarbyname(&doc, "PDEF.ARR.SIZE", 3.0f);
  guarded<zarrowprops> arrow;
  EXPECT_EQ(irestorearrowpropdefaults(&doc, &view, &arrow.rec), 0) << "the size alone is no arrow default";
  EXPECT_TRUE(arrow.intact());

  definevarbyname(&doc, "PDEF.TEXT.");
  const std::string longname(500, 'F');
  settextvarbyname(&doc, "PDEF.TEXT.FONTN$", longname.c_str());
  settextvarbyname(&doc, "PDEF.TEXT.FONTW$", longname.c_str());
  settextvarbyname(&doc, "PDEF.TEXT.SIZE$", "big");  // a text where a number belongs is not the number
  clearmsg();
  guarded<ztextpropdefaults> text;
  EXPECT_EQ(irestoretextpropdefaults(&doc, &view, &text.rec), 0) << "SIZE is missing";
  EXPECT_TRUE(text.intact());
  EXPECT_LT(strnlen(text.rec.fontname, sizeof text.rec.fontname), sizeof text.rec.fontname);
  EXPECT_TRUE(msgok());
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceRecordTrees, StandardMenus) {
  EXPECT_EQ(inumbervqmenus(&doc), 0);
  definevarbyname(&doc, "STDV.");
  setrealvarbyname(&doc, "STDV.NMEN", 1.0f);
  definevarbyname(&doc, "STDV.M1.");
  const std::string longtitle(400, 'T');
  settextvarbyname(&doc, "STDV.M1.TIT$", longtitle.c_str());
  settextvarbyname(&doc, "STDV.M1.NVAR$", "three");
  clearmsg();
  guarded<zstdmenuinfo> info;
  igetvqmenuname(&doc, 1, &info.rec);
  EXPECT_TRUE(info.intact());
  EXPECT_LT(strnlen(info.rec.title, sizeof info.rec.title), sizeof info.rec.title);
  EXPECT_EQ(info.rec.nvar, 0);
  setcurdoc(&doc);
  setcurview(&view);
}

}  // namespace
