// The application's close-up and overrun records and the design-side
// groups' copy of them: while the program runs, a group built anywhere
// starts with what the application holds, and what a group loads or a
// user changes reaches the views and tools.
#pragma once

#include "app/appservices.h"

class CStartupCloseUpDefaults;
class CStartupOurunOptions;

// Marks the application running (or stopped) for the groups.
void SetDesignAppRunning(bool running);

// Between a group and the application's records.
void CloseUpRecordToGroup(const closeupsettings& record, CStartupCloseUpDefaults& group);
void CloseUpGroupToRecord(const CStartupCloseUpDefaults& group, closeupsettings& record);
void OverrunRecordToGroup(const overundersettings& record, CStartupOurunOptions& group);
void OverrunGroupToRecord(const CStartupOurunOptions& group, overundersettings& record);

// The application's records become the groups' copy.
void PublishDesignAppSettings(MAppData& app);
// The stored close-up and overrun groups (source as Load takes it) become
// the application's records and the groups' copy; the reason in the
// options error text and a non-zero answer when one could not be read,
// its records then keeping what they held.
int LoadDesignAppSettings(MAppData& app, int source);
