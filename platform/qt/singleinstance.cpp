/*
 * Lets one running instance per user hold a local socket, and lets later ones hand it a request.
 * claim probes the socket and starts listening if nobody answers; from then on the event loop
 * drives serve, which collects each request and writes back an 8-byte answer. notify is the
 * sending side and blocks until that answer or a timeout. handleinstancerequest brings the main
 * window forward and passes a block on to it as a copy-data message.
 */
#include "platform/qt/singleinstance.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <cstring>

#include "platform/base/winmsg.h"
#include "platform/qt/application.h"
#include "platform/qt/window.h"

namespace qb::desk {

namespace {

// A request: magic, tag (8 bytes), whether a block follows, its size, the
// block. The answer: 8 bytes.
constexpr char kMagic[4] = {'Q', 'B', 'I', '1'};
// The magic is at offset 0, the tag at 4, the block flag at 12, the size at 16 and the block at
// 20; a 10-byte block makes a request of 30 bytes.
constexpr int kHeaderSize = 4 + 8 + 4 + 4;
constexpr uint32_t kMaxBlock = 64 * 1024;

// Copied because the position in the buffer need not be aligned. Numbers travel in the machine's
// own byte order, as both ends run on the same machine.
uint32_t readu32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Both instances must arrive at the same folder here, or they will not find each other's socket.
std::string runtimefolder() {
  const QByteArray run = qgetenv("XDG_RUNTIME_DIR");
  if (!run.isEmpty() && QDir(QString::fromLocal8Bit(run)).exists()) return run.toStdString();
  return QDir::tempPath().toStdString();
}

// Compares the user id the kernel recorded for the other end with our own; a failed query counts
// as a different user.
bool samepeer(QLocalSocket* socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

// The user id keeps users apart when they share the temporary folder: name app and user 1000 give
// app-1000.sock.
SingleInstance::SingleInstance(const std::string& name) {
  path_ = runtimefolder() + "/" + name + "-" + std::to_string(getuid()) + ".sock";
}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) {
    server_->close();
    delete server_;
  }
}

// A socket file without a listener refuses the connection, so only a live instance counts. The
// probe sends nothing, and the instance reached simply drops the connection when it closes.
bool SingleInstance::otherrunning() const {
  QLocalSocket probe;
  probe.connectToServer(QString::fromStdString(path_));
  const bool up = probe.waitForConnected(1000);
  if (up) probe.disconnectFromServer();
  return up;
}

bool SingleInstance::claim() {
  if (server_ != nullptr) return true;
  if (otherrunning()) return false;
  // Nobody answers: whatever lies there is left over from a dead instance.
  QLocalServer::removeServer(QString::fromStdString(path_));
  auto* server = new QLocalServer;
  // Takes effect only if set before listen.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(QString::fromStdString(path_))) {
    delete server;
    return false;
  }
  server_ = server;
  QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { serve(); });
  return true;
}

void SingleInstance::serve() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!samepeer(socket)) {
      socket->abort();
      continue;
    }
    // A request may arrive in pieces, so the buffer lives on with the connection's handler, which
    // returns and waits until header and block are complete.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() < kHeaderSize) return;
      if (std::memcmp(buffer->constData(), kMagic, 4) != 0) {
        socket->abort();
        return;
      }
      uint64_t tag = 0;
      std::memcpy(&tag, buffer->constData() + 4, 8);
      const bool hasblock = readu32(buffer->constData() + 12) != 0;
      const uint32_t size = readu32(buffer->constData() + 16);
      if (size > kMaxBlock) {
        socket->abort();
        return;
      }
      if (buffer->size() < kHeaderSize + static_cast<qsizetype>(size)) return;
      const auto* begin = reinterpret_cast<const uint8_t*>(buffer->constData()) + kHeaderSize;
      const std::vector<uint8_t> block(begin, begin + size);
      // Emptied before the request is handled, so that data arriving meanwhile cannot run the same
      // request again.
      buffer->clear();
      const int64_t answer = handleinstancerequest(static_cast<uintptr_t>(tag), block, hasblock);
      socket->write(reinterpret_cast<const char*>(&answer), sizeof answer);
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

// Returns 0 on failure, which a caller cannot tell from an answer of 0. The timeout applies to
// each wait separately, so the whole call can take longer than timeoutms.
intptr_t SingleInstance::notify(uintptr_t tag, const void* bytes, uint32_t size, int timeoutms) const {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path_));
  if (!socket.waitForConnected(timeoutms)) return 0;
  QByteArray request(kMagic, 4);
  const uint64_t t = tag;
  // Separate from the size, so that an empty block still differs from no block.
  const uint32_t has = bytes != nullptr ? 1 : 0;
  request.append(reinterpret_cast<const char*>(&t), 8);
  request.append(reinterpret_cast<const char*>(&has), 4);
  request.append(reinterpret_cast<const char*>(&size), 4);
  if (bytes != nullptr && size > 0) request.append(static_cast<const char*>(bytes), size);
  socket.write(request);
  if (!socket.waitForBytesWritten(timeoutms)) return 0;
  QByteArray answer;
  while (answer.size() < 8 && socket.waitForReadyRead(timeoutms)) answer.append(socket.readAll());
  if (answer.size() < 8) return 0;
  int64_t value = 0;
  std::memcpy(&value, answer.constData(), 8);
  return static_cast<intptr_t>(value);
}

intptr_t handleinstancerequest(uintptr_t tag, const std::vector<uint8_t>& block, bool hasblock) {
  Application* app = currentapp();
  Window* main = app != nullptr ? app->mainwindow() : nullptr;
  // Before the main window exists the request goes nowhere.
  if (main == nullptr || !main->exists()) return 0;
  if (QWidget* w = main->widget()) {
    // Restored first, since raising a minimized window does not bring it back.
    if (w->isMinimized()) main->showwindow(kShowRestore);
    w->raise();
    w->activateWindow();
  }
  if (!hasblock) return 0;
  // data points into block and lives only for this call, so the receiver must copy what it wants
  // to keep.
  copydata data;
  data.data = tag;
  data.size = static_cast<uint32_t>(block.size());
  data.bytes = block.data();
  return main->sendmessage(kMsgCopyData, 0, reinterpret_cast<intptr_t>(&data));
}

}  // namespace qb::desk
