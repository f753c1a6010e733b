// Resource identifiers of the updater's dialog.
#pragma once

#define IDD_UPDATE 100
#define IDC_UPDATE_ICON 1001
#define IDC_UPDATE_MESSAGE 1002
