// Designs read from web addresses: the whole answer of the server is taken
// (up to the limit of the console's devices) and then read like a file.
// "http://" goes through the console's address device; "https://" through
// the same client with the server's certificate checked.
#pragma once

#include <string>

// 0 with the body, or a negated error (ENOENT a missing page, EACCES any
// other answer but 200, EINVAL an address of another scheme, ECONNREFUSED,
// ETIMEDOUT, EHOSTUNREACH, EFBIG, EIO).
int FetchWebFile(const std::string& address, std::string* body);
// The body as an unnamed file positioned at its start; -1 on failure.
int WebBodyDescriptor(const std::string& body);
