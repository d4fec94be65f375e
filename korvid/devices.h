// Devices behind channels that are not plain files: serial ports, raw
// printers through the print spooler, web addresses and the device server
// link. Statuses are those of the channel layer: 0 or more for success, a
// negated system error number or one of the layer's own statuses (channels.h)
// for a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zdevice;
struct zopendevice;
struct termios;

// ---- serial ports (korvid/serialports.cpp)
// The nine setting words of a channel: input, output, control and local
// modes, then five words the port set-up does not use.
enum : int { kSerialInput = 0, kSerialOutput = 1, kSerialControl = 2, kSerialLocal = 3 };
// Fills the settings from a parameter text of terminal-style words
// ("9600 cs8 parenb -cstopb"); returns 0.
int parseserialparams(int16_t* settings, const char* text);
// Applies the settings to the port (raw mode, speed, parity, stop bits,
// data bits, XON/XOFF, 10 ms between characters on reading); 0 or the
// negated system error.
int setupserialport(int32_t handle, const int16_t* settings);
// The terminal settings of the setting words over t (the port's current
// ones); false for a speed the system has no setting for.
bool buildserialtermios(const int16_t* settings, struct termios* t);
// Mode 0 clears the input queue, 1 the output queue, 2 both; other values
// are purge flags (1 and 4 output, 2 and 8 input). 0 or the negated error.
int purgeserialport(int32_t handle, int mode);
// Parses the channel's parameter text into its settings and applies them.
int applyserialparams(zdevice* chan, const char* params);
// Waits for the first byte, then takes bytes while they follow one another
// within 10 ms; the count, or the negated system error.
int readserialport(int32_t handle, char* buffer, int count);
// Pushes output a device still holds to it; 0 or -1.
int flushdevicebuffers(int32_t handle);

// ---- raw printers (korvid/printers.cpp)
// One printer as the spooler lists it: the server of a connected printer
// (with its leading backslashes, empty for this machine's own), the queue
// name, the share name of a shared printer (empty when not shared) and the
// port or device.
struct zprinterinfo {
  std::string server;
  std::string printer;
  std::string share;
  std::string port;
};
// The print spooler. The system's is CUPS; tests install their own.
class zspooler {
 public:
  virtual ~zspooler() = default;
  // The machine's printers; false when they cannot be listed.
  virtual bool enumerate(std::vector<zprinterinfo>* out) = 0;
  // Starts a raw job named title on a printer ("\\server\name" or a queue
  // name); a job number above 0, or the negated system error.
  virtual int startjob(const std::string& printer, const char* title) = 0;
  // The bytes written, or the negated error.
  virtual int writejob(int job, const char* bytes, int count) = 0;
  // Ends the job; 0 or the negated error.
  virtual int endjob(int job) = 0;
};
// Installs a spooler (null: the system's); returns the previous one (null
// for the system's). The printer list is listed again at the next look-up.
zspooler* setspooler(zspooler* spooler);
// The name jobs are given.
extern const char* const kRawJobTitle;
// A printer handle for raw output into handle (-1 on failure); 0 or a
// negated error. A second channel on the same printer shares the job.
int32_t openrawprinter(const char* printer, const char* server, int32_t* handle);
// Ends the job when its last channel closes; 0, or -1 (errno set) when the
// spooler reports a failure.
int closerawprinter(int32_t handle);
// The bytes written, or -1 (errno set).
int writerawprinter(int32_t handle, const char* bytes, int count);
// Printers give nothing back here: the negated EOPNOTSUPP.
int readrawprinter(int32_t handle, char* buffer, int count);
// Forgets the cached printer list (it is otherwise kept for 60 seconds).
void forgetprinterlist();

// ---- web addresses (korvid/urls.cpp), read only, "http://" only
// The address handle into handle (-1 on failure); 0 or a negated error:
// ENOENT for a missing page, EACCES for any other answer but 200 (redirects
// included), ETIMEDOUT and ECONNREFUSED for the connection.
int32_t openurl(const char* url, int32_t* handle);
// An "https" address fetched whole, the peer's certificate and host name
// checked, under the same limits as openurl: 0 with the body, or a negated
// error (the body then empty).
int32_t fetchsecureurl(const char* url, std::string* body);
// Up to count bytes, 0 at the end; a negated error on failure.
int readurl(int32_t handle, char* buffer, int count);
// Origin 0 from the start, 2 from the end, any other from the current
// position; the new position, or -1.
int seekurl(int32_t handle, int32_t position, int origin);
// Always 0.
int closeurl(int32_t handle);
// Addresses open, and whether the shared session (the connection cache
// every open address uses) exists: it lives from the first open to the close
// of the last.
int openurlcount();
bool urlsessionopen();
// Largest body an address may have (bytes); a larger one fails to open.
constexpr int64_t kUrlBodyLimit = 64 * 1024 * 1024;

// ---- the device server link (korvid/ioserver.cpp)
// Connects to the device server on host and sends the open request; the
// socket goes into handle[0] (-1 when none). 0 or the server's status, or
// -301 host unknown, -302 no "ioserver" service, -303 no socket, -304 no
// connection, -311 no answer within 10 seconds, -313 request text over 254
// characters (nothing sent), or the negated socket error.
int connectioserver(int32_t* handle, const char* host, const char* logicalname, bool read,
                    bool append);
// Sends the out-of-band end byte of a reading channel, then closes; 0 or the
// negated error.
int closeioserver(int32_t* handle, bool read);
// One read request: mode 0 a line, 1 raw bytes, 2 one character. Returns
// the length (0..count) with *got set, -309 with a partial line (*got
// characters), another failure status, or the negated socket error. The
// data is also left in the channel's buffer.
int remoteread(zdevice* chan, char* text, int count, int* got, int mode);
// Sends bytes as one block and waits for the one-byte acknowledgement; the
// count sent, or the negated socket error.
int remotewrite(zdevice* chan, const char* bytes, int count);
// The port of the device server; 0 (the default) looks up the service
// "ioserver" over "tcp" (tests hand in their own server's port).
void setioserverport(int port);
