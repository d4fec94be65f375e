/*
 * Checks how item records are made, copied and deleted, above all who owns the data that hangs off
 * them. A copy gets its own strings, but shares a line's counted bridge record and an image's
 * pixel pointer, and it starts with no next item. Sources and copies are deleted in either order
 * to show that the survivor's data stays valid. The reuse check on bridge records needs the freed
 * record to be the next one handed out, so no other bridge record may be allocated or freed in
 * between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"

namespace {

// Meant for short strings: the buffer holds 256 bytes, and the length comes from the call rather
// than from a terminator.
std::string text(const zlongstring* s) {
  char buf[256];
  int16_t n = 0;
  igettextstr_impl(s, buf, &n);
  return std::string(buf, n);
}

// The caller owns the result; in these tests it is handed to an item, which releases it when
// deleted.
zlongstring* longstr(const char* s) {
  zlongstring* out = nullptr;
  makelongstr(s, static_cast<int>(std::strlen(s)), &out);
  return out;
}

}  // namespace

TEST(Items, AllocZeroFillsEveryKind) {
  for (int32_t type = 0; type <= 13; ++type) {
    // The slot starts with a junk address, so allocitem must overwrite it without following or
    // freeing it.
    zitem* item = reinterpret_cast<zitem*>(0x1);
    allocitem(&item, type);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, type);
    EXPECT_EQ(item->next, nullptr);
    EXPECT_EQ(getitemnumber(item), 0);
    if (type == ITEM_LINE) {
      EXPECT_EQ(asline(item)->bridge, nullptr);
      EXPECT_EQ(asline(item)->geom.length, 0.0f);
    }
    if (type == ITEM_TEXT) {
      EXPECT_EQ(astext(item)->text, nullptr);
      EXPECT_EQ(astext(item)->cell.size, 0.0f);
    }
    ideleteitem_impl(&item);
    EXPECT_EQ(item, nullptr);
  }
}

TEST(Items, AllocOfUnknownTypeMakesNothing) {
  zitem* item = nullptr;
  // Kinds run from 0 to 13, so 14 and -1 are the nearest values outside; the slot stays null for
  // both.
  allocitem(&item, 14);
  EXPECT_EQ(item, nullptr);
  allocitem(&item, -1);
  EXPECT_EQ(item, nullptr);
  ideleteitem_impl(&item);  // an empty slot is accepted
  ideleteitem_impl(nullptr);
  // A record whose type word no longer names a kind is let go: the slot
  // is cleared and no free list is touched.
  for (int32_t bad : {14, 1000000, -5}) {
    allocitem(&item, ITEM_MASK);
    ASSERT_NE(item, nullptr);
    item->type = bad;
    ideleteitem_impl(&item);
    EXPECT_EQ(item, nullptr) << bad;
  }
  // Allocation of the same kind must still work after the damaged records were dropped.
  allocitem(&item, ITEM_MASK);
  EXPECT_EQ(item->type, ITEM_MASK);
  ideleteitem_impl(&item);
}

TEST(Items, CopiedLineSharesItsBridgeRecord) {
  zitem* src = nullptr;
  allocitem(&src, ITEM_LINE);
  zbridgedata* rec = allocbridgedata(1, 2, 0, 0);
  rec->width = 3.175f;
  // Linking adds no use: the record starts with a count of 1, which passes to src, and copying src
  // raises it to 2.
  linkbridgedata(rec);
  asline(src)->bridge = rec;
  asline(src)->bridgekind = 1;
  asline(src)->geom = {10.0f, -1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  zitem* copy = icopyitem_impl(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(asline(copy)->bridge, rec);
  EXPECT_EQ(rec->refcount, 2);
  EXPECT_EQ(asline(copy)->geom.endx, 10.0f);

  ideleteitem_impl(&src);
  EXPECT_EQ(rec->refcount, 1);
  EXPECT_EQ(rec->width, 3.175f);  // still alive for the copy

  ideleteitem_impl(&copy);
  // The last use pools the record: the next record of its size class reuses it.
  zbridgedata* again = allocbridgedata(1, 2, 0, 0);
  EXPECT_EQ(again, rec);
  EXPECT_EQ(again->refcount, 1);
  // No item holds this record, so its single use is given back directly.
  freebridgedata(again);
}

TEST(Items, CopiedTextOwnsItsOwnStrings) {
  zitem* src = nullptr;
  allocitem(&src, ITEM_TEXT);
  ztextitem* t = astext(src);
  t->text = longstr("PANEL A");
  t->calctext = longstr("L*2");
  t->desc = longstr("front panel label");
  t->cell.size = 5.0f;
  t->itemnum = 300;

  zitem* copy = icopyitem_impl(src);
  ztextitem* c = astext(copy);
  // The pointers must differ, since two items holding one string would both release it.
  EXPECT_NE(c->text, t->text);
  EXPECT_NE(c->calctext, t->calctext);
  EXPECT_NE(c->desc, t->desc);
  EXPECT_EQ(text(c->text), "PANEL A");
  EXPECT_EQ(c->cell.size, 5.0f);
  EXPECT_EQ(getitemnumber(copy), 300);

  // The copy goes first here, and the source's three strings must still be readable.
  ideleteitem_impl(&copy);
  EXPECT_EQ(text(t->text), "PANEL A");
  EXPECT_EQ(text(t->calctext), "L*2");
  EXPECT_EQ(text(t->desc), "front panel label");
  ideleteitem_impl(&src);
}

TEST(Items, FileWindowAndImageNamesAreDuplicated) {
  zitem* win = nullptr;
  allocitem(&win, ITEM_FILEWIN);
  asfilewin(win)->filename = longstr("CARTON.DES");
  zitem* wcopy = icopyitem_impl(win);
  EXPECT_NE(asfilewin(wcopy)->filename, asfilewin(win)->filename);
  // Here the source goes first, so the name read next can only be the copy's own.
  ideleteitem_impl(&win);
  EXPECT_EQ(text(asfilewin(wcopy)->filename), "CARTON.DES");
  ideleteitem_impl(&wcopy);

  zitem* img = nullptr;
  allocitem(&img, ITEM_IMAGE);
  asimage(img)->name = longstr("LOGO");
  // This is a local array, so an item that tried to free its pixels would fail here. It has to
  // outlive both items.
  uint8_t pixels[4] = {1, 2, 3, 4};
  asimage(img)->pixels = pixels;  // shared, never freed by the item operations
  zitem* icopy = icopyitem_impl(img);
  EXPECT_EQ(asimage(icopy)->pixels, pixels);
  EXPECT_NE(asimage(icopy)->name, asimage(img)->name);
  ideleteitem_impl(&img);
  EXPECT_EQ(text(asimage(icopy)->name), "LOGO");
  ideleteitem_impl(&icopy);
}

TEST(Items, SectionItems) {
  zitem* sec = newsectionitem();
  zsectionitem* s = assection(sec);
  // The extent starts inside out, with each minimum above its maximum, so it contains no point.
  EXPECT_EQ(s->extent.xmin, 1e11f);
  EXPECT_EQ(s->extent.xmax, -1e11f);
  EXPECT_EQ(s->extent.ymin, 1e11f);
  EXPECT_EQ(s->extent.ymax, -1e11f);
  EXPECT_EQ(std::string(s->name, 10), std::string(10, ' '));
  EXPECT_EQ(s->include, 0);
  EXPECT_EQ(s->u.sub.strokecode, 0);
  EXPECT_EQ(s->typecode, 0);

  // An include copies its file name and placement with the record.
  s->include = 1;
  std::strcpy(s->u.filename, "C:\\DESIGNS\\TRAY.DES");
  s->placement = {5.0f, 6.0f, 0.0f, -1.0f, 1.0f, 0.0f};
  // Names are ten characters padded with blanks and have no terminator, hence memcpy and the
  // explicit length.
  std::memcpy(s->name, "TRAY      ", 10);
  zitem* copy = icopyitem_impl(sec);
  EXPECT_STREQ(assection(copy)->u.filename, "C:\\DESIGNS\\TRAY.DES");
  EXPECT_EQ(assection(copy)->placement.ty, 6.0f);
  EXPECT_EQ(std::string(assection(copy)->name, 10), "TRAY      ");
  ideleteitem_impl(&copy);
  ideleteitem_impl(&sec);
}

TEST(Items, ItemNumbersAndEndMarkers) {
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  // An end marker has an itemnum field, but its number always reads as 0, and a copy does not
  // carry the stored 700 over.
  static_cast<zsecenditem*>(end)->itemnum = 700;
  EXPECT_EQ(getitemnumber(end), 0);
  zitem* copy = icopyitem_impl(end);
  EXPECT_EQ(static_cast<zsecenditem*>(copy)->itemnum, 0);
  ideleteitem_impl(&copy);
  ideleteitem_impl(&end);

  zitem* a = nullptr;
  allocitem(&a, ITEM_ARROW);
  ashdr(a)->itemnum = 30000;
  zitem* b = nullptr;
  allocitem(&b, ITEM_LINE);
  // The source is given a successor so that the null next in the copy means something.
  a->next = b;
  zitem* acopy = icopyitem_impl(a);
  EXPECT_EQ(getitemnumber(acopy), 30000);
  EXPECT_EQ(acopy->next, nullptr);  // a copy never shares its source's list
  EXPECT_EQ(getitemnumber(nullptr), 0);
  ideleteitem_impl(&acopy);
  ideleteitem_impl(&b);
  ideleteitem_impl(&a);
}
