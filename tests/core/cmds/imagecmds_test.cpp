// CLIPIMAGE, FITIMAGE and REPIMAGE on a small design with a 10 x 5 image,
// and the helpers the front end's image queries share with them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/cmds/imagecmds.h"
#include "core/geom/transform.h"
#include "core/model/itemnumbers.h"
#include "core/lang/cmdrefs.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// run() hands back a six-character code, and six blanks mean success. Failures give a code such as
// UIDMIS, so a test compares the whole string.
constexpr const char* kOk = "      ";

// Commands draw into doc_ at the number held in view_.curitem, and typed numbers are stored in
// hundredths: 5 is item 500, 2.50 is item 250. The helpers below rely on that counter, so the
// order in which a test calls them fixes the numbers it can refer to later.
class ImageCmds : public CmdTest {
 protected:
  // Draws four lines, the last one returning to the start point, which makes the outline closed.
  // With a fresh document they become 100, 200, 300 and 400. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void square(float x0, float y0, float side) {
    const std::string a = std::to_string(x0), b = std::to_string(y0);
    const std::string c = std::to_string(x0 + side), d = std::to_string(y0 + side);
    ASSERT_EQ(run("FROM " + a + "," + b + " TO " + c + "," + b), kOk);
    ASSERT_EQ(run("TO " + c + "," + d), kOk);
    ASSERT_EQ(run("TO " + a + "," + d), kOk);
    ASSERT_EQ(run("TO " + a + "," + b), kOk);
  }
  // A 10 x 5 image with its top left corner at (x, y), numbered n.
  void image(int n, float x, float y) {
    zitem* im = nullptr;
    allocitem(&im, ITEM_IMAGE);
    zimageitem* img = asimage(im);
    img->trans = identitytrans;
    img->trans.tx = x;
    // The picture hangs down from ty: image(500, 0, 5) covers x 0..10 and y 0..5.
    img->trans.ty = y;
    img->width = 100;
    img->height = 50;
    // Read as dots per inch, 254 gives 100 / 254 * 25.4 = 10 units across and 50 / 254 * 25.4 = 5
    // down, the size that the extent checks count on.
    img->xres = img->yres = 254;
    img->itemnum = static_cast<uint16_t>(n);
    additemnode(&doc_, im, doc_.rootsection, nullptr);
    // additemnode is called here without a command, so the next free number is set by hand. After
    // image 500 this gives 600, and a square drawn next becomes 6..9 instead of running into the
    // image.
    view_.curitem = static_cast<uint16_t>(lastitemnum(doc_.rootsection) + 100);
  }
  zsize_tag extentof(zitem* i) {
    zsize_tag e;
    itemextent(&doc_, i, 1, &e);
    return e;
  }
};

TEST_F(ImageCmds, ClipTwoLoopsIntoOneGroup) {
  square(0, 0, 4);      // 100..400
  image(500, 0, 5);
  square(6, 0, 4);      // 600..900
  ASSERT_EQ(run("CLIPIMAGE 1..4 6..9 ITEMREF (5)"), kOk);
  // The group takes over the number of the image it wraps, and its name is built from that number
  // too: 500 gives CLIP5.
  zitemtree* g = node(500);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(g->header->classcode, 992);
  EXPECT_EQ(std::string(g->header->name, 5), "CLIP5");
  zitemtree* clip = node(100, g);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->header, nullptr);
  EXPECT_EQ(clip->header->classcode, 991);
  // Inside the group the outline sits at 100 and the image at 200, which is why later tests
  // address the picture as (CLIP5,2).
  zitem* im = item(200, g);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->type, ITEM_IMAGE);
}

TEST_F(ImageCmds, OpenOutlineKeepsTheImage) {
  square(0, 0, 4);
  image(500, 0, 5);
  // Three sides of the square do not close. The command has to refuse before it builds a group, so
  // number 500 must still be the bare image.
  EXPECT_EQ(run("CLIPIMAGE 1..3 ITEMREF (5)"), "UKFEND");
  ASSERT_NE(item(500), nullptr);
  EXPECT_EQ(item(500)->type, ITEM_IMAGE);
}

TEST_F(ImageCmds, Failures) {
  square(0, 0, 4);
  image(500, 0, 5);
  EXPECT_EQ(run("CLIPIMAGE 1..4"), "UIDMIS");
  EXPECT_EQ(run("CLIPIMAGE 1..4 ITEMREF (7)"), "UILNEX");
  // Number 2 exists but is a line, so the answer differs from the one for the absent number 7.
  EXPECT_EQ(run("CLIPIMAGE 1..4 ITEMREF (2)"), "UIDINV");
  EXPECT_EQ(run("FITIMAGE 5"), "UIDMIS");
  // Here the plain number names the source and ITEMREF the number of the result, the reverse of
  // what CLIPIMAGE does with its ITEMREF. Item 1 is a line and cannot be fitted.
  EXPECT_EQ(run("FITIMAGE 1 ITEMREF (10)"), "UILDAT");
  // The result's number is taken by a line: nothing changes.
  EXPECT_EQ(run("FITIMAGE 5 ITEMREF (2)"), "UILEXT");
  EXPECT_EQ(item(500)->type, ITEM_IMAGE);
  EXPECT_EQ(item(200)->type, ITEM_LINE);
}

TEST_F(ImageCmds, FitWithCutOutlineMakesABackgroundGroup) {
  square(0, 0, 20);
  image(500, 30, 30);
  // Source 5 is used up and the result appears at 10. The group's name still comes from the
  // source, hence BG5 and not BG10.
  ASSERT_EQ(run("FITIMAGE 5 ITEMREF (10) CP"), kOk);
  EXPECT_EQ(item(500), nullptr);
  zitemtree* g = node(1000);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(g->header->classcode, 992);
  EXPECT_EQ(std::string(g->header->name, 3), "BG5");
  zitem* im = item(200, g);
  ASSERT_NE(im, nullptr);
  const zsize_tag e = extentof(im);
  EXPECT_NEAR(e.xmax - e.xmin, 20.0f, 1e-3);   // scaled to the width of the outline
  // Scaling the 10 x 5 image to a width of 20 makes it 10 high. Centred in the 20 x 20 outline it
  // covers y 5..15, with its middle at 10.
  EXPECT_NEAR((e.ymin + e.ymax) / 2, 10.0f, 1e-3);
}

TEST_F(ImageCmds, FitByPositionKeepsTheSizeAndReverseMirrors) {
  square(0, 0, 20);
  image(500, 30, 30);
  // The point becomes the top left corner, so xmin and ymax are both 50. The width stays 10
  // although the outline is 20 wide, and without CP the result is a bare image, not a group.
  ASSERT_EQ(run("FITIMAGE 5 ITEMREF (10) POSITION 50,50"), kOk);
  zitem* im = item(1000);
  ASSERT_NE(im, nullptr);
  zsize_tag e = extentof(im);
  EXPECT_NEAR(e.xmin, 50.0f, 1e-3);
  EXPECT_NEAR(e.ymax, 50.0f, 1e-3);
  EXPECT_NEAR(e.xmax - e.xmin, 10.0f, 1e-3);
  ASSERT_EQ(run("FITIMAGE 10 ITEMREF (11) REVERSE"), kOk);
  // The image started from the identity, where m11 is positive; a negative m11 flips it in x.
  EXPECT_LT(asimage(item(1100))->trans.m11, 0.0f);
}

TEST_F(ImageCmds, LinesOfTcnChooseThePiece) {
  square(0, 0, 20);       // 100..400
  square(40, 0, 10);      // 500..800
  image(900, 60, 60);
  ASSERT_EQ(run("FITIMAGE 9 ITEMREF (20) CP TCN 5..6"), kOk);
  zitemtree* g = node(2000);
  ASSERT_NE(g, nullptr);
  const zsize_tag e = extentof(item(200, g));
  EXPECT_NEAR(e.xmax - e.xmin, 10.0f, 1e-3);
  EXPECT_NEAR((e.xmin + e.xmax) / 2, 45.0f, 1e-3);
}

TEST_F(ImageCmds, ReplaceInsideAClipGroupKeepsTheOutline) {
  square(0, 0, 4);
  image(500, 0, 5);
  ASSERT_EQ(run("CLIPIMAGE 1..4 ITEMREF (5)"), kOk);
  // The same image named twice: a warning and nothing changes.
  EXPECT_EQ(run("REPIMAGE (CLIP5,2) ITEMREF (5)"), kOk);
  // A successful code alone does not tell whether anything was replaced, so the picture in the
  // group is checked as well.
  ASSERT_NE(item(200, node(500)), nullptr);
  EXPECT_EQ(asimage(item(200, node(500)))->width, 100);
  // A picture twice as large takes the old one's place and size.
  zitem* big = nullptr;
  allocitem(&big, ITEM_IMAGE);
  zimageitem* img = asimage(big);
  img->trans = identitytrans;
  img->trans.tx = 50;
  // 200 x 100 pixels at the same resolution measure 20 x 10 units. Replacing must therefore halve
  // the scale to arrive at width 10, and move the picture from x = 50 to x = 0.
  img->width = 200;
  img->height = 100;
  img->xres = img->yres = 254;
  img->itemnum = 600;
  additemnode(&doc_, big, doc_.rootsection, nullptr);
  // The new picture leaves the top section and takes number 200 within the group, while the
  // outline at 100 is not touched.
  ASSERT_EQ(run("REPIMAGE 6 ITEMREF (CLIP5,2)"), kOk);
  EXPECT_EQ(item(600), nullptr);
  zitemtree* g = node(500);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(node(100, g), nullptr);   // the clip outline stays
  zitem* now = item(200, g);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(asimage(now)->width, 200);
  const zsize_tag e = extentof(now);
  EXPECT_NEAR(e.xmax - e.xmin, 10.0f, 1e-3);
  EXPECT_NEAR(e.xmin, 0.0f, 1e-3);
}

TEST_F(ImageCmds, ReplaceInOneSectionDoesNothing) {
  image(500, 0, 5);
  image(600, 20, 5);
  // Both images lie in the top section. The command reports success anyway, so only the two
  // surviving items show that it did nothing.
  EXPECT_EQ(run("REPIMAGE 5 ITEMREF (6)"), kOk);
  EXPECT_NE(item(500), nullptr);
  EXPECT_NE(item(600), nullptr);
}

class ImageQueries : public ImageCmds {
 protected:
  // The references 'from..to' of the working section as the command's.
  zselitemref* refs(float from, float to) {
    // Builds by hand the parsed state that a command would leave, then reads references out of it.
    // Clearing on both sides keeps old values out of this list and these values out of the next
    // command. Bounds are typed numbers, 4 and not 400, and the caller frees the list with
    // idelselitemlst_impl.
    clearcmdstate();
    pushcmdvalue(from);
    pushcmdvalue(to);
    pushcmdtext("", 0);
    closekeyword(kFreeValuesKey);
    zselitemref* list = getkeyitemrefs(kFreeValuesKey, 0, &view_.workenv);
    clearcmdstate();
    return list;
  }
};

TEST_F(ImageQueries, ClipOutlineChecks) {
  square(0, 0, 4);        // 100..400, beside the image
  image(500, 20, 5);
  ASSERT_EQ(run("FROM 0,0 TO 4,0"), kOk);   // 600: open
  square(19, -1, 12);     // 700..1000 around the image
  struct Case {
    float from, to;
    int answer;
  };
  for (const Case& c : {Case{1, 4, 4}, Case{7, 10, 1}, Case{6, 6, 3}, Case{4, 5, 2}, Case{20, 21, 0}}) {
    zselitemref* list = refs(c.from, c.to);
    EXPECT_EQ(iisclipimageok_impl(&doc_, &view_, item(500), list), c.answer) << c.from;
    idelselitemlst_impl(&list);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ImageQueries, OnlyOneImage) {
  square(0, 0, 4);
  image(500, 20, 5);
  zimageitem record{};
  char text[4096];
  zselitemref* list = refs(5, 5);
  // On success the query fills both outputs: the image's data in record and a reference to it in
  // text.
  EXPECT_EQ(ihasonlyoneimage_impl(&doc_, &view_, list, &record, text), 1);
  EXPECT_EQ(record.width, 100);
  EXPECT_NE(std::string(text).find(",5.00)"), std::string::npos) << text;
  idelselitemlst_impl(&list);
  list = refs(4, 5);
  EXPECT_EQ(ihasonlyoneimage_impl(&doc_, &view_, list, &record, text), 0);
  EXPECT_STREQ(text, "");
  idelselitemlst_impl(&list);
  // A clipped image: the outline inside its group does not count.
  ASSERT_EQ(run("CLIPIMAGE 1..4 ITEMREF (5)"), kOk);
  list = refs(5, 5);
  EXPECT_EQ(ihasonlyoneimage_impl(&doc_, &view_, list, &record, text), 1);
  EXPECT_NE(std::string(text).find("CLIP5,2.00)"), std::string::npos) << text;
  idelselitemlst_impl(&list);
}

class Layers : public CmdTest {
 protected:
  // Adds a section below the root and stores kind in its classcode, the value by which the tests
  // later ask for a layer.
  zitemtree* layer(const char* name, int number, int16_t kind) {
    zitemtree* n = newtreenode();
    addsectionnode(n, name, number, doc_.rootsection);
    n->header->classcode = kind;
    n->header->parentnode = doc_.rootsection;
    updateancestors(n);
    return n;
  }
  void rect(zitemtree* section, float x, float y, float side, int code) {
    zitem* list = makerectitems(x, y, x + side, y + side, code);
    // Numbers continue after the section's last item: a first rectangle gets 100..400, a second
    // one in the same section 500..800.
    int number = lastitemnum(section) + 100;
    while (list != nullptr) {
      // Each item is unlinked before additemnode takes it, so the successor has to be saved first;
      // otherwise the rest of the list would be lost.
      zitem* next = list->next;
      list->next = nullptr;
      ashdr(list)->itemnum = static_cast<uint16_t>(number);
      number += 100;
      additemnode(&doc_, list, section, nullptr);
      list = next;
    }
  }
};

TEST_F(Layers, BleedLayersAndTheirLines) {
  zitemtree* s = layer("S", 100, 0);
  zitemtree* o = layer("O1", 200, 7);
  rect(s, 0, 0, 10, 1);
  rect(o, 20, 0, 10, 11);
  char text[2000];
  igetbleedlayertext_impl(&doc_, &view_, 0, 7, text);
  EXPECT_STREQ(text, "O1");
  // No layer here has kind 3. This query then answers with S, whereas the line query below finds
  // nothing for the same kind.
  igetbleedlayertext_impl(&doc_, &view_, 0, 3, text);
  EXPECT_STREQ(text, "S");
  struct Case {
    int kind;
    int found;
    int lines;
  };
  for (const Case& c : {Case{7, 1, 4}, Case{0, 1, 4}, Case{16, 0, 0}, Case{3, 0, 0}}) {
    zitem* lines = nullptr;
    EXPECT_EQ(ifindbleedlines_impl(&doc_, &view_, 0, c.kind, &lines), c.found) << c.kind;
    EXPECT_EQ(countlist(lines), c.lines) << c.kind;
    // The lines are handed to the caller, who deletes them after each case.
    idelitemlist_impl(&lines);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(Layers, ImagesOfALayer) {
  zitemtree* o = layer("O2", 200, 7);
  for (int n : {100, 200}) {
    zitem* im = nullptr;
    allocitem(&im, ITEM_IMAGE);
    asimage(im)->trans = identitytrans;
    asimage(im)->width = n;
    asimage(im)->itemnum = static_cast<uint16_t>(n);
    additemnode(&doc_, im, o, nullptr);
  }
  zitem* last = nullptr;
  // The return value is the number of images found, and one of them comes back for the caller to
  // delete.
  EXPECT_EQ(ifindimageinlayer_impl(&doc_, &view_, 2, &last), 2);
  ASSERT_NE(last, nullptr);
  ideleteitem_impl(&last);
  EXPECT_EQ(ifindimageinlayer_impl(&doc_, &view_, 5, &last), 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(Layers, OutlinePieceOfASelection) {
  zitemtree* s = layer("S", 100, 0);
  zitemtree* o = layer("O1", 200, 7);
  rect(s, 0, 0, 10, 1);
  rect(o, 20, 0, 10, 11);
  // Each node becomes one reference to its items 100..400. References are pushed at the front, so
  // they end up in reverse order of the arguments.
  auto selection = [&](std::initializer_list<zitemtree*> nodes) {
    zselection* sel = new zselection{};
    for (zitemtree* n : nodes) {
      zselitemref* r = new zselitemref{};
      initenviron(&doc_, n, &r->env);
      r->ranges = new zitemrangenode{100, 400, nullptr};
      r->next = sel->refs;
      sel->refs = r;
    }
    return sel;
  };
  // Releases what selection() allocated. The next pointer is read before its reference is deleted.
  auto release = [](zselection* sel) {
    while (sel->refs != nullptr) {
      zselitemref* r = sel->refs;
      sel->refs = r->next;
      delete r->ranges;
      delete r;
    }
    delete sel;
  };
  char text[2000];
  // Starts at -1 so that a kind of 0, which layer S has, can be told from a value that was not
  // written.
  int kind = -1;
  zselection* both = selection({s, o});
  // The references lie in two different sections, so they do not name one outline piece.
  EXPECT_EQ(iIsOutlinePieceSelected_impl(&doc_, both, &kind, text), 0);
  EXPECT_STREQ(text, "");
  release(both);
  zselection* one = selection({s});
  EXPECT_EQ(iIsOutlinePieceSelected_impl(&doc_, one, &kind, text), 1);
  EXPECT_EQ(kind, 0);
  EXPECT_STREQ(text, "");   // a single piece needs no choice
  release(one);
  // A second piece in the design layer: the selection's lines choose one.
  rect(s, 40, 0, 10, 1);
  one = selection({s});
  // Moves the range to the second rectangle, 500..800. With two pieces in the section the answer
  // becomes 2, and the text now carries the lines that pick the piece.
  one->refs->ranges->from = 500;
  one->refs->ranges->to = 800;
  EXPECT_EQ(iIsOutlinePieceSelected_impl(&doc_, one, &kind, text), 2);
  EXPECT_NE(std::string(text).find(",5..8)"), std::string::npos) << text;
  release(one);
  EXPECT_TRUE(msgok());
}

TEST(ImageHelpers, NumberRangesAndBoxes) {
  char text[80];
  formatnumrange(150, 150, text);
  EXPECT_STREQ(text, ",1.50");
  // An upper end of 30000 is written as an open range. Whole numbers drop their decimals, while
  // 250 becomes 2.50.
  formatnumrange(100, 30000, text);
  EXPECT_STREQ(text, ",1..");
  formatnumrange(0, 0, text);
  EXPECT_STREQ(text, ",");
  formatnumrange(100, 250, text);
  EXPECT_STREQ(text, ",1..2.50");
  ztransform_tag t;
  // The width sets the scale, 20 / 10 = 2. The image is then 10 high in a box of 20, and half of
  // the remaining 10 gives ty = 5.
  imageboxtransform(10, 5, 20, 20, false, &t);
  EXPECT_NEAR(t.m11, 2.0f, 1e-5);
  EXPECT_NEAR(t.ty, 5.0f, 1e-5);
  imageboxtransform(10, 5, 20, 20, true, &t);
  EXPECT_NEAR(t.m22, -2.0f, 1e-5);
  EXPECT_NEAR(t.ty, 20.0f, 1e-5);
}

}  // namespace
