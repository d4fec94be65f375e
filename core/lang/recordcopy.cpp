#include "core/lang/recordcopy.h"

#include <cstring>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/varname.h"

namespace {

// Parses a terminated name through the command text buffer.
bool parsepath(const char* text, zvarname* name) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length == 0 || length > static_cast<size_t>(kCmdTextSize)) {
    setmsg("UIDMIS");
    return false;
  }
  std::memcpy(gwork->cmdtext, text, length);
  gwork->cmdtextlen = static_cast<int16_t>(length);
  std::memset(name, 0, sizeof *name);
  parsevarpath(1, static_cast<int>(length), name);
  return msgok();
}

// The slot of a record variable; null (code set) when missing or not a record.
zvarslot* recordslot(zdoc_tag* doc, const zvarname* name) {
  if (varnamekind(name->parts[name->count - 1]) != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return nullptr;
  }
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, 0, &node, &position, &index);
  if (!msgok()) return nullptr;
  if (index == 0) {
    setmsg("UIVUND");
    return nullptr;
  }
  return varslotat(doc, index);
}

}  // namespace

zvarrecord* copyvarchain(zdoc_tag* doc, const zvarrecord* chain) {
  zvarnode* head = nullptr;
  zvarnode* tail = nullptr;
  for (const zvarnode* node = chain; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const int32_t key = static_cast<int32_t>(node->keys[i]);
      uint16_t index = 0;
      if (!allocvarindex(doc, &index) || !allocvarslot(doc, index)) {
        freevarlist(doc, 0, &head);
        return nullptr;
      }
      appendkeynode(key, &head, &tail, index);
      zvarslot* from = varslotat(doc, node->slots[i]);
      zvarslot* to = varslotat(doc, index);
      if (from == nullptr) continue;  // a slot never filled stays cleared
      switch (varnamekind(key)) {
        case VARKIND_TEXT:
          to->text = from->text != nullptr ? copylongstr(from->text) : nullptr;
          break;
        case VARKIND_RECORD:
          to->members = copyvarchain(doc, from->members);
          break;
        default:
          to->real = from->real;
          break;
      }
      if (!msgok()) {
        freevarlist(doc, 0, &head);
        return nullptr;
      }
    }
  }
  return head;
}

int copyrecvar(zdoc_tag* doc, const char* from, const char* to) {
  if (doc == nullptr) return 0;
  zvarname source;
  zvarname target;
  zvarslot* sourceslot = nullptr;
  if (parsepath(from, &source)) sourceslot = recordslot(doc, &source);
  if (sourceslot == nullptr || !parsepath(to, &target)) {
    clearmsg();
    return 0;
  }
  if (source.count == target.count && source.relative == target.relative &&
      std::memcmp(source.parts, target.parts, sizeof(int32_t) * source.count) == 0)
    return 1;
  zvarrecord* copy = copyvarchain(doc, sourceslot->members);
  if (!msgok()) {
    clearmsg();
    return 0;
  }
  if (varnamekind(target.parts[target.count - 1]) != VARKIND_RECORD) setmsg("UIVTYP");
  if (msgok()) {
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc, &target, 1, &node, &position, &index);
    if (msgok() && index == 0) {
      definevariable(doc, &target);
      if (msgok()) lookupvar(doc, &target, 0, &node, &position, &index);
    }
    zvarslot* slot = msgok() && index != 0 ? varslotat(doc, index) : nullptr;
    if (slot != nullptr) {
      freevarlist(doc, 0, &slot->members);
      slot->members = copy;
      return 1;
    }
  }
  freevarlist(doc, 0, &copy);
  clearmsg();
  return 0;
}

// Reading records out of a workspace file comes with the workspace record
// reader; until then the load fails as "any other failure" and says why.
int loadfilevar(zdoc_tag* /*doc*/, const char* /*file*/, const char* /*sourcepath*/,
                const char* /*targetpath*/) {
  setmsg("NOTIMP");
  return 2;
}
