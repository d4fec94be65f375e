/*
 * Finds the entry that answers a message or command by walking from the given map through its base
 * maps and taking the first match in table order. Commands arrive through oncmdmsg, which here
 * tries the target's own map and calls the matching entry's thunk. The update pass runs the same
 * lookup with two special codes, first for an update handler, then for a command handler.
 */
#include "platform/qt/messagemap.h"

namespace qb::desk {

const MessageEntry* MessageMap::findmessage(uint32_t message) const {
  for (const MessageMap* m = this; m != nullptr; m = m->base)
    for (const MessageEntry& e : m->entries) {
      if (e.k == MessageEntry::kind::message && e.message == message) return &e;
      // A number of 0 matches nothing, so a name whose registration was refused with 0 cannot
      // catch a message.
      if (e.k == MessageEntry::kind::registered && e.registered != nullptr && *e.registered == message &&
          message != 0)
        return &e;
    }
  return nullptr;
}

const MessageEntry* MessageMap::findcommand(uint32_t id, uint32_t code) const {
  for (const MessageMap* m = this; m != nullptr; m = m->base)
    for (const MessageEntry& e : m->entries) {
      if (id < e.first || id > e.last) continue;
      switch (e.k) {
        case MessageEntry::kind::command:
          // Menus and buttons send code 0, accelerators 1; a probe asks for either.
          if (code == 0 || code == kNotifyAccelerator || code == kCodeProbe) return &e;
          break;
        case MessageEntry::kind::update:
          if (code == kCodeUpdate) return &e;
          break;
        case MessageEntry::kind::notify:
          if (code == e.code) return &e;
          break;
        default:
          break;
      }
    }
  return nullptr;
}

const MessageMap* CommandTarget::classmap() {
  static const MessageMap map{nullptr, {}};
  return &map;
}

bool CommandTarget::dispatchcommand(uint32_t id, uint32_t code, CommandUI* ui) {
  const MessageMap* map = messagemap();
  if (map == nullptr) return false;
  const MessageEntry* e = map->findcommand(id, code);
  if (e == nullptr) return false;
  if (code == kCodeProbe) return true;
  if (code == kCodeUpdate && ui == nullptr) return false;
  e->call(this, id, 0, 0, ui);
  return true;
}

bool CommandTarget::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) { return dispatchcommand(id, code, ui); }

void updatecommand(CommandTarget* target, CommandUI& ui) {
  if (target == nullptr) {
    ui.enable(false);
    return;
  }
  // A handler that sets just the check mark leaves the command enabled, since a fresh CommandUI
  // starts enabled.
  if (target->oncmdmsg(ui.id(), kCodeUpdate, &ui)) return;
  ui.enable(target->oncmdmsg(ui.id(), kCodeProbe, nullptr));
}

}  // namespace qb::desk
