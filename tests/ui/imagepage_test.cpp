// The picture page: its texts from an image record, a missing file in red,
// and the paste commands that place a replacement like the old picture.
#include "ui/props/imagepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "iface/documents.h"
#include "platform/base/winstyles.h"

namespace {

// Runs hand-made image records through the text, command and file-name helpers, then through a
// real page window. placed() gives a valid TIFF record in millimetres whose own size stays 4 x 2,
// so a test varies only the placed size, resolution, path and type. The zeroed record has no path
// until a test copies one in and sets haspath. Only the page test needs an application, a design
// and a view.
zimageinfo placed(float w, float h, float dpi) {
  zimageinfo info{};
  info.valid = 1;
  info.type = kImageInfoTiff;
  info.sizeflags[0] = info.sizeflags[1] = 1;
  info.width = 4;
  info.height = 2;
  info.placedflags[0] = info.placedflags[1] = 1;
  info.placedwidth = w;
  info.placedheight = h;
  info.hasresolution = 1;
  info.resolution = dpi;
  return info;
}

TEST(ImagePage, TextsOfTheImageRecord) {
  zimageinfo info = placed(100, 50, 254);
  imagepagetexts t = ImagePageTexts(info, 1, true);
  EXPECT_EQ(t.type, "TIF");
  // The pixels come from the placed size, not from 4 x 2: 100 / 25.4 * 254 = 1000 and 50 / 25.4 *
  // 254 = 500.
  EXPECT_EQ(t.resolution, "254 dpi, 1000 x 500 pixels");
  EXPECT_EQ(t.placedsize, "100.000 x 50.000 毫米");
  EXPECT_EQ(t.size, "4.000 x 2.000 毫米");
  EXPECT_FALSE(t.showpath) << "no path, no path line";
  t = ImagePageTexts(info, 25.4f, true);
  EXPECT_EQ(t.placedsize, "3.937 x 1.969 英寸") << "inch documents divide by 25.4";
  std::strcpy(info.path, "/nowhere/picture.tif");
  info.haspath = 1;
  // The last argument tells whether the file was found; false changes the label and sets missing,
  // but the path is still shown as recorded.
  t = ImagePageTexts(info, 1, false);
  EXPECT_TRUE(t.missing);
  EXPECT_EQ(t.pathlabel, "没有找到文件:");
  EXPECT_EQ(t.path, "/nowhere/picture.tif");
  t = ImagePageTexts(info, 1, true);
  EXPECT_EQ(t.pathlabel, "路径名:");
  // An unlisted type number reads "Other"; an invalid record gives no type at all, although 9 is
  // still set.
  info.type = 9;
  EXPECT_EQ(ImagePageTexts(info, 1, true).type, "Other");
  info.valid = 0;
  EXPECT_EQ(ImagePageTexts(info, 1, true).type, "");
}

TEST(ImagePage, PasteCommandsPlaceTheNewPictureLikeTheOld) {
  imageplacement same;
  same.samescale = true;
  same.anchor = 0;
  EXPECT_EQ(BuildImagePasteCommand(3, "(S,12)", same, ""), "paste 3 endpt (S,12) top left");
  imageplacement fit;
  fit.trimtarget = 1;
  fit.trim = true;
  fit.fillscale = false;
  // trimtarget 1 gives class 16, trim adds "cp" and a false fillscale adds "sc"; the next case
  // flips all three and gets class 0 with neither ending.
  EXPECT_EQ(BuildImagePasteCommand(3, "(S,12)", fit, "BLEED1"), "paste 3 endpt (S,12) class 16  layer BLEED1 cp  sc");
  fit.trimtarget = 2;
  fit.trim = false;
  fit.fillscale = true;
  EXPECT_EQ(BuildImagePasteCommand(1, "(S,2)", fit, "S"), "paste 1 endpt (S,2) class 0  layer S");
}

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 700, 300};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

TEST(ImagePage, WhatThePositionQuestionSuggests) {
  struct row {
    const char* oldpath;
    const char* newpath;
    bool same;
    bool fill;
  };
  // The fill answer depends on the new path alone: jpg, jpeg and no extension fill, while pdf, ai
  // and tif do not, in capitals too.
  const row rows[] = {
      {"/art/Box.JPG", "/new/box.jpg", true, true},     // one name, one length
      {"/art/box.jpg", "/new/box.jpeg", false, true},   // lengths differ
      {"/art/box.jpg", "/ar/lid.jpg", false, true},
      {"/art/box.pdf", "/art/box.PDF", true, false},    // page files keep their scale
      {"", "C:\\art\\box.TIF", false, false},
      {"/art/box.ai", "/art/box.ai", true, false},
      {"/art/box", "/art/box", true, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(SameImageFile(r.oldpath, r.newpath), r.same) << r.oldpath << " -> " << r.newpath;
    EXPECT_EQ(FillsByDefault(r.newpath), r.fill) << r.newpath;
  }
}

TEST(ImagePage, AMissingFileIsShownInRed) {
  CKMApp app;
  // The inner block ends before the design is closed, so page, owner and view are gone by then.
  zdoc_tag* design = inewtemporarydesign();
  {
    CKMView view;
    view.SetCoreDocument(design);
    Owner owner;
    CImagePage page(nullptr);
    page.SetView(&view);
    ASSERT_TRUE(page.createmodeless(&owner));
    zimageinfo info = placed(100, 50, 254);
    info.haspath = 1;
    std::strcpy(info.path, "/nowhere/picture.tif");
    page.Refresh(&info);
    EXPECT_EQ(page.getdlgitemtext(5781), "没有找到文件:");
    // 255 is full red, as red sits in the lowest byte of a colour value.
    EXPECT_EQ(page.PathStatic().TextColor(), 255u);
    EXPECT_EQ(page.PathLabel().TextColor(), 255u);
    EXPECT_EQ(page.getdlgitemtext(5605), "254 dpi, 1000 x 500 pixels");
    EXPECT_TRUE(page.getdlgitem(1192)->isenabled()) << "no two images selected";
    EXPECT_TRUE(page.ValidateAndApply()) << "nothing pending";
    page.destroywindow();
  }
  iclosetemporarydesign(design);
}

}  // namespace
