// The MAP verb: button and key maps of the input devices read from map
// files, one 60-character record a line.
#include <cstring>

#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/settingcmds.h"
#include "korvid/channels.h"

zconsoleswitches gconsoleswitches;
uint8_t gcolourmap = 0;

namespace {

zmaprecord* gmappool = nullptr;

zmaprecord* newmaprecord() {
  zmaprecord* r = gmappool;
  if (r != nullptr) {
    gmappool = r->next;
  } else {
    r = new zmaprecord;
  }
  r->next = nullptr;
  std::memset(r->text, ' ', sizeof r->text);
  return r;
}

void releasemaplist(zmaprecord** list) {
  zmaprecord* r = *list;
  while (r != nullptr) {
    zmaprecord* next = r->next;
    r->next = gmappool;
    gmappool = r;
    r = next;
  }
  *list = nullptr;
}

}  // namespace

bool validmaprecord(const char* text60) {
  int position = 1;
  while (position <= kMapRecordChars) {
    const auto mark = static_cast<unsigned char>(text60[position - 1]);
    if (mark == ' ') return true;
    if (mark < '!') return false;
    position += mark - 31;
    if (position > kMapRecordChars + 1) return false;
  }
  return true;
}

void loaddevicemap(const char* filename, int slot) {
  if (slot < 0 || slot >= kMapSlots) {
    setmsg("UIDVAL");
    return;
  }
  zdevice* chan = nullptr;
  newdevice(&chan);
  char code[6];
  std::memset(code, ' ', sizeof code);
  assignchannel(filename, 0, chan, code);
  if (code[0] == ' ') openchannel(true, false, false, false, chan, code);
  if (code[0] != ' ') {
    freedevice(&chan);
    setmsg(code);
    return;
  }
  zmaprecord* head = nullptr;
  zmaprecord** tail = &head;
  char line[kChannelLineMax + 2];
  while (msgok() && !channeleof(chan)) {
    int16_t length = 0;
    readchannelline(chan, line, &length);
    const int32_t state = channelstate(chan);
    if (state != kChanOk && state != kChanOverflow) {
      const char* failure = channelcode(chan);
      if (failure[0] != ' ') setmsg(failure);
      break;
    }
    zmaprecord* r = newmaprecord();
    const int kept = length < kMapRecordChars ? length : kMapRecordChars;
    if (kept > 0) std::memcpy(r->text, line, static_cast<size_t>(kept));
    *tail = r;
    tail = &r->next;
    if (!validmaprecord(r->text)) setmsg("UIFMAP");
  }
  std::memset(code, ' ', sizeof code);
  closechannel(chan, code);
  freedevice(&chan);
  if (code[0] != ' ' && msgok()) setmsg(code);
  if (!msgok()) {
    releasemaplist(&head);
    return;
  }
  releasemaplist(&gconsoleswitches.maps[slot]);
  gconsoleswitches.maps[slot] = head;
}

void freedevicemaps() {
  for (zmaprecord*& list : gconsoleswitches.maps) releasemaplist(&list);
  while (gmappool != nullptr) {
    zmaprecord* next = gmappool->next;
    delete gmappool;
    gmappool = next;
  }
}

int pooledmaprecords() {
  int n = 0;
  for (const zmaprecord* r = gmappool; r != nullptr; r = r->next) ++n;
  return n;
}

void mapcmd() {
  const int code = static_cast<int>(cmdvalue(keyslot(kFreeValuesKey).firstvalue));
  const int device = code % 10;
  const bool secondary = code >= 10;
  char name[kChannelNameSize] = {};
  getkeypath(kFreeValuesKey, name);
  if (!msgok()) return;
  loaddevicemap(name, device * 2 + (secondary ? 1 : 0));
}
