#pragma once

#include "TriggerKey.h"

#include <string>

// The desktops that `brisko --setup-trigger` sets up itself, each in its
// own file; TriggerSetup.cpp chooses among them. Each returns 0 or 1 and
// writes for people as SetupTrigger does.

// A custom shortcut among GNOME's, through gsettings.
int SetupGnomeTrigger(const TriggerKey& key, const std::string& command, std::string* said, std::string* complaint);
int RemoveGnomeTrigger(std::string* said, std::string* complaint);

// A binding of the running sway session through swaymsg, or, for i3 (which
// takes bindings only from its file), the line to add after a check that
// the key is free. launcher is written into the compositor's commands as
// it is: the caller has made sure that it holds no character sway or a
// shell would read.
int SetupSwayTrigger(bool i3, const TriggerKey& key, const std::string& launcher, std::string* said,
                     std::string* complaint);
int RemoveSwayTrigger(bool i3, std::string* said, std::string* complaint);
