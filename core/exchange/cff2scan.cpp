// SCANCFF2: the subroutines a CFF2 file defines, or the distinct ones its
// main drawing calls, listed into a record variable without importing.
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/cmds/exchange.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/ws/ddesfile.h"
#include "korvid/channels.h"

namespace {

// One line of at most 132 characters, cut at its first line end; false at
// the end of the data or on a channel failure.
bool readcff2line(zdevice* chan, std::string* out) {
  char buffer[kChannelLineMax + 2];
  const int n = readchannellinen(chan, kChannelLineMax, buffer);
  const int32_t state = channelstate(chan);
  if (state != kChanOk && state != kChanOverflow) return false;
  if (n <= 0 && channeleof(chan)) return false;
  out->assign(buffer, static_cast<size_t>(n > 0 ? n : 0));
  const size_t cut = out->find_first_of("\r\n");
  if (cut != std::string::npos) out->resize(cut);
  return true;
}

bool startswith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Opens the file and moves past "$BOF" and the version (or "END") line after
// it; "UIFEOF" when the file ends before any "$BOF".
zdevice* opencff2scan(const char* filename, char* code) {
  zdevice* chan = nullptr;
  newdevice(&chan);
  assignchannel(filename != nullptr ? filename : "", 0, chan, code);
  if (code[0] == ' ') openchannel(true, false, false, false, chan, code);
  if (code[0] != ' ') {
    freedevice(&chan);
    return nullptr;
  }
  std::string line;
  bool bof = false;
  while (readcff2line(chan, &line)) {
    if (!bof) {
      bof = startswith(line, "$BOF");
      continue;
    }
    if (startswith(line, "V1") || startswith(line, "V2") || startswith(line, "v1") || startswith(line, "v2") ||
        startswith(line, "END"))
      break;
  }
  if (!bof) {
    char scratch[6];
    closechannel(chan, scratch);
    freedevice(&chan);
    std::memcpy(code, "UIFEOF", 6);
    return nullptr;
  }
  return chan;
}

bool recordcff2name(zdoc_tag* doc, const std::string& base, const std::string& name, int n) {
  const std::string rec = base + "F" + std::to_string(n) + ".";
  const std::string cut = name.substr(0, name.find_first_of("\t\r\n"));
  bool ok = definevarbyname(doc, rec.c_str()) != 0;
  ok = ok && settextvarbyname(doc, (rec + "NAM$").c_str(), cut.c_str()) != 0;
  ok = ok && setrealvarbyname(doc, (rec + "NC").c_str(), 0.0f) != 0;
  if (!ok && msgok()) setmsg("UIVNUM");
  return ok;
}

}  // namespace

void scancff2(const char* filename, zdoc_tag* doc, const zvarpath* record, bool calls) {
  std::string base;
  if (record != nullptr && !resetscanrecord(doc, record, &base)) return;
  char code[6];
  zdevice* chan = opencff2scan(filename, code);
  if (chan == nullptr) {
    std::memcpy(gwork->messagecode, code, 6);
    return;
  }
  int count = 0;
  std::unordered_set<std::string> seen;
  bool inmain = false;
  bool ok = true;
  std::string line;
  while (ok && readcff2line(chan, &line)) {
    std::string name;
    if (!calls) {
      if (!startswith(line, "SUB,")) continue;
      name = line.substr(4);
      if (name.empty()) continue;
    } else if (!inmain) {
      inmain = startswith(line, "MAIN");
      continue;
    } else {
      if (startswith(line, "END")) break;
      if (!startswith(line, "C,")) continue;
      name = line.substr(2, line.find(',', 2) == std::string::npos ? std::string::npos : line.find(',', 2) - 2);
      if (!seen.insert(name).second) continue;
    }
    ++count;
    if (record != nullptr) ok = recordcff2name(doc, base, name, count);
  }
  char closecode[6];
  closechannel(chan, closecode);
  freedevice(&chan);
  if (!ok || !msgok()) return;
  if (record != nullptr && setrealvarbyname(doc, (base + "N1UPS").c_str(), static_cast<float>(count)) == 0 &&
      msgok())
    setmsg("UIVNUM");
}
