// Running one command line for the front end, the interrupt signal, and
// running operating-system programs for the DO verb.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zplothints;

// Runs text to completion with doc and view current (both null: the saved
// default pair): every statement of the line and every command file it calls.
// codebuf (at least six bytes) receives the code of the last step, blank on
// success; a warning counts as success. 1 on success, else 0. A text longer
// than the command-line buffer (4,096 bytes) is refused with "UITBUF".
int iruncommand_impl(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text,
                     char* codebuf);
// The same, except that a warning's code stays in codebuf for the caller to
// show (the result is still 1).
int runcommandtext(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text, char* codebuf,
                   bool keepwarning);
// One interpreter step of the terminal mode; 0 once the quit verb ran.
int iKorvidCommandProc_impl();

// The interrupt signal (SIGINT) only sets the stop byte of the work record.
void installsignal();
void onsignal(int signal);
// Faults inside the core (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) end the
// process with a message instead of running on with damaged state.
void installfaulthandlers();

// Runs a program with its arguments, without a shell: the text (its first
// length bytes) is split into words at blanks, double quotes group a word.
// Waits for the program. 0 when it ran and ended (whatever its exit
// status), -1 when waiting for it failed, 1 when it could not be started
// (also for an empty command: there is no interactive shell to open);
// systemcommandfailure() then names the program and the reason.
int runsystemcommand(const char* text, int length);
const char* systemcommandfailure();
// True while the statement being run was not typed by a user: the document's
// redo list, a command log or a standard list is being replayed.
bool replayingcommands();
// The replay of a command log and of a standard list mark themselves here
// (counted, so that nested replays stay marked).
void beginreplay();
void endreplay();

// Sets or clears both trace flags that iruncommand tests (TRACe commands
// and TRACe all).
void isettrace_impl(int flag);
