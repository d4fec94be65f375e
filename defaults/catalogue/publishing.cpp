#include "defaults/catalogue/publishing.h"

using namespace qbdef;

CPortivoPublishOptions::CPortivoPublishOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ProjectNameOption", 0);
  addbool(this, "PromptForProject", 1);
  addbool(this, "UseLocalProjectName", 1);
  addtext(this, "ProjectLibFnctn", "");
  addtext(this, "UserName", "");
  addbool(this, "Encrypted", 0);
  addpassword(this, "Password");
  addbool(this, "PromptForPassword", 1);
  addtext(this, "QPAddress", "");
  addbool(this, "CreateNewProject", 1);
  addbool(this, "UseProjectTemplate", 0);
  addint(this, "TemplateNameOption", 0);
  addtext(this, "TemplateName", "");
  addtext(this, "TemplateLibFnctn", "");
  addbool(this, "UseDocThumb", 0);
  addint(this, "FolderNameOption", 1);
  addtext(this, "FolderLibFnctn", "");
  addbool(this, "CreateNewFolder", 1);
  addbool(this, "PromptForFolder", 1);
  addbool(this, "PublishNewVersion", 1);
  addbool(this, "PromptForCheckinComment", 1);
}

// The store unseals the password as it reads it (a plain text passes as it
// stands); one that could not be unsealed comes back empty, and an empty
// password is no sealed one.
bool CPortivoPublishOptions::loadvalues(bool system) {
  const bool ok = CDefaultData::loadvalues(system);
  if (GetText("Password").empty()) SetNumber("Encrypted", 0);
  return ok;
}

bool CPortivoPublishOptions::savevalues(bool system) {
  SetNumber("Encrypted", GetText("Password").empty() ? 0 : 1);
  return CDefaultData::savevalues(system);
}

CPortivoDefaults::CPortivoDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CPortivoPublishOptions(this, ""));
}
