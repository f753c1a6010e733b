// Resource identifiers of the information dialog (template and controls).
#pragma once

#define IDD_DLG_DISPLAY_INFO 203
#define IDC_INFO_MAIN 203
#define IDC_INFO_SECOND 204
