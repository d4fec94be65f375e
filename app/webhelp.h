// The online help and the feedback sender: help pages on the maker's help
// server (its base address is the installation setting "HELPSERVER"),
// opened in the desktop's web browser once the server answers them with
// status 200, and feedback texts posted to the setting "FEEDBACKURL" (else
// kept in the usage log). Addresses other than http:// and https:// are
// never requested.
#pragma once

#include <functional>
#include <string>

// The version of the help pages from a version text such as "12.1.4en".
struct HelpVersion {
  explicit HelpVersion(const std::string& text);
  std::string major, minor, patch;
  std::string GetFullText() const;
  std::string GetShortText() const;
};

// "en-us", "zh-cn", ... by the first two-letter code found in the text.
std::string HelpLanguageCodeOf(const std::string& text);
std::string GetHelpLanguageCode();
// The help server's base address ("" when none is set), ending in "/".
std::string HelpServerBase();
std::string BuildHelpGuideUrl(const std::string& version, const std::string& guide, const std::string& language,
                              const std::string& product);
std::string GetProductPageUrl();
std::string GetKnowledgeBaseUrl();
// The product web site: the installation setting "WEBSITE" when it holds a
// web address, else the help server's product page.
std::string GetProductWebSiteUrl();

// True only when the server answers the address (after its redirections)
// with status 200.
bool CheckUrlReachable(const std::string& address);
// Hands the address to the desktop's URL handler.
void OpenUrlInBrowser(const std::string& address);
// The addresses the guide command tries, in order.
std::vector<std::string> HelpGuideCandidates(const std::string& versiontext, const std::string& language,
                                             const std::string& guide);
// Opens the first reachable candidate: true when one was opened.
bool OpenHelpGuide(const std::string& guide);

// The UTF-8 text posted to the feedback address; false (and the text in
// the usage log) when it could not be sent.
bool SendFeedback(const std::string& utf8);
// Whether the machine has a network connection other than loopback.
bool HasNetworkConnection();

// Tests put their own network in place.
struct WebCalls {
  std::function<int(const std::string& address)> status;  // HTTP status, 0 for none
  std::function<void(const std::string& address)> open;
  std::function<bool(const std::string& address, const std::string& body)> post;
  std::function<bool()> connected;
};
WebCalls& webcalls();
void resetwebcalls();
