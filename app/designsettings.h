// The application's close-up and overrun records and the design-side
// groups' copy of them: while the program runs, a group built anywhere
// starts with what the application holds, and what a group loads or a
// user changes reaches the views and tools.
#pragma once

#include "app/appservices.h"

class CStartupCloseUpDefaults;
class CStartupOurunOptions;
class CStartupSnapOptions;
class CTextDefaults;
class CGraphicsDefaults;
class CHatchDefaults;

// Marks the application running (or stopped) for the groups.
void SetDesignAppRunning(bool running);

// Between a group and the application's records.
void CloseUpRecordToGroup(const closeupsettings& record, CStartupCloseUpDefaults& group);
void CloseUpGroupToRecord(const CStartupCloseUpDefaults& group, closeupsettings& record);
// The snap record: tolerance, the view and close-up angles, the view and
// close-up lengths in millimetres then inches, the flags from
// AngleRefAllAxes to AutoExtend, SnapAnnPos, then the two automatic
// horizontal/vertical flags.
void SnapRecordToGroup(const snapsettings& record, CStartupSnapOptions& group);
void SnapGroupToRecord(const CStartupSnapOptions& group, snapsettings& record);
void OverrunRecordToGroup(const overundersettings& record, CStartupOurunOptions& group);
void OverrunGroupToRecord(const CStartupOurunOptions& group, overundersettings& record);

// The property records new designs start with, from their groups; texts
// in the core's code page, cut to their fields.
void TextGroupToRecord(const CTextDefaults& group, ztextpropdefaults& record);
void GraphicsGroupToRecord(const CGraphicsDefaults& group, zgraphicsprops& record);
// With the layer and offset placement of its two child groups.
void HatchGroupToRecord(const CHatchDefaults& group, zhatchprops& record);

// The application's records become the groups' copy.
void PublishDesignAppSettings(MAppData& app);
// The three groups' values into the application's records and the
// groups' copy.
void ApplyDesignAppSettings(MAppData& app, CStartupCloseUpDefaults& closeup, CStartupSnapOptions& snap,
                            CStartupOurunOptions& overrun);
// The stored close-up, snap and overrun groups (source as Load takes it) become
// the application's records and the groups' copy; the reason in the
// options error text and a non-zero answer when one could not be read.
int LoadDesignAppSettings(MAppData& app, int source);
