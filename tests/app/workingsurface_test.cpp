// The working surface of a design window: clipboard, context menus, the
// view's own commands and accessors, the frame's tool bars with their
// fly-out groups and the named bar layouts.
#include <gtest/gtest.h>

#include <array>

#include "buildpaths.h"
#include "ui/props/createovldlg.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/closeups.h"
#include "app/companions.h"
#include "app/controlbars.h"
#include "app/corestreams.h"
#include "app/desdoc.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "app/print/plotselect.h"
#include "app/print/printitems.h"
#include "ui/common/controls/droplists.h"
#include "app/stagebar.h"
#include "ui/props/guipropsheet.h"
#include "core/func/docvars.h"
#include "core/style/ruledefs.h"
#include "iface/mfgtooling.h"
#include "iface/plotstyles.h"
#include "iface/ruletypes.h"
#include "platform/base/codepage.h"
#include "app/toolbarsdlg.h"
#include "app/toolmgr.h"
#include "app/appservices.h"
#include "app/bezierarcdlg.h"
#include "app/viewselection.h"
#include "iface/docvars.h"
#include "iface/designvars.h"
#include "iface/appsettings.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layersdlg.h"
#include "ui/props/layerwarningdlg.h"
#include "ui/props/propertiesovldlg.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/annotations.h"
#include "iface/selectionqueries.h"
#include "ui/controls/linetypecombo.h"
#include "ui/dialogs/setlinetypedlg.h"
#include "ui/props/specialrules.h"
#include "defaults/catalogue/specialrules.h"
#include "app/toolmemory.h"
#include "platform/qt/dialog.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/selitems.h"
#include <cstring>
#include "core/lang/message.h"
#include "iface/editing.h"
#include "iface/overlays.h"
#include "iface/viewsettings.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/hooks.h"
#include "platform/qt/menus.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "tests/platform/qt/layoutcheck.h"
#include <QPalette>

namespace {

// Encodes a solid red image of w by h pixels as a PNG held in memory. The QBuffer writes straight
// into the byte array, so no file is involved, and the vector handed back is a copy that outlives
// both. The red value of 200 matters: the round trip through packed bitmaps looks for it in the
// decoded picture.
std::vector<uint8_t> pngbytes(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 30, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Searches a menu tree depth first for a command id. Popups and separators do not match even when
// their id equals the one asked for, but the entries nested in an item are searched whatever its
// kind. The result points into the vector given and lives no longer than its elements; an id found
// nowhere gives null.
const qb::menuitem* finditem(const std::vector<qb::menuitem>& items, uint32_t id) {
  for (const qb::menuitem& m : items) {
    if (m.kind != qb::menuitemkind::popup && m.kind != qb::menuitemkind::separator && m.id == id) return &m;
    if (const qb::menuitem* f = finditem(m.items, id)) return f;
  }
  return nullptr;
}

// Starts the whole application for a test, opens one design and draws a closed rectangle of 100 by
// 50 units in it. Message boxes, popup menus and design commands are caught by hooks and kept in
// boxes_, menus_ and ran_, so a test can act as the user and then read what would have been shown
// or run. Much of what is hooked here is global, which is why TearDown takes it back.
class WorkingSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers OK at once instead of opening a box, so no test blocks here. A test that expects
    // silence checks that boxes_ is empty. Only the text is kept; a test that also needs the
    // caption puts its own hook in place.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setpopupmenuhook([this](const qb::menubar& menu, qb::winpoint) {
      // The answer 0 stands for a menu closed without a choice: a right click records its menu and
      // runs nothing. The close-up test answers with a command id instead and sees that command
      // carried out.
      menus_.push_back(menu);
      return 0u;
    });
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    // app_ is created before the first ASSERT that could end the set-up. GoogleTest runs TearDown
    // even after a fatal failure in SetUp, and TearDown uses app_ without asking whether it
    // exists.
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    // From here time stands still unless a test moves it with clock_.advance. The palette test
    // needs this to hold a button for exactly 150 or 250 ms.
    qb::desk::setclock(&clock_);
    clock_.advance(10000);
    CKMDoc* doc = app_->NewDocumentFile();
    ASSERT_NE(doc, nullptr);
    view_ = dynamic_cast<CKMView*>(doc->views()[0]);
    ASSERT_NE(view_, nullptr);
    // Each command after the first goes on from the end of the one before, so the four draw (0,0)
    // to (100,0) to (100,50) to (0,50) and back to (0,0). The order therefore matters. The value
    // -1 in failed cannot be mistaken for the success value 0 if a command leaves it unwritten.
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) {
      int failed = -1;
      view_->RunCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    view_->SetWindowSize(800, 600);
    // The window gets its size before the drawing is fitted to it. Tests that turn world points
    // into pixels, such as pixelof(50, 0) for the middle of the bottom side, rest on the mapping
    // set up here.
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    qb::desk::setclipboard({});
    // Installed last, so the commands that drew the rectangle are not in ran_ and a test may
    // assert that it is empty. The observer is a static of CGeometryMgr, not a member of this
    // view's manager.
    CGeometryMgr::CommandObserver() = [this](const std::string& t) { ran_.push_back(t); };
  }
  void TearDown() override {
    // The observer holds a pointer to this fixture, while the static it sits in outlives the test.
    // Left in place, it would be called with a destroyed fixture by the next design that runs a
    // command.
    CGeometryMgr::CommandObserver() = nullptr;
    app_->ExitInstance();
    app_.reset();
    // The clock hook points at the member clock_, so it has to go before the fixture does. It goes
    // after the application, which has used that clock since SetUp.
    qb::desk::setclock(nullptr);
    resetcorestart();
    // Runs what is still queued once the application is gone, while the box and menu hooks are in
    // place, so that nothing left in the queue reaches the next test.
    qb::desk::pumpmessages();
    ResetStageRecords();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setpopupmenuhook(nullptr);
    clearmsg();
  }
  // Packs a client point the way a mouse message carries it: x in the low 16 bits, y above them.
  // For (140, 100) the result is 0x0064008C. The mask keeps a negative x, as in the press at (-5,
  // -5), from spilling its sign bits into y.
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  void rightclick(int x, int y) {
    // A right click is the pair of both messages at the same point; the release carries no button
    // flag, as the button is up by then.
    view_->sendmessage(qb::kMsgRButtonDown, qb::kButtonRight, at(x, y));
    view_->sendmessage(qb::kMsgRButtonUp, 0, at(x, y));
  }
  qb::winpoint pixelof(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    // The casts cut towards zero, so a pixel can be off by a fraction. Comparisons of pixel
    // distances built on this allow one pixel of difference.
    return qb::winpoint{static_cast<int>(d.x), static_cast<int>(d.y)};
  }
  bool ran(const std::string& start) const {
    // Despite the parameter's name the text may stand anywhere in a command. So ran("GRAIN 1") is
    // also true for "GRAIN 1 ROTATE", and a test that must tell the two apart asks for "ROTATE" as
    // well.
    return std::any_of(ran_.begin(), ran_.end(), [&](const std::string& t) { return t.find(start) != std::string::npos; });
  }
  qb::desk::ManualClock clock_;
  // ran_ grows over the whole test. Tests clear it just before the step they look at, so that a
  // match cannot come from an earlier command.
  std::vector<std::string> boxes_, ran_;
  std::vector<qb::menubar> menus_;
  std::unique_ptr<CKMApp> app_;
  // Borrowed from the first document's list of views. The fixture does not delete it, and it must
  // not be used once app_ is reset.
  CKMView* view_ = nullptr;
};

TEST_F(WorkingSurface, CopyThenPasteInOneDocumentPastesTheNewSection) {
  zdoc_tag* doc = view_->GetZDoc();
  view_->OnSelectAll();
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  // The number of the last paste item tells whether a block was read into the design. The copy
  // raises it by one. The paste that follows must leave it there, because the design already holds
  // the block; reading the clipboard again would make it before + 2.
  const int before = igetlastpasteitem(doc, view_->GetZView());
  view_->OnEditCopy();
  // Other programs get a picture, this one its workspace block.
  EXPECT_TRUE(qb::desk::clipboardhas(qb::desk::kClipPicture));
  EXPECT_TRUE(qb::desk::clipboardhas(kClipboardWorkspace));
  EXPECT_FALSE(qb::desk::clipboardhas(qb::desk::kClipBitmap));
  EXPECT_TRUE(ran("copyd ")) << "the copy is a command of the design";
  EXPECT_EQ(igetlastpasteitem(doc, view_->GetZView()), before + 1);
  // Drops the copy's own commands, so that the match below can only come from the paste.
  ran_.clear();
  view_->OnEditPaste();
  EXPECT_EQ(igetlastpasteitem(doc, view_->GetZView()), before + 1) << "the block was not read again";
  // Two spellings are accepted: the paste logged through loggeom or run as a command of its own.
  // Either way it has to name the block before + 1, the one the copy made.
  EXPECT_TRUE(ran("loggeom 'pasted " + std::to_string(before + 1)) || ran("paste " + std::to_string(before + 1)))
      << (ran_.empty() ? std::string("nothing ran") : ran_.front());
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty()) << "the pasted items are selected";
  EXPECT_EQ(view_->GetCurrentToolId(), 25526) << "and the move tool takes them";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WorkingSurface, ABitmapAloneIsPlacedAndPastedAndDamagedImagesChangeNothing) {
  zdoc_tag* doc = view_->GetZDoc();
  const int before = igetlastpasteitem(doc, view_->GetZView());
  // The bitmap entry starts like a PNG but ends after six bytes, and the other entry has a format
  // name of no use here. Paste is still offered, since a bitmap is present; the attempt then has
  // to leave both the paste item number and ran_ untouched.
  qb::desk::setclipboard({{"junk", {1, 2, 3}}, {qb::desk::kClipBitmap, {0x89, 'P', 'N', 'G', 0, 1}}});
  EXPECT_TRUE(view_->IsPasteAvailable());
  view_->OnEditPaste();
  EXPECT_EQ(igetlastpasteitem(doc, view_->GetZView()), before);
  EXPECT_TRUE(ran_.empty());
  qb::desk::setclipboard({{qb::desk::kClipBitmap, pngbytes(12, 8)}});
  view_->OnEditPaste();
  // Here the paste itself raises the number, unlike pasting a block copied in the same design,
  // where the copy had already done so.
  EXPECT_EQ(igetlastpasteitem(doc, view_->GetZView()), before + 1);
  EXPECT_TRUE(ran("loggeom 'pasted " + std::to_string(before + 1)) || ran("paste " + std::to_string(before + 1)));
  // The picture went in at the view's pixel (5, 5).
  view_->GetViewSelection()->Clear(false);
  qb::desk::setclipboard({});
  EXPECT_FALSE(view_->IsPasteAvailable());
}

TEST_F(WorkingSurface, ASinglePictureCopiesAsABitmapAndPngsRoundTripThroughPackedBitmaps) {
  std::vector<uint8_t> dib;
  // imagetodib turns the PNG into a packed bitmap and dibtopng turns it back. Size and colour are
  // checked on the decoded result, with (4, 2) the far corner of the 5 by 3 image, so a lost row
  // or column would show.
  ASSERT_TRUE(qb::desk::imagetodib(pngbytes(5, 3), &dib));
  const std::vector<uint8_t> png = qb::desk::dibtopng(dib);
  QImage back;
  ASSERT_TRUE(back.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(back.width(), 5);
  EXPECT_EQ(back.height(), 3);
  EXPECT_EQ(qRed(back.pixel(4, 2)), 200);
  // Damaged packed bitmaps and oversized images are refused.
  std::vector<uint8_t> cut(dib.begin(), dib.begin() + 20);
  // Twenty bytes are fewer than the 40 of a bitmap info header, so no complete header can be read.
  // The answer is an empty vector.
  EXPECT_TRUE(qb::desk::dibtopng(cut).empty());
  // The first byte belongs to the header's own size field. Changing it makes the header's length
  // wrong while the pixel data stays whole.
  dib[0] = 0xFF;
  EXPECT_TRUE(qb::desk::dibtopng(dib).empty());
  // One pixel wider than the limit is enough for a refusal. The output still holds the damaged
  // bitmap from the step above and must come back empty, so that a caller who ignores the answer
  // does not go on with old data.
  EXPECT_FALSE(qb::desk::imagetodib(pngbytes(qb::desk::kClipImageLimit + 1, 1), &dib));
  EXPECT_TRUE(dib.empty());
  view_->OnCopyAsBitmap();
  // This command offers the bitmap format and no picture, the reverse of OnEditCopy, which puts a
  // picture and the workspace block on the clipboard and no bitmap.
  EXPECT_TRUE(qb::desk::clipboardhas(qb::desk::kClipBitmap));
  EXPECT_FALSE(qb::desk::clipboardhas(qb::desk::kClipPicture));
}

TEST_F(WorkingSurface, ABitmapCopyIsTheSelectionCentredOnTheWindowColourInBlack) {
  // The foreground colour slot, read by borrowing it and putting it back.
  auto foreground = [] {
    // Setting the slot hands its former value back through the argument, and clearing with that
    // value restores it. Both calls are needed: after the first one alone the slot would stay
    // changed, and the comparison at the end of the test would measure this helper instead of the
    // copy.
    int slot = 0;
    isetbitmapcolors(&slot);
    iclearbitmapcolors(slot);
    return slot;
  };
  const int foregroundbefore = foreground();
  view_->OnSelectAll();
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  // A line inside the selected rectangle but not selected stays out of
  // the picture.
  int failed = -1;
  view_->RunCommand("FROM 10,10 TO 90,40", &failed);
  ASSERT_EQ(failed, 0);
  // Guards the premise of the test: running the command for the extra line must have left the
  // rectangle selected, or the picture checks would prove nothing.
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  zwnddata_tag* data = view_->GetWndData();
  // The mapping is kept by value, because the copy draws through the same window data. At the end
  // it is compared byte by byte with what the view holds then.
  const ztransform_tag before = data->transform;
  view_->OnCopyAsBitmap();
  std::vector<uint8_t> png;
  ASSERT_TRUE(qb::desk::clipboardget(qb::desk::kClipBitmap, &png));
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  // As large as the rectangle is on the screen.
  const qb::winpoint a = pixelof(0, 50), b = pixelof(100, 0);
  // World y points up and pixel y points down, so (0, 50) is the top left corner and (100, 0) the
  // bottom right one, which makes both differences positive. The slack of one pixel covers the
  // truncation in pixelof.
  EXPECT_NEAR(picture.width(), b.x - a.x, 1);
  EXPECT_NEAR(picture.height(), b.y - a.y, 1);
  // Asked of the palette instead of taken as white, so the ink counts also hold under a dark
  // colour scheme.
  const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), window) << "inside the rectangle";
  // Its four sides along the picture's edges, and nothing else drawn.
  auto inkin = [&](int x0, int y0, int x1, int y1) {
    // Both ends of the box belong to it, and the box is clamped to the picture, so bounds outside
    // the image count nothing instead of reading past it.
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(picture.height() - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(picture.width() - 1, x1); ++x)
        n += picture.pixelColor(x, y) != window ? 1 : 0;
    return n;
  };
  const int w = picture.width(), h = picture.height();
  // A band three pixels wide is searched along the middle half of the side. A line one pixel thick
  // fills about h / 2 pixels there, which is above h / 3, while a missing side gives next to
  // nothing. The band allows for a side that lies a pixel or two in from the edge.
  EXPECT_GT(inkin(0, h / 4, 2, 3 * h / 4), h / 3) << "left side";
  EXPECT_GT(inkin(w - 3, h / 4, w - 1, 3 * h / 4), h / 3) << "right side";
  EXPECT_GT(inkin(w / 4, 0, 3 * w / 4, 2), w / 3) << "top";
  EXPECT_GT(inkin(w / 4, h - 3, 3 * w / 4, h - 1), w / 3) << "bottom";
  // Everything more than three pixels from the edges has to be blank. The unselected line from
  // (10, 10) to (90, 40) would cross this area, so a copy of all that is visible would fail here.
  EXPECT_EQ(inkin(3, 3, w - 4, h - 4), 0);
  // The window is left as it was.
  EXPECT_EQ(data->dc, nullptr);
  EXPECT_EQ(data->width, 800);
  EXPECT_EQ(data->height, 600);
  EXPECT_EQ(std::memcmp(&data->transform, &before, sizeof before), 0);
  // The foreground slot the copy borrowed for its black is handed back.
  EXPECT_EQ(foreground(), foregroundbefore);
  EXPECT_NE(foreground(), -100);
}

TEST_F(WorkingSurface, RenderingIntoAnotherContextDrawsTheAreaAndLeavesTheWindowAlone) {
  zwnddata_tag* data = view_->GetWndData();
  qb::desk::QtDC dc(800, 600, qb::rgbcolor(255, 255, 255));
  int inked = 0;
  auto count = [&] {
    // The mask drops the alpha byte: a pixel counts as ink when its red, green or blue differs
    // from the white the context was filled with.
    const QImage img = dc.image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return n;
  };
  view_->RenderToDC(&dc, 0, 0, 800, 600);
  inked = count();
  // This count is the measure for the rest of the test. The bound of 500 is modest: an outline
  // twice as wide as high can reach about 800 by 400 pixels in this window, some 2400 pixels
  // round.
  EXPECT_GT(inked, 500);
  // Only the left half: the window's size for the drawing is the area's.
  dc.fillrect(qb::dcrect{0, 0, 800, 600}, qb::rgbcolor(255, 255, 255));
  view_->RenderToDC(&dc, 0, 0, 400, 600);
  const int half = count();
  // The left half holds one upright side and half of the top and the bottom, about half the ink of
  // the whole. The bounds of a quarter and three quarters leave room for line thickness and for
  // where the fit puts the drawing.
  EXPECT_GT(half, inked / 4);
  EXPECT_LT(half, inked * 3 / 4);
  EXPECT_EQ(data->width, 800);
  EXPECT_EQ(data->height, 600);
  EXPECT_EQ(data->dc, nullptr);
  // A section given is drawn instead (another design's single line); the
  // view keeps its own.
  CKMDoc* other = app_->NewDocumentFile();
  ASSERT_NE(other, nullptr);
  auto* otherview = dynamic_cast<CKMView*>(other->views()[0]);
  int failed = -1;
  otherview->RunCommand("FROM 0,0 TO 100,0", &failed);
  ASSERT_EQ(failed, 0);
  dc.fillrect(qb::dcrect{0, 0, 800, 600}, qb::rgbcolor(255, 255, 255));
  // Kept by value for two purposes: to show that drawing another design's section leaves the view
  // bound to its own, and to bind the view again after it has been unbound by hand below.
  const zenviron env = view_->GetZView()->workenv;
  // The last argument names the section to draw, here that of the second design, through the first
  // view's mapping.
  view_->RenderToDC(&dc, 0, 0, 800, 600, nullptr, otherview->GetZView()->workenv.node);
  const int line = count();
  EXPECT_GT(line, 20);
  // One line of 100 units against an outline of 300 gives about a third of the ink, so less than
  // half proves that the view's own rectangle was not drawn as well.
  EXPECT_LT(line, inked / 2);
  EXPECT_EQ(view_->GetZView()->workenv.node, env.node);
  dc.fillrect(qb::dcrect{0, 0, 800, 600}, qb::rgbcolor(255, 255, 255));
  // An unbound view draws nothing either.
  view_->GetZView()->workenv.node = nullptr;
  view_->RenderToDC(&dc, 0, 0, 800, 600);
  EXPECT_EQ(count(), 0);
  // Binds the view again before the last drawing, whose ink must equal the first count exactly.
  // The view also has to be bound when the fixture shuts the application down.
  view_->GetZView()->workenv = env;
  view_->RenderToDC(&dc, 0, 0, 800, 600);
  EXPECT_EQ(count(), inked);
}

TEST_F(WorkingSurface, RightClicksOpenTheMenuOfWhatLiesUnderTheCursor) {
  // The context menus go with the stage's default tool. The end of this test shows the other case:
  // under another tool a right click brings this tool back and opens nothing.
  ASSERT_EQ(view_->GetCurrentToolId(), 25520);
  // Empty space: the view's menu, its background checked, no Paste.
  rightclick(2, 2);
  ASSERT_EQ(menus_.size(), 1u);
  const qb::menuitem* white = finditem(menus_[0].items, 28382);
  ASSERT_NE(white, nullptr);
  // Compares the check mark with the background in force, not with a fixed answer, so the test
  // does not depend on which background a new view starts with.
  EXPECT_EQ(white->checked, view_->GetBackgroundIndex() == 4);
  // SetUp emptied the clipboard, which is why the Paste entry is missing here and present in the
  // second menu.
  EXPECT_EQ(finditem(menus_[0].items, 57637), nullptr);
  EXPECT_EQ(view_->GetContextMenuFlag(), 1);
  // Over an item: it is picked and the item menu opens, Paste kept while
  // the clipboard has something.
  qb::desk::setclipboard({{qb::desk::kClipBitmap, pngbytes(2, 2)}});
  const qb::winpoint p = pixelof(50, 0);
  rightclick(p.x, p.y);
  ASSERT_EQ(menus_.size(), 2u);
  EXPECT_NE(finditem(menus_[1].items, 26146), nullptr);
  EXPECT_NE(finditem(menus_[1].items, 57637), nullptr);
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  EXPECT_EQ(view_->GetViewSelection()->Kind(), 1);
  // The menu's command takes the flag over.
  view_->OnEditCopy();
  // The two flags hand over to each other: opening the menu sets the first, running a command such
  // as the copy clears it and sets the second, and the next mouse move clears that one too.
  EXPECT_EQ(view_->GetContextMenuFlag(), 0);
  EXPECT_EQ(view_->GetContextCommandFlag(), 1);
  // The next move over the view ends the menu's command.
  view_->sendmessage(qb::kMsgMouseMove, 0, at(3, 3));
  EXPECT_EQ(view_->GetContextCommandFlag(), 0);
  EXPECT_EQ(view_->GetContextMenuFlag(), 0);
  EXPECT_EQ(view_->GetCurrentToolId(), 25520);
  // Another tool: back to the stage's default tool, no menu.
  ASSERT_TRUE(view_->SelectTool(25541));
  rightclick(2, 2);
  EXPECT_EQ(menus_.size(), 2u);
  EXPECT_EQ(view_->GetCurrentToolId(), 25520);
}

TEST_F(WorkingSurface, BackgroundCommandsColourTheViewAndItsUpdatesCheckTheChoice) {
  view_->OnBackgroundCommand(28383);
  EXPECT_EQ(view_->BackgroundColor(), 0x000000u);
  EXPECT_EQ(view_->GetBackgroundIndex(), 1);
  // Two update objects with different ids ask about the same state. Checking both shows that the
  // mark moves to the chosen background instead of being added to it.
  qb::desk::CommandUI black(28383), white(28382);
  view_->OnUpdateBackgroundCommand(black);
  view_->OnUpdateBackgroundCommand(white);
  EXPECT_EQ(black.check(), 1);
  EXPECT_EQ(white.check(), 0);
  view_->OnBackgroundCommand(28382);
  EXPECT_EQ(view_->BackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(GetKMApp()->GetScreenBackground(), 0xFFFFFFu) << "windows made later take it";
}

TEST_F(WorkingSurface, ViewAccessorsAndUpdateHandlers) {
  // The window's extent through the identity.
  view_->SetWindowSize(100, 50);
  view_->GetWndData()->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  // The expected values give 0.29 world units to a pixel: 100 pixels across make 29 and 50 pixels
  // down make 14.5. The extent starts at 0, 0 because the mapping adds no offset.
  const CFRect e = view_->GetViewExtent();
  EXPECT_FLOAT_EQ(e.left, 0);
  EXPECT_FLOAT_EQ(e.bottom, 0);
  EXPECT_FLOAT_EQ(e.right, 29);
  EXPECT_FLOAT_EQ(e.top, 14.5f);
  // Layer lists read positions of the order table.
  const int order[6] = {10, 11, 12, 13, 14, 15};
  uint8_t flags[101];
  // Filled with ones first, so a parser that sets flags without clearing the rest would be caught.
  // The array has 101 places because the number 100 is itself a valid index.
  std::fill(std::begin(flags), std::end(flags), 1);
  // Positions count from 1: " 2 5" picks order[1] = 11 and order[4] = 14. The leading blank does
  // no harm.
  ParseLayerList(flags, 100, order, 6, " 2 5");
  for (int k = 0; k <= 100; ++k) EXPECT_EQ(flags[k], k == 11 || k == 14 ? 1 : 0) << k;
  // Of these five entries only the 3 is usable and gives order[2] = 12. The positions 0, -1 and 7
  // lie outside 1 to 6 and the x is no number; they are passed over without ending the reading, or
  // the 3 at the end would be lost.
  ParseLayerList(flags, 100, order, 6, "0 7 x -1 3");
  for (int k = 0; k <= 100; ++k) EXPECT_EQ(flags[k], k == 12 ? 1 : 0) << k;
  // Picking over empty space with clear first clears and answers false.
  view_->OnSelectAll();
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  EXPECT_FALSE(view_->SelectAtPointEx(CCoord(5000, 5000), 1.0f, nullptr, true, true));
  EXPECT_TRUE(view_->GetViewSelection()->IsEmpty());
  // Undo follows the document's steps; the selection items their kinds.
  qb::desk::CommandUI undo(57643), del(26146), redo(57644);
  view_->OnUpdateUndo(undo);
  view_->OnUpdateEditSelection(del);
  view_->OnUpdateRedoCommands(redo);
  // Compared with the design's own count of steps, so the check holds whether or not drawing the
  // rectangle left steps to undo.
  EXPECT_EQ(undo.enabled(), igetnumundos(view_->GetZDoc()) > 0);
  // The pick into empty space just above cleared the selection, which is why the command on
  // selected items is greyed.
  EXPECT_FALSE(del.enabled());
  EXPECT_FALSE(redo.enabled());
  EXPECT_EQ(view_->GetToolBarProfileKey(), "Toolbars Design Save\\Toolbars Design");
  // Bezier to arcs without Beziers opens nothing.
  view_->OnBezierToArcs();
  EXPECT_TRUE(boxes_.empty());
}

// Bezier to arcs converts every Bezier of the design, not what the view
// has selected, and leaves the selection as it was.
TEST_F(WorkingSurface, BezierToArcsConvertsEveryBezierOfTheDesign) {
  int failed = -1;
  // The rectangle's lines are items 1 to 4, so this Bezier becomes item 5, the number the
  // converted command has to name.
  view_->RunCommand("BEZIER FROM 0,0 TO 10,0 CONTROL1 0,5 CONTROL2 10,-5", &failed);
  ASSERT_EQ(failed, 0);
  CViewSelection* selection = view_->GetViewSelection();
  selection->SetKind(1);
  // Selects a straight side on purpose. A conversion working on the selection would then name item
  // 1 or find no Bezier at all.
  selection->SetFromText("(:,1)", nullptr);
  std::string before;
  selection->GetText(&before);
  int gaps = 0;
  // Plays the user for each dialog that opens and counts those asking for the gap. The hook stays
  // until it is taken out, so it is removed as soon as the command returns.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    gaps += dynamic_cast<CBezierArcParamsDlg*>(&d) != nullptr ? 1 : 0;
    return qb::kAnswerOk;
  });
  view_->OnBezierToArcs();
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(gaps, 1);
  std::vector<std::string> converted;
  for (const std::string& t : ran_)
    if (t.find("rivuda5 gap ") != std::string::npos) converted.push_back(t);
  // One command has to convert the Bezier. The failure text prints the last command that ran, as
  // an empty list of matches says nothing about the reason.
  ASSERT_EQ(converted.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(converted[0].find("trans (:,5) rivuda5 gap "), std::string::npos) << converted[0];
  std::string after;
  selection->GetText(&after);
  EXPECT_EQ(after, before);
}

// ---- bars

TEST(ControlBars, TableDockRecordsAndTheStore) {
  // Index 11 is still in the table. The indexes 12 and -1 lie outside it and both fall back to bar
  // 25401 instead of reading past the table's ends.
  EXPECT_EQ(BarIdOfIndex(11), 25413);
  EXPECT_EQ(BarIdOfIndex(12), 25401);
  EXPECT_EQ(BarIdOfIndex(-1), 25401);
  for (int i = 0; i < kBarCount; ++i) EXPECT_EQ(BarIndexOfId(BarIdOfIndex(i)), i);
  EXPECT_EQ(BarIndexOfId(25410), 6);
  // The order within the group is the order of the palette's cells. The palette test relies on it
  // when it releases over the third cell and expects command 25545.
  EXPECT_EQ(BarGroups(8)[2], (std::vector<uint32_t>{25544, 25546, 25545}));
  EXPECT_EQ(BarStripImage(25401), 12711u);
  EXPECT_FALSE(qb::res::image(12711).empty()) << "every table bar has its strip";

  DockRecord r;
  // No field is left at a value that might be its default, and x is negative, so a field dropped
  // or swapped in the text form would show in the comparison.
  r.id = 25402, r.visible = false, r.side = DockSide::left, r.row = 1, r.offset = 30, r.x = -5, r.y = 7;
  DockRecord back;
  ASSERT_TRUE(ParseDockRecord(DockRecordText(r), &back));
  EXPECT_EQ(DockRecordText(back), DockRecordText(r));
  // Each text breaks one rule: nothing at all, too few fields, a side of 9, a visible flag of 2,
  // an eighth field, an id that is no number, an offset of -4, an id of -1, and a last field too
  // large for an int. A negative x, as in the record above, is allowed.
  for (const char* bad : {"", "25402", "25402 1 9 0 0 0 0", "25402 2 0 0 0 0 0", "25402 1 0 0 0 0 0 8", "x 1 0 0 0 0 0",
                          "25402 1 0 0 -4 0 0", "-1 1 0 0 0 0 0", "25402 1 0 0 0 0 99999999999"}) {
    // The id 77 marks the record, so that a parser which writes the id first and fails later is
    // found out.
    DockRecord out;
    out.id = 77;
    EXPECT_FALSE(ParseDockRecord(bad, &out)) << bad;
    EXPECT_EQ(out.id, 77) << "nothing half read";
  }

  CDockStore store;
  std::vector<std::string> written;
  auto write = [&](const std::string& n, const std::vector<DockRecord>&) { written.push_back(n); };
  store.Save("A", {r});
  store.Save("B", {});
  store.Save("A", {r, r});
  // Saving a name again replaces its records and moves the name to the end: A, B, A leaves B, A,
  // with two records under A.
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(store.Find("A")->size(), 2u);
  // Flush hands over the layouts changed since the last flush and returns how many there were: two
  // at first, then none, then one after B is saved again. Saving therefore costs nothing in the
  // settings until a flush.
  EXPECT_EQ(store.Flush(write), 2);
  EXPECT_EQ(store.Flush(write), 0) << "only what changed since";
  store.Save("B", {r});
  EXPECT_EQ(store.Flush(write), 1);
  EXPECT_EQ(written.back(), "B");
}

TEST_F(WorkingSurface, ABarDockedBesideAnotherRunsOnInItsRow) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* view = frame->GetBarById(25401);
  CFlyOutToolBar* edit = frame->GetBarById(25407);
  CFlyOutToolBar* geometry = frame->GetBarById(25402);
  CFlyOutToolBar* dims = frame->GetBarById(25403);
  for (CFlyOutToolBar* b : {view, edit, geometry, dims}) frame->ShowControlBar(b->BarId(), true);
  // Along the top: in View's row, starting 5 pixels before its end (the
  // row then puts it right after View).
  view->SetDock(DockSide::top, 2, 40);
  frame->DockBarBeside(view, edit);
  EXPECT_EQ(edit->Side(), DockSide::top);
  EXPECT_EQ(edit->Row(), 2);
  // The offset asked for lies five pixels inside the View bar. The layout then moves the bar clear
  // of its neighbour, so the window positions checked next differ from this stored offset.
  EXPECT_EQ(edit->Offset(), view->PlacedAlong() + view->BarSize(false).x - 5);
  qb::winrect v = view->windowrect(), e = edit->windowrect();
  EXPECT_EQ(e.top, v.top);
  EXPECT_EQ(e.left, v.right);
  // At the left: below Geometry in its column.
  geometry->SetDock(DockSide::left, 1, 0);
  frame->DockBarBeside(geometry, dims);
  EXPECT_EQ(dims->Side(), DockSide::left);
  EXPECT_EQ(dims->Row(), 1);
  const qb::winrect g = geometry->windowrect(), d = dims->windowrect();
  EXPECT_EQ(d.left, g.left);
  EXPECT_EQ(d.top, g.bottom);
  // Beside a floating bar, or one at the bottom, the second stays put.
  frame->FloatBar(25401, qb::winpoint{frame->windowrect().left + 50, frame->windowrect().top + 50});
  frame->DockBarBeside(view, edit);
  EXPECT_EQ(edit->Side(), DockSide::top);
  EXPECT_EQ(edit->Row(), 2);
  // The bottom is refused as a place to run on from, just like a floating neighbour: the Edit bar
  // has to keep the side it had.
  view->SetDock(DockSide::bottom, 0, 0);
  frame->DockBarBeside(view, edit);
  EXPECT_EQ(edit->Side(), DockSide::top);
  // Neither a missing neighbour nor a bar beside itself may move anything or fail. The default
  // layout that follows puts Edit right after View again.
  frame->DockBarBeside(nullptr, edit);
  frame->DockBarBeside(view, view);
  frame->ApplyDefaultLayout();
  v = view->windowrect(), e = edit->windowrect();
  EXPECT_EQ(e.top, v.top);
  EXPECT_EQ(e.left, v.right);
}

TEST_F(WorkingSurface, TheFrameMeasuresItsFirstBarAndShowsTheViewMode) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* first = frame->GetBarByIndex(0);
  frame->ShowControlBar(25401, true);
  // The same bar is measured lying and standing, because length and thickness swap their meaning
  // with the side.
  for (DockSide side : {DockSide::top, DockSide::left}) {
    first->SetDock(side, 0, 0);
    frame->LayoutBars();
    const qb::winrect r = first->windowrect();
    // An empty window rectangle would make the sums below agree without meaning anything.
    ASSERT_GT(r.bottom - r.top, 0);
    int thickness = -1;
    // The overhead is the part of a bar's length not taken by its buttons. For a bar along the top
    // that is its width less the number of groups times the button width; for one at the left it
    // is the height less that number times the button height. The thickness comes back through the
    // pointer.
    const int overhead = frame->GetBarOverhead(&thickness);
    const int buttons = static_cast<int>(first->GroupCount());
    if (side == DockSide::top) {
      EXPECT_EQ(thickness, r.bottom - r.top);
      EXPECT_EQ(overhead, r.right - r.left - buttons * first->ButtonWidth());
    } else {
      EXPECT_EQ(thickness, r.right - r.left);
      EXPECT_EQ(overhead, r.bottom - r.top - buttons * first->ButtonHeight());
      // The reverse calculation: buttons and overhead together give the full length of the bar
      // again.
      EXPECT_EQ(CMainFrame::GetBarLength(first, overhead), r.bottom - r.top);
    }
  }
  // Without a bar the length is 0, not the overhead that was passed in.
  EXPECT_EQ(CMainFrame::GetBarLength(nullptr, 7), 0);
  frame->Set3DViewModeImage(3);
  EXPECT_EQ(frame->GetBarById(25437)->ImageShift(27955), 3);
  frame->Set3DViewModeImage(0);
  frame->ApplyDefaultLayout();
}

TEST_F(WorkingSurface, ALayerMadeFromTheViewIsNamedOnTheStageBar) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  const std::string before = bar->LayerText();
  // Plays the user in the layer dialog: selects the row of class 8, types a name and presses OK.
  // If the dialog refuses the OK it has not ended, and the hook answers Cancel, so a refusal
  // cannot pass for success. Other tests here use the same pattern with other rows.
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& c = static_cast<CCreateOvlDlg&>(d);
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == 8) c.SelectRow(static_cast<int>(r));
    c.SetName("印刷层甲");
    c.onok();
    return c.ended() ? c.result() : static_cast<int>(qb::kAnswerCancel);
  });
  EXPECT_EQ(view_->CreateLayer(0, 0, 0), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_NE(bar->LayerText(), before);
  EXPECT_EQ(bar->LayerText(), "印刷层甲") << "the new layer is the current one";
}

TEST_F(WorkingSurface, TheCreateLayerMenuCommandOpensTheLayerDialogAtItsOwnPlace) {
  view_->onactivateview(true, view_, nullptr);
  int created = 0, other = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // Any other dialog is counted and cancelled, so the checks below can tell a wrong dialog from
    // a missing one. The comma expression does both in one statement.
    if (dynamic_cast<CCreateOvlDlg*>(&d) == nullptr) return ++other, static_cast<int>(qb::kAnswerCancel);
    auto& c = static_cast<CCreateOvlDlg&>(d);
    ++created;
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == 8) c.SelectRow(static_cast<int>(r));
    c.SetName("菜单层");
    c.onok();
    return c.ended() ? c.result() : static_cast<int>(qb::kAnswerCancel);
  });
  // The current layer's number is taken before the command. Comparing it afterwards shows that the
  // new layer was made current without assuming which number it gets.
  const int before = view_->GetZDoc()->curoneup;
  view_->oncmdmsg(26099, 0, nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(other, 0);
  EXPECT_NE(view_->GetZDoc()->curoneup, before) << "the new layer is the current one";
}

TEST_F(WorkingSurface, TheStageBarShowsTheLineTypeTheCurrentLayerSwitchesTo) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& c = static_cast<CCreateOvlDlg&>(d);
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == 10) c.SelectRow(static_cast<int>(r));
    c.SetName("上光");
    c.onok();
    return c.ended() ? c.result() : static_cast<int>(qb::kAnswerCancel);
  });
  ASSERT_EQ(view_->CreateLayer(0, 0, 0), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  const int varnish = view_->GetZDoc()->curoneup;
  ASSERT_GT(varnish, 0);
  // The walk starts on the main design with type 1, so both directions can be seen: going to the
  // varnish layer turns 1 into 85, and coming back restores 1.
  SetCurrentLayer(view_, 0, 1);
  SetCurrentLineType(view_, 1);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  ASSERT_NE(types, nullptr);
  SetCurrentLayer(view_, varnish, 1);
  EXPECT_EQ(CurrentLineType(view_), 85) << "cuts on a varnish layer become varnish";
  // Checked before it is used as an index, as a list without a selection gives a negative number.
  ASSERT_GE(types->getcursel(), 0);
  EXPECT_EQ(types->TypeAt(types->getcursel()), 85) << "the bar's list shows the type lines are drawn with";
  SetCurrentLayer(view_, 0, 1);
  EXPECT_EQ(CurrentLineType(view_), 1);
  EXPECT_EQ(types->TypeAt(types->getcursel()), 1);
}

TEST_F(WorkingSurface, ALayerChosenForALineTypeIsNamedOnTheStageBar) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  const std::string mainlayer = bar->LayerText();
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& c = static_cast<CCreateOvlDlg&>(d);
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == 10) c.SelectRow(static_cast<int>(r));
    c.SetName("上光");
    c.onok();
    return c.ended() ? c.result() : static_cast<int>(qb::kAnswerCancel);
  });
  ASSERT_EQ(view_->CreateLayer(0, 0, 0), qb::kAnswerOk);
  ASSERT_EQ(bar->LayerText(), "上光");
  EXPECT_EQ(CurrentLineType(view_), 85) << "the new varnish layer draws varnish";
  // Cuts asked for on the varnish layer: the user goes to the main design.
  SetCurrentLineType(view_, 1);
  // With the direct choice on, the mismatch opens the layer list itself. The setting belongs to
  // the application, so it is put back before the results are checked.
  app_->SetDirectLayerChoice(true);
  bool asked = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // Any dialog but the layer list is cancelled without setting asked, so the test fails if the
    // check opens something else first.
    auto* select = dynamic_cast<CLayerSelectDlg*>(&d);
    if (select == nullptr) return static_cast<int>(qb::kAnswerCancel);
    asked = true;
    const std::vector<int>& rows = select->RowLayers();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r] == 0) select->List().SetCurSel(static_cast<int>(r));
    select->UseSelected();
    return select->ended() ? select->result() : static_cast<int>(qb::kAnswerCancel);
  });
  // True tells the caller to go on. The layer has changed under it: the user picked the row of
  // layer 0, where cuts may be drawn.
  EXPECT_TRUE(CheckCurrentLayerForLineType(view_, 1, 1));
  qb::desk::setmodalhook(nullptr);
  app_->SetDirectLayerChoice(false);
  EXPECT_TRUE(asked);
  EXPECT_EQ(view_->GetZDoc()->curoneup, 0);
  EXPECT_EQ(bar->LayerText(), mainlayer) << "the bar names the layer chosen";
}

// A tool that counts its fresh starts.
class RestartCounter : public CTool {
 public:
  explicit RestartCounter(int id) : CTool(id) {}
  // Counts instead of restarting, so a test can tell one fresh start from none or from two.
  void Restart() override { ++restarts; }
  int restarts = 0;
};

TEST_F(WorkingSurface, ALineToolRefusedOnItsLayerStartsTheCurrentToolAfresh) {
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& c = static_cast<CCreateOvlDlg&>(d);
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == 10) c.SelectRow(static_cast<int>(r));
    c.SetName("上光");
    c.onok();
    return c.ended() ? c.result() : static_cast<int>(qb::kAnswerCancel);
  });
  ASSERT_EQ(view_->CreateLayer(0, 0, 0), qb::kAnswerOk);
  SetCurrentLineType(view_, 1);
  RestartCounter current(25600);
  // The tool lives on this function's stack while the manager keeps a pointer to it. It therefore
  // has to be taken out again before the test returns, which the last line does.
  view_->GetToolMgr()->SetCurrentTool(&current);
  // The warning about cuts on a varnish layer is cancelled.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerCancel); });
  // The user cancels the warning, so the command is refused. The tool in use stays the same object
  // but starts over once, instead of being left halfway.
  EXPECT_FALSE(CheckLayerForToolCommand(view_, 25528));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentTool(), &current);
  EXPECT_EQ(current.restarts, 1);
  view_->GetToolMgr()->SetCurrentTool(nullptr);
}

TEST_F(WorkingSurface, TheFrameDocksItsBarsAndKeepsNamedLayouts) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetBarByIndex(0), nullptr);
  EXPECT_EQ(frame->GetBarByIndex(11)->BarId(), 25413);
  EXPECT_EQ(frame->GetBarById(25441), nullptr) << "the fold bar is never made";
  EXPECT_FALSE(frame->IsBarVisible(25441));
  // No saved layout: View at the top, Edit and Adjust to its right,
  // Geometry at the left, Dimensions below.
  frame->ApplyDefaultLayout();
  CFlyOutToolBar* view = frame->GetBarById(25401);
  CFlyOutToolBar* edit = frame->GetBarById(25407);
  CFlyOutToolBar* adjust = frame->GetBarById(25404);
  CFlyOutToolBar* geometry = frame->GetBarById(25402);
  CFlyOutToolBar* dims = frame->GetBarById(25403);
  for (CFlyOutToolBar* b : {view, edit, adjust, geometry, dims}) frame->ShowControlBar(b->BarId(), true);
  // The rectangles are taken together after all five bars are shown, because showing a bar can
  // move its neighbours.
  const qb::winrect v = view->windowrect(), e = edit->windowrect(), a = adjust->windowrect(),
                    g = geometry->windowrect(), d = dims->windowrect();
  EXPECT_EQ(e.top, v.top);
  EXPECT_GE(e.left, v.right);
  EXPECT_GE(a.left, e.right);
  EXPECT_GE(d.top, v.bottom);
  EXPECT_LE(g.right, v.left + 1 + geometry->BarSize(true).x);
  EXPECT_GT(g.bottom - g.top, g.right - g.left) << "docked at the left, upright";
  EXPECT_EQ(d.left, g.left) << "Dimensions in Geometry's column";
  EXPECT_GE(d.top, g.bottom - 5);
  // A picture of the frame with its bars for the record.
  for (auto* b : {view, edit, adjust, geometry, dims}) b->invalidate(true);
  qb::desk::pumpmessages();
  const QImage shot = frame->widget()->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(QB_TEST_OUTPUT_DIR) + "/frame-bars.png")));
  // The views get what the bars leave.
  EXPECT_GE(frame->layoutrect().top, v.bottom - frame->windowrect().top - 40);
  // Window rectangles are screen coordinates while the layout rectangle is measured within the
  // frame, so the frame's corner is subtracted first. Forty pixels of slack are allowed.
  EXPECT_GE(frame->layoutrect().left, d.right - frame->windowrect().left - 40);

  // Toggling from the menu range; the update names and checks the bar.
  view_->OnToolBarCommand(28400);
  EXPECT_FALSE(frame->IsBarVisible(25407));
  qb::desk::CommandUI ui(28400);
  view_->OnUpdateToolBarCommand(ui);
  EXPECT_EQ(ui.text(), "编辑");
  EXPECT_EQ(ui.check(), 0);
  // Saved twice: one entry, the last; the settings only on a flush.
  const std::string key = view_->GetToolBarProfileKey();
  // Removes whatever an earlier run left under this key; otherwise the check that nothing is
  // written before the flush could fail for the wrong reason.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, LayoutKey(key));
  // This goes into the frame's store and not into the settings. The bar is then switched and saved
  // again under the same name, and ReadLayout still finds nothing until OnSaveToolBars writes the
  // store out.
  frame->SaveBarState(key, true);
  view_->OnToolBarCommand(28400);
  frame->SaveBarState(key, true);
  const std::vector<std::string> names = frame->DockStore().Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), key), 1);
  EXPECT_TRUE(ReadLayout(key).empty());
  view_->OnSaveToolBars();
  const std::vector<DockRecord> saved = ReadLayout(key);
  EXPECT_EQ(saved.size(), static_cast<size_t>(kBarCount));
  // Restored from the settings in a new store: the Edit bar comes back
  // hidden as saved, and a bar the layout leaves out is shown.
  frame->ShowControlBar(25407, false);
  // An empty store makes LoadBarState read the settings; with the old store it could answer from
  // memory and the written layout would not be tested.
  frame->DockStore() = CDockStore();
  std::vector<DockRecord> partial;
  // The record of bar 25413 is left out. That bar is then hidden by hand, so finding it visible
  // after the load shows that the loader treats a missing record as shown.
  for (DockRecord r : saved)
    if (r.id != 25413) partial.push_back(r);
  WriteLayout(key, partial);
  frame->ShowControlBar(25413, false);
  frame->ShowControlBar(25407, true);
  view_->OnToolBarCommand(28400);
  frame->SaveBarState("other", true);
  EXPECT_TRUE(frame->LoadBarState(key));
  EXPECT_TRUE(frame->IsBarVisible(25413));
  // Damaged records in the settings are passed over.
  qb::regSetString(qb::RegRoot::CurrentUser, LayoutKey(key), "Bar25401", "25401 1 7 0 0 0 0");
  qb::regSetString(qb::RegRoot::CurrentUser, LayoutKey(key), "Bar25402", "25415 1 0 0 0 0 0");
  // Both changed records are dropped: one names a side of 7, the other holds the id 25415 under
  // the name of bar 25402. The rest of the layout stays usable, so the count falls by exactly two.
  EXPECT_EQ(ReadLayout(key).size(), partial.size() - 2);
}

TEST_F(WorkingSurface, TheFramesPollOpensAHeldGroupsPaletteAndTakesTheChoice) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* bar = frame->GetBarById(25403);
  ASSERT_EQ(bar->BarId(), 25403u);
  frame->ShowControlBar(25403, true);
  std::vector<uint32_t> runs;
  // The sink takes the commands the bar would send, so the test can count them without any tool
  // being started.
  bar->CommandSink() = [&](uint32_t c) { runs.push_back(c); };
  const int g = bar->GroupOfCommand(25544);
  ASSERT_GE(g, 0);
  EXPECT_TRUE(bar->HasFlyOut(static_cast<size_t>(g)));
  const qb::winrect b = bar->ButtonRect(static_cast<size_t>(g));
  const qb::winpoint on{b.left + 3, b.top + 3};
  qb::winpoint cursor = bar->clienttoscreen(on);
  // The hook points at the local cursor, which stands in for the real pointer. It must be removed
  // before the function returns, as the last lines do.
  qb::desk::setcursorposhook(&cursor);
  // Mouse messages come through the input, as the key state the poll reads does.
  auto mouse = [&](uint32_t message, uintptr_t buttons, qb::winpoint screen) {
    // The order matters: the pointer moves first because the poll reads its position, the message
    // is then delivered by pumping the queue, and the frame polls last, as it would on its timer
    // or when idle.
    qb::desk::setcursorpos(cursor = screen);
    const qb::winpoint c = bar->screentoclient(screen);
    bar->postmessage(message, buttons, at(c.x, c.y));
    qb::desk::pumpmessages();
    frame->PollFlyOuts();
  };
  auto hold = [&](uint32_t ms) {
    // Time passes without any mouse message, so whatever opens here is opened by the poll alone.
    clock_.advance(ms);
    frame->PollFlyOuts();
  };
  // 150 ms: no palette, the shown command runs on release.
  mouse(qb::kMsgLButtonDown, qb::kButtonLeft, bar->clienttoscreen(on));
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), bar);
  // 150 ms is short of the delay and 250 ms is past it, so the limit lies between the two. A
  // release before it counts as a plain click.
  hold(150);
  EXPECT_EQ(bar->Palette(), nullptr);
  mouse(qb::kMsgLButtonUp, 0, bar->clienttoscreen(on));
  EXPECT_EQ(runs, (std::vector<uint32_t>{25544}));
  // Held past the delay: the palette of three opens beside the button.
  mouse(qb::kMsgLButtonDown, qb::kButtonLeft, bar->clienttoscreen(on));
  hold(250);
  ASSERT_NE(bar->Palette(), nullptr);
  EXPECT_EQ(frame->GetTrackedGroup(), g);
  CToolBarButtons* palette = bar->Palette();
  const bool across = palette->Layout() == 1 || palette->Layout() == 2;
  auto cellpoint = [&](int k) {
    // Cells start 2 pixels in and are 2 pixels apart, and the point lies 5 pixels into its cell.
    // With buttons 24 pixels wide, k = 2 gives 2 + 2 * 26 + 5 = 59.
    const int along = 2 + k * ((across ? bar->ButtonWidth() : bar->ButtonHeight()) + 2) + 5;
    return palette->clienttoscreen(across ? qb::winpoint{along, 8} : qb::winpoint{8, along});
  };
  // Moving over the third cell with the button down makes it hot; the
  // release there shows and runs it.
  qb::desk::setcursorpos(cellpoint(2));
  frame->PollFlyOuts();
  EXPECT_EQ(palette->HotButton(), 2);
  EXPECT_EQ(palette->TipText(), std::string(qb::res::tip(25545)));
  mouse(qb::kMsgLButtonUp, 0, cellpoint(2));
  EXPECT_EQ(bar->Palette(), nullptr);
  // Choosing from the palette changes which command the button itself shows from then on, so the
  // next plain click repeats the choice.
  EXPECT_EQ(bar->ShownId(static_cast<size_t>(g)), 25545u);
  EXPECT_EQ(runs.back(), 25545u);
  EXPECT_EQ(frame->GetLastFlyOutBar(), bar);
  // Released back on the bar's own button (inside the grown palette, on no
  // cell): the group keeps its command and nothing runs.
  mouse(qb::kMsgLButtonDown, qb::kButtonLeft, bar->clienttoscreen(on));
  hold(250);
  ASSERT_NE(bar->Palette(), nullptr);
  mouse(qb::kMsgLButtonUp, 0, bar->clienttoscreen(on));
  EXPECT_EQ(bar->Palette(), nullptr);
  EXPECT_EQ(bar->ShownId(static_cast<size_t>(g)), 25545u);
  // The size stays at two, the plain click and the choice from the palette: a release on the bar's
  // own button chooses no cell.
  EXPECT_EQ(runs.size(), 2u);
  // A pointer that wanders off closes the palette, the button still down.
  mouse(qb::kMsgLButtonDown, qb::kButtonLeft, bar->clienttoscreen(on));
  hold(250);
  ASSERT_NE(bar->Palette(), nullptr);
  qb::desk::setcursorpos(cursor = qb::winpoint{cursor.x + 2000, cursor.y + 2000});
  frame->PollFlyOuts();
  EXPECT_EQ(bar->Palette(), nullptr);
  // The release that belongs to the abandoned press still has to be sent, and it must run nothing
  // either.
  mouse(qb::kMsgLButtonUp, 0, cursor);
  EXPECT_EQ(runs.size(), 2u);
  // A group of one opens none however long it is held.
  const qb::winrect one = bar->ButtonRect(0);
  const qb::winpoint onone = bar->clienttoscreen(qb::winpoint{one.left + 3, one.top + 3});
  mouse(qb::kMsgLButtonDown, qb::kButtonLeft, onone);
  // Held for 650 ms in all, far past the delay that opened the other palettes.
  hold(250);
  hold(400);
  EXPECT_EQ(bar->Palette(), nullptr);
  mouse(qb::kMsgLButtonUp, 0, onone);
  EXPECT_EQ(runs.back(), bar->ShownId(0));
  // Docked along the top, the palette is a column under the button, the
  // bar's padding to the right; docked at the left, a row beside it, the
  // padding lower.
  const DockSide side = bar->Side();
  const int row = bar->Row(), offset = bar->Offset();
  auto corners = [](const qb::winrect& r) { return std::array<int, 4>{r.left, r.top, r.right, r.bottom}; };
  for (DockSide s : {DockSide::top, DockSide::left}) {
    bar->SetDock(s, 0, 0);
    frame->LayoutBars();
    ASSERT_NE(bar->OpenPalette(static_cast<size_t>(g)), nullptr);
    const qb::winrect pr = bar->Palette()->windowrect();
    const qb::winrect held = bar->ButtonRect(static_cast<size_t>(g));
    const qb::winpoint tl = bar->clienttoscreen({held.left, held.top});
    const qb::winpoint br = bar->clienttoscreen({held.right, held.bottom});
    const int bw = bar->ButtonWidth(), bh = bar->ButtonHeight();
    if (s == DockSide::top) {
      EXPECT_EQ(bar->Palette()->Layout(), 3);
      // The column holds three cells with 2 pixels before each and 2 after the last, hence 3 * (bh
      // + 2) + 2, and is 4 pixels wider than a button. It starts at the button's lower edge,
      // shifted right by bw - 24.
      EXPECT_EQ(corners(pr), corners({tl.x + bw - 24, br.y, tl.x + bw - 24 + bw + 4, br.y + 3 * (bh + 2) + 2}));
    } else {
      EXPECT_EQ(bar->Palette()->Layout(), 1);
      // The same shape turned over: the length runs to the right from the button's right edge, and
      // the shift of bh - 24 is applied downwards.
      EXPECT_EQ(corners(pr), corners({br.x, tl.y + bh - 24, br.x + 3 * (bw + 2) + 2, tl.y + bh - 24 + bh + 4}));
    }
    // Closed before the bar moves to the next side, so the second pass opens a new palette laid
    // out for that side.
    bar->ClosePalette();
  }
  // The bar returns to the place noted before the loop, and the cursor hook and the sink are
  // removed, since both refer to locals of this test.
  bar->SetDock(side, row, offset);
  frame->LayoutBars();
  qb::desk::setcursorposhook(nullptr);
  bar->CommandSink() = nullptr;
}

}  // namespace

namespace {

TEST(StageBarTexts, SwitchesCommandsAndLayerNames) {
  EXPECT_EQ(SideButtonFor(1), 280);
  // Any value but 1 gives button 279, so a design whose side was not set, 0, looks like one with
  // -1.
  EXPECT_EQ(SideButtonFor(-1), 279);
  EXPECT_EQ(SideButtonFor(0), 279);
  EXPECT_EQ(GrainButtonFor(1), 227);
  EXPECT_EQ(GrainButtonFor(2), 224);
  // The scale is compared with a tolerance that lies between 0.004 and 0.006: 1.004 still passes
  // for 1, while 1.006 is treated like the inch factor 25.4.
  EXPECT_EQ(UnitButtonFor(1.004f), 2411);
  EXPECT_EQ(UnitButtonFor(1.006f), 2412);
  EXPECT_EQ(UnitButtonFor(25.4f), 2412);
  // From a special rule to a plain one without a suffix: the default pointage.
  EXPECT_EQ(RuleTypeCommand(50, 1, "", 255, 1, false), "lev 0 lines bezier to type 1 pointage 1.5");
  // Coming from special rule 50 without a suffix, the default pointage is written out, with 255
  // standing for 1.5. A suffix given by the caller wins: the next line has a default of 3 and
  // still writes 4.
  EXPECT_EQ(RuleTypeCommand(50, 1, "", 3, 1, false), "lev 0 lines bezier to type 1 pointage 3");
  EXPECT_EQ(RuleTypeCommand(1, 2, " pointage 4", 3, 1, false), "lev 0 lines bezier to type 2 pointage 4");
  // A step from one plain type to another adds no pointage. For type 9 the bridges and the nick
  // width follow instead, and the last two arguments 2 and true turn "bridge 0" into "BNUMDEF".
  EXPECT_EQ(RuleTypeCommand(1, 9, "", 3, 0, false), "lev 0 lines bezier to type 9 bridge 0 nickwidth 0");
  EXPECT_EQ(RuleTypeCommand(1, 9, "", 3, 2, true), "lev 0 lines bezier to type 9 BNUMDEF nickwidth 0");
  EXPECT_EQ(PointageCommand(255), "lev 0 lines bezier to poi 1.5");
  EXPECT_EQ(PointageCommand(6), "lev 0 lines bezier to poi 6");
  auto table = std::make_unique<zoverlayuse>();
  std::memset(table.get(), 0, sizeof *table);
  table->count = 2;
  std::strcpy(table->names[0], "S");
  std::strcpy(table->names[1], "Cut");
  std::strcpy(table->names[2], "Crease");
  // A layer number arrives as a float and 1.2 still means layer 1. The numbers 0, 3 and -4 lie
  // outside 1 to count, which is 2, and give the main design's name, although names[0] does hold a
  // text.
  EXPECT_EQ(LayerNameOf(*table, 1.2f), "Cut");
  EXPECT_EQ(LayerNameOf(*table, 0), "主设计");
  EXPECT_EQ(LayerNameOf(*table, 3), "主设计");
  EXPECT_EQ(LayerNameOf(*table, -4), "主设计");
}

TEST_F(WorkingSurface, AViewKeepsTheMouseOnlyWhileItHoldsItOrPans) {
  CFlyOutToolBar* other = CMainFrame::Get()->GetBarByIndex(0);
  other->setcapture();
  // The capture belongs to a bar and not to the view, so the view refuses it, and the capture is
  // released at the same time, as the next check shows.
  EXPECT_FALSE(view_->KeepCapture());
  EXPECT_EQ(qb::desk::getcapture(), 0u);
  view_->setcapture();
  EXPECT_TRUE(view_->KeepCapture());
  EXPECT_EQ(qb::desk::getcapture(), view_->handle());
  // A middle drag pans once it leaves its three pixels, capture or not;
  // the scroll bars move back by what the picture moved.
  view_->SetScrollState(0, 50, -1000, 1000);
  view_->SetScrollState(1, 20, -1000, 1000);
  view_->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at(100, 100));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, at(140, 100));
  ASSERT_TRUE(view_->IsPanning());
  // The pointer moved 40 pixels to the right, so the horizontal position goes from 50 to 50 - 40 =
  // 10. It did not move up or down, and the vertical position stays at 20.
  EXPECT_EQ(view_->GetScrollPosition(0), 10);
  EXPECT_EQ(view_->GetScrollPosition(1), 20);
  qb::desk::releasecapture();
  // Panning alone is reason enough to go on: the capture was released just before, and the answer
  // turns false only after the middle button comes up.
  EXPECT_TRUE(view_->KeepCapture());
  view_->sendmessage(qb::kMsgMButtonUp, 0, at(140, 100));
  EXPECT_FALSE(view_->KeepCapture());
  // High graphics is off while the middle button is down and back after;
  // a release without a press leaves it as it is.
  view_->GetZView()->highgraphics = 1;
  view_->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at(100, 100));
  EXPECT_EQ(view_->GetZView()->highgraphics, 0);
  view_->sendmessage(qb::kMsgMButtonUp, 0, at(110, 100));
  EXPECT_EQ(view_->GetZView()->highgraphics, 1);
  // A second release without a press. Had the view restored a stored value unconditionally, an old
  // setting could come back here.
  view_->sendmessage(qb::kMsgMButtonUp, 0, at(110, 100));
  EXPECT_EQ(view_->GetZView()->highgraphics, 1);
  view_->GetZView()->highgraphics = 0;
}

TEST_F(WorkingSurface, BarButtonsFollowTheUpdateHandlersOfTheirCommands) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_EQ(frame->GetActiveChildView(), view_);
  CFlyOutToolBar* edit = frame->GetBarById(25407);
  CFlyOutToolBar* geometry = frame->GetBarById(25402);
  for (CFlyOutToolBar* b : {edit, geometry}) frame->ShowControlBar(b->BarId(), true);
  view_->GetViewSelection()->Clear(false);
  view_->SelectTool(25536, true);
  // The buttons take their grey and sunken state from the update handlers during this pass.
  // Without the call they would still show the state from before the selection was cleared and the
  // tool changed.
  frame->onidleupdate();
  auto group = [](CFlyOutToolBar* bar, uint32_t c) { return static_cast<size_t>(bar->GroupOfCommand(c)); };
  // Nothing selected: the edit tools are grey; the current tool is sunk in.
  for (uint32_t c : {25526u, 25602u, 25594u}) EXPECT_FALSE(edit->IsButtonEnabled(group(edit, c))) << c;
  EXPECT_TRUE(geometry->IsButtonEnabled(group(geometry, 25536)));
  EXPECT_TRUE(geometry->IsButtonChecked(group(geometry, 25536)));
  EXPECT_FALSE(geometry->IsButtonChecked(group(geometry, 25520)));
  // A grey button takes no click; a live one runs its command.
  std::vector<uint32_t> runs;
  edit->CommandSink() = [&](uint32_t c) { runs.push_back(c); };
  auto click = [&](CFlyOutToolBar* bar, size_t g) {
    const qb::winrect r = bar->ButtonRect(g);
    bar->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(r.left + 3, r.top + 3));
    bar->sendmessage(qb::kMsgLButtonUp, 0, at(r.left + 3, r.top + 3));
  };
  // The click goes to a grey button while a sink is listening, so an empty list means that the bar
  // itself held the command back.
  click(edit, group(edit, 25526));
  EXPECT_TRUE(runs.empty());
  // With the sink gone the next click takes the normal route, through the queue to the active
  // view, which then changes its tool.
  edit->CommandSink() = nullptr;
  click(geometry, group(geometry, 25537));
  qb::desk::pumpmessages();
  EXPECT_EQ(view_->GetCurrentToolId(), 25537);
  frame->onidleupdate();
  EXPECT_TRUE(geometry->IsButtonChecked(group(geometry, 25537)));
  EXPECT_FALSE(geometry->IsButtonChecked(group(geometry, 25536)));
  view_->SelectTool(25520, true);
}

TEST_F(WorkingSurface, AGreyButtonIsFadedAndAHotGradientRunsFromTheHoverColourToTheBackground) {
  CFlyOutToolBar* bar = CMainFrame::Get()->GetBarById(25402);
  // The colours in use are kept and put back at the end, as the bar belongs to the running frame.
  const qb::colorref background = bar->GetBackground(), hover = bar->Hover();
  const bool gradient = bar->Gradient();
  const qb::colorref face = qb::rgbcolor(240, 240, 240), lit = qb::rgbcolor(255, 155, 0);
  bar->SetColours(face, lit, true);
  const qb::winrect r{0, 0, 31, 30};
  // The gradient runs from both edges to the middle: with 30 rows, row 0 and row 29 have the hover
  // colour and row 15 has the plain face.
  EXPECT_EQ(bar->GradientAt(r, 0), lit);
  EXPECT_EQ(bar->GradientAt(r, 29), lit);
  EXPECT_EQ(bar->GradientAt(r, 15), face);
  // The rectangle tool's blue drawn grey: every covered pixel is grey and
  // nearer the face than the picture's own colour is.
  qb::desk::QtDC dc(24, 24, face);
  bar->DrawButtonImage(&dc, 25536, 0, 0, 2);
  const QImage grey = dc.image();
  int covered = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const QRgb p = grey.pixel(x, y);
      // A pixel in the face colour was not covered by the picture and says nothing about the
      // fading, so it is passed over. The count afterwards makes sure that enough pixels were
      // really looked at.
      if (p == qRgb(240, 240, 240)) continue;
      ++covered;
      EXPECT_EQ(qRed(p), qGreen(p));
      EXPECT_EQ(qGreen(p), qBlue(p));
      EXPECT_GT(qRed(p), 140) << x << "," << y;
    }
  EXPECT_GT(covered, 20);
  bar->SetColours(background, hover, gradient);
}

TEST_F(WorkingSurface, TheFrameTracksTheFlyOutBarPressedLast) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* dims = frame->GetBarById(25403);
  CFlyOutToolBar* mode = frame->GetBarById(25437);
  ASSERT_EQ(dims->BarId(), 25403u);
  ASSERT_EQ(mode->BarId(), 25437u);
  for (CFlyOutToolBar* b : {dims, mode}) frame->ShowControlBar(b->BarId(), true);
  qb::winpoint cursor{};
  qb::desk::setcursorposhook(&cursor);
  auto press = [&](CFlyOutToolBar* bar, qb::winpoint client) {
    // Moves the pointer first, then sends press and release through the queue with a poll after
    // each, so the frame sees the button once down and once up.
    qb::desk::setcursorpos(bar->clienttoscreen(client));
    bar->postmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(client.x, client.y));
    qb::desk::pumpmessages();
    frame->PollFlyOuts();
    bar->postmessage(qb::kMsgLButtonUp, 0, at(client.x, client.y));
    qb::desk::pumpmessages();
    frame->PollFlyOuts();
  };
  std::vector<uint32_t> runs;
  for (CFlyOutToolBar* b : {dims, mode}) b->CommandSink() = [&](uint32_t c) { runs.push_back(c); };
  const qb::winrect b = dims->ButtonRect(0);
  press(dims, {b.left + 3, b.top + 3});
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), dims);
  // A press beside the buttons lets a bar without a palette go, and runs nothing.
  runs.clear();
  // A point left of and above the bar's first button. Its negative coordinates are the case the
  // mask in at() is for.
  press(dims, {-5, -5});
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), nullptr);
  EXPECT_TRUE(runs.empty());
  // The View Mode bar is never tracked.
  const qb::winrect m = mode->ButtonRect(0);
  press(mode, {m.left + 3, m.top + 3});
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), nullptr);
  // A tool chosen elsewhere shows only on the tracked bar.
  CFlyOutToolBar* view = frame->GetBarById(25435);
  // Bar 25435 also has a group holding 27750 but shows another command of that group, 27791. It
  // serves as the bar that must not change while a different one is tracked or none is.
  const int twin = view->GroupOfCommand(27750);
  ASSERT_GE(twin, 0);
  frame->SetFlyOutGroupImage(27750);
  EXPECT_EQ(view->ShownId(static_cast<size_t>(twin)), 27791u) << "no bar tracked";
  // Makes the dimensions bar the tracked one without a press. After this SetFlyOutGroupImage works
  // on that bar, while 27750, which belongs to the other, still changes nothing.
  frame->ShowDimensionFlyOut();
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), dims);
  const int group = dims->GroupOfCommand(25618);
  ASSERT_GE(group, 0);
  EXPECT_EQ(dims->ShownId(static_cast<size_t>(group)), 25618u);
  frame->SetFlyOutGroupImage(25546);
  EXPECT_EQ(dims->ShownId(static_cast<size_t>(dims->GroupOfCommand(25546))), 25546u);
  frame->SetFlyOutGroupImage(27750);
  EXPECT_EQ(view->ShownId(static_cast<size_t>(twin)), 27791u) << "a bar other than the tracked one";
  qb::desk::setcursorposhook(nullptr);
  for (CFlyOutToolBar* bb : {dims, mode}) bb->CommandSink() = nullptr;
}

TEST_F(WorkingSurface, TheStageBarFollowsTheDesignAndChangesTheSelectedLines) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  EXPECT_EQ(bar->View(), view_);
  // Asking with either number of a pair gives the button that is showing: 2412 is asked for and
  // 2411 comes back.
  EXPECT_EQ(bar->ShownOfPair(2412), 2411u) << "a metric design";
  EXPECT_EQ(bar->LayerText(), "主设计");
  view_->OnSelectAll();
  ran_.clear();
  ASSERT_TRUE(bar->OnPointageEntered("1.5"));
  EXPECT_TRUE(ran("lev 0 lines bezier to poi 1.5"));
  EXPECT_EQ(bar->CurrentPointage(), "1.5");
  // 250 is the largest pointage allowed, so 251 is refused with a message. The entry before it was
  // accepted as 1.5.
  EXPECT_FALSE(bar->OnPointageEntered("251"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "点数应该在0和250之间");
  ran_.clear();
  EXPECT_TRUE(bar->ApplyRuleType(2, ""));
  EXPECT_TRUE(ran("lev 0 lines bezier to type 2"));
  EXPECT_EQ(bar->CurrentType(), 2);
  // The type leads the design's recent ones, and the change is one undo
  // step that is closed.
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  ASSERT_FALSE(design->UsedRuleTypes().empty());
  // The type applied last stands first in the design's list of used types.
  EXPECT_EQ(design->UsedRuleTypes().front(), 2);
  // A step left open would swallow the user's next change into the same undo.
  EXPECT_EQ(view_->GetZDoc()->undo.stepopen, 0);
  // No labels to rewrite: no warning, no flush of the undo record.
  EXPECT_FALSE(ran("flushundo"));
  // The grain switch shows the other button and the design follows.
  const uint32_t grain = bar->ShownOfPair(224);
  bar->OnGrainSwitch();
  EXPECT_NE(bar->ShownOfPair(224), grain);
}

TEST_F(WorkingSurface, TheGrainSwitchSetsTheGrainWhileTheSideGrainCheckTurnsTheDesign) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  zdoc_tag* z = view_->GetZDoc();
  const uint32_t before = bar->ShownOfPair(224);
  // Button 224 goes with grain 2 and button 227 with grain 1, so the opposite grain is 1 when 224
  // shows. Since the two add up to 3, 3 - other further down is the grain the design started with.
  const int other = before == 224u ? 1 : 2;
  // The button records the other grain; the drawing stays as it is.
  ran_.clear();
  bar->OnGrainSwitch();
  EXPECT_TRUE(ran("GRAIN " + std::to_string(other)));
  // Needed beside the check above, because a command with both words would also match the search
  // for the grain alone.
  EXPECT_FALSE(ran("ROTATE"));
  EXPECT_EQ(iGetDesGrain(z), other);
  EXPECT_NE(bar->ShownOfPair(224), before);
  // The check's answer turns the design a quarter round with its grain.
  ran_.clear();
  view_->UpdateStageBar(true, false);
  EXPECT_TRUE(ran("GRAIN " + std::to_string(3 - other) + " ROTATE"));
  EXPECT_EQ(iGetDesGrain(z), 3 - other);
  EXPECT_EQ(bar->ShownOfPair(224), before);
  EXPECT_TRUE(view_->GetDocument()->modified());
}

TEST_F(WorkingSurface, APointageTypedIntoTheListIsTakenWithEnter) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  auto* combo = qobject_cast<QComboBox*>(bar->GetPointageCombo()->widget());
  ASSERT_NE(combo, nullptr);
  QLineEdit* edit = combo->lineEdit();
  ASSERT_NE(edit, nullptr);
  // The value must be missing from the list; otherwise the box could take it as a choice of an
  // entry and the typed route would not be tested.
  ASSERT_LT(combo->findText("12"), 0) << "a value the list does not offer";
  auto enter = [&](const char* text) {
    // Setting the text alone changes nothing in the design. The signal sent next is what pressing
    // Enter produces.
    edit->setText(QString::fromUtf8(text));
    Q_EMIT edit->returnPressed();
  };
  // Nothing selected: the pointage new lines get.
  view_->ClearSelection(true);
  enter("12");
  int32_t type = 1, pointage = 0;
  // With 1 as the last argument the call reads the application's current type and pointage into
  // the two variables; with 0, as other tests use it, it writes them.
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  EXPECT_EQ(pointage, 12);
  // Lines selected: they take it.
  view_->OnSelectAll();
  ran_.clear();
  enter("13");
  EXPECT_TRUE(ran("lev 0 lines bezier to poi 13"));
  // A text that is no pointage is refused, not passed over.
  std::vector<qb::desk::messageboxcall> refusals;
  // Replaces the fixture's hook for the rest of the test because the caption is needed as well,
  // which the fixture does not keep.
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    refusals.push_back(c);
    return qb::kAnswerOk;
  });
  ran_.clear();
  enter("abc");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].text, "请输入一个整数");
  EXPECT_EQ(refusals[0].caption, "点数错误");
  EXPECT_FALSE(ran("bezier to poi"));
  view_->ClearSelection(true);
}

TEST_F(WorkingSurface, TurningTheDesignOverIsRecordedAndShowsTheLayersOfTheSideUp) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  bar->AttachView(view_);
  zdoc_tag* z = view_->GetZDoc();
  const int outside = icreateoverlay(z, view_->GetZView(), "OB", 7, 0);
  // Three layers of different classes: 7 belongs to the outside, 16 to the inside and 5 to both
  // sides. The last one is the control that must stay visible through every switch.
  const int inside = icreateoverlay(z, view_->GetZView(), "IB", 16, 0);
  const int notes = icreateoverlay(z, view_->GetZView(), "NOTES", 5, 0);
  ASSERT_GT(outside, 0);
  ASSERT_GT(inside, 0);
  ASSERT_GT(notes, 0);
  clearmsg();
  auto shown = [&](int layer) {
    // Reads the display state anew at each call, since every switch changes it. The table is
    // zeroed before it is filled, and the message the query may leave is cleared.
    auto table = std::make_unique<zoverlayuse>();
    std::memset(table.get(), 0, sizeof *table);
    igetoverlaysused(z, view_->GetZView(), table.get());
    clearmsg();
    return table->shown[layer] != 0;
  };
  // The current layer follows its group across, and the layer button says so.
  view_->SwitchToLayer(bar->ShownOfPair(279) == 279u ? outside : inside);
  bar->UpdateLayerButton();
  std::vector<std::string> trace;
  setcompaniontrace(&trace);
  // Both ways round, whichever side the design starts on.
  for (int pass = 0; pass < 2; ++pass) {
    // Read before the switch, because afterwards the pair shows the other button. All expectations
    // of the pass are derived from it, so the test works from either starting side.
    const bool toinside = bar->ShownOfPair(279) == 279u;
    bar->OnSideSwitch();
    EXPECT_EQ(z->curoneup, toinside ? inside : outside) << pass;
    EXPECT_EQ(bar->LayerText(), toinside ? "IB" : "OB") << pass;
    EXPECT_EQ(bar->ShownOfPair(279), toinside ? 280u : 279u) << pass;
    // The side is stored as 1 for the inside and -1 for the outside, not as 0 and 1.
    EXPECT_EQ(iGetDesSide(z), toinside ? 1 : -1) << pass;
    const std::string record = std::string("AddRecord SIDESWITCH ") + (toinside ? "inside" : "outside");
    EXPECT_NE(std::find(trace.begin(), trace.end(), record), trace.end()) << pass;
    EXPECT_EQ(shown(inside), toinside) << pass;
    EXPECT_EQ(shown(outside), !toinside) << pass;
    EXPECT_TRUE(shown(notes)) << "a layer of both sides keeps its display";
  }
  // The trace writes into a local vector, so it has to be switched off before that vector goes.
  setcompaniontrace(nullptr);
  // The side switch's tips name the side; the menu keeps the short names.
  EXPECT_EQ(bar->ToolTipText(279), "面 = 外面");
  EXPECT_EQ(bar->ToolTipText(280), "面 = 内面");
  for (uint32_t id : {57601u, 57603u, 57643u, 57644u, 1007u, 28425u, 28423u, 224u, 227u, 2411u, 2412u})
    EXPECT_FALSE(bar->ToolTipText(id).empty()) << id;
  // The pointage list drops down whole: eleven entries.
  auto* pointages = qobject_cast<QComboBox*>(bar->GetPointageCombo()->widget());
  ASSERT_NE(pointages, nullptr);
  EXPECT_EQ(pointages->maxVisibleItems(), pointages->count());
}

TEST_F(WorkingSurface, TheViewTogglesDrawingDuringRebuildAndServesTheDatabaseCommands) {
  auto update = [&](uint32_t id) {
    // The update starts out enabled, so a handler that wants the command greyed has to do so
    // itself. A true answer from oncmdmsg means that the view handled the id.
    qb::desk::CommandUI ui(id);
    ui.enable(true);
    EXPECT_TRUE(view_->oncmdmsg(id, qb::desk::kCodeUpdate, &ui)) << id;
    return ui;
  };
  CKMDoc* doc = view_->GetDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->DrawsDuringRebuild());
  // Two passes, as the command is a toggle: the first turns the drawing on, the second off again,
  // and the check mark follows both times.
  for (int expected : {1, 0}) {
    EXPECT_TRUE(view_->oncmdmsg(26111, 0, nullptr));
    EXPECT_EQ(doc->DrawsDuringRebuild(), expected == 1);
    EXPECT_EQ(update(26111).check(), expected);
  }
  // The database state is asked for and not assumed, so the test holds on machines with and
  // without one. Most commands need a connection; 28109 is offered when the database is enabled
  // and not connected.
  const bool enabled = iIsDatabaseEnabled() != 0, connected = iIsDatabaseConnected() != 0;
  for (uint32_t id : {26546u, 19451u, 19382u, 19450u}) EXPECT_EQ(update(id).enabled(), enabled && connected) << id;
  EXPECT_EQ(update(28109).enabled(), enabled && !connected);
  // The view takes the cache reloads (and 19450) before the frame does.
  for (uint32_t id : {27840u, 27841u, 27842u, 27843u, 27844u, 27845u, 27896u, 19450u})
    EXPECT_TRUE(view_->oncmdmsg(id, 0, nullptr)) << id;
}

TEST_F(WorkingSurface, PrintItemsOfADesignWithoutAny) {
  ASSERT_EQ(igetnprintitems(view_->GetZDoc()), 0);
  clearmsg();
  boxes_.clear();
  // The command arrives as a window message, as from a button. With nothing to choose from, one
  // message takes the place of the editor.
  view_->sendmessage(qb::kMsgCommand, 2410, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_.back(), "这个单模没有印刷项目.");
}

}  // namespace

namespace {

TEST_F(WorkingSurface, TheToolBarsDialogListsTheDesignBarsAndSwitchesThemAtOnce) {
  CMainFrame* frame = CMainFrame::Get();
  for (int id : {25401, 25415, 25402, 25403, 25404, 25407}) frame->ShowControlBar(id, true);
  std::vector<std::string> texts;
  std::vector<bool> checks;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // The cast to a reference throws if another dialog opens, so the code below cannot work on the
    // wrong type.
    auto& dialog = dynamic_cast<CDesToolbarsDlg&>(d);
    for (int k = 0; k < dialog.Count(); ++k) texts.push_back(dialog.ItemText(k)), checks.push_back(dialog.IsChecked(k));
    // A click on a line's cell switches that bar alone.
    CIconCheckList& list = dialog.List();
    EXPECT_TRUE(list.IsClickable());
    // The list holds every bar and a line more, the buttons 3 pixels below it.
    const qb::winrect lr = list.windowrect();
    EXPECT_GE(lr.bottom - lr.top, (dialog.Count() + 1) * list.getitemheight());
    for (uint32_t id : {5844u, 5845u, 1u}) EXPECT_EQ(dialog.getdlgitem(id)->windowrect().top, lr.bottom + 3) << id;
    list.setcursel(1);
    list.RecalcIconRects();
    const qb::winrect cell = list.IconRect(1);
    const intptr_t at = qb::makelparam((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    list.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at);
    list.sendmessage(qb::kMsgLButtonUp, 0, at);
    EXPECT_FALSE(dialog.IsChecked(1));
    EXPECT_FALSE(frame->IsBarVisible(25415));
    EXPECT_TRUE(frame->IsBarVisible(25401));
    // Each cell shows its bar's picture: the first one, the second for
    // bar 25403 (line 3), inside the cell's edge.
    EXPECT_EQ(list.CellWidth(), 28);
    for (int line : {0, 3}) {
      const uint32_t id = list.ToolbarId(line);
      // A checked line's picture sits a pixel lower and to the right, its
      // last two rows and columns under the cell's sunken edge.
      const int shift = dialog.IsChecked(line) ? 1 : 0;
      // For a checked line the picture moves by 1 and its last two rows and columns are covered,
      // so 24 - 2 = 22 pixels each way are compared; an unchecked line is compared in full.
      const int seen = 24 - 2 * shift;
      // The context starts in a colour that is unlikely to occur in a picture, so places the row
      // leaves unpainted do not match by accident.
      qb::desk::QtDC row(200, 40, qb::rgbcolor(1, 2, 3));
      list.paintrow(&row, line, {0, 0, 200, 40}, false);
      const qb::colorref back = frame->GetBarBackground(static_cast<int>(id), false);
      int differs = 0, blank = 0;
      // Both frames of the strip are drawn and compared with the painted cell. The expected one
      // must match in every pixel, and the other must differ somewhere; otherwise two equal
      // pictures would let a wrong choice pass.
      for (int frameno : {0, 1}) {
        qb::desk::QtDC want(24, 24, back);
        frame->GetBarById(static_cast<int>(id))->DrawStripFrame(&want, frameno, 0, 0, back);
        int diff = 0;
        for (int y = 0; y < seen; ++y)
          for (int x = 0; x < seen; ++x) {
            if (want.getpixel(x, y) != row.getpixel(4 + 2 + shift + x, 2 + shift + y)) ++diff;
            if (frameno == 0 && want.getpixel(x, y) == back) ++blank;
          }
        if (frameno == (id == 25403 ? 1 : 0)) EXPECT_EQ(diff, 0) << id;
        else differs = diff;
      }
      EXPECT_GT(differs, 0) << "the two pictures of bar " << id << " are told apart";
      EXPECT_LT(blank, 24 * 24) << "bar " << id << " has a picture";
    }
    // The button switches off all lines at once. The texts and checks were collected before, which
    // is why they still show six bars, all on.
    dialog.sendmessage(qb::kMsgCommand, 5845, 0);
    return qb::kAnswerOk;
  });
  view_->sendmessage(qb::kMsgCommand, 26122, 0);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"视图", "延伸/测量", "几何图形", "尺寸&标注", "调整", "编辑"}));
  EXPECT_EQ(checks, std::vector<bool>(6, true));
  for (int id : {25401, 25415, 25402, 25403, 25404, 25407}) EXPECT_FALSE(frame->IsBarVisible(id)) << id;
  EXPECT_TRUE(IsThreeDToolBar(25437));
  EXPECT_FALSE(IsThreeDToolBar(25401));
  EXPECT_TRUE(IsMfgToolBar(25439));
  EXPECT_TRUE(IsDesignerToolBar(25441));
}

}  // namespace

namespace {

// A view with close-up settings of its own: kind 1 is 160 x 120 at twice
// the zoom, and a click inside a dynamic close-up replaces it.
struct closeupview : CKMView {
  float GetValue(int code) override {
    switch (code) {
      case 21609: return 160;
      case 21608: return 120;
      case 21610: return 2;
      case 27090: return 0;
      default: return 0;
    }
  }
};

CCoord closeupcentre(CZoomWnd* w) {
  // The middle of the client area in the close-up's own mapping: the world point the close-up is
  // centred on.
  const qb::winrect c = w->clientrect();
  return w->DeviceToWorld(CCoord((c.right - c.left) / 2.0f, (c.bottom - c.top) / 2.0f));
}

TEST(CloseUpReplace, AMiddleClickInsideADynamicCloseUpReplacesIt) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  // There is no application here, so document, view and window are put together by hand and taken
  // apart in reverse at the end: the window is destroyed and the view lets go of the document
  // before that document goes out of scope.
  auto view = std::make_unique<closeupview>();
  view->setdocument(&doc);
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 300};
  ASSERT_TRUE(view->create(p));
  view->oninitialupdate();
  CKMView* view_ = view.get();
  CZoomWnd* first = CZoomWnd::Create(view_, 150, 100, 1, 1.0f, true);
  ASSERT_NE(first, nullptr);
  view_->AddCloseUp(first);
  const float firstzoom = first->GetZoom();
  const qb::winrect c = first->clientrect();
  // The click is off the centre, 10 pixels to the right and 6 up, so that a new close-up keeping
  // the old centre would be noticed.
  const int x = c.right / 2 + 10, y = c.bottom / 2 - 6;
  // Converted before the click is sent, because the first close-up and its mapping are gone
  // afterwards.
  const CCoord clicked = first->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const intptr_t at = static_cast<intptr_t>((x & 0xFFFF) | (y << 16));
  first->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at);
  first->sendmessage(qb::kMsgMButtonUp, 0, at);
  qb::desk::pumpmessages();
  ASSERT_EQ(view_->GetCloseUps().size(), 1u) << "the first one went";
  CZoomWnd* second = view_->GetCloseUps().front();
  EXPECT_NE(second, first);
  // The new one, at the first one's zoom times the setting, shows the
  // clicked point at its centre.
  EXPECT_FLOAT_EQ(second->GetZoom(), firstzoom * 2.0f);
  const CCoord shown = closeupcentre(second);
  // The new centre may be off by one of the view's pixels, expressed in world units.
  EXPECT_NEAR(shown.x, clicked.x, view_->DeviceToWorldLength(1));
  EXPECT_NEAR(shown.y, clicked.y, view_->DeviceToWorldLength(1));
  // A drag is no click: nothing opens.
  second->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at);
  // Press and release are five pixels apart, which makes it a drag.
  second->sendmessage(qb::kMsgMButtonUp, 0, static_cast<intptr_t>(((x + 5) & 0xFFFF) | (y << 16)));
  qb::desk::pumpmessages();
  EXPECT_EQ(view_->GetCloseUps().size(), 1u);
  // The view's close-all command takes them all.
  EXPECT_TRUE(view_->oncmdmsg(27091, 0, nullptr));
  EXPECT_TRUE(view_->GetCloseUps().empty());
  EXPECT_TRUE(view_->oncmdmsg(27091, 0, nullptr)) << "none left: nothing happens";
  view->destroywindow();
  view->setdocument(nullptr);
}

TEST(CloseUpReplace, AltSpaceOffersTheOptionsAndTheDynamicSwitch) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  auto view = std::make_unique<closeupview>();
  view->setdocument(&doc);
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 300};
  ASSERT_TRUE(view->create(p));
  view->oninitialupdate();
  CZoomWnd* w = CZoomWnd::Create(view.get(), 150, 100, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view->AddCloseUp(w);
  std::vector<qb::menubar> shown;
  qb::desk::setpopupmenuhook([&](const qb::menubar& menu, qb::winpoint) {
    shown.push_back(menu);
    // Answers as if the user had picked the switch, so the choice is carried out while the key
    // message is being handled.
    return static_cast<uint32_t>(kCloseUpDynamicCommand);
  });
  ASSERT_EQ(w->IsDynamic(), 1);
  for (int pass = 0; pass < 2; ++pass) {
    // Noted before the menu opens, as the choice changes it. The two passes take the switch from
    // on to off and back on.
    const bool dynamic = w->IsDynamic() != 0;
    w->sendmessage(qb::kMsgSysKeyDown, qb::kKeySpace, 0);
    ASSERT_EQ(shown.size(), static_cast<size_t>(pass + 1));
    const std::vector<qb::menuitem>& items = shown.back().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "选项");
    EXPECT_EQ(items[0].id, static_cast<uint32_t>(kCloseUpOptionsCommand));
    EXPECT_EQ(items[1].text, "动态的");
    EXPECT_EQ(items[1].checked, dynamic) << pass;
    // The choice is the window's system command: the switch flips.
    EXPECT_EQ(w->IsDynamic() != 0, !dynamic) << pass;
  }
  qb::desk::setpopupmenuhook(nullptr);
  // The close-ups belong to this view, so they are closed before its window is destroyed.
  view->CloseAllCloseUps();
  view->destroywindow();
  view->setdocument(nullptr);
}

}  // namespace


namespace {

// The entry of a rule code in the stage bar's type list, -1 when none.
int entryof(const CLineTypeComboBox& c, int code) {
  for (int k = 0; k < c.getcount(); ++k)
    if (c.TypeAt(k) == code)
      return k;
  return -1;
}

TEST_F(WorkingSurface, TheStageBarListsTheUsedTypesAndShowsTheOneSelectedLine) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  ASSERT_NE(types, nullptr);
  ASSERT_GT(types->getcount(), 0);
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...") << "the closing entry";
  // The first entry is taken to be the type the rectangle is drawn with; the picked side is
  // compared with it below.
  const int plain = types->CodeAt(0);
  // The lists have a place of their own on the bar: no button beneath them.
  const int after = bar->GroupOfCommand(28425);
  ASSERT_GE(after, 0);
  EXPECT_LE(types->widget()->geometry().right(), bar->ButtonRect(static_cast<size_t>(after)).left);
  EXPECT_LE(bar->GetPointageCombo()->widget()->geometry().right(), bar->ButtonRect(static_cast<size_t>(after)).left);
  EXPECT_GE(types->widget()->geometry().left(), bar->ButtonRect(static_cast<size_t>(after - 1)).left);
  // The bar ends 2 pixels after its last button, so nothing on it, lists included, can lie beyond
  // that button.
  EXPECT_EQ(bar->BarSize(false).x, bar->ButtonRect(bar->GroupCount() - 1).right + 2);
  // The layer button is as wide as the layer's name beside its image.
  const int layer = bar->GroupOfCommand(1007);
  ASSERT_GE(layer, 0);
  EXPECT_GT(bar->ButtonRect(static_cast<size_t>(layer)).width(), bar->ButtonWidth() + 10);
  bar->invalidate(true);
  qb::desk::pumpmessages();
  EXPECT_TRUE(bar->widget()->grab().toImage().save(QString::fromStdString(std::string(QB_TEST_OUTPUT_DIR) + "/stage-bar.png")));
  // One selected side: its type and pointage, the list showing the type.
  ASSERT_TRUE(view_->SelectAtPointEx(CCoord(100, 25), 1.0f, nullptr, false, true));
  EXPECT_EQ(bar->CurrentType(), plain) << "picking synchronises the bar";
  EXPECT_EQ(types->getcursel(), entryof(*types, plain));
  EXPECT_FALSE(bar->CurrentPointage().empty());
  // Type 99 on it: the list never offers 99 from the design, but shows it
  // for the one line that has it.
  ASSERT_TRUE(bar->ApplyRuleType(99, ""));
  // Filling the list again reads the types from the design. Type 99 is in the design at this
  // point, on the selected side, and still stays out.
  bar->FillTypes(view_);
  EXPECT_LT(entryof(*types, 99), 0) << "type 99 is never listed from the design";
  EXPECT_GE(entryof(*types, plain), 0);
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");
  // Synchronising looks at the selection and not at the design as a whole; this is the step that
  // adds the entry for the one selected line.
  bar->SyncWithView(view_);
  EXPECT_EQ(bar->CurrentType(), 99);
  EXPECT_EQ(types->getcursel(), entryof(*types, 99)) << "a missing type is added to be shown";
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");
  // Choosing another type in the list changes the selected line.
  bar->SelectType(view_, 37);
  const int other = types->getcursel();
  ASSERT_GE(other, 0);
  // The placeholder text is tested only if the installation has no name of its own for type 37.
  if (GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), 37).empty()) { EXPECT_EQ(types->getlbtext(other), "类型 37"); }
  ran_.clear();
  // Setting the list's choice from code applies nothing. This call is what the list sends when the
  // user makes a choice.
  bar->OnTypeSelChange();
  EXPECT_TRUE(ran("lev 0 lines bezier to type 37"));
  // Several items: nothing shown of them; the view's own choice comes back.
  view_->OnSelectAll();
  // Notes an entry as this view's own choice, which the list falls back to when several items are
  // selected and no single type can be shown.
  bar->RememberSelection(view_, other);
  bar->SyncWithView(view_);
  EXPECT_EQ(bar->CurrentType(), -1);
  EXPECT_EQ(bar->CurrentPointage(), "");
  EXPECT_EQ(types->getcursel(), other);
  view_->ClearSelection(true);
}

TEST_F(WorkingSurface, TheUnitSwitchTurnsTheDesignToInchesAndBack) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  ASSERT_EQ(bar->ShownOfPair(2411), 2411u);
  zdoc_tag* z = view_->GetZDoc();
  char text[256] = {};
  // The property sheet shows lengths in the old unit: it goes.
  ASSERT_TRUE(ShowSelectionPropertySheet(view_));
  ASSERT_TRUE(FindSelectionSheet()->isvisible());
  ASSERT_TRUE(CMainFrame::Get()->oncmdmsg(2411, 0, nullptr)) << "the frame routes the switch to the bar";
  EXPECT_FALSE(FindSelectionSheet()->isvisible());
  EXPECT_FLOAT_EQ(view_->GetUnitScale(), 25.4f);
  EXPECT_EQ(bar->ShownOfPair(2411), 2412u);
  igetitextvar(z, "UNI$", text);
  EXPECT_STREQ(text, "I");
  bar->OnUnitSwitch();
  EXPECT_FLOAT_EQ(view_->GetUnitScale(), 1.0f);
  EXPECT_EQ(bar->ShownOfPair(2411), 2411u);
  igetitextvar(z, "UNI$", text);
  EXPECT_STREQ(text, "M");
  clearmsg();
}

}  // namespace

namespace {

TEST(ControlBarColumns, BarsFillAColumnThenStartTheNext) {
  std::vector<qb::winrect> rects;
  // Consecutive bars of a column overlap by 2 pixels; what does not fit
  // starts the next column at the top.
  EXPECT_EQ(LayoutColumns(5, 10, 250, 30, {100, 100, 100}, &rects), 2);
  ASSERT_EQ(rects.size(), 3u);
  // The first bar runs from 10 to 110. The second starts at 110 - 2 = 108 and ends at 208. The
  // third would run from 206 to 306, past the 250 available, so it starts the next column at x = 5
  // + 30 = 35, at the top again.
  const int expected[3][4] = {{5, 10, 35, 110}, {5, 108, 35, 208}, {35, 10, 65, 110}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rects[static_cast<size_t>(k)].left, expected[k][0]) << k;
    EXPECT_EQ(rects[static_cast<size_t>(k)].top, expected[k][1]) << k;
    EXPECT_EQ(rects[static_cast<size_t>(k)].right, expected[k][2]) << k;
    EXPECT_EQ(rects[static_cast<size_t>(k)].bottom, expected[k][3]) << k;
  }
  // Without bars there are no columns, and rectangles left in the vector by an earlier call are
  // removed.
  EXPECT_EQ(LayoutColumns(0, 0, 100, 30, {}, &rects), 0);
  EXPECT_TRUE(rects.empty());
  // A bar taller than the height still gets a column of its own.
  EXPECT_EQ(LayoutColumns(0, 0, 50, 30, {80, 80}, &rects), 2);
}

TEST_F(WorkingSurface, ArrangedBarsDockInColumnsAtTheLeftInTheirOrder) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* third = frame->GetBarByIndex(3);
  CFlyOutToolBar* first = frame->GetBarByIndex(0);
  ASSERT_NE(third, nullptr);
  const DockSide side = third->Side();
  const int row = third->Row(), offset = third->Offset();
  // Shown without an order number: no bar moves.
  int flags[12] = {}, order[12] = {};
  flags[3] = 1;
  // Bar 3 is marked as shown, but its order is 0, which stands for no place. Order numbers
  // therefore start at 1.
  frame->DockBarsInColumns(flags, 12, order);
  EXPECT_EQ(third->Side(), side);
  EXPECT_EQ(third->Row(), row);
  EXPECT_EQ(third->Offset(), offset);
  // Bar 3 first, bar 0 after it, every other one hidden.
  order[3] = 1;
  flags[0] = 1, order[0] = 2;
  frame->ArrangeBars(flags, order);
  EXPECT_TRUE(frame->IsArranged());
  EXPECT_EQ(third->Side(), DockSide::left);
  EXPECT_EQ(third->Row(), 0);
  EXPECT_EQ(third->Offset(), 0);
  EXPECT_EQ(first->Side(), DockSide::left);
  // Whether the second bar fits below the first depends on the frame's height, so either a later
  // row or a place further along the same one is accepted.
  EXPECT_TRUE(first->Row() > 0 || first->Offset() > 0);
  EXPECT_TRUE(third->isvisible());
  EXPECT_TRUE(first->isvisible());
  EXPECT_FALSE(frame->GetBarByIndex(1)->isvisible());
  // The first of the order at the top of the first column; the second below
  // it or in the next column.
  if (first->Row() == 0) EXPECT_GT(first->windowrect().top, third->windowrect().top);
  else EXPECT_GT(first->windowrect().left, third->windowrect().left);
}

}  // namespace

namespace {

// A select-by-example tool that only holds its place.
class ExampleTool : public CTool {
 public:
  // Carries the id 25600 and no behaviour of its own, so leaving select-by-example can be
  // recognised by the view's tool id alone.
  ExampleTool() : CTool(25600) {}
};

// The properties of the selection end select-by-example as printing does,
// take the highlight off and open the sheet for the view.
TEST_F(WorkingSurface, PropertiesEndSelectByExampleAndOpenTheSheet) {
  view_->onactivateview(true, view_, nullptr);
  view_->OnSelectAll();
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  ExampleTool example;
  // The manager gets a pointer to a local tool. The command below has to replace it, which the
  // check on the current tool id confirms before the local goes out of scope.
  view_->GetToolMgr()->SetCurrentTool(&example);
  view_->SetSelectionFlag(1);
  EXPECT_TRUE(view_->oncmdmsg(26065, 0, nullptr));
  EXPECT_NE(view_->GetCurrentToolId(), 25600) << "back to the stage's own tool";
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  EXPECT_EQ(view_->GetSelectionFlag(), 0);
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isvisible());
  sheet->showwindow(qb::kShowHide);
  view_->ClearSelection(true);
}

TEST_F(WorkingSurface, PrintingEndsSelectByExampleKeepingWhatItSelected) {
  view_->onactivateview(true, view_, nullptr);
  view_->OnSelectAll();
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  ExampleTool example;
  view_->GetToolMgr()->SetCurrentTool(&example);
  std::vector<uint32_t> opened;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened.push_back(d.templateid());
    // Cancelling keeps anything from being printed, while the recorded template ids show that a
    // dialog did open.
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view_->oncmdmsg(57607, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_NE(view_->GetCurrentToolId(), 25600) << "back to the stage's own tool";
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty()) << "what select-by-example found stays selected";
  EXPECT_FALSE(opened.empty()) << "the print dialog follows";
  view_->ClearSelection(true);
}

}  // namespace

namespace {

TEST_F(WorkingSurface, ThePointageListFollowsTheChosenTypeAndComesBackAfterARefusal) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  view_->ClearSelection(true);
  qb::desk::ComboBox* pointages = bar->GetPointageCombo();
  ASSERT_NE(pointages, nullptr);
  int32_t type = 1, pointage = 0;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  // 255 is the stored form of the pointage 1.5; the list shows the latter, so the number is
  // translated before texts are compared.
  const std::string shown = pointage == 255 ? "1.5" : std::to_string(pointage);
  // A special rule fixes its own pointage: its entry's.
  bar->SelectType(view_, 45);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  const CLineTypeEntry* entry = types->GetItemPointer(types->getcursel());
  ASSERT_NE(entry, nullptr);
  // 0 means that the rule fixes the pointage and the list is greyed; 1 means that the user may
  // change it. The return value and the enabled state have to agree.
  EXPECT_EQ(bar->UpdatePointageState(), 0);
  EXPECT_FALSE(pointages->isenabled());
  const std::string own = entry->penwidth == 255 ? "1.5" : std::to_string(entry->penwidth);
  EXPECT_EQ(pointages->getlbtext(pointages->getcursel()), own);
  // A plain type: the default pointage, open to change.
  bar->SelectType(view_, type);
  EXPECT_EQ(bar->UpdatePointageState(), 1);
  EXPECT_TRUE(pointages->isenabled());
  EXPECT_EQ(pointages->getlbtext(pointages->getcursel()), shown);
  // A refused text without lines: the default shows again.
  pointages->setcursel(-1);
  // The list has just been left without a choice, so finding the default selected afterwards
  // proves that the refusal put it back.
  EXPECT_FALSE(bar->OnPointageEntered("abc"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "请输入一个整数");
  EXPECT_EQ(pointages->getlbtext(pointages->getcursel()), shown);
}

}  // namespace

namespace {

TEST_F(WorkingSurface, AFloatingBarIsAWindowOfItsOwnAndDocksBackIntoTheFrame) {
  CMainFrame* frame = CMainFrame::Get();
  CFlyOutToolBar* bar = frame->GetBarById(25402);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->BarId(), 25402);
  frame->ShowControlBar(25402, true);
  const DockSide side = bar->Side();
  const int row = bar->Row(), offset = bar->Offset();
  frame->FloatBar(25402, qb::winpoint{320, 240});
  ASSERT_NE(bar->widget(), nullptr);
  // While floating, the bar's widget is a top-level window, so its position is given in screen
  // coordinates and equals the point asked for.
  EXPECT_TRUE(bar->widget()->isWindow());
  EXPECT_EQ(bar->windowrect().left, 320);
  EXPECT_EQ(bar->windowrect().top, 240);
  EXPECT_TRUE(bar->isvisible());
  EXPECT_EQ(bar->Side(), DockSide::floating);
  // The layout records it floating at its point.
  const std::vector<DockRecord> records = frame->CaptureBarState();
  const auto it = std::find_if(records.begin(), records.end(), [](const DockRecord& r) { return r.id == 25402; });
  ASSERT_NE(it, records.end());
  EXPECT_EQ(it->side, DockSide::floating);
  EXPECT_EQ(it->x, 320);
  // Docked again: a child of the frame in its row.
  bar->SetDock(side == DockSide::floating ? DockSide::top : side, row, offset);
  // Docking takes effect when the frame lays out its bars; this makes the widget a child of the
  // frame again. A bar that was floating at the start is docked at the top instead.
  frame->LayoutBars();
  EXPECT_FALSE(bar->widget()->isWindow());
  EXPECT_TRUE(bar->isvisible());
}

}  // namespace

namespace {

TEST(StageBarTexts, DrawingTipNamedRulesAndTheToolAfterLayers) {
  EXPECT_EQ(DrawingTipText(""), "动态绘图");
  EXPECT_EQ(DrawingTipText("开"), "动态绘图 (开)");
  EXPECT_EQ(NamedRuleSuffix("1.5", 2), " pointage 1.5 subtype 2");
  EXPECT_EQ(NamedRuleSuffix("", -1), " subtype -1") << "no pointage word without a pointage";
  struct Case {
    // The rule behind the table: a changed layer that is bound gives the noted tool, whatever the
    // lock does. Otherwise a changed lock gives the current tool, and with neither the answer is
    // 0, for no tool to start.
    bool layerchanged, layerbound, lockchanged;
    int expected;
  };
  // Noted tool 25569, current tool 25541.
  for (const Case& c : {Case{true, true, false, 25569}, Case{true, true, true, 25569}, Case{true, false, true, 25541},
                        Case{false, true, true, 25541}, Case{true, false, false, 0}, Case{false, false, false, 0}})
    EXPECT_EQ(ToolAfterLayers(c.layerchanged, c.layerbound, c.lockchanged, 25569, 25541), c.expected)
        << c.layerchanged << c.layerbound << c.lockchanged;
}

// OK in the print items editor shows the chosen item on the bar, and a
// current layer the item hides gives way to the main design there too.
TEST_F(WorkingSurface, ThePrintItemsEditorsOkRefreshesTheStageBar) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  zdoc_tag* doc = view_->GetZDoc();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Unit", 1, 0);
  ASSERT_GT(layer, 0);
  clearmsg();
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Main");
  // The list of layers decides what an item shows: "1" leaves out the new layer, "1 2" includes
  // it. The design therefore starts with the second item, under which that layer may be current.
  std::strcpy(first->overlay, "1");
  first->id = 1;
  zprintitem* second = inewpritem();
  std::strcpy(second->name, "Both");
  std::strcpy(second->overlay, "1 2");
  second->id = 2;
  first->next = second;
  ASSERT_EQ(isetprintitems(doc, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(doc, 2);
  view_->SwitchToLayer(layer);
  bar->UpdateLayerButton();
  ASSERT_EQ(bar->LayerText(), "Unit");
  // Not every variant of the bar has this button, and the group is then negative. The width is
  // checked only when there is one.
  const int group = bar->GroupOfCommand(2410);
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    static_cast<CPrintItems&>(d).ChooseItem(0);
    d.onok();
    return qb::kAnswerOk;
  });
  bar->OnPrintItems();
  qb::desk::setmodalhook(nullptr);
  // Choosing the item in the editor changes the design itself; the button's text and the layer's
  // name are refreshed from that.
  EXPECT_EQ(igetcurrentprintitemid(doc), 1);
  EXPECT_EQ(bar->PrintItemText(), "Main");
  EXPECT_EQ(bar->LayerText(), "主设计") << "the item hides the current layer";
  // The bar variants with the print items button widen it for the name.
  if (group >= 0) {
    EXPECT_GT(bar->ButtonRect(static_cast<size_t>(group)).width(), bar->ButtonWidth());
  }
}

TEST_F(WorkingSurface, TheStageBarNamesThePrintItemAndChoosesRulesByName) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  zdoc_tag* doc = view_->GetZDoc();
  bar->UpdatePrintItemButton();
  EXPECT_EQ(bar->PrintItemText(), "") << "no print items";
  // Zeroed, so its next pointer is null and it forms a list of one.
  zprintitem item{};
  std::strcpy(item.name, "Front");
  item.id = 3;
  ASSERT_EQ(isetprintitems(doc, &item), 1);
  isetcurrentprintitemid(doc, 3);
  bar->UpdatePrintItemButton();
  EXPECT_EQ(bar->PrintItemText(), "Front");
  // The list of items stays the same and only the current id points nowhere. The text from the
  // step before has to disappear instead of staying on the button.
  isetcurrentprintitemid(doc, 4);
  bar->UpdatePrintItemButton();
  EXPECT_EQ(bar->PrintItemText(), "") << "no item carries the current id";
  bar->SetDrawingTipText("x");
  EXPECT_EQ(bar->DrawingTip(), "动态绘图 (x)");
  {
    // The design keeps the list's texts, in order, in its own code page.
    CLineTypeComboBox* types = bar->GetTypeCombo();
    ASSERT_GT(types->getcount(), 1);
    ASSERT_NE(doc->protectedtypes, nullptr);
    std::string joined;
    // The design stores the entries in its code page and the list holds UTF-8, so each text is
    // converted before it is joined. Two backslashes stand between entries, none before the first.
    for (int k = 0; k < types->getcount(); ++k) joined += (k > 0 ? "\\\\" : "") + qb::fromutf8(types->getlbtext(k));
    EXPECT_EQ(std::string(doc->protectedtypes), joined);
  }
  // A name no rule has: nothing runs.
  view_->OnSelectAll();
  ran_.clear();
  EXPECT_FALSE(bar->ApplyNamedRule("没有这种规则", true, 0));
  EXPECT_TRUE(ran_.empty());
  // A rule type of the core's table by its name: its code.
  const int code = idefnewltype(doc, "Test perf", "", -1, "", "", "", "", "");
  clearmsg();
  // The codes of rules defined in the design start above 40; another test uses code - 40 as the
  // rule's number in the design's table.
  ASSERT_GT(code, 40);
  float ntype = 0.0f;
  ASSERT_NE(igetirealvar(doc, "TYPES.NTYPE", &ntype), 0);
  ran_.clear();
  ASSERT_TRUE(bar->ApplyNamedRule("Test perf", true, 0));
  EXPECT_TRUE(ran("lev 0 lines bezier to type " + std::to_string(code))) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(bar->CurrentType(), code);
  clearmsg();
  view_->ClearSelection(true);
}

TEST_F(WorkingSurface, TheLayersDialogNamesTheChosenLayerOnTheStageBar) {
  CStageBar* bar = CMainFrame::Get() != nullptr ? CMainFrame::Get()->GetStageBar() : nullptr;
  ASSERT_TRUE(bar != nullptr && bar->View() == view_);
  zdoc_tag* doc = view_->GetZDoc();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Varnish", 1, 0);
  clearmsg();
  ASSERT_GT(layer, 0);
  bar->UpdateLayerButton();
  ASSERT_EQ(bar->LayerText(), "主设计");
  // Each way out of the dialog that takes the choice names it at once.
  for (int way = 0; way < 3; ++way) {
    // Starts each way on the layer that will not be chosen: ways 0 and 2 go from the new layer to
    // the main design, way 1 goes the other way. Without a real change a bar that missed the
    // update would look right.
    SetCurrentLayer(view_, way % 2 == 0 ? layer : 0, 1);
    const int chosen = way % 2 == 0 ? 0 : layer;
    std::string shown;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      auto& l = static_cast<CLayersDialog&>(d);
      for (int r = 0; r < l.List().Count(); ++r)
        if (l.List().Row(r).layer == chosen) l.List().SetCurSel(r);
      if (way == 0) l.onok();
      else if (way == 1) l.OnClose();
      else l.OnProperties();
      // Read inside the hook, before domodal has returned, so a bar refreshed only by the caller
      // afterwards would fail.
      shown = bar->LayerText();
      return l.result();
    });
    CLayersDialog dialog(view_);
    dialog.domodal(nullptr);
    qb::desk::setmodalhook(nullptr);
    EXPECT_EQ(shown, chosen == 0 ? "主设计" : "Varnish") << "way " << way;
  }
  SetCurrentLayer(view_, 0, 1);
  clearmsg();
}

TEST_F(WorkingSurface, ARuleTypeChangeFromTheStageBarRenamesTheLineTypeLabel) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  zdoc_tag* doc = view_->GetZDoc();
  const std::string before = GetRuleTypeName(doc, view_->GetZView(), 1);
  const std::string after = GetRuleTypeName(doc, view_->GetZView(), 2);
  ASSERT_NE(before, after);
  // Reads the text of the design's one label, and gives an empty text when there is none or more
  // than one. The list of references made by the search is freed on each call, and messages are
  // cleared so that they do not reach the next command.
  auto labeltext = [&] {
    zselitemref* labels = nullptr;
    std::string text;
    if (ifindLTLabels(doc, &labels) == 1 && labels != nullptr) {
      char reference[300] = {}, buffer[4097] = {};
      int length = 0;
      igetlabeltext(labels, reference, buffer, &length, 4096);
      if (length > 0) text = qb::toutf8(std::string(buffer, static_cast<size_t>(length)));
    }
    idelselitemlst(&labels);
    clearmsg();
    return text;
  };
  int failed = -1;
  view_->RunCommand("LTLABEL '" + before + "' ITEMREF 100 POSITION 25 -10 TO 25 0", &failed);
  ASSERT_EQ(failed, 0);
  ASSERT_EQ(labeltext(), before);
  view_->ClearSelection(true);
  view_->GetViewSelection()->SetKind(1);
  // Picks the bottom side at x = 75, well away from the label placed near x = 25, so that the line
  // is selected and not the text.
  ASSERT_NE(view_->GetViewSelection()->SelectAtPoint(75.0f, 0.0f, 1.0f), 0);
  bar->SyncWithView(view_);
  ASSERT_EQ(bar->CurrentType(), 1);
  ASSERT_TRUE(bar->ApplyRuleType(2, ""));
  EXPECT_EQ(labeltext(), after) << "the label named the line's old type alone";
  EXPECT_TRUE(boxes_.empty()) << "a design of its own asks nothing";
  view_->ClearSelection(true);
  clearmsg();
}

TEST_F(WorkingSurface, LayerDialogsOpenUnderTheLayerButtonAndThePropertiesNameTheLayer) {
  CStageBar* bar = CMainFrame::Get() != nullptr ? CMainFrame::Get()->GetStageBar() : nullptr;
  ASSERT_TRUE(bar != nullptr && bar->View() == view_);
  qb::winpoint corner{};
  ASSERT_TRUE(bar->LayerButtonCorner(&corner));
  zdoc_tag* doc = view_->GetZDoc();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Varnish", 1, 0);
  clearmsg();
  ASSERT_GT(layer, 0);
  bar->UpdateLayerButton();
  ASSERT_EQ(bar->LayerText(), "主设计");
  std::vector<qb::winpoint> at;
  std::string shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    const qb::winrect r = d.windowrect();
    at.push_back({r.left, r.top});
    // Two dialogs come through this hook. The properties have the template 283 and get a layer
    // chosen; the layers dialog is cancelled, as only its position matters.
    if (d.templateid() == 283) {
      auto& p = static_cast<CPropertiesOvlDlg&>(d);
      for (int row = 0; row < p.List().Count(); ++row)
        if (p.List().GetOverlayNumber(row) == layer) p.SelectRow(row);
      p.onok();
      shown = bar->LayerText();
      return p.result();
    }
    d.oncancel();
    return d.result();
  });
  {
    CLayersDialog layers(view_);
    layers.domodal(nullptr);
  }
  EXPECT_EQ(view_->LayerProperties(), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  // One position for each dialog. If one did not open, the comparison with the button's corner
  // would otherwise pass on the other alone.
  ASSERT_EQ(at.size(), 2u);
  for (const qb::winpoint& p : at) {
    EXPECT_EQ(p.x, corner.x);
    EXPECT_EQ(p.y, corner.y);
  }
  EXPECT_EQ(shown, "Varnish") << "closing the properties names the chosen layer";
  SetCurrentLayer(view_, 0, 1);
  bar->UpdateLayerButton();
  clearmsg();
}

TEST_F(WorkingSurface, TheLayerButtonOpensTheLayersAgainWhenAsked) {
  std::vector<uint32_t> dialogs;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    dialogs.push_back(d.templateid());
    // The first answer, 7268, asks for the layers dialog again and the second ends the loop.
    // Giving the first answer every time would not come to an end.
    return dialogs.size() == 1 ? 7268 : qb::kAnswerOk;
  });
  RunLayerButton(view_);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(dialogs, (std::vector<uint32_t>{407, 407}));
  clearmsg();
}

namespace {

CSpecialRuleTableItem* addzipper(CSpecialRuleTable* table, const std::string& name, int pointage, int subtype) {
  // Kind -1 is the zipper kind. The row is added to the given table in memory; the caller saves
  // the table when the rule must also be found in the settings.
  CSpecialRuleTableItem* row = table->Add(table->BuildRow(name, -1));
  row->At<CDefaultContainer>(0)->SetNumber("Pointage", pointage);
  row->At<CDefaultContainer>(0)->SetNumber("SubType", subtype);
  return row;
}

}  // namespace

TEST_F(WorkingSurface, AnItemDrawnWithACatalogueRuleDefinesItOnceAndLogsItsPointageAndSubtype) {
  const std::string name = "测试穿孔线";
  CSpecialRuleTable saved(nullptr, "");
  // The settings are loaded before the row is added and saved after it, so the rule is found by
  // code that loads a catalogue of its own. The key is deleted at the end of the test, as the
  // settings outlive the application.
  saved.Load(kDefaultsSystemThenUser, 1);
  addzipper(&saved, name, 255, 4);
  ASSERT_TRUE(saved.MarkModifiedAndSave());
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  int32_t type = 1, pointage = 2;
  // Writes type 1 and pointage 2 as the defaults, so the pointage 1.5 found in the log can only
  // come from the catalogue rule.
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
  auto logged = [&]() {
    for (const std::string& r : ran_)
      if (r.rfind("loggeom 'FROM 0,0 TO 10", 0) == 0) return r;
    return std::string();
  };
  auto definitions = [&]() {
    // Counts the definitions logged for this rule. Both conditions are needed, as other rules may
    // be defined too and the name also stands in other commands.
    return std::count_if(ran_.begin(), ran_.end(), [&](const std::string& r) {
      return r.rfind("loggeom 'newltype", 0) == 0 && r.find(name) != std::string::npos;
    });
  };
  // Chosen by name, not in the design yet: defined, its code the type.
  design->SetPendingSpecialRule(name);
  ran_.clear();
  EXPECT_FALSE(view_->GetGeometryMgr()->ApplyItemGeometry(nullptr, "FROM 0,0 TO 10,0", 0).empty());
  int code = 0;
  ASSERT_NE(ifindtcode(view_->GetZDoc(), qb::fromutf8(name).c_str(), &code), 0);
  EXPECT_TRUE(IsSpecialRuleCode(code)) << code;
  EXPECT_EQ(definitions(), 1);
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  EXPECT_EQ(type, code);
  EXPECT_EQ(design->GetPendingSpecialRule(), "");
  // The line is logged with the rule's own values: 255 is written as 1.5 and the subtype follows
  // it. The closing quote belongs to the logged text.
  const std::string suffix = " type " + std::to_string(code) + " poi 1.5 subtype 4'";
  std::string line = logged();
  // Checked first because the next line subtracts the sizes; with a shorter line the unsigned
  // difference would wrap round.
  ASSERT_GE(line.size(), suffix.size());
  EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
  // Its code drawn again: known in the design, logged alike, not defined.
  ran_.clear();
  EXPECT_FALSE(view_->GetGeometryMgr()->ApplyItemGeometry(nullptr, "FROM 0,0 TO 20,0", 0).empty());
  EXPECT_EQ(definitions(), 0);
  line.clear();
  for (const std::string& r : ran_)
    if (r.rfind("loggeom 'FROM 0,0 TO 20", 0) == 0) line = r;
  ASSERT_GE(line.size(), suffix.size());
  EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
  // A code outside the special range never asks the catalogue.
  type = 40, pointage = 2;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
  ran_.clear();
  // Type 40 is the last code below the special range, so the log carries a type and a pointage but
  // no subtype.
  view_->GetGeometryMgr()->ApplyItemGeometry(nullptr, "FROM 0,0 TO 10,0", 0);
  line = logged();
  EXPECT_NE(line.find(" type 40 poi "), std::string::npos) << line;
  EXPECT_EQ(line.find(" subtype "), std::string::npos) << line;
  qb::regDeleteKey(qb::RegRoot::CurrentUser, saved.RegistryKey());
  type = 1;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
}

TEST_F(WorkingSurface, ACatalogueRuleWhoseDefinitionFailsIsNotDrawnWith) {
  // A name too long for a command line: its definition cannot run.
  const std::string name(4100, 'Q');
  CSpecialRuleTable saved(nullptr, "");
  saved.Load(kDefaultsSystemThenUser, 1);
  addzipper(&saved, name, 2, 1);
  ASSERT_TRUE(saved.MarkModifiedAndSave());
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  int32_t type = 1, pointage = 2;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
  design->SetPendingSpecialRule(name);
  ran_.clear();
  boxes_.clear();
  // An empty result tells the caller that nothing was drawn. Drawing goes by the rule's code,
  // which exists only once the definition has run, so the failure must stop the item as well.
  EXPECT_EQ(view_->GetGeometryMgr()->ApplyItemGeometry(nullptr, "FROM 0,0 TO 10,0", 0), "");
  EXPECT_EQ(boxes_.size(), 1u) << "the failed definition is told";
  EXPECT_FALSE(ran("loggeom 'FROM 0,0 TO 10")) << "no item under a code the design does not have";
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(design->GetPendingSpecialRule(), name) << "still waiting to be defined";
  // The rule would otherwise go on waiting and the next item drawn would try to define it again.
  design->SetPendingSpecialRule(std::string());
  qb::regDeleteKey(qb::RegRoot::CurrentUser, saved.RegistryKey());
  clearmsg();
}

TEST_F(WorkingSurface, OtherTypesOpensTheRuleDialogAndACatalogueRuleIsDefinedOnTheLines) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  const std::string name = "测试拉链";
  CSpecialRuleTable* frametable = CMainFrame::Get()->GetSpecialRuleTable();
  ASSERT_NE(frametable, nullptr);
  addzipper(frametable, name, 3, 2);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  view_->OnSelectAll();
  bar->SyncWithView(view_);
  // Cancelled: nothing runs and the list keeps no new entry.
  const int count = types->getcount();
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
  // The last entry is the one that opens the rule dialog, so selecting it and reporting the change
  // is the same as the user clicking it.
  types->setcursel(count - 1);
  ran_.clear();
  bar->OnTypeSelChange();
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(types->getcount(), count);
  // A catalogue rule chosen: its pointage shown fixed, its subtype kept,
  // the design remembering the choice.
  std::string shown;
  bool pointagefixed = false;
  int pointage = -1, subtype = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = dynamic_cast<CSetLineTypeDlg&>(d);
    // The dialog works on a table of its own, so the row added to the frame's table above is not
    // in it. The tree is filled again afterwards, as it does not follow the table by itself.
    addzipper(dlg.Table(), name, 3, 2);
    dlg.SpecialRules().Fill(CLineTypeTreeCtrl::kSpecialRules, dlg.Table(), view_);
    EXPECT_TRUE(dlg.SpecialRules().SelectByText(name));
    shown = dlg.PointageCombo()->getlbtext(dlg.PointageCombo()->getcursel());
    pointagefixed = !dlg.PointageCombo()->isenabled();
    pointage = dlg.Pointage(), subtype = dlg.Subtype();
    d.widget()->grab().toImage().save(QString::fromStdString(std::string(QB_TEST_OUTPUT_DIR) + "/setlinetype.png"));
    // OK is answered only when the dialog holds the wanted rule; a failed selection thus ends as a
    // cancel and shows in the checks below.
    return dlg.Text() == name ? qb::kAnswerOk : qb::kAnswerCancel;
  });
  types->setcursel(count - 1);
  ran_.clear();
  bar->OnTypeSelChange();
  EXPECT_EQ(shown, "3");
  EXPECT_TRUE(pointagefixed);
  EXPECT_EQ(pointage, 3);
  EXPECT_EQ(subtype, 2);
  EXPECT_EQ(view_->GetDocument()->GetToolMemory().specialrulename, name);
  int code = 0;
  ASSERT_NE(ifindtcode(view_->GetZDoc(), qb::fromutf8(name).c_str(), &code), 0) << "the rule is defined in the design";
  zruletexts defined;
  defined.name = qb::fromutf8(name);
  // The table of rules is numbered from the code less 40.
  ASSERT_NE(igetruledata(view_->GetZDoc(), view_->GetZView(), code - 40, &defined), 0);
  EXPECT_EQ(defined.kind, -1) << "a zipper";
  EXPECT_FALSE(defined.texta.empty());
  EXPECT_TRUE(ran("lev 0 lines bezier to type " + std::to_string(code) + " pointage 3 subtype 2"))
      << (ran_.empty() ? "" : ran_.back());
  {
    // Defined by its command, first in the change's undo step: one undo
    // takes the definition back with the change, redo both again.
    auto where = [&](const std::string& part) {
      const auto it = std::find_if(ran_.begin(), ran_.end(),
                                   [&](const std::string& t) { return t.find(part) != std::string::npos; });
      return it - ran_.begin();
    };
    const auto defined = where("newltype \"" + name + "\" \" \" \"RZIPPER\"");
    // A part that was not found gives the size of the list. This check keeps a missing definition
    // from passing the comparison of positions below.
    ASSERT_LT(defined, static_cast<std::ptrdiff_t>(ran_.size()));
    EXPECT_LT(where("beginundo"), defined);
    EXPECT_LT(defined, where("lev 0 lines bezier"));
    int failed = -1;
    // A single undo has to remove both the new type of the lines and the rule itself; the redo has
    // to bring the rule back under the same code, because the lines refer to it by that code.
    view_->RunCommand("undo", &failed);
    ASSERT_EQ(failed, 0);
    int none = 0;
    EXPECT_EQ(ifindtcode(view_->GetZDoc(), qb::fromutf8(name).c_str(), &none), 0) << "undone with the change";
    view_->RunCommand("redo", &failed);
    ASSERT_EQ(failed, 0);
    int again = 0;
    ASSERT_NE(ifindtcode(view_->GetZDoc(), qb::fromutf8(name).c_str(), &again), 0);
    EXPECT_EQ(again, code);
    clearmsg();
  }
  EXPECT_GE(types->findstringexact(-1, name), 0) << "the design's rule is listed";
  {
    // The drop-down draws a sample beside each name: the zipper's picture
    // for the design's zipper (by its kind, the name says nothing), a line
    // for a plain rule, nothing for "其它...".
    ASSERT_EQ(GetActiveKMView(), view_);
    EXPECT_EQ(SpecialRuleSampleOf(view_->GetZDoc(), view_->GetZView(), name), 12810u);
    auto* combo = qobject_cast<QComboBox*>(types->widget());
    const int rowheight = 20;
    QImage rows(300, rowheight * combo->count(), QImage::Format_ARGB32);
    rows.fill(Qt::white);
    {
      QPainter painter(&rows);
      // Draws each entry as the open list would, one below the other in a single image, so the
      // samples can be examined without a visible popup.
      for (int k = 0; k < combo->count(); ++k) {
        QStyleOptionViewItem option;
        option.initFrom(combo);
        option.rect = QRect(0, k * rowheight, 300, rowheight);
        // A selected row has a background of its own, which could be counted as dark pixels.
        option.state &= ~QStyle::State_Selected;
        combo->itemDelegate()->paint(&painter, option, combo->model()->index(k, 0));
      }
    }
    rows.save(QString::fromStdString(std::string(QB_TEST_OUTPUT_DIR) + "/rule-type-list.png"));
    auto darkinsample = [&](int row) {
      const QRect r(0, row * rowheight, 300, rowheight);
      int dark = 0;
      // Looks at the last third of the row, from x = 200 of 300, where the sample lies, so that
      // the letters of the name are not counted.
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left() + r.width() * 2 / 3; x < r.right(); ++x) dark += qGray(rows.pixel(x, y)) < 100 ? 1 : 0;
      return dark;
    };
    const int zipper = types->findstringexact(-1, name);
    EXPECT_GT(darkinsample(zipper), 20) << "the zipper's picture";
    EXPECT_EQ(darkinsample(types->getcount() - 1), 0) << "no sample for 其它...";
    // Takes type 1 if it is listed and the first entry otherwise. The check that follows applies
    // only to a plain rule, a code under 40.
    const int plain = entryof(*types, 1) >= 0 ? entryof(*types, 1) : 0;
    if (types->CodeAt(plain) < 40) { EXPECT_GT(darkinsample(plain), 10) << "a line"; }
  }
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");
  clearmsg();
  // Once defined, choosing it again by name finds its code: no second
  // definition.
  float ntype = 0.0f;
  igetirealvar(view_->GetZDoc(), "TYPES.NTYPE", &ntype);
  ran_.clear();
  ASSERT_TRUE(bar->ApplyNamedRule(name, true, 0));
  float after = 0.0f;
  igetirealvar(view_->GetZDoc(), "TYPES.NTYPE", &after);
  // The number of rule types in the design is read before and after; an unchanged number means
  // that the name led to the existing definition.
  EXPECT_EQ(after, ntype);
  EXPECT_EQ(bar->CurrentType(), code);
  EXPECT_EQ(bar->CurrentPointage(), "3");
  EXPECT_TRUE(ran("lev 0 lines bezier to type " + std::to_string(code) + " pointage 3 subtype 2"));
  // The dialog opens on the remembered rule; a program rule type chosen
  // there gives its number, a type without pointage showing 0, fixed.
  std::string remembered, typetext;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = dynamic_cast<CSetLineTypeDlg&>(d);
    addzipper(dlg.Table(), name, 3, 2);
    dlg.SpecialRules().Fill(CLineTypeTreeCtrl::kSpecialRules, dlg.Table(), view_);
    dlg.SpecialRules().SelectByText(view_->GetDocument()->GetToolMemory().specialrulename);
    remembered = dlg.SpecialRules().GetSelectedText();
    // Reports every fault in the dialog's layout as a failure of its own instead of stopping at
    // the first.
    for (const std::string& fault : qbtest::layoutfaults(d.widget())) ADD_FAILURE() << fault;
    const std::string cut = GetRuleTypeName(nullptr, nullptr, 1);
    EXPECT_TRUE(dlg.RuleTypes().SelectByText(cut)) << cut;
    typetext = dlg.Text();
    EXPECT_EQ(dlg.SpecialRules().GetSelectedText(), "") << "one tree holds the choice";
    return qb::kAnswerOk;
  });
  CSetLineTypeDlg again(view_);
  again.domodal(nullptr);
  EXPECT_EQ(remembered, name);
  EXPECT_EQ(typetext, "1");
  EXPECT_EQ(view_->GetDocument()->GetToolMemory().linetypename, GetRuleTypeName(nullptr, nullptr, 1));
  // The two remembered names exclude each other: choosing a plain type empties the name of the
  // special rule, or the next opening would not know which tree to select in.
  EXPECT_EQ(view_->GetDocument()->GetToolMemory().specialrulename, "");
  qb::desk::setmodalhook(nullptr);
  // Reloaded, the catalogue holds what the settings hold: the row made
  // here is gone, and the list is filled again.
  CMainFrame::Get()->ReloadSpecialRuleTable();
  SpecialRuleMatch gone;
  EXPECT_FALSE(FindSpecialRule(CMainFrame::Get()->GetSpecialRuleTable(), name, view_, &gone));
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");
  view_->ClearSelection(true);
  clearmsg();
}

TEST_F(WorkingSurface, ARuleChosenByNameWithoutLinesWaitsInTheDesignAndStaysListed) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  view_->ClearSelection(true);
  const std::string name = "Zigzag 3mm";
  CLineTypeComboBox* types = bar->GetTypeCombo();
  // Cancelled without lines: the default type's entry shows again.
  {
    qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
    int32_t type = 1, pointage = 0;
    app_->TransferLineTypeAndPointage(&type, &pointage, 1);
    types->setcursel(types->getcount() - 1);
    bar->OnTypeSelChange();
    ASSERT_GE(types->getcursel(), 0);
    // Asks for the default type first and compares with that, because earlier choices decide what
    // it is.
    EXPECT_EQ(types->CodeAt(types->getcursel()), type);
  }
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = dynamic_cast<CSetLineTypeDlg&>(d);
    dlg.Table()->Add(dlg.Table()->BuildRow(name, -3));
    dlg.SpecialRules().Fill(CLineTypeTreeCtrl::kSpecialRules, dlg.Table(), view_);
    dlg.SpecialRules().SelectByText(name);
    return qb::kAnswerOk;
  });
  types->setcursel(types->getcount() - 1);
  ran_.clear();
  bar->OnTypeSelChange();
  qb::desk::setmodalhook(nullptr);
  EXPECT_FALSE(ran("lev 0 lines")) << "no lines, nothing changed";
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  // Without lines to change, the rule is not defined in the design yet. It waits under its name
  // and is also noted among the recent ones, from which the list is filled.
  EXPECT_EQ(design->GetPendingSpecialRule(), name);
  ASSERT_FALSE(design->RecentRuleNames().empty());
  EXPECT_EQ(design->RecentRuleNames().front(), name);
  // Filled again: listed once, chosen, "其它..." still last; it shows the
  // zigzag picture by the words of its name.
  boxes_.clear();
  bar->FillTypes(view_);
  EXPECT_TRUE(boxes_.empty()) << "the default set and the catalogue load without a word";
  const int at = types->findstringexact(-1, name);
  ASSERT_GE(at, 0);
  EXPECT_EQ(types->getcursel(), at);
  // The rule has no code until it is defined, so its entry is marked as having none and is found
  // by its text.
  EXPECT_EQ(types->CodeAt(at), CLineTypeComboBox::kNoCode);
  int copies = 0;
  for (int k = 0; k < types->getcount(); ++k) copies += types->getlbtext(k) == name ? 1 : 0;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");
  EXPECT_EQ(qobject_cast<QComboBox*>(types->widget())->maxVisibleItems(), std::min(types->getcount(), 20))
      << "a short list drops down whole";
  EXPECT_EQ(SpecialRuleSampleOf(view_->GetZDoc(), view_->GetZView(), name), 12809u);
  // A plain type chosen ends the wait.
  bar->RememberSelection(view_, 0);
  // The waiting rule would otherwise be used for the next line drawn, although the list shows a
  // plain type.
  EXPECT_EQ(design->GetPendingSpecialRule(), "");
  clearmsg();
}

TEST_F(WorkingSurface, ThePointageOfTheRuleDialogIsAWholeNumberOrOneAndAHalf) {
  // 1.5 is stored as 255, whole numbers from 0 to 250 stand for themselves. A number outside that
  // range and a text that is no whole number have different messages, so the refusal's id is part
  // of each case.
  struct Case {
    std::string text;
    bool ok;
    int pointage;
    uint32_t refusal;
  } cases[] = {{"1.5", true, 255, 0}, {"250", true, 250, 0}, {"0", true, 0, 0},
               {"251", false, 0, 21873}, {"-1", false, 0, 21873}, {"2.5", false, 0, 21961}, {"", false, 0, 21961}};
  for (const Case& c : cases) {
    boxes_.clear();
    int pointage = -7;
    EXPECT_EQ(ParsePointageText(c.text, qb::kNoWindow, &pointage), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(pointage, c.pointage) << c.text;
      EXPECT_TRUE(boxes_.empty());
    } else {
      // The start value -7 is no valid pointage; finding it unchanged shows that a refused text
      // leaves the caller's variable alone.
      EXPECT_EQ(pointage, -7) << c.text;
      ASSERT_EQ(boxes_.size(), 1u) << c.text;
      EXPECT_EQ(boxes_[0], std::string(qb::res::string(c.refusal))) << c.text;
    }
  }
  qb::desk::ComboBox none;
  int pointage = -7;
  EXPECT_FALSE(ParsePointageSelection(&none, qb::kNoWindow, &pointage));
  EXPECT_EQ(pointage, -7);
}

TEST(StageBarSelection, OnlyASingleItemCountsAsOne) {
  zenviron env{};
  // One item means one reference with one range whose two ends are equal. The cases break this in
  // turn: nothing selected, a range of two items, a whole section, two references, and a second
  // range within one reference.
  struct Case {
    std::vector<std::pair<int, int>> refs;  // one range per reference
    bool second;                            // a second range in the first reference
    bool one;
  } cases[] = {{{}, false, false},          {{{7, 7}}, false, true},           {{{7, 8}}, false, false},
               {{{0, kWholeSectionTo}}, false, false}, {{{7, 7}, {9, 9}}, false, false}, {{{7, 7}}, true, false}};
  for (const Case& c : cases) {
    CViewSelection sel;
    // Always points at the place where the next reference belongs, so the list grows at its end
    // and the first reference needs no special case.
    zselitemref** tail = &sel.Record()->refs;
    for (const auto& [from, to] : c.refs) {
      *tail = makeselitemrefrange(&env, from, to);
      tail = &(*tail)->next;
    }
    if (c.second) {
      zitemrangenode* more = allocrangenode();
      // The second range is the single item 12, so the reference holds two items although each
      // range holds one.
      more->from = more->to = 12;
      more->next = nullptr;
      sel.Record()->refs->ranges->next = more;
    }
    EXPECT_EQ(sel.HoldsOneItem(), c.one) << c.refs.size() << " references";
  }
}

}  // namespace

namespace {

int currenttype() {
  int32_t type = 1, pointage = 0;
  // Both variables are overwritten by the call; their start values have no meaning.
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  return type;
}

// A rule type of the application's list that the type list does not show.
bool unlistedtype(const CLineTypeComboBox& types, std::string* name, int* number) {
  const CCadApp* app = GetCadApp();
  // Names and numbers are two parallel lists, so the walk stops at the shorter one. Only plain
  // types, 1 to 39, with a name and without an entry in the list qualify. When none is left the
  // answer is false and the outputs stay as they were.
  for (size_t k = 0; k < app->LineTypeNames().size() && k < app->LineTypeNumbers().size(); ++k) {
    const int n = app->LineTypeNumbers()[k];
    if (n > 0 && n < 40 && entryof(types, n) < 0 && !app->LineTypeNames()[k].empty()) {
      *name = app->LineTypeNames()[k];
      *number = n;
      return true;
    }
  }
  return false;
}

TEST_F(WorkingSurface, AViewActiveAgainShowsAndDrawsWithItsOwnChoice) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  view_->ClearSelection(true);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  // Takes 39 if 38 is already current, so the choice is a real change whatever earlier tests or
  // settings left behind.
  const int chosen = currenttype() == 38 ? 39 : 38;
  bar->SelectType(view_, chosen);
  bar->OnTypeSelChange();
  ASSERT_EQ(currenttype(), chosen);
  // Another window made another type current meanwhile.
  const int32_t elsewhere = chosen == 38 ? 37 : 36;
  int32_t type = elsewhere, pointage = 0;
  // Read first so that the pointage is known, then written back with the new type: only the type
  // is to change.
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  type = elsewhere;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
  // Back in this window the list shows this window's choice, and new
  // lines are drawn with what the list shows.
  bar->AttachView(view_);
  EXPECT_EQ(types->TypeAt(types->getcursel()), chosen);
  EXPECT_EQ(currenttype(), chosen);
}

TEST_F(WorkingSurface, ATypeChosenWithoutSelectedLinesIsTheDesignsNextType) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  view_->ClearSelection(true);
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  // A listed plain type: the type new lines get, and the line tools' last
  // type of the design (the main design is their layer); nothing runs.
  const int chosen = currenttype() == 38 ? 39 : 38;
  bar->SelectType(view_, chosen);
  const int plain = types->getcursel();
  ASSERT_EQ(types->TypeAt(plain), chosen);
  ran_.clear();
  bar->OnTypeSelChange();
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(currenttype(), chosen);
  // The 0 is the layer: on the main design the line tools remember this type as their last one.
  EXPECT_EQ(design->GetLastRuleType(0), chosen);
  EXPECT_EQ(design->GetLastRuleName(0), "") << "only named rules keep their name";
  EXPECT_EQ(types->Remembered(view_), plain);

  // "其它..." with a rule type the list lacks: the list filled again shows
  // it and takes it.
  std::string name;
  int number = 0;
  ASSERT_TRUE(unlistedtype(*types, &name, &number));
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = dynamic_cast<CSetLineTypeDlg&>(d);
    EXPECT_TRUE(dlg.RuleTypes().SelectByText(name));
    return dlg.Text() == std::to_string(number) ? qb::kAnswerOk : qb::kAnswerCancel;
  });
  // The position of "其它..." moves as entries are added, so it is asked for each time.
  types->setcursel(types->MoreIndex());
  bar->OnTypeSelChange();
  EXPECT_TRUE(ran_.empty());
  const int shown = types->getcursel();
  ASSERT_GE(shown, 0);
  EXPECT_EQ(types->TypeAt(shown), number);
  EXPECT_EQ(currenttype(), number);
  EXPECT_EQ(design->GetLastRuleType(0), number);
  EXPECT_EQ(types->MoreIndex(), types->getcount() - 1);
  // Filled again later the design still offers it.
  bar->AttachView(view_);
  // The type was taken without any line using it. It has to be offered after a refill all the
  // same, from what the design itself has noted.
  EXPECT_GE(entryof(*types, number), 0);

  // Cancelled: the default type's entry shows again, nothing changes.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
  types->setcursel(types->MoreIndex());
  bar->OnTypeSelChange();
  EXPECT_EQ(types->getcursel(), entryof(*types, number));
  EXPECT_EQ(currenttype(), number);
  qb::desk::setmodalhook(nullptr);

  // A text the list lacks is kept by the design; the pointage, when asked,
  // becomes the default one.
  int32_t type = 1, pointage = 0;
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  // A value that differs from the present default, so that both outcomes can be seen: untouched
  // when the flag is false, taken over when it is true.
  const int other = pointage == 9 ? 8 : 9;
  // -1 says that the list has no such text. The name is noted by the design nevertheless, while a
  // text that is listed gives its position, as the last line shows.
  EXPECT_EQ(types->FindOrNoteType(view_, other, "No Such Rule", false), -1);
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  EXPECT_NE(pointage, other);
  EXPECT_EQ(types->FindOrNoteType(view_, other, "No Such Rule", true), -1);
  GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
  EXPECT_EQ(pointage, other);
  ASSERT_FALSE(design->RecentRuleNames().empty());
  EXPECT_EQ(design->RecentRuleNames().front(), "No Such Rule");
  EXPECT_EQ(types->FindOrNoteType(view_, other, types->getlbtext(shown), false), shown);
}

TEST_F(WorkingSurface, ARuleTypeGivenToTheDesignElsewhereShowsInTheList) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  // Noted before the view is attached, because attaching fills the list and this is how the name
  // gets into it.
  design->NoteRecentRuleName("Wave Rule");
  bar->AttachView(view_);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  CMainFrame* frame = CMainFrame::Get();
  // A plain type: new lines get it, a waiting named rule is given up.
  design->SetPendingSpecialRule("Wave Rule");
  frame->ApplyTypeToView(view_, 37);
  EXPECT_EQ(currenttype(), 37);
  EXPECT_EQ(design->GetPendingSpecialRule(), "");
  EXPECT_EQ(design->GetLastRuleType(0), 37);
  EXPECT_EQ(types->TypeAt(types->getcursel()), 37) << "the list filled again shows it";
  // A named rule: the one the line tools last named, when listed.
  design->SetLastRuleType(0, CLineTypeCtrl::kNamed, "Wave Rule");
  // A named rule has no number to pass on, so the type kNamed sends the frame to the name the line
  // tools used last, set just above.
  frame->ApplyTypeToView(view_, CLineTypeCtrl::kNamed);
  EXPECT_EQ(design->GetPendingSpecialRule(), "Wave Rule");
  EXPECT_EQ(types->getlbtext(types->getcursel()), "Wave Rule");
  EXPECT_EQ(design->GetLastRuleName(0), "Wave Rule");
  // One the list does not offer leaves the list's choice alone.
  design->SetLastRuleType(0, CLineTypeCtrl::kNamed, "Gone Rule");
  frame->ApplyTypeToView(view_, CLineTypeCtrl::kNamed);
  // The rule waiting from the step before stays, and so does the entry shown. A name that the list
  // cannot show must not become the next one drawn with.
  EXPECT_EQ(design->GetPendingSpecialRule(), "Wave Rule");
  EXPECT_EQ(types->getlbtext(types->getcursel()), "Wave Rule");
  // Negative types and no view change nothing.
  frame->ApplyTypeToView(view_, -3);
  frame->ApplyTypeToView(nullptr, 5);
  EXPECT_EQ(currenttype(), 37);
}


TEST_F(WorkingSurface, TheDefaultTypeIsFoundOrAddedOrTheFirstEntryTakesItsPlace) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  design->SetPendingSpecialRule(std::string());
  design->NoteRecentRuleName("Wave Rule");
  bar->AttachView(view_);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  std::string name;
  int number = 0;
  ASSERT_TRUE(unlistedtype(*types, &name, &number));
  // Makes a type current behind the list's back while keeping the pointage, which is why the
  // values are read before they are written.
  auto makecurrent = [](int t) {
    int32_t type = 1, pointage = 0;
    GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 1);
    type = t;
    GetCadApp()->TransferLineTypeAndPointage(&type, &pointage, 0);
  };
  const int count = types->getcount();
  // Missing, not to be added: the first entry becomes the view's choice.
  makecurrent(number);
  types->SelectDefaultType(view_, false);
  EXPECT_EQ(types->getcount(), count);
  EXPECT_EQ(types->getcursel(), 0);
  EXPECT_EQ(types->Remembered(view_), 0);
  // The first entry may be a named rule without a number of its own; the current type can be
  // compared only when it is a plain one.
  if (types->TypeAt(0) < CLineTypeCtrl::kNamed) {
    EXPECT_EQ(currenttype(), types->TypeAt(0));
  }
  // Missing, to be added: its name before "其它...", noted by the design.
  design->SetPendingSpecialRule(std::string());
  makecurrent(number);
  types->SelectDefaultType(view_, true);
  ASSERT_EQ(types->getcount(), count + 1);
  const int added = types->getcursel();
  EXPECT_EQ(types->TypeAt(added), number);
  EXPECT_EQ(types->getlbtext(added), name);
  // The new entry goes in before "其它...", which has to stay the last one.
  EXPECT_EQ(types->MoreIndex(), types->getcount() - 1);
  ASSERT_FALSE(design->RecentRuleNames().empty());
  // The design notes a plain type by its number written as text, while the list shows it by its
  // name.
  EXPECT_EQ(design->RecentRuleNames().front(), std::to_string(number));
  // Listed: selected, nothing added; a waiting named rule comes first.
  types->setcursel(0);
  types->SelectDefaultType(view_, true);
  EXPECT_EQ(types->getcursel(), added);
  EXPECT_EQ(types->getcount(), count + 1);
  const int named = types->FindText("Wave Rule");
  ASSERT_GE(named, 0);
  design->SetPendingSpecialRule("Wave Rule");
  // A waiting named rule goes before the current type, although that type is still listed as well.
  types->SelectDefaultType(view_, true);
  EXPECT_EQ(types->getcursel(), named);
  design->SetPendingSpecialRule(std::string());
}

TEST_F(WorkingSurface, FloatingBarsLeaveWithTheirStageAndComeBackOnTheScreen) {
  CMainFrame* frame = CMainFrame::Get();
  CStage* stage = view_->GetStage();
  ASSERT_NE(stage, nullptr);
  constexpr int kGeometry = 7;
  // Ties the index to the id, as the flags below go by index and the bars are asked for by id.
  ASSERT_EQ(BarIdOfIndex(kGeometry), 25402);
  CFlyOutToolBar* geometry = frame->GetBarById(25402);
  frame->ShowControlBar(25402, true);
  frame->ShowControlBar(25401, true);
  // Floating far off every screen: shown, it is brought back.
  frame->FloatBar(25402, qb::winpoint{-40000, 90000});
  // Showing a floating bar checks its point against the screens. The stored point itself is
  // corrected, so a layout saved later has the reachable place.
  frame->ShowBar(25402, true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(QPoint(geometry->FloatPoint().x, geometry->FloatPoint().y)))
      << geometry->FloatPoint().x << "," << geometry->FloatPoint().y;
  int flags[12] = {};
  frame->GetFloatingBarFlags(flags, 12);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(flags[k], k == kGeometry ? 1 : 0) << k;

  // Leaving the stage hides the floating bar only; coming back without a
  // full restore shows it again.
  stage->Deactivate();
  EXPECT_FALSE(frame->IsBarVisible(25402));
  EXPECT_TRUE(frame->IsBarVisible(25401));
  // Spoils the colours on purpose: the stage must apply its own again when it comes back, not just
  // make the bar visible.
  geometry->SetColours(0x123456, 0x654321, true);
  // False stands for coming back without restoring the layout. Only the bars that were hidden on
  // leaving are shown, and they are still floating.
  stage->Activate(false);
  EXPECT_TRUE(frame->IsBarVisible(25402));
  EXPECT_EQ(geometry->Side(), DockSide::floating);
  EXPECT_EQ(geometry->GetBackground(), frame->AppliedBarColours(kGeometry).background) << "the bars' colours again";
  EXPECT_EQ(geometry->Hover(), frame->AppliedBarColours(kGeometry).hover);

  // All float but Undo-Redo, at the frame's corner.
  frame->ShowControlBar(25413, true);
  frame->FloatAllBars();
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(frame->GetBarByIndex(k)->Side() == DockSide::floating, BarIdOfIndex(k) != 25413) << BarIdOfIndex(k);
  // The bar's x lies exactly at the frame's left edge, whatever row or column it was docked in
  // before.
  EXPECT_EQ(frame->GetBarById(25404)->FloatPoint().x, frame->windowrect().left);
  frame->ShowAllFloatingBars(false);
  for (int k = 0; k < 12; ++k)
    if (BarIdOfIndex(k) != 25413) { EXPECT_FALSE(frame->IsBarVisible(BarIdOfIndex(k))) << BarIdOfIndex(k); }
  EXPECT_TRUE(frame->IsBarVisible(25413));

  // A design keeps no 3D bar; the View bar stays.
  frame->ShowViewBars(true);
  EXPECT_TRUE(frame->IsBarVisible(25411));
  // Removes the bars a design has no use for. The View bar was visible too and is the control that
  // must survive.
  stage->HideForeignBars();
  EXPECT_FALSE(frame->IsBarVisible(25411));
  EXPECT_FALSE(frame->IsBarVisible(25435));
  EXPECT_TRUE(frame->IsBarVisible(25401));
  // The fold bar is never made: it has the button face.
  EXPECT_EQ(frame->GetBarBackground(25441, false), CMainFrame::kButtonFaceColour);
  EXPECT_EQ(frame->GetBarBackground(25401, true), CMainFrame::kButtonFaceColour);
  EXPECT_EQ(frame->GetBarBackground(25401, false), frame->GetBarById(25401)->GetBackground());
}


TEST_F(WorkingSurface, ARuleTypeChosenForTheSelectedLinesTakesThePointageOfTheDialog) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  view_->onactivateview(true, view_, nullptr);
  bar->AttachView(view_);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  std::string name;
  int number = 0;
  ASSERT_TRUE(unlistedtype(*types, &name, &number));
  view_->OnSelectAll();
  bar->SyncWithView(view_);
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = dynamic_cast<CSetLineTypeDlg&>(d);
    EXPECT_TRUE(dlg.RuleTypes().SelectByText(name));
    // Sets the pointage in the dialog and confirms it as the user would, so OK takes this value
    // and not the type's default.
    SelectPointage(3, dlg.PointageCombo());
    EXPECT_TRUE(dlg.OnPointageEntered(true));
    return qb::kAnswerOk;
  });
  types->setcursel(types->MoreIndex());
  ran_.clear();
  bar->OnTypeSelChange();
  qb::desk::setmodalhook(nullptr);
  // The answer 2 marks a type without pointage, for which 0 is written whatever the dialog held;
  // other types take the 3.
  const std::string expected = ihaspointage(number) == 2 ? " pointage 0" : " pointage 3";
  clearmsg();
  EXPECT_TRUE(ran("lev 0 lines bezier to type " + std::to_string(number) + expected))
      << (ran_.empty() ? "nothing ran" : ran_.back());
  EXPECT_EQ(types->TypeAt(types->getcursel()), number);
  view_->ClearSelection(true);
}


TEST_F(WorkingSurface, AStageWithoutASavedLayoutShowsTheDesignBarsInTheirPlaces) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(view_->GetStage(), nullptr);
  // Two more stages of other kinds are made for the same view. They are driven by hand here, and
  // the view keeps its own stage.
  CMfgStage mfg(view_);
  CCtlStage ctl(view_);
  // Every kind but 3D starts from the design bars' layout; what the kind then
  // hides of a 3D bar left up differs.
  const struct {
    CStage* stage;
    bool keeps3d;
    bool measures;
  } kinds[] = {{view_->GetStage(), false, false}, {&mfg, false, true}, {&ctl, true, false}};
  for (const auto& k : kinds) {
    frame->DockStore() = CDockStore();
    const std::string key = k.stage->GetProfileKey();
    qb::regDeleteKey(qb::RegRoot::CurrentUser, LayoutKey(key));
    // The key has two parts, as in "Toolbars Design Save\\Toolbars Design". The part before the
    // backslash is deleted as well, so no layout is left at either level.
    qb::regDeleteKey(qb::RegRoot::CurrentUser, LayoutKey(key.substr(0, key.find('\\'))));
    ASSERT_FALSE(frame->HasBarState(key)) << key;
    frame->HideAllBars();
    // Bar 25411 is a 3D bar and is put up on purpose. What becomes of it tells the kinds apart:
    // the stage from CCtlStage leaves it, the other two hide it.
    frame->ShowControlBar(25411, true);
    k.stage->Activate(true);
    for (int id : {25401, 25407, 25403, 25402, 25404}) EXPECT_TRUE(frame->IsBarVisible(id)) << id << " " << key;
    EXPECT_EQ(frame->IsBarVisible(25415), k.measures) << key;
    EXPECT_EQ(frame->IsBarVisible(25411), k.keeps3d) << key;
    EXPECT_EQ(frame->GetBarById(25403)->Side(), DockSide::left) << key;
    EXPECT_EQ(frame->GetBarById(25401)->Side(), DockSide::top) << key;
    // Each stage is left before the next one starts, and the view's own is activated last, so the
    // fixture closes in the state it opened with.
    k.stage->Deactivate();
  }
  view_->GetStage()->Activate(true);
}


TEST_F(WorkingSurface, TheFeedbackButtonStaysDownWhileItsDialogIsOpen) {
  CStageBar* bar = CMainFrame::Get()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  int during = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    // Read while the dialog is open. The button has to be up again once the command has returned,
    // so the check cannot be made afterwards.
    during = bar->ButtonState(28423);
    return static_cast<int>(qb::kAnswerCancel);
  });
  view_->OnFeedback();
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(during, CFlyOutToolBar::kButtonChecked);
  EXPECT_EQ(bar->ButtonState(28423), 0);
  // The frame lets a dialog's button go.
  bar->SetButtonState(27712, CFlyOutToolBar::kButtonChecked);
  CMainFrame::Get()->ClearStageButtonState(27712);
  EXPECT_EQ(bar->ButtonState(27712), 0);
}

}  // namespace

namespace {

// A view drawing only some line types still offers every line type in use:
// the restriction is what is chosen, not what is listed.
TEST_F(WorkingSurface, TheViewModeListsEveryLineTypeInUseUnderARestriction) {
  int failed = -1;
  // Gives one of the four sides another type, so the design uses two and a list cut down by a
  // restriction would be visibly shorter.
  view_->RunCommand("CHANGE (:,1) TO TYPE 2", &failed);
  ASSERT_EQ(failed, 0);
  std::vector<std::string> texts;
  std::string shown;
  int round = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    CPlotSelList* types = m.DropList(1688);
    texts.clear();
    for (int k = 0; k < types->List().getcount(); ++k) texts.push_back(types->List().gettext(k));
    shown = types->EditBox().text();
    // The hook serves two openings. The first chooses the first type alone and presses OK; the
    // second only reads the list and leaves, so the restriction set in the first is what it meets.
    if (round++ > 0) return qb::kAnswerCancel;
    d.checkdlgbutton(1681, 1);
    types->SelectItem(0);
    d.windowproc(qb::kMsgCommand, qb::kAnswerOk, 0);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  {
    CPlotSelectDlg dialog(view_);
    dialog.domodal(nullptr);
  }
  const std::vector<std::string> before = texts;
  // Both types and the entry for all of them. The list is compared again after the restriction,
  // when an entry might have gone missing.
  ASSERT_EQ(before.size(), 3u) << "two line types and 所有";
  EXPECT_EQ(before[0], GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), 1)) << "listed by its name";
  CPlotSelectDlg again(view_);
  again.domodal(nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(texts, before);
  EXPECT_EQ(shown, before[0]) << "the restriction is the choice";
}

}  // namespace

TEST_F(WorkingSurface, ADesignsStageBarKeepsItsSwitchesAtTheRightEndOfTheRow) {
  CMainFrame* frame = CMainFrame::Get();
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr);
  const auto rect = [&](uint32_t command) { return bar->ButtonRect(static_cast<size_t>(bar->GroupOfCommand(command))); };
  frame->ShowStageBar(view_, 130);
  // Taking the view, and again whenever the frame is made wider or narrower.
  for (int width : {1500, 1150, 1400}) {
    frame->movewindow(0, 0, width, 700);
    qb::desk::pumpmessages();
    const qb::winrect row = frame->barrect();
    // The row's rectangle gives its width; the last switch ends 12 pixels before its right end at
    // each of the widths, so it moves with the frame.
    EXPECT_EQ(rect(2411).right, row.right - row.left - 12) << width;
    // Exactly three buttons' width lies between the two right edges, which shows that the switches
    // keep together as a block and only the gap before them changes.
    EXPECT_EQ(rect(28423).right + 3 * bar->ButtonWidth(), rect(2411).right) << width;
    EXPECT_EQ(bar->windowrect().right - bar->windowrect().left, bar->BarSize(false).x) << "placed again, " << width;
  }
}
