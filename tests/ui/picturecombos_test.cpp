// The picture combos: the picture of each value, sorted entries, and the
// typed-text flag of the arrow size combo.
#include "ui/common/controls/picturecombos.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

#include "app/kmapp.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

// A visible parent window for the combos. The tests declare the CKMApp before it, so the window is
// destroyed while the application object still exists.
class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

// Makes the control under the owner's widget and then binds the combo object to it. A control that
// could not be made gives false, which the callers assert on, as the later steps need a live
// widget.
bool attachcombo(qb::desk::ComboBox* combo, Owner* owner, uint32_t id, uint32_t style) {
  QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | style, "", owner->widget());
  return w != nullptr && combo->attach(w, owner, id);
}

TEST(PictureCombos, PicturesOfValuesFallBackToTheFirst) {
  CArrowComboBox arrows;
  EXPECT_EQ(arrows.GetItemBitmapId(0), 601u);
  // The picture is 601 plus the value, so 11 gives 612. Values outside 0 to 11 fall back to 601.
  EXPECT_EQ(arrows.GetItemBitmapId(11), 612u);
  EXPECT_EQ(arrows.GetItemBitmapId(12), 601u);
  EXPECT_EQ(arrows.GetItemBitmapId(-1), 601u);
  CArrowSizeComboBox sizes;
  // The same rule from 12303 on: 6 is the last value with a picture of its own, and 7 falls back.
  EXPECT_EQ(sizes.GetItemBitmapId(6), 12309u);
  EXPECT_EQ(sizes.GetItemBitmapId(7), 12303u);
  CDimTextPosComboBox pos;
  EXPECT_EQ(pos.GetItemBitmapId(2), 637u);
  // Index -1 stands for no entry. The text position combo draws nothing for it, while the arrow
  // combo does draw.
  EXPECT_FALSE(pos.DrawsIndex(-1));
  EXPECT_TRUE(arrows.DrawsIndex(-1));
  EXPECT_EQ(CRadStyleComboBox().GetItemBitmapId(0), 872u);
  EXPECT_EQ(CDiaStyleComboBox().GetItemBitmapId(1), 876u);
  EXPECT_EQ(C3DThicknessComboBox().GetItemBitmapId(4), 12220u);
  EXPECT_EQ(C3DArrowWidthComboBox().GetItemBitmapId(9), 12211u);
  // Every picture is there, at its size.
  for (uint32_t id : {601u, 612u, 12303u, 12309u, 635u, 637u, 872u, 874u, 875u, 876u, 12206u, 12220u}) {
    const auto bytes = qb::res::image(id);
    ASSERT_FALSE(bytes.empty()) << id;
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) << id;
    // The first matching range decides: 104 wide for 635 to 637, 25 for 872 to 874, 40 for 875 and
    // 876, and 80 for the rest.
    const int w = id == 635 || id == 636 || id == 637 ? 104 : id >= 872 && id <= 874 ? 25 : id >= 875 && id <= 876 ? 40 : 80;
    EXPECT_EQ(image.width(), w) << id;
    EXPECT_EQ(image.height(), id >= 872 && id <= 876 ? 15 : 19) << id;
  }
  EXPECT_EQ(CPictureComboBox::MeasureItem(), 20);
  EXPECT_EQ(CPictureComboBox::CompareItem(3, 3), 0);
  EXPECT_EQ(CPictureComboBox::CompareItem(2, 3), -1);
}

TEST(PictureCombos, SortedEntriesAndTheTypedFlag) {
  CKMApp app;
  Owner owner;
  CArrowSizeComboBox sizes;
  ASSERT_TRUE(attachcombo(&sizes, &owner, 2460, 0x3));
  // Sorting is switched on before the entries come in, shuffled, so position i must hold value i
  // afterwards.
  sizes.SetSorted(true);
  for (int v : {4, 0, 6, 2, 1, 5, 3}) sizes.AddEntry(v);
  ASSERT_EQ(sizes.getcount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sizes.EntryData(i), i);
  CArrowComboBox types;
  ASSERT_TRUE(attachcombo(&types, &owner, 2286, 0x3));
  // An entry put in beforehand shows that filling starts from an empty list: the count is 12 and
  // not 13.
  types.AddEntry(9);
  ASSERT_TRUE(FillArrowTypes(&types));
  EXPECT_EQ(types.getcount(), 12);
  EXPECT_EQ(types.EntryData(11), 11);

  qb::desk::ComboBox plain;
  ASSERT_TRUE(attachcombo(&plain, &owner, 2461, 0x2));
  plain.addstring("10");
  plain.addstring("20");
  CArrowSizePtComboBox pt;
  // Attaches a second object to the control that plain already holds. It has to be in place before
  // the changes below, since the flag tells who made them.
  ASSERT_TRUE(pt.Attach(&owner, 2461));
  auto* c = qobject_cast<QComboBox*>(plain.widget());
  ASSERT_NE(c, nullptr);
  c->setCurrentIndex(1);  // a choice from the list
  plain.settext("15");    // the program's text
  EXPECT_EQ(pt.edited, 0);
  // A typed key sets the flag, which neither the list choice nor settext did.
  QTest::keyClicks(c->lineEdit(), "7");
  EXPECT_EQ(pt.edited, 1);
}

// An entry is its picture on white at the top left, clipped to its box,
// with a blue outline when it is the selected one; the list's rows are
// drawn so.
TEST(PictureCombos, EntriesArePicturesOnWhiteFramedInBlueWhenSelected) {
  CKMApp app;
  Owner owner;
  // Picture 603 is 601 plus 2, the picture of arrow value 2. It is converted to the format of the
  // drawn images so that pixels compare exactly.
  const QImage arrow = [] {
    const auto bytes = qb::res::image(603);
    QImage i;
    i.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return i.convertToFormat(QImage::Format_RGB32);
  }();
  ASSERT_FALSE(arrow.isNull());
  // A point of the picture's own drawing (not its white).
  QPoint ink(-1, -1);
  // The first and last columns are passed over, because the left side of the selection outline
  // lies in column 0 and would hide the point.
  for (int y = 0; y < arrow.height() && ink.x() < 0; ++y)
    for (int x = 1; x < arrow.width() - 1 && ink.x() < 0; ++x)
      if (arrow.pixel(x, y) != qRgb(255, 255, 255)) ink = QPoint(x, y);
  ASSERT_GE(ink.x(), 0);
  // The canvas is black and 120 wide against a box of 100, so white shows what was painted and
  // black what was left alone. The painter is ended before the image it draws on is returned.
  auto draw = [](auto paint) {
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    paint(&p);
    p.end();
    return image;
  };
  for (bool framed : {false, true}) {
    const QImage image = draw([&](QPainter* p) { EXPECT_TRUE(DrawPictureEntry(p, QRect(0, 0, 100, 20), 603, framed)); });
    // Column 90 lies past the 80 wide picture but inside the box, and column 110 lies outside.
    // Pixel (99, 19) below is the last one of the box, where the outline must still be.
    EXPECT_EQ(image.pixel(90, 10), qRgb(255, 255, 255)) << "white beyond the picture";
    EXPECT_EQ(image.pixel(110, 10), qRgb(0, 0, 0)) << "nothing outside the box";
    EXPECT_EQ(image.pixel(ink), arrow.pixel(ink));
    const QRgb corner = framed ? qRgb(0, 0, 255) : arrow.pixel(0, 0);
    EXPECT_EQ(image.pixel(0, 0), corner) << framed;
    EXPECT_EQ(image.pixel(99, 19), framed ? qRgb(0, 0, 255) : qRgb(255, 255, 255)) << framed;
  }
  // A picture that cannot be loaded draws nothing.
  const QImage none = draw([](QPainter* p) { EXPECT_FALSE(DrawPictureEntry(p, QRect(0, 0, 100, 20), 1, true)); });
  // The outline was asked for and is missing too: a failed load leaves the canvas black.
  EXPECT_EQ(none.pixel(50, 10), qRgb(0, 0, 0));

  CArrowComboBox types;
  ASSERT_TRUE(attachcombo(&types, &owner, 2286, 0x3));
  ASSERT_TRUE(FillArrowTypes(&types));
  auto* c = qobject_cast<QComboBox*>(types.widget());
  ASSERT_NE(c, nullptr);
  QAbstractItemDelegate* rows = c->itemDelegate();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->sizeHint(QStyleOptionViewItem(), c->model()->index(2, 0)).height(), 20);
  const QImage row = draw([&](QPainter* p) {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 20);
    // The delegate takes the outline from the selected state, so the painted row must match
    // DrawPictureEntry with framed set.
    option.state = QStyle::State_Selected | QStyle::State_Enabled;
    rows->paint(p, option, c->model()->index(2, 0));
  });
  EXPECT_EQ(row.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(row.pixel(ink), arrow.pixel(ink)) << "row 2 shows the picture of head type 2";
  EXPECT_EQ(row.pixel(90, 10), qRgb(255, 255, 255));
}

}  // namespace
