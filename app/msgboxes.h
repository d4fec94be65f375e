// How the front end tells the user of failures, warnings and notes: a
// message handler shows a text of a kind in a message box with the product
// caption (string 128).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/windowhost.h"

enum : int { kMessageError = 0, kMessageWarning = 1, kMessageInformation = 2 };

class CMessageHandler {
 public:
  virtual ~CMessageHandler() = default;
  // Answers the button that closed the box.
  virtual int ShowMessage(const std::string& text, int kind, qb::windowid owner) = 0;
};

class CMfcMessageHandler : public CMessageHandler {
 public:
  // Kind 0 an error box, 1 a warning, anything else information.
  int ShowMessage(const std::string& text, int kind, qb::windowid owner) override;
  // The text of string id (an empty text for an id without one).
  int ShowMessageById(uint32_t id, int kind, qb::windowid owner);
};

// The product caption: the application's name once start-up has set it,
// else string 128.
std::string ProductCaption();
void SetApplicationName(const std::string& name);
int ShowAppMessageBox(const std::string& text, uint32_t flags, qb::windowid owner);
int ShowAppMessageBoxById(uint32_t id, uint32_t flags, qb::windowid owner);
// Without an owner the box belongs to the application's main window (none
// before there is one).
int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags, qb::windowid owner);
int ShowMessageBoxByIds(uint32_t textid, uint32_t captionid, uint32_t flags, qb::windowid owner);
