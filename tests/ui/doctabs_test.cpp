// The projects bar: a tab per document window, shown in mode 1 only.
#include "buildpaths.h"
#include "ui/windows/doctabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QLayout>
#include <QPainter>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"

namespace {

using qb::ui::CProjectsBar;

// One test's main window with the documents, views and child windows opened in it. The tests
// declare their bar after the desk, so the bar is destroyed first, while the frame it was built on
// still exists. names holds the name and kind that the bar is told for each document.
struct Desk {
  qb::desk::MdiFrame frame;
  std::map<qb::desk::Document*, std::pair<std::string, int>> names;
  std::vector<std::unique_ptr<qb::desk::Document>> docs;
  std::vector<std::unique_ptr<qb::desk::View>> views;
  std::vector<std::unique_ptr<qb::desk::MdiChild>> children;

  Desk() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlappedWindow;
    p.rect = {0, 0, 800, 600};
    EXPECT_TRUE(frame.create(p));
  }
  // The children go before the frame, and before views and docs, which as members are destroyed
  // only after this body. No child window is left pointing at a view or document that has gone.
  ~Desk() {
    children.clear();
    frame.destroywindow();
  }
  // The returned pointer stays valid while docs grows, because the vector moves the unique_ptrs
  // and not the documents. The same pointer is the key in names.
  qb::desk::Document* newdoc(const std::string& name, int kind) {
    docs.push_back(std::make_unique<qb::desk::Document>());
    names[docs.back().get()] = {name, kind};
    return docs.back().get();
  }
  // Each call makes a new view and a new window, so calling it twice with one document gives two
  // windows on that document.
  qb::desk::MdiChild* open(qb::desk::Document* doc) {
    views.push_back(std::make_unique<qb::desk::View>());
    children.push_back(std::make_unique<qb::desk::MdiChild>());
    EXPECT_TRUE(children.back()->createchild(&frame, views.back().get(), doc, "d", {0, 0, 300, 200}));
    return children.back().get();
  }
  void describe(CProjectsBar& bar) {
    // The callback looks in names when it is called, so a later change to the map is seen the next
    // time the bar asks. It holds this desk by pointer and must not be called after the desk is
    // gone. A document not in the map would get an empty name and kind 0.
    bar.Tabs()->describe = [this](qb::desk::Document* d) { return names[d]; };
  }
};

TEST(DocTabs, TheBarShowsInModeOneWhileATabExists) {
  // Adding a frame turns the tabs band on in all three modes, but only mode 1 makes the bar itself
  // visible.
  for (int mode : {0, 1, 2}) {
    Desk desk;
    CProjectsBar bar(&desk.frame);
    desk.describe(bar);
    bar.SetDisplay(mode, 0x0015A8FC);
    // isVisibleTo asks whether the bar would show if its parent did, so the answer does not depend
    // on the frame being on screen.
    EXPECT_FALSE(bar.isVisibleTo(bar.parentWidget()));
    qb::desk::MdiChild* one = desk.open(desk.newdoc("A.QRD", 1));
    bar.AddFrame(one);
    EXPECT_TRUE(bar.TabsBandShown());
    EXPECT_EQ(bar.isVisibleTo(bar.parentWidget()), mode == 1) << "mode " << mode;
    qb::desk::MdiChild* two = desk.open(desk.newdoc("B.QRD", 1));
    bar.AddFrame(two);
    EXPECT_EQ(bar.Tabs()->count(), 2);
    // One of two tabs goes and the band must stay; only removing the second one empties it.
    bar.RemoveFrame(one);
    EXPECT_TRUE(bar.TabsBandShown());
    bar.RemoveFrame(two);
    EXPECT_FALSE(bar.TabsBandShown()) << "closing the last hides the tabs";
    EXPECT_FALSE(bar.isVisibleTo(bar.parentWidget()));
  }
}

TEST(DocTabs, TheProjectsButtonWaitsHiddenWithItsPictureAndADropPartThatOpensNothing) {
  Desk desk;
  CProjectsBar bar(&desk.frame);
  qb::ui::CProjecctSplitButton* button = bar.ProjectsButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->dlgctrlid(), 7001u);
  EXPECT_EQ(button->IconWidth(), 16) << "picture 12472";
  ASSERT_TRUE(button->HasDropIcon());
  EXPECT_EQ(button->widget()->width(), 40);
  EXPECT_EQ(button->widget()->height(), bar.BandHeight());
  EXPECT_TRUE(button->widget()->font().bold());
  // A click on the drop part opens no menu and changes nothing.
  const qb::winrect d = button->DropRect();
  // The click lands one pixel inside the left edge of the drop part.
  button->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(d.left + 1, 5));
  EXPECT_FALSE(button->widget()->isVisibleTo(&bar));
  bar.SetDisplay(1, 0x0015A8FC);
  EXPECT_EQ(button->BackgroundColor(), 0x0015A8FCu);
  // The colour number keeps red in its low byte: 0x0015A8FC gives red 0xFC = 252, green 0xA8 = 168
  // and blue 0x15 = 21. Reading it in QRgb order would swap red and blue.
  EXPECT_EQ(button->widget()->palette().color(QPalette::Button), QColor(252, 168, 21));
  // In mode 1 the first tab makes the bar visible, so the button staying hidden is not merely the
  // effect of a hidden bar.
  bar.AddFrame(desk.open(desk.newdoc("A.QRD", 1)));
  EXPECT_FALSE(button->widget()->isVisibleTo(&bar)) << "its band is never shown";
}

TEST(DocTabs, TabsShowTheDocumentsNameAndKindImage) {
  Desk desk;
  CProjectsBar bar(&desk.frame);
  desk.describe(bar);
  // Image indexes do not follow from the kind by subtraction: kind 6 takes image 3. Kind 9 has no
  // image and gives -1, yet its tab still gets its name.
  struct Case {
    int kind, image;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {6, 3}, {9, -1}};
  for (const Case& c : cases) {
    qb::desk::MdiChild* f = desk.open(desk.newdoc("K" + std::to_string(c.kind), c.kind));
    bar.AddFrame(f);
    // SelectFrame makes the frame's tab current and returns its index, or -1 for a frame that was
    // not added.
    const int i = bar.SelectFrame(f);
    ASSERT_GE(i, 0);
    EXPECT_EQ(bar.Tabs()->TabImage(i), c.image) << "kind " << c.kind;
    EXPECT_EQ(bar.Tabs()->tabText(i).toStdString(), "K" + std::to_string(c.kind));
    EXPECT_EQ(bar.Tabs()->currentIndex(), i);
  }
  // A frame without a tab.
  qb::desk::MdiChild* loose = desk.open(desk.newdoc("L", 1));
  EXPECT_EQ(bar.SelectFrame(loose), -1);
  // Taken after the failed selection, so the checks below show that removing a frame without a tab
  // changes neither the count nor the current tab.
  const int before = bar.Tabs()->count(), current = bar.Tabs()->currentIndex();
  bar.RemoveFrame(loose);
  EXPECT_EQ(bar.Tabs()->count(), before);
  EXPECT_EQ(bar.Tabs()->currentIndex(), current);
}

TEST(DocTabs, RenamingADocumentRefreshesTheTabOfEachOfItsWindows) {
  Desk desk;
  CProjectsBar bar(&desk.frame);
  desk.describe(bar);
  qb::desk::Document* doc = desk.newdoc("OLD.QRD", 1);
  qb::desk::MdiChild* a = desk.open(doc);
  qb::desk::MdiChild* b = desk.open(doc);
  qb::desk::MdiChild* other = desk.open(desk.newdoc("OTHER.QRD", 1));
  // The frames are added in this order, which fixes the indexes checked below: 0 and 1 are the two
  // windows of doc, 2 is the other document.
  for (auto* f : {a, b, other}) {
    bar.AddFrame(f);
    bar.SelectFrame(f);
  }
  // Changing the map does not touch the tabs by itself; UpdateDocumentTabs has to fetch the new
  // name.
  desk.names[doc].first = "NEW.QRD";
  bar.UpdateDocumentTabs(doc);
  EXPECT_EQ(bar.Tabs()->tabText(0).toStdString(), "NEW.QRD");
  EXPECT_EQ(bar.Tabs()->tabText(1).toStdString(), "NEW.QRD");
  EXPECT_EQ(bar.Tabs()->tabText(2).toStdString(), "OTHER.QRD");
}

TEST(DocTabs, ChoosingATabActivatesItsWindowAndThePictureShowsThreeTabs) {
  Desk desk;
  CProjectsBar bar(&desk.frame);
  desk.describe(bar);
  bar.SetDisplay(1, 0x0015A8FC);
  std::vector<qb::desk::MdiChild*> frames;
  for (const char* name : {"CARTON.QRD", "TRAY.QRD", "SLEEVE.QRD"}) {
    frames.push_back(desk.open(desk.newdoc(name, 1)));
    bar.AddFrame(frames.back());
    bar.SelectFrame(frames.back());
  }
  EXPECT_EQ(desk.frame.activechild(), frames[2]);
  bar.Tabs()->setCurrentIndex(0);  // as a click does
  EXPECT_EQ(desk.frame.activechild(), frames[2]) << "the activation is posted";
  // Both queues are emptied, first Qt's events and then the desk's posted messages, before the
  // activation can be expected.
  QCoreApplication::processEvents();
  qb::desk::pumpmessages();
  EXPECT_EQ(desk.frame.activechild(), frames[0]);
  // A null window is accepted and answered with 0.
  EXPECT_EQ(bar.OnActivateTab(nullptr), 0);

  QWidget* host = desk.frame.widget();
  ASSERT_NE(host, nullptr);
  // The sizes are set by hand and the layout is run explicitly, so that the grabs below do not
  // depend on the window having been shown and laid out.
  host->resize(800, 600);
  bar.setGeometry(0, 0, 800, bar.sizeHint().height());
  bar.layout()->activate();
  bar.Tabs()->resize(bar.Tabs()->sizeHint());
  QImage pic(800, 600, QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    // The block ends the painter before the image is saved. The bar is drawn second, over the top
    // left of the grabbed frame.
    QPainter p(&pic);
    p.drawPixmap(0, 0, host->grab(QRect(0, 0, 800, 600)));
    p.drawPixmap(0, 0, bar.grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "doctabs.png").string())));
}

TEST(DocTabs, ColouredTabsFillEachTabBelowItsEdge) {
  qb::ui::CColoredTabCtrl tabs;
  tabs.addTab("ONE");
  tabs.addTab("TWO");
  tabs.SetBackgroundColour(QColor(200, 30, 30));
  tabs.resize(300, 30);
  const QImage picture = tabs.grab().toImage();
  const QRect second = tabs.tabRect(1);
  // Both samples are two pixels in from the tab's left side: one pixel above its last row must
  // have the fill colour, the top row must not.
  EXPECT_EQ(picture.pixelColor(second.left() + 2, second.bottom() - 1), QColor(200, 30, 30));
  EXPECT_NE(picture.pixelColor(second.left() + 2, second.top()), QColor(200, 30, 30)) << "the edge stays";
}

}  // namespace
