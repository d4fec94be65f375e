// Exported command-line services of the core.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zplothints;
namespace qb {
class DeviceContext;
}

// Runs one command line with doc and view current; 1 on success (warnings
// included), 0 on failure (the code is kept in the interface message buffer,
// igetlasterror).
int iruncommand(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text);
// Runs the command with the device context as the drawing context and the
// pair of the call pushed; out (kMsgTextSize + 1 bytes) receives the text of
// the message it left (empty for none). A warning counts as success; true
// when no message remains.
bool icommandoutput(zdoc_tag* doc, zview_tag* view, qb::DeviceContext* dc, zplothints* hints, const char* text,
                    char* out);
// Tracing of iruncommand and of the statements it runs.
void isettrace(int flag);
// One interpreter step of the terminal mode; 0 once the quit verb ran.
int iKorvidCommandProc();
// Runs an operating-system program (no shell): 0 ran, -1 wait failed,
// 1 not started.
int isyscmd(const char* text, int length);
// Another alignment of the front end: always 0.
uint8_t igetOtherAlign();
// 1 when a folder of the name lies below a folder of the command layer's
// library search list (entries of the kind, or of any kind when negative);
// no message reaches the front end.
int ifindsubdirinsearchlist(const char* name, int kind);
