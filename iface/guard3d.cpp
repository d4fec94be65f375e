/*
 * Fills a fresh report with the operation, line and code, adds the stack, then writes it with the
 * message.
 */
#include "iface/guard3d.h"

bool (*gguard3dprobe)(const char* opname) = nullptr;

void write3dcrashentry(const char* opname, uint32_t line, const char* debugmessage, uint32_t code) {
  zexceptionreport report;
  initexceptionreport(&report);
  setexceptionreport(&report, opname, line, code, nullptr, nullptr);
  walkstack(&report, 1);
  writecrashreport(&report, debugmessage);
}
