/*
 * Gives the core one callback table whose read, write and seek act on a file descriptor or a
 * memory block, and uses the block form to copy and paste selections. The callbacks ignore their
 * handle arguments and work on the file-scope variables below, so a stream must be chosen before
 * the table is used and a second one cannot run beside it. Choosing one kind drops the other.
 */
#include "app/corestreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/fold/foldscene.h"
#include "iface/docstreams.h"
#include "iface/screen.h"
#include "iface/select3d.h"
#include "iface/workspace.h"
#include "korvid/channels.h"

const char* const kClipboardWorkspace = "PlenorCAD Workspace";
const char* const kClipboardWorkspaceOrigin = "PlenorCAD Workspace Origin";

namespace {

int gfile = -1;
CoreBlock* gblock = nullptr;
// Transfers in a block do not advance this, so a seek must come before each one that is to start
// elsewhere; a descriptor advances by itself. Choosing or clearing a stream leaves it alone, hence
// the resets before each clipboard transfer.
int32_t gposition = 0;

// The transfer a block allows at the position: never past its end.
int32_t inblock(int32_t count) {
  if (gblock == nullptr || gposition < 0 || count <= 0) return 0;
  // In a block of 65,536 bytes, a request for 10 at position 65,530 has room for 6 and gets 6.
  const int64_t room = static_cast<int64_t>(gblock->size()) - gposition;
  return room <= 0 ? 0 : static_cast<int32_t>(room < count ? room : count);
}

int streamread(int32_t, int32_t, char* buffer, int count) {
  if (gblock != nullptr) {
    const int32_t n = inblock(count);
    if (n > 0) std::memcpy(buffer, gblock->bytes.data() + gposition, static_cast<size_t>(n));
    // The file tag sits where the copy keeps its origin; only over what
    // was read.
    if (gposition == 0 && n > 0) std::memcpy(buffer, "I-code ", static_cast<size_t>(n < 7 ? n : 7));
    return n;
  }
  if (gfile < 0 || count < 0) return -1;
  int done = 0;
  while (done < count) {
    const ssize_t r = ::read(gfile, buffer + done, static_cast<size_t>(count - done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

int streamwrite(int32_t, int32_t, const char* bytes, int count) {
  if (gblock != nullptr) {
    if (gposition < 0 || count < 0) return 0;
    const int64_t end = static_cast<int64_t>(gposition) + count;
    if (end > static_cast<int64_t>(gblock->size())) {
      const int64_t shortfall = end - static_cast<int64_t>(gblock->size());
      // Rounds the shortfall up to whole steps: a write ending at 140,000 in a 65,536-byte block
      // lacks 74,464 bytes and adds two steps, giving 196,608.
      const int64_t grow = (shortfall + kCoreBlockStep - 1) / kCoreBlockStep * kCoreBlockStep;
      if (static_cast<int64_t>(gblock->size()) + grow > INT32_MAX) return 0;
      gblock->bytes.resize(gblock->size() + static_cast<size_t>(grow));
    }
    if (count > 0) std::memcpy(gblock->bytes.data() + gposition, bytes, static_cast<size_t>(count));
    return count;
  }
  if (gfile < 0 || count < 0) return -1;
  int done = 0;
  while (done < count) {
    const ssize_t w = ::write(gfile, bytes + done, static_cast<size_t>(count - done));
    if (w < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying a write that makes no progress could loop
    // forever.
    if (w <= 0) return -1;
    done += static_cast<int>(w);
  }
  return count;
}

int streamseek(int32_t, int32_t, int32_t position, int) {
  if (gblock != nullptr) {
    // Taken unchecked: a read outside the block yields 0 bytes, a write at a negative position 0,
    // and a write past the end grows the block with zeros in the gap.
    gposition = position;
    return position;
  }
  if (gfile < 0) return -1;
  const off_t p = ::lseek(gfile, position, SEEK_SET);
  return p < 0 ? -1 : static_cast<int>(p & 0xFFFFFFFF);
}

const zfileiofns_tag gtable{streamread, streamwrite, streamseek};

}  // namespace

const zfileiofns_tag* UseFileStream(int fd) {
  gfile = fd;
  gblock = nullptr;
  return &gtable;
}

const zfileiofns_tag* UseMemoryStream(CoreBlock* block) {
  gblock = block;
  gfile = -1;
  return &gtable;
}

void ClearCoreStreams() {
  gfile = -1;
  gblock = nullptr;
}

CoreBlock* TakeMemoryBlock() {
  CoreBlock* b = gblock;
  ClearCoreStreams();
  return b;
}

int32_t CoreStreamPosition() { return gposition; }

std::string ClipboardOrigin() {
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetGuidText() : std::string();
}

std::unique_ptr<CoreBlock> MakeClipboardBlock(zdoc_tag* doc, zview_tag* view, int flag) {
  auto block = std::make_unique<CoreBlock>();
  block->bytes.assign(kCoreBlockStep, 0);
  gposition = 0;
  const zfileiofns_tag* table = UseMemoryStream(block.get());
  const int saved = isavepaste(table, doc, view, flag);
  // The take stands first so that the stream lets go of the block on every outcome, before a
  // failed copy frees it on return.
  if (TakeMemoryBlock() == nullptr || saved == 0 || block->size() < 7) return nullptr;
  const uint32_t pid = static_cast<uint32_t>(igetpid());
  const uint32_t number = static_cast<uint32_t>(doc->serial);
  uint8_t* b = block->bytes.data();
  // The process id goes low byte first, the document number high byte first: id 0x1234 and number
  // 5 give 34 12 00 00 00 00 05. This overwrites the tag that streamread puts back.
  b[0] = static_cast<uint8_t>(pid);
  b[1] = static_cast<uint8_t>(pid >> 8);
  b[2] = static_cast<uint8_t>(pid >> 16);
  b[3] = static_cast<uint8_t>(pid >> 24);
  b[4] = static_cast<uint8_t>(number >> 16);
  b[5] = static_cast<uint8_t>(number >> 8);
  b[6] = static_cast<uint8_t>(number);
  return block;
}

int PasteClipboardBlock(zdoc_tag* doc, zview_tag* view, float x, float y, CoreBlock* block,
                        const std::string& origin, int* count) {
  if (count != nullptr) *count = 0;
  if (block == nullptr || block->size() < 7) return 0;
  const uint8_t* b = block->bytes.data();
  const uint32_t pid = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  const uint32_t number = (static_cast<uint32_t>(b[4]) << 16) | (static_cast<uint32_t>(b[5]) << 8) | b[6];
  const bool twod = !is3ddocument(doc);
  // The serial is cut to 24 bits because the block holds only three bytes of it.
  if (pid == static_cast<uint32_t>(igetpid()) && number == (static_cast<uint32_t>(doc->serial) & 0xFFFFFF) &&
      twod && origin == ClipboardOrigin())
    return 1;
  gposition = 0;
  const zfileiofns_tag* table = UseMemoryStream(block);
  // The 3D paste receives neither the point nor count, so count stays 0 there.
  const int r = twod ? irestorepaste(nullptr, nullptr, table, doc, view, x, y, -1, 0, count)
                     : iDo3dPaste(doc, view, const_cast<zfileiofns_tag*>(table));
  TakeMemoryBlock();
  return r;
}
