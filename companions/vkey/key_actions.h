// The key actions of scripted mode (key_action.h) carried out: a prompt of the stand-ins
// calls performQueuedKeyActions before it takes its answer, or where it takes none.
#pragma once

#include "key_action.h"

namespace z7::vkey {

// Carries out the action lines at the head of the answer queue, in order, and takes
// them off it; stops at the first line that is no action. Each one is recorded in
// shown.log ("action<TAB>line=<line><TAB>done=<0|1>").
void performQueuedKeyActions();

// Pulls or plugs through the key store and, when that was done, announces it as the
// device monitor would. A plug into a slot that holds a key is not done.
bool performKeyAction(const KeyAction& action);

} // namespace z7::vkey
