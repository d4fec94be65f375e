// Channels: the command layer's one way of reading and writing a named file
// or device.
//
// The core never opens files itself: it takes a channel record (`newdevice`),
// assigns a name, opens it for reading, writing, replacing or appending,
// reads and writes lines, characters or bytes through the record's 1,024-byte
// buffer, and closes it. Every failure comes back as a six-letter code in the
// caller's code argument (blank first byte = success) and, for reads and
// writes, as the channel's sticky error state; nothing throws.
//
// Names are code page 936 bytes written the Windows way; plain files are
// reached through the platform path helpers. Text is read as lines of at
// most 132 characters ended by CR, LF, CR LF or LF CR, and written with CR LF.
#pragma once

#include <cstdint>

struct zopendevice;

// Read, write and position callbacks of a file the front end opened itself.
// read: (handle words, buffer, 1024) -> bytes read or -1.
// write: (handle words, bytes, count) -> bytes written or negative.
// seek: (handle words, byte position, 0) -> -1 on failure.
// (Belongs to the front-end interface; declared here until it has a header.)
struct zfileiofns_tag {
  int (*read)(int32_t h0, int32_t h1, char* buffer, int count);
  int (*write)(int32_t h0, int32_t h1, const char* bytes, int count);
  int (*seek)(int32_t h0, int32_t h1, int32_t position, int origin);
};

constexpr int kChannelNameSize = 260;     // 259 characters and a NUL
constexpr int kChannelParamSize = 132;    // 131 characters and a NUL
constexpr int kChannelBufferSize = 1024;
constexpr int kChannelLineMax = 132;      // longest line of readchannelline
constexpr int kChannelFlushAt = 1023;     // pending bytes that force a flush

// Device kinds of an open channel.
enum : int32_t {
  kDevNone = 0,
  kDevFile = 4,
  kDevParallel = 5,
  kDevSerial = 6,
  kDevRemoteHpib = 7,
  kDevRemoteSerial = 8,
  kDevRemoteFile = 9,
  kDevPipe = 11,
  kDevRemotePipe = 12,
  kDevScsi = 13,
  kDevRemoteScsi = 14,
  kDevCallback = 15,
  kDevPrinter = 16,
  kDevRemotePrinter = 17,
  kDevHttp = 19,
};

// Channel error states.
enum : int32_t { kChanOk = 0, kChanFailed = 1, kChanTimedOut = 2, kChanOverflow = 3 };

// Statuses of the read routines and of the channel layer's own failures.
enum : int {
  kStatEnd = -300,
  kStatOverflow = -308,
  kStatPartialTimeout = -309,
  kStatTimeout = -310,
  kStatNoServerAnswer = -311,
  kStatNoSeek = -312,
  kStatLastErrno = -299,   // stands for the run-time library's last error
  kStatRequestTooLong = -313,  // a device-server request text over 254 characters
};

// The channel record (one per file in use; pooled).
struct zdevice {
  char name[kChannelNameSize];         // assigned name; the resolved one once opened
  char logicalname[kChannelNameSize];  // the name exactly as assigned
  char params[kChannelParamSize];      // device parameter text, not interpreted here
  uint8_t callback;                    // a callback channel
  zopendevice* open;                   // while open, else null
  int32_t mode;                        // 4 assigned to a name, 15 callback, <= 2 terminal
  zdevice* poollink;                   // next free record while pooled
};

// The open-device record of an open channel (pooled).
struct zopendevice {
  char buffer[kChannelBufferSize + 1];  // one spare byte for the NUL a flush places
  int32_t fill;          // bytes in the buffer (writing: bytes pending)
  int32_t readindex;     // next byte to deliver
  int32_t position;      // bytes delivered since opening or the last positioning
  int32_t timeout;       // seconds, for remote reads
  int32_t handle[2];     // -1, -1 for none
  int32_t kind;          // device kind
  uint8_t pendingeol;    // CR or LF that ended the last line read, 0 when none
  const zfileiofns_tag* callbacks;
  int16_t serial[9];
  char printerserver[kChannelParamSize];
  char hostname[kChannelParamSize];
  int32_t errorstate;    // kChanOk, kChanFailed, kChanTimedOut, kChanOverflow
  char msgcode[6];       // blanks when none
  uint8_t ateof;
  uint8_t readflag;
  uint8_t writeflag;
  uint8_t existsflag;
  // Changes whenever the bytes of the buffer may change (refill, positioning,
  // writing, opening): equal values mean the buffer holds the same bytes.
  uint32_t fillgen;
  // The descriptor that a positioning was once seen to work on (-1: none
  // yet): a descriptor that can be positioned always can, so whether a file
  // is read as a stream need be asked of the system once.
  int32_t seekablehandle;
  zopendevice* poollink;
};

// ---- channel records
// Takes a record from the pool (else allocates one); not cleared: assign it.
void newdevice(zdevice** out);
// Puts the record back into the pool and clears the slot (closing it first
// when it is still open).
void freedevice(zdevice** slot);
// Frees both pools (the core's end calls it).
void freedevicepools();

// Binds a name: "SCREEN:", "STDOUT" and "TTY" are refused with "UIOSCR" and
// leave the mode as it was; any other name sets the mode to 4. The mode
// argument is not used.
void assignchannel(const char* name, int mode, zdevice* chan, char* code);
void assignchannel1(const char* name, zdevice* chan, char* code);
// Makes a callback channel over a front-end file when flag is set.
void assigncallbackchannel(uint8_t flag, zdevice* chan, const zfileiofns_tag* table);
// Opens the channel for reading on a file the caller opened itself (handle:
// its descriptor, kept open by the caller) when flag is set; "UFAOPN" for a
// channel already open, "UFANEX" for a handle that is no open file.
void attachchannel(uint8_t flag, zdevice* chan, int handle, char* code);
void setchannelparams(zdevice* chan, const char* text);

// The reading state of a local file channel open for reading only. Two
// equal marks mean the channel would deliver exactly the same bytes from
// here, so what was read from one mark to another may be taken again by
// setting the later mark (see readfilestatement).
struct zchanmark {
  const zopendevice* open;
  uint32_t fillgen;
  int32_t fill;
  int32_t readindex;
  int32_t position;
  uint8_t pendingeol;
  uint8_t ateof;
};
// False when the channel is no buffered local file open for reading only or
// has failed.
bool getchannelmark(const zdevice* chan, zchanmark* mark);
bool samechannelmark(const zchanmark& a, const zchanmark& b);
// Moves the channel to a mark taken over the same buffer (same fill
// generation); false, and nothing changed, otherwise.
bool setchannelmark(zdevice* chan, const zchanmark& mark);
// True when a positioning to position stays inside the read buffer (no
// bytes are read from the file again).
bool channelbuffered(const zdevice* chan, int32_t position);
// Counts writes of local channels (and openings for writing): a text file
// that was checked against its stamp need not be checked again while the
// count and its channel's buffer are unchanged.
extern uint32_t gchannelwrites;
inline uint32_t channelwritecount() { return gchannelwrites; }
inline void notechannelwrite() { ++gchannelwrites; }
// A new fill generation for an open device.
void touchopendevice(zopendevice* od);

// The same tests and moves without a call, for the statement loop that
// follows remembered lines (core/lang/fastline.cpp).
inline bool channelmarkable(const zopendevice* od) {
  return od != nullptr && od->kind == kDevFile && od->errorstate == kChanOk && od->readflag && !od->writeflag;
}
// The markable channel od stands exactly at mark.
inline bool channelatmark(const zopendevice* od, const zchanmark& m) {
  return m.open == od && m.fillgen == od->fillgen && m.fill == od->fill && m.readindex == od->readindex &&
         m.position == od->position && m.pendingeol == od->pendingeol && m.ateof == od->ateof;
}
// setchannelmark for a mark already known to be of od's buffer (same open
// device, fill generation and fill).
inline void movetochannelmark(zopendevice* od, const zchanmark& m) {
  od->readindex = m.readindex;
  od->position = m.position;
  od->pendingeol = m.pendingeol;
  od->ateof = m.ateof;
}
// The positioning of seekchannelnear and the end test that follows it,
// when both stay inside the buffer of the markable channel od: position
// lies in the buffer before its last byte, so the end test reads nothing
// and changes nothing. False, with nothing changed, otherwise.
inline bool seekinsidebuffer(zopendevice* od, int32_t position) {
  const int32_t base = od->position - od->readindex;
  if (position < base || position >= base + od->fill) return false;
  od->readindex = position - base;
  od->position = position;
  od->pendingeol = 0;
  od->ateof = 0;
  return true;
}

// ---- opening and closing
// The calls in use: read (1,0,0,0), write new (0,1,0,0), write replacing
// (0,1,1,0), write appending (0,1,0,1). Failures: "UFAINV", "UFAOPN",
// "UIOSCR", "UFANEX" (name remembered for the message), "UFAEXT", "UIFACC"
// and system failures through errnotocode.
void openchannel(bool read, bool write, bool replace, bool append, zdevice* chan, char* code);
void openchannelflags(int read, int write, int replace, int append, zdevice* chan, char* code);
// Flushes and closes; code reports the first failure of the channel's life.
void closechannel(zdevice* chan, char* code);
// Resolves the assigned name and sets the kind and exists flag of the open
// device; params receives device parameters (kChannelParamSize bytes).
void resolvechannel(bool write, zdevice* chan, char* params);

// ---- state
int32_t channelstate(const zdevice* chan);
int32_t channelposition(const zdevice* chan);
// True at the end of the data; on a local channel open for reading it first
// tests for the end.
bool channeleof(zdevice* chan);
void channeleofint(zdevice* chan, int* out);
// The channel's own pending code (six characters, blanks when none).
const char* channelcode(const zdevice* chan);

// Records a status in the channel unless it already has a code.
void setchannelerror(int status, zdevice* chan);
// Six-letter code of a status (negated error numbers and the layer's own);
// 2 remembers filename for the "UFANEX" message.
void errnotocode(int status, char* code, const char* filename);
bool islocalkind(int32_t kind);

// ---- reading (each returns at once, delivering nothing, on an error state)
// One line of at most 132 characters: text (at least 133 bytes) is blank
// filled to 132 and terminated after the line.
void readchannelline(zdevice* chan, char* text, int16_t* length);
void readchannelline2(zdevice* chan, char* text, int* length);
// The same with the caller's limit; text needs length + 1 bytes. Returns the
// characters read (0 when nothing was delivered).
int readchannellinen(zdevice* chan, int length, char* text);
// Up to length (cut to 132) raw bytes.
void readchannelblock(zdevice* chan, int length, char* bytes, int* count);
// One character; 0 with the at-end flag at the end of the data.
char readchannelchar(zdevice* chan, char* ch);

// ---- writing (each does nothing on an error state)
void writechannelchar(zdevice* chan, char ch);
// A carriage return writes a line end; anything else goes as it is.
void writechanneltext(zdevice* chan, char ch);
// CR LF and a flush; nothing on a terminal channel.
void writechannelnewline(zdevice* chan);
void writechannelline(zdevice* chan, const char* text, int16_t length);
void writechannelbytes(zdevice* chan, const char* bytes, int length);
void flushchannel(zdevice* chan);
inline void channelputbyte(zdevice* chan, char ch) { writechannelchar(chan, ch); }
inline void channelnewline(zdevice* chan) { writechannelnewline(chan); }

// ---- positioning
// Plain files and callback channels only (else -312 is recorded). 0 or -1.
int seekchannel(zdevice* chan, int32_t position);
void rewindchannel(zdevice* chan);
// The same for a plain file open for reading only, reached without a system
// call when position lies in the bytes already buffered (which then are not
// read again: callers that must see changes on disk use seekchannel). 0 or -1.
int seekchannelnear(zdevice* chan, int32_t position);
// Identity, size and change times of the plain file under a channel, to tell
// whether it changed since positions in it were remembered; false for other
// devices.
bool channelfilestamp(const zdevice* chan, uint64_t stamp[4]);

// ---- names and files (names at most 259 characters)
bool ishttppath(const char* name);
bool isbarefilename(const char* name);
// folder + "\" (unless it ends in one) + name; out holds 260 bytes.
void makefilepath(const char* folder, const char* name, char* out);
// The text after the last * / : = \ or ]; out holds 260 bytes.
void basename(const char* path, char* out);
// The first slash of each run of forward slashes becomes a backslash.
char* normalizepath(char* path);
bool testfileexists(const char* name);
// What testfileexists finds at name when that is a plain file (not a device
// of the device table, a folder or a web address): its status, from the
// same look at the file system; false for anything else.
bool plainfilestatus(const char* name, struct stat* status);
bool testfileexistscopy(const char* name);
// First existing path of a bare name in the search-list folders of a kind,
// else the name itself when it exists; out (260 bytes) empty when nothing.
void findtaggedfile(const char* name, int kind, char* out);
bool canwritefile(const char* name);
bool testwritable(const char* path);
void deletefile(const char* name, char* code);
void renamefile(const char* from, const char* to, char* code);
void removefile(const char* name);
// name + ".TMP" for type 2, + ".I" for type 3; out holds 260 bytes.
void makefilename(const char* name, int type, char* out);
inline void derivedfilename(const char* name, int type, char* out) { makefilename(name, type, out); }
// A 19-character blank-padded field ("UIFLNG" when the name is cut).
void padname(const char* name, char* field, char* code);
// The inverse: field (19 characters) to a terminated name without trailing blanks.
void trimname(const char* field, char* name);
// The file name the next "UFANEX" message shows.
void setmsgfilename(const char* name);
// Copies it (at most 259 characters and a NUL) into out; returns out.
char* getmsgfilename(char* out);
int igetpid_impl();
// Current folder of the process, the Windows way (drive-less, backslashes).
void getcurdir(char* buffer, int size);
// 0 on success, 1 on failure.
int changedir(const char* path);
inline int setcurrentfolder(const char* path) { return changedir(path); }

// ---- local handles (file descriptors)
// Access of openfilehandle that makes a new file for reading and writing:
// it fails when anything, a link too, stands at the name.
constexpr int kOpenNewFile = 1282;
int32_t openfilehandle(const char* path, int access);
int32_t opendevicehandle(const char* name);
int closedevicehandle(int32_t handle);
int readfilehandle(int32_t handle, char* buffer, int count);
// Whether handle is a plain file opened for reading by name (never a
// terminal).
bool isplainreadhandle(int32_t handle);
// count bytes from byte offset of a file, the handle's own position left
// where it stood; the bytes read, or -1.
int readfileat(int32_t handle, char* buffer, int count, int64_t offset);
int32_t seekfilehandle(int32_t handle, int32_t offset, int origin);
int writefilehandle(int32_t handle, const char* bytes, int count);
// The text of the last failed file write, for the caller that tells the user.
const char* getwritefailuretext();

// ---- devices
// Device table lookup (korvid/devtab.cpp): normalises the name and returns 4
// for an existing file or folder; else the kind of the device-table entry
// that applies, with the name rewritten to the entry's file and host and
// params (132 bytes each) filled; 0, the name only normalised, when none
// applies.
int32_t finddevtabentry(char* name, char* host, char* params);
// True when the name is one of the machine's printers (korvid/printers.cpp);
// a name of the form \\server\share is cut to the share and the server goes
// to server (132 bytes).
bool listprinters(char* name, char* server);
