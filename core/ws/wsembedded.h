// Embedded files of a workspace design (key 22): copies of the external
// files a save carries with the design, each as its bare name, a zero byte,
// its 32-bit size and its bytes running on across blocks.
#pragma once

#include <cstdint>

struct zwsstate;

constexpr int kWsMaxEmbeddedFiles = 40;

// Writes the files of the list (full paths, at most 40 taken) in list order.
// A file that cannot be opened or read is left out without a message. One
// that is too large for the file ("UFAEMS") or changes while it is copied
// ("UFAEMB") fails the write with the file's name remembered for the
// message. Returns the number written.
int writeembeddedfiles(zwsstate* writer, const char* const* files, int count, zwsstate* st);
