// The loop hatch command from a hatch property record.
#include <cstring>

#include "core/model/propdefaults.h"
#include "platform/base/codepage.h"
#include "tests/tools/toolsfixture.h"
#include "tools/loophatch.h"
#include "iface/overlays.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layerwarningdlg.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"
#include "iface/plotstyles.h"

namespace {

// Value initialisation zeroes whatever is not set here, so the flags and colours start at 0 and
// the texts empty. The tests rely on that and change only the fields they are about.
zhatchprops record() {
  zhatchprops r{};
  r.wid = 2.0f;
  r.angl = 45.0f;
  r.angc = 135.0f;
  r.sca = 1.0f;
  r.outl = 1;
  // The line type is held as text because the field takes either a code or a name.
  std::strcpy(r.ltype, "1");
  r.poi = 2;
  return r;
}

class LoopHatch : public ToolsTest {};

TEST_F(LoopHatch, FormsUnitsAndPattern) {
  zhatchprops r = record();
  // The argument after the record picks the form: -1 gives UPDATE, 1 KEEP and 0 KEEP FROM, while 2
  // or a null record gives an empty command.
  const std::string update = BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, -1, "(:S:U:U1,2)", "0", "0");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the command begins with this text.
  EXPECT_EQ(update.rfind("LOOPHATCH (:S:U:U1,2) UPDATE", 0), 0u) << update;
  // The expected tail is 19 characters long, so the offsets must be the last words of the command.
  EXPECT_EQ(update.substr(update.size() - 19), " OFFSET 0 OFFSET2 0") << update;
  EXPECT_NE(update.find(" WIDTH " + FormatLengthForUnits(2.0f, -1) + "*#M AT " + FormatValue(45.0f, 'D', 2)),
            std::string::npos)
      << update;
  EXPECT_NE(update.find(" TYPE 1 POI 2"), std::string::npos) << update;
  EXPECT_EQ(update.find(" SUBTYPE"), std::string::npos);
  EXPECT_EQ(update.find(" FINISH"), std::string::npos);
  EXPECT_EQ(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "").rfind("LOOPHATCH R KEEP", 0), 0u);
  EXPECT_EQ(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 0, "R", "", "").rfind("LOOPHATCH KEEP FROM R", 0), 0u);
  EXPECT_EQ(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 2, "R", "", ""), "");
  EXPECT_EQ(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 1, "R", "", ""), "");

  // Inches within 0.005 of 25.4.
  for (float u : {25.4f, 25.395f})
    EXPECT_NE(BuildLoopHatchCommand(u, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "").find("*#I AT "), std::string::npos) << u;

  // No width: neither WIDTH nor FINISH, even with the finish flag.
  r.crh = 1;
  // The finish appears while there is a width, which shows that its absence below comes from nohat
  // alone.
  EXPECT_NE(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "").find(" FINISH "), std::string::npos);
  r.nohat = 1;
  const std::string nowidth = BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  EXPECT_EQ(nowidth.find(" WIDTH "), std::string::npos);
  EXPECT_EQ(nowidth.find(" FINISH "), std::string::npos);
  r.outl = 0;
  r.stype = 3;
  r.bkopt = 1;
  // Only the first component is set. The other three keep the record's zeros and are still
  // written, giving 10 0 0 0.
  r.fcmyk[0] = 10;
  r.popt = 1;
  std::strcpy(r.pfile, "brick.pat");
  std::strcpy(r.name, "wall");
  const std::string full = BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  EXPECT_NE(full.find(" OFF SCALE "), std::string::npos) << full;
  EXPECT_NE(full.find(" FCMYK 10 0 0 0  INCLUDE 'brick.pat'  DESC 'wall' "), std::string::npos) << full;
  EXPECT_NE(full.find(" TYPE 1 POI 2 SUBTYPE 3"), std::string::npos) << full;

  // A stroke: base 2, index 1 is stroke 6.
  r.htype = 1;
  r.join = 2;
  r.ecap = 1;
  r.swid = 0.5f;
  // The stroke's colour stays 0 0 0 0 although fcmyk[0] is still 10, so it is not taken from the
  // fill.
  EXPECT_NE(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "").find(" STROKE 6 SWIDTH 0.5000*#M CMYK 0 0 0 0"),
            std::string::npos);
}

// The record's texts are the core's code page 936 bytes; the command is
// UTF-8 like every text the front end runs.
TEST_F(LoopHatch, DescriptionAndPatternFileKeepTheirCharacters) {
  zhatchprops r = record();
  r.popt = 1;
  const std::string file = qb::fromutf8("图案/砖.pat"), name = qb::fromutf8("砖墙");
  // No terminator is copied; the zeroed record supplies it. In code page 936 a Chinese character
  // takes two bytes, so the description is 4 bytes here and 6 in the UTF-8 command.
  std::memcpy(r.pfile, file.data(), file.size());
  std::memcpy(r.name, name.data(), name.size());
  const std::string text = BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  EXPECT_NE(text.find(" INCLUDE '图案/砖.pat'  DESC '砖墙' "), std::string::npos) << text;
  // A description that fills its field ends with the field.
  std::memset(r.name, 'a', sizeof r.name);
  r.nohat = 1;  // the byte after the field is not zero
  const std::string full = BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  // Reading on past the field would add the nonzero byte to the text, so the quote has to close
  // after exactly sizeof r.name letters.
  EXPECT_NE(full.find(" DESC '" + std::string(sizeof r.name, 'a') + "' "), std::string::npos) << full;
}

TEST_F(LoopHatch, LineTypeCodesAndNames) {
  zhatchprops r = record();
  std::strcpy(r.ltype, "-1");
  EXPECT_NE(BuildLoopHatchCommand(1.0f, nullptr, nullptr, nullptr, nullptr, &r, 1, "R", "", "").find(" TYPE -1 POI"), std::string::npos);
  // "-2" is no code: resolved as a name, which the design does not know.
  std::strcpy(r.ltype, "-2");
  // An unknown name falls back to type 0 and the command is still built.
  EXPECT_NE(BuildLoopHatchCommand(1.0f, nullptr, nullptr, view_->GetZDoc(), view_->GetZView(), &r, 1, "R", "", "")
                .find(" TYPE 0 POI"),
            std::string::npos);
  EXPECT_EQ(ResolveLineTypeForView(nullptr, "x"), 0);
  // By the name the hatch pages show for a type, plain or special.
  EXPECT_EQ(idefnewltype(view_->GetZDoc(), "Zip", "", -1, "0.5 1 -5 4", "1 2 3 4 5", "23.8 0.05 0 0", "ZL", ""), 41);
  clearmsg();
  // A round trip from code to shown name and back: 2 needs no definition here, 41 is the type just
  // defined.
  for (int code : {2, 41})
    EXPECT_EQ(ResolveLineTypeForView(view_, GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), code)), code) << code;
  EXPECT_EQ(ResolveLineTypeForDocument(nullptr, nullptr, nullptr, "x"), 0);
  // With the view: its layer, and the line type checked against it.
  std::strcpy(r.ltype, "1");
  const std::string withview = BuildLoopHatchCommand(1.0f, view_, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  EXPECT_NE(withview.find("LOOPHATCH R KEEP LAYER "), std::string::npos) << withview;
  // The streamed text is evaluated only when the check fails, so front() is reached only with a
  // box in the list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(LoopHatch, AWarningNotToBeShownAgainGoesOnEvenWhenCancelled) {
  const int varnish = icreateoverlay(view_->GetZDoc(), view_->GetZView(), "V", 10, 0);
  ASSERT_GT(varnish, 0);
  clearmsg();
  // The layer clause and the line type check go by the view's current layer, so the varnish layer
  // must be current before the command is built.
  SetCurrentLayer(view_, varnish, 0);
  zhatchprops r = record();  // cuts, which a varnish layer does not take
  int warnings = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* w = dynamic_cast<CLinetypeWarningDlg*>(&d);
    // Any other dialog is cancelled without being counted, so the count below covers line type
    // warnings alone.
    if (w == nullptr) return static_cast<int>(qb::kAnswerCancel);
    ++warnings;
    w->SetNoMoreWarnings(true);
    w->oncancel();
    return w->result();
  });
  const std::string command = BuildLoopHatchCommand(1.0f, view_, nullptr, nullptr, nullptr, &r, 1, "R", "", "");
  // The hook holds a reference to the local counter and must be removed before the test returns.
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(warnings, 1);
  // The cut type is kept as it was, not replaced or dropped.
  EXPECT_NE(command.find(" TYPE 1 POI"), std::string::npos) << command;
  EXPECT_FALSE(app_->LayerWarningOn());
}

}  // namespace
