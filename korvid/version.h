// The command layer's own version text and the version numbers the core
// reports.
#pragma once

constexpr int kVersionDateSize = 12;

// What getversioninfo fills: the build date text, NUL-terminated.
struct zversioninfo {
  char builddate[kVersionDateSize];
};

// The first run of digits in the built-in version text.
int korvidversion();
// The same number; info (when given) receives the build date text.
int getversioninfo(zversioninfo* info);
// 4,000 + 10 x the release number: the producer version of the files the
// core writes.
int productversion();
