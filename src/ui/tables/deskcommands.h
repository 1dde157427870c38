// Each part of the desk registers its own commands, row commands and panels with the main
// window from one function in its own folder; the frame only calls them in turn.
#pragma once

namespace lanvira::ui {

struct DeskContext;
class TMainForm;

void registerRunningTableCommands(TMainForm &window, DeskContext &context); // tables/runningcommands.cpp
void registerGoodsCommands(TMainForm &window, DeskContext &context);        // goods/goodscommands.cpp
void registerMemberCommands(TMainForm &window, DeskContext &context);       // members/membercommands.cpp
void registerShiftCommands(TMainForm &window, DeskContext &context);        // shift/shiftcommands.cpp
void registerSettingsCommands(TMainForm &window, DeskContext &context);     // settings/settingscommands.cpp
void registerOrderCommands(TMainForm &window, DeskContext &context);        // orders/ordercommands.cpp
void registerMoveCommands(TMainForm &window, DeskContext &context);         // moves/movecommands.cpp
void registerReminderCommands(TMainForm &window, DeskContext &context);     // reminders/remindercommands.cpp
void registerSyncWorker(TMainForm &window, DeskContext &context);           // sync/syncregistration.cpp
void registerTakeAwayCommands(TMainForm &window, DeskContext &context);     // takeaway/takeawaycommands.cpp
void registerReportCommands(TMainForm &window, DeskContext &context);       // reports/reportcommands.cpp

} // namespace lanvira::ui
