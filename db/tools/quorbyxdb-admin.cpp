// quorbyxdb-admin: sets up the database and the client's log-in.
//   init                 create the tables of the configured database
//   adduser USER         add or change a user (password on standard input)
//   setlogin USER        store the client's log-in (password on standard input)
//   server TEXT          use a PostgreSQL connection text (its password, when
//                        one is needed, on standard input); "" for the SQLite file
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "db/admin.h"
#include "platform/base/codepage.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: quorbyxdb-admin init | adduser USER | setlogin USER | server TEXT\n");
  return 2;
}

std::string readPassword(const char* prompt) {
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1], err;
  bool ok;
  if (cmd == "init" && argc == 2) {
    ok = qbdb::adminInit(err);
  } else if (cmd == "adduser" && argc == 3) {
    ok = qbdb::adminAddUser(qb::fromutf8(argv[2]), readPassword("Password: "), err);
  } else if (cmd == "setlogin" && argc == 3) {
    ok = qbdb::adminSetLogin(qb::fromutf8(argv[2]), readPassword("Password: "), err);
  } else if (cmd == "server" && argc == 3) {
    std::string pw = std::strlen(argv[2]) ? readPassword("Server password (empty for none): ") : std::string();
    ok = qbdb::adminSetServer(argv[2], pw, err);
  } else {
    return usage();
  }
  if (!ok) {
    std::fprintf(stderr, "quorbyxdb-admin: %s\n", qb::toutf8(err).c_str());
    return 1;
  }
  return 0;
}
