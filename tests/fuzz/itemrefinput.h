// Feeds one input through the readers of section paths and item reference
// texts (a reference text, a numbered sub-section reference, a path, a
// pattern list, the ITEMREF keyword) and through the writers of reference
// texts and section names close to the ends of their buffers. Aborts when a
// writer touches the guard bytes after its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace itemrefinput {

// Differs from the zero and the blank that text writers put down, so a terminator or padding
// written one byte too far changes a guard byte.
constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

// Expects the address just past the usable part of a buffer declared kGuardBytes longer than its
// nominal size. It can be called again after each writer, since the guard is not refilled.
inline void guarded(const unsigned char* guard) {
  for (size_t i = 0; i < kGuardBytes; ++i)
    if (guard[i] != kGuard) std::abort();
}

// Gives the new section a single number as both ends of its range, then hangs it under the parent.
// The returned node serves as the parent for deeper sections.
inline zitemtree* section(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  ijointree_impl(n, parent);
  return n;
}

// Builds a small tree (A at 100 with a line item 150 and subsection U1, B at 200) and makes it
// current, then passes the same input to each group of services in its own block. The work area
// must already be set up by the caller. The caller's current document and view are put back at the
// end.
inline void run(const uint8_t* data, size_t size) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  static zdoc_tag doc;
  static zview_tag view;
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zitemtree* a = section(doc.rootsection, "A", 100);
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = 150;
  l->geom.radius = -1;
  l->geom.endx = 1;
  l->geom.length = 1;
  additemnode(&doc, item, a, nullptr);
  section(a, "U1", 15000);
  section(doc.rootsection, "B", 200);
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  view.numberingon = 1;
  view.curitem = 100;
  view.itemstep = 100;
  setcurdoc(&doc);
  setcurview(&view);
  clearmsg();

  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string text(bytes, size);
  // Readers that take a length see at most 8192 bytes, while text keeps the whole input for those
  // that take a terminated string.
  const int length = static_cast<int>(size < 8192 ? size : 8192);
  // The first byte has a second use below: it picks numbers, fill levels and flags, so one input
  // settles both text and options.
  const unsigned char first = size > 0 ? data[0] : 0;

  {
    unsigned char path[kRefTextSize + kGuardBytes];
    std::memset(path, kGuard, sizeof path);
    int number = 0;
    parseitemreftext(text.c_str(), reinterpret_cast<char*>(path), &number);
    guarded(path + kRefTextSize);
    clearmsg();
    zenviron env;
    zitem* copy = nullptr;
    itemfromreftext(&doc, &view, text.c_str(), &env, &copy);
    // The item handed back through copy is deleted here, apart from the document's own items.
    if (copy != nullptr) ideleteitem_impl(&copy);
    clearmsg();
  }
  {
    unsigned char path[kRefPathSize + kGuardBytes];
    unsigned char name[10 + kGuardBytes];
    std::memset(path, kGuard, sizeof path);
    std::memset(name, kGuard, sizeof name);
    int pathlen = 0, namelen = 0, number = 0;
    parsesubsectionreftext(bytes, length, reinterpret_cast<char*>(path), &pathlen, reinterpret_cast<char*>(name),
                           &namelen, &number);
    guarded(path + kRefPathSize);
    guarded(name + 10);
    clearmsg();
  }
  {
    zenviron result;
    char code[6];
    lookupsection(length, bytes, &view.workenv, &result, code);
    resolvesectionname(bytes, length, &view.workenv, &result);
    clearmsg();
  }
  {
    unsigned char name[10 + kGuardBytes];
    std::memset(name, kGuard, sizeof name);
    // The name is a field of ten characters padded with blanks, without a terminator. An input of
    // three bytes leaves seven blanks after it.
    std::memset(name, ' ', 10);
    std::memcpy(name, data, size < 10 ? size : 10);
    // Covers negative and large numbers: a first byte of 0 gives -3000, 4 gives 988 and 255 gives
    // 251235.
    setpnumber(static_cast<int>(first) * 997 - 3000, reinterpret_cast<char*>(name));
    guarded(name + 10);
    clearmsg();
    zenviron root;
    initenviron(&doc, doc.rootsection, &root);
    uniquesectionname(1 + first % 3, &root, reinterpret_cast<char*>(name));
    guarded(name + 10);
    clearmsg();
  }
  {
    unsigned char buffer[kRefBufferSize + kGuardBytes];
    std::memset(buffer, kGuard, sizeof buffer);
    // Starts the buffer 0 to 63 characters short of full, so the append has to stop at the limit.
    // A first byte of 70 leaves room for six.
    int used = kRefBufferChars - first % 64;
    const int pathlen = length < kRefPathSize - 1 ? length : kRefPathSize - 1;
    appendparenlist(reinterpret_cast<char*>(buffer), &used, bytes, pathlen, first * 131, first & 1);
    if (used > kRefBufferChars) std::abort();
    guarded(buffer + kRefBufferSize);
    clearmsg();

    static zpickresult pick;
    // The record is static and would otherwise carry fields over from the previous run.
    std::memset(static_cast<void*>(&pick), 0, sizeof pick);
    std::memcpy(pick.path, bytes, static_cast<size_t>(pathlen));
    pick.pathlen = static_cast<int16_t>(pathlen);
    std::memcpy(pick.literal, bytes, size < kLiteralSize ? size : kLiteralSize);
    // The literal's bytes are copied either way, but its length stays 0 unless bit 2 of the first
    // byte is set, so both forms of the record occur.
    pick.literallen = static_cast<int16_t>((first & 2) ? (size < kLiteralSize ? size : kLiteralSize) : 0);
    pick.division = first & 4 ? 1 : 0;
    pick.intersection = first & 8 ? 1 : 0;
    pick.midpoint = first & 16 ? 1 : 0;
    pick.fraction = 0.5f;
    // Bit 32 chooses between an almost full buffer and an empty one: a first byte of 37 starts
    // five characters before the limit.
    used = (first & 32) ? kRefBufferChars - first % 16 : 0;
    formatitemreftext(reinterpret_cast<char*>(buffer), &used, &pick, first & 64);
    if (used > kRefBufferChars) std::abort();
    guarded(buffer + kRefBufferSize);
    clearmsg();
  }
  {
    clearcmdstate();
    // Text and value are pushed before the keyword is closed, so that closekeyword finds its
    // operands in place.
    pushcmdtext(bytes, length < kCmdTextStoreSize - 1 ? length : kCmdTextStoreSize - 1);
    pushcmdvalue(first / 10.0f);
    closekeyword(KEY_ITEMREF);
    clearmsg();
    zenviron env;
    int number = 0;
    resolveitemref(&doc, &env, &number);
    clearmsg();
    zitem* placed = nullptr;
    allocitem(&placed, ITEM_LINE);
    asline(placed)->geom.radius = -1;
    additematcurrent(0, nullptr, placed, 0, 0);
    clearmsg();
    clearcmdstate();
  }
  // Comes last because the input may match the sections built above, which the earlier blocks rely
  // on.
  deletesectionsmatching(bytes, length);
  clearmsg();

  freeview(&view);
  freedoc(&doc);
  setcurdoc(saveddoc);
  setcurview(savedview);
}

}  // namespace itemrefinput
