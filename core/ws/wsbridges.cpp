#include "core/ws/wsbridges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/geom/transform.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrecords.h"

zwsbridgeread gwsbridgeread;

namespace {

int secondlistsize(int kind, int count) {
  if (kind == 3) return count > 0 ? count : 0;
  if (kind == 2) return 1;
  return 0;
}

// Gives back the uses the reader's table holds.
void releasetable(std::vector<zbridgedata*>& table) {
  for (zbridgedata* b : table) {
    if (b != nullptr && --b->refcount <= 0) freebridgedata(b);
  }
  table.clear();
}

}  // namespace

void releasebridgeread() {
  releasetable(gwsbridgeread.table1);
  releasetable(gwsbridgeread.table2);
}

void writebridgetable(zwsstate* /*st*/, int table) {
  if (!msgok()) return;
  zwswritestate& w = gwswrite;
  const std::vector<const zbridgedata*>& t = table == 2 ? w.bridges2 : w.bridges1;
  const int16_t key = table == 2 ? kWsKeyBridges2 : kWsKeyBridges1;
  if (t.empty()) {
    setwsemptyarea(key);
    return;
  }
  std::vector<uint8_t> rec;
  for (size_t k = 0; k < t.size() && msgok(); ++k) {
    const zbridgedata* b = t[k];
    const int e = std::clamp<int>(b->nickcount, 0, kMaxNicks);
    const int p = secondlistsize(b->kind, b->count);
    const int lists = e + p;
    int values = lists;
    // Per-bridge widths are stored only for records that have them.
    const bool widths = table == 2 && b->varying;
    if (widths) values *= 2;
    const int len = 12 + 4 * values;
    // The count is one byte of the record: more bridges would be read back
    // as a shorter list and shift every value after it.
    if (len > kBlockSize || b->count > 255) {
      setmsg("UWSBRL");
      return;
    }
    rec.assign(static_cast<size_t>(len), 0);
    rec[0] = static_cast<uint8_t>(b->kind == 0 ? 1 : b->kind);
    rec[1] = static_cast<uint8_t>(b->style);
    rec[2] = static_cast<uint8_t>(b->count);
    rec[3] = static_cast<uint8_t>((b->nickattr & 1) | (e << 1));
    putbereal(rec.data() + 4, b->width);
    putbereal(rec.data() + 8, b->nickwidth);
    // A shared record keeps its values in the stored order from `centres`.
    for (int v = 0; v < values; ++v) putbereal(rec.data() + 12 + 4 * v, b->centres[v]);
    wswriterecord(rec.data(), len);
    if (k == 0) setwstocentry(w.embed, key, 0);
  }
  setwstocentry(w.embed, key, 1);
}

int readbridgearea(uint8_t filecode, int32_t start, int32_t end, int table) {
  std::vector<zbridgedata*>& out = table == 2 ? gwsbridgeread.table2 : gwsbridgeread.table1;
  releasetable(out);
  if (end <= start) return kBridgeTableEmpty;
  const size_t limit = table == 2 ? kWsBridgeTable2Max : kWsBridgeTable1Max;
  int status = kBridgeTableSound;
  auto rec = std::make_unique<zbridgedata>();
  int32_t pos = start;
  while (pos < end && msgok()) {
    int off = pos % kBlockSize;
    const int16_t page = getblock(filecode, pos / kBlockSize);
    if (!msgok()) return 0;
    const uint8_t* b = pagedata(page) + off;
    if (b[0] == 0) {
      // The rest of the block is unused; records go on in the next one.
      pos = (pos / kBlockSize + 1) * kBlockSize;
      continue;
    }
    if (off + 12 > kBlockSize || pos + 12 > end) {
      setmsg("AWSBRD");
      return 0;
    }
    int kind = b[0];
    const int count = b[2];
    int e = b[3] >> 1;
    float w2 = getbereal(b + 4);
    float w1 = getbereal(b + 8);
    if (kind > 3) {
      setmsg("AWSBRD");
      return 0;
    }
    const int p = secondlistsize(kind, count);
    const int factor = table == 2 ? 2 : 1;
    const int len = 12 + 4 * factor * (e + p);
    if (off + len > kBlockSize || pos + len > end) {
      setmsg("AWSBRD");
      return 0;
    }
    if (out.size() >= limit) {
      setmsg("AWSBRF");
      return 0;
    }
    const uint8_t* v = b + 12;
    const uint8_t* nicks = v;
    const uint8_t* centres = v + 4 * e;
    const uint8_t* nickw = v + 4 * (e + p);
    const uint8_t* bridgew = nickw + 4 * e;
    bool sound = true;
    if (e > 120) {
      e = 0;
      w1 = 0.0f;
      status = kBridgeTableFixedE;
      sound = false;
    }
    if (!(w2 >= 0.0f && w2 <= 10000.0f)) {
      w2 = count == 0 ? 0.0f : 1.0f;
      kind = 1;
      status = kBridgeTableFixedW;
      sound = false;
    }
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    rec->kind = static_cast<int16_t>(kind);
    rec->style = b[1];
    rec->count = static_cast<int16_t>(count);
    rec->nickcount = static_cast<int16_t>(e);
    rec->nickattr = b[3] & 1;
    rec->varying = table == 2 ? 1 : 0;
    rec->width = w2;
    rec->nickwidth = w1;
    for (int k = 0; k < e; ++k) rec->nickcentres[k] = getbereal(nicks + 4 * k);
    for (int k = 0; k < p; ++k) rec->centres[k] = getbereal(centres + 4 * k);
    if (table == 2) {
      for (int k = 0; k < e; ++k) rec->nickwidths[k] = getbereal(nickw + 4 * k);
      for (int k = 0; k < p; ++k) rec->widths[k] = getbereal(bridgew + 4 * k);
    }
    if (sound && rec->kind == 3) tidybridgedata(rec.get());
    // A look-up enters the record without a use: the table holds one.
    zbridgedata* shared = setitembridges(rec.get(), nullptr);
    if (shared != nullptr) ++shared->refcount;
    if (!msgok()) return 0;
    out.push_back(shared);
    pos += len;
  }
  return msgok() ? status : 0;
}

int readbridgetable(zwsdirectory* /*dir*/, zwsstate* st, int table) {
  // The design's TOC (main or embedded) was read into the state when the
  // design was opened; an area left at 0, 0 means the key is absent.
  releasetable(table == 2 ? gwsbridgeread.table2 : gwsbridgeread.table1);
  if (st == nullptr) return kBridgeTableAbsent;
  const zwsarea& a = table == 2 ? st->bridges2 : st->bridges1;
  if (a.start == 0 && a.end == 0) return kBridgeTableAbsent;
  return readbridgearea(st->filecode, a.start, a.end, table);
}
