// Message texts of the six-letter message codes.
//
// Texts come from the message file bound under the logical name ERRORFILE
// (one message a line: six characters of code, one separator, the text),
// except the built-in texts of process-variable codes (PV....) and the text
// of "ZMEXIT" kept in the work record.
#pragma once

#include <cstdint>

// Longest text of a lookup: 125 from the file, ": " and a 260-character file
// name for "UFANEX", the frame of the terminal, and the name of "UIVUND".
constexpr int kMsgTextSize = 420;

// code: six characters. text (kMsgTextSize bytes) receives the text, not
// terminated; *outlength its length. Never fails; the message code of the work
// record is left as it is.
void lookupmessage(const char* code, char* text, int16_t* outlength);
// lookupmessage, and for "UIVUND" a blank and the undefined variable's name.
// The name is formed in the command text buffer, whose statement is lost.
void getinterrmsg_impl(const char* code, char* text, int16_t* outlength);
