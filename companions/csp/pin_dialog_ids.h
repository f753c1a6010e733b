// Resource identifiers of the provider module's PIN dialog.
#pragma once

#define IDD_CSP_PIN 101
#define IDC_CSP_PROMPT 1001
#define IDC_CSP_PIN 1002
