/*
 * Works out which online help page suits this version and language, checks it over HTTP and opens
 * it in the browser. OpenHelpGuide takes the version and language texts from the resources,
 * HelpGuideCandidates orders the addresses from the most specific to the product page, and the
 * first that CheckUrlReachable accepts goes to OpenUrlInBrowser. Everything that touches the
 * network or the desktop runs through the functions held in webcalls(), one object shared by the
 * whole process. Installation settings are read again at each call and not cached.
 */
#include "app/webhelp.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "app/companions.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"

namespace {

const char* const kInstallKey = "Software\\Plenor\\PlenorCad";
const char* const kAgent = "PlenorCAD";

// The cast to unsigned char matters because tolower is undefined for negative values, which bytes
// of UTF-8 text can be where char is signed. A text of blanks alone gives "".
std::string lowertrim(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool webaddress(const std::string& address) {
  const std::string a = lowertrim(address);
  return (a.rfind("http://", 0) == 0 && a.size() > 7) || (a.rfind("https://", 0) == 0 && a.size() > 8);
}

// libcurl's global set-up must not be run by two threads at once, so the first caller does it and
// the others wait.
void curlonce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Without a write function libcurl prints the body to standard output. Returning less than size *
// n would make it abort the transfer as a write error.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// The status of the final answer after the redirections; 0 when there was
// none. Certificates are checked (libcurl's default).
int curlstatus(const std::string& address) {
  curlonce();
  CURL* c = curl_easy_init();
  if (c == nullptr) return 0;
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirections have their own protocol list, so an answer cannot lead the client to another
  // scheme such as ftp.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  long code = 0;
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(c);
  return static_cast<int>(code);
}

bool curlpost(const std::string& address, const std::string& body) {
  curlonce();
  CURL* c = curl_easy_init();
  if (c == nullptr) return false;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps this pointer without copying the text, so body must stay unchanged until
  // curl_easy_perform returns. The explicit size on the next line lets a text with zero bytes go
  // out whole.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  // By default libcurl turns a POST into a GET after a 301, 302 or 303 answer, which would lose
  // the text.
  curl_easy_setopt(c, CURLOPT_POSTREDIR, CURL_REDIR_POST_ALL);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  long code = 0;
  const bool done = curl_easy_perform(c) == CURLE_OK;
  if (done) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // The header list belongs to the caller and may be freed only once the transfer is over.
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return done && code >= 200 && code < 300;
}

// Stops at the first interface that is up and not loopback. Entries can come without an address,
// hence the null test; a failed query counts as no connection.
bool anyinterfaceup() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next)
    up = a->ifa_addr != nullptr && (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_LOOPBACK) == 0;
  freeifaddrs(list);
  return up;
}

WebCalls realcalls() {
  return WebCalls{curlstatus,
                  [](const std::string& a) { QDesktopServices::openUrl(QUrl(QString::fromStdString(a))); },
                  curlpost, anyinterfaceup};
}

// A missing value and an empty one look the same to callers: both give "".
std::string setting(const char* name) {
  std::string value;
  if (!qb::regGetString(qb::RegRoot::LocalMachine, kInstallKey, name, value)) return std::string();
  return value;
}

}  // namespace

// Returns the shared object itself, so a function assigned to one of its members serves every
// later call until resetwebcalls puts the real ones back.
WebCalls& webcalls() {
  static WebCalls calls = realcalls();
  return calls;
}

void resetwebcalls() { webcalls() = realcalls(); }

// The last two characters are cut off as the language suffix, whatever they are: "12.1.4en"
// becomes "12.1.4" and gives major 12, minor 1, patch 4. Parts after the third are ignored, and a
// text shorter than two characters leaves all three empty.
HelpVersion::HelpVersion(const std::string& text) {
  std::string t = lowertrim(text);
  t = t.size() >= 2 ? t.substr(0, t.size() - 2) : std::string();
  const size_t d1 = t.find('.');
  major = t.substr(0, d1);
  if (d1 != std::string::npos && d1 + 1 < t.size()) {
    const std::string rest = t.substr(d1 + 1);
    const size_t d2 = rest.find('.');
    minor = rest.substr(0, d2);
    if (d2 != std::string::npos && d2 + 1 < rest.size()) {
      const std::string remainder = rest.substr(d2 + 1);
      patch = remainder.substr(0, remainder.find('.'));
    }
  }
  // A zero part counts as absent, so "12.0en" gives "12". GetFullText also leaves out the patch
  // when the minor is empty.
  if (minor == "0") minor.clear();
  if (patch == "0") patch.clear();
}

std::string HelpVersion::GetShortText() const { return minor.empty() ? major : major + "." + minor; }

std::string HelpVersion::GetFullText() const {
  if (minor.empty()) return major;
  return patch.empty() ? major + "." + minor : major + "." + minor + "." + patch;
}

std::string HelpLanguageCodeOf(const std::string& text) {
  const std::string t = lowertrim(text);
  static const struct {
    std::vector<const char*> codes;
    const char* language;
  } kTable[] = {{{"en", "po", "ru", "cz", "th", "hu"}, "en-us"},
                {{"ch"}, "zh-cn"},
                {{"tw"}, "zh-tw"},
                {{"fr"}, "fr-fr"},
                {{"ge"}, "de-de"},
                {{"it"}, "it-it"},
                {{"sp"}, "es-es"},
                {{"ja"}, "ja-jp"},
                {{"pt"}, "pt-br"}};
  // The order of the table decides, not the position in the text: one holding both "fr" and "it"
  // gives fr-fr.
  for (const auto& row : kTable)
    for (const char* code : row.codes)
      if (t.find(code) != std::string::npos) return row.language;
  return "en-us";
}

std::string GetHelpLanguageCode() { return HelpLanguageCodeOf(std::string(qb::res::string(22907))); }

std::string HelpServerBase() {
  std::string base = setting("HELPSERVER");
  const size_t a = base.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  base = base.substr(a, base.find_last_not_of(" \t") - a + 1);
  if (base.back() != '/') base += '/';
  return base;
}

// Without a help server the result starts with the language and has no scheme, so
// CheckUrlReachable turns it down without a request.
std::string BuildHelpGuideUrl(const std::string& version, const std::string& guide, const std::string& language,
                              const std::string& product) {
  return HelpServerBase() + language + "/" + product + "/" + version + "/" + guide + "/home.html";
}

std::string GetProductPageUrl() { return HelpServerBase() + "products/PlenorCAD"; }
std::string GetKnowledgeBaseUrl() { return HelpServerBase() + "Knowledgebase/Search?product=PlenorCAD"; }

std::string GetProductWebSiteUrl() {
  const std::string site = setting("WEBSITE");
  const size_t a = site.find_first_not_of(" \t");
  if (a != std::string::npos) {
    const std::string trimmed = site.substr(a, site.find_last_not_of(" \t") - a + 1);
    if (webaddress(trimmed)) return trimmed;
  }
  return GetProductPageUrl();
}

bool CheckUrlReachable(const std::string& address) {
  if (!webaddress(address) || !QUrl(QString::fromStdString(address), QUrl::StrictMode).isValid()) return false;
  return webcalls().status(address) == 200;
}

void OpenUrlInBrowser(const std::string& address) {
  if (webaddress(address)) webcalls().open(address);
}

// For "12.1.4en" and fr-fr the list is 12.1.4 in French, 12.1 in French, 12.1 in English, then the
// product page. For "12en" and en-us the short and full versions agree and no English fallback is
// needed, which leaves two addresses.
std::vector<std::string> HelpGuideCandidates(const std::string& versiontext, const std::string& language,
                                             const std::string& guide) {
  const HelpVersion v(versiontext);
  const std::string product = "plenorcad";
  std::vector<std::string> out{BuildHelpGuideUrl(v.GetFullText(), guide, language, product)};
  if (v.GetShortText() != v.GetFullText()) out.push_back(BuildHelpGuideUrl(v.GetShortText(), guide, language, product));
  if (language != "en-us") out.push_back(BuildHelpGuideUrl(v.GetShortText(), guide, "en-us", product));
  out.push_back(GetProductPageUrl());
  return out;
}

// Requests run one after another in the calling thread. The product page must answer 200 too, so
// false means that nothing was opened.
bool OpenHelpGuide(const std::string& guide) {
  for (const std::string& address :
       HelpGuideCandidates(std::string(qb::res::string(25210)), GetHelpLanguageCode(), guide)) {
    if (CheckUrlReachable(address)) {
      OpenUrlInBrowser(address);
      return true;
    }
  }
  return false;
}

bool SendFeedback(const std::string& utf8) {
  const std::string address = setting("FEEDBACKURL");
  // The address is tested first, so an unset or foreign one goes straight to the log without a
  // post.
  if (webaddress(address) && webcalls().post(address, utf8)) return true;
  Usage::LogFeedback(utf8);
  return false;
}

bool HasNetworkConnection() { return webcalls().connected(); }
