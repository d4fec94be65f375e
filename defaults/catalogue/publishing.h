// Publishing designs to the Portivo server: project, template and folder
// naming, the log-in and the version and check-in prompts.
#pragma once

#include "defaults/catalogue/group.h"

// The log-in password is kept sealed wherever it is stored; "Encrypted"
// says whether the stored text is sealed (a plain one is still read).
class CPortivoPublishOptions : public CDefaultData {
  QB_GROUP_NAMES(CPortivoPublishOptions, "Publish To Portivo", 18398)

 protected:
  bool loadvalues(bool system) override;
  bool savevalues(bool system) override;
};

class CPortivoDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CPortivoDefaults, "Portivo", 18399)
};
