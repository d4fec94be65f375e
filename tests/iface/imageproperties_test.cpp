// The image information record of an image item through its export, and the
// special-rule map release that waits for the layout engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/graphics/imageinfo.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "iface/images.h"
#include "iface/items.h"
#include "korvid/context.h"

namespace {

// The fixture makes an image of known pixel size, resolution and placed size, and reads its
// information record through the export. One test checks the sizes, the other how the kind is
// chosen from name and encoding and what comes back when there is no image. A last test, without
// the fixture, covers the release of the rule map.
class ImageProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    initdoc(&doc_);
    doc_.unitscale = 25.4f;  // an inch design
    iinitview_impl(&view_);
    setdefaultdocview(nullptr, nullptr);
    // 200 x 100 pixels at 100 dots per inch, placed twice as large.
    image_ = newimage(200, 100, 24, 100, 2);
    ASSERT_NE(image_, nullptr);
    image_->trans = ztransform_tag{};
    image_->trans.m11 = image_->trans.m22 = 1.0f;
    // 200 pixels at 100 per inch are 2 inches or 50.8 mm, doubled to 101.6; 100 pixels give 25.4,
    // doubled to 50.8.
    setimagecorners(image_, 101.6f, 50.8f);
  }
  void TearDown() override {
    destroyimageitem(&image_);
    freeview(&view_);
    freedoc(&doc_);
    clearmsg();
  }
  zimageinfo read(const zitem* item) {
    zimageinfo info;
    // Filled with junk, so a field the export fails to write does not pass for a zero.
    std::memset(&info, 0xAB, sizeof info);
    igetimageproperties(&doc_, &view_, item, &info);
    return info;
  }
  zdoc_tag doc_{};
  zview_tag view_{};
  zimageitem* image_ = nullptr;
};

TEST_F(ImageProperties, SizesInDocumentUnitsPlacedSizeAndResolution) {
  // Each doubled backslash is one character, which makes the length 15.
  setlongstr(&image_->name, "C:\\PICS\\BOX.TIF", 15);
  const zimageinfo info = read(image_);
  EXPECT_EQ(info.valid, 1);
  EXPECT_EQ(info.type, kImageInfoTiff);
  EXPECT_EQ(info.haspath, 1);
  EXPECT_STREQ(info.path, "C:\\PICS\\BOX.TIF");
  EXPECT_EQ(info.sizeflags[0] + info.sizeflags[1], 2);
  // The own size is in document units, 50.8 / 25.4 = 2 inches, while the placed size below stays
  // in millimetres.
  EXPECT_NEAR(info.width, 2.0f, 1e-4f);
  EXPECT_NEAR(info.height, 1.0f, 1e-4f);
  EXPECT_NEAR(info.placedwidth, 101.6f, 1e-3f);
  EXPECT_NEAR(info.placedheight, 50.8f, 1e-3f);
  EXPECT_EQ(info.hasresolution, 1);
  // The resolution is that of the placed image: 200 pixels over 101.6 mm, or 4 inches, make 50 per
  // inch.
  EXPECT_NEAR(info.resolution, 50.0f, 1e-3f);
  EXPECT_EQ(getcurdoc(), nullptr);
}

TEST_F(ImageProperties, KindByNameThenCompressedCopyAndRefusals) {
  const struct {
    std::string name;
    int encoding;
    int16_t type;
    uint8_t haspath;
  } cases[] = {
      {"photo.jpeg", 0, kImageInfoJpeg, 1}, {"plan.pdf", 0, kImageInfoPdf, 1},
      {"", 3, kImageInfoJpeg, 0},           {"", 2, kImageInfoOther, 0},
      {std::string(300, 'A') + ".TIF", 0, kImageInfoOther, 0},
  };
  // A name's ending gives the kind; without a name the encoding does, 3 for JPEG. The name of 304
  // characters does not fit the record, so its TIF ending is not used either and the kind is
  // other.
  for (const auto& c : cases) {
    // Drops the name of the case before, which an empty name would otherwise inherit.
    freelongstr(&image_->name);
    if (!c.name.empty()) setlongstr(&image_->name, c.name.c_str(), static_cast<int>(c.name.size()));
    image_->encoding = static_cast<int16_t>(c.encoding);
    const zimageinfo info = read(image_);
    EXPECT_EQ(info.type, c.type) << c.name;
    EXPECT_EQ(info.haspath, c.haspath) << c.name;
    EXPECT_LT(std::strlen(info.path), static_cast<size_t>(kImageInfoPathSize)) << c.name;
  }
  image_->encoding = 0;
  // Not an image, or no item: an empty record.
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zimageinfo info = read(line);
  EXPECT_EQ(info.valid, 0);
  EXPECT_EQ(info.path[0], '\0');
  ideleteitem_impl(&line);
  info = read(nullptr);
  EXPECT_EQ(info.valid, 0);
  // A null record must be tolerated; there is no result to look at.
  igetimageproperties(&doc_, &view_, image_, nullptr);
}

TEST(SpecialRuleMap, NothingIsKeptToFree) {
  clearmsg();
  zdoc_tag doc{};
  EXPECT_EQ(idelmapspruledata(&doc), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
