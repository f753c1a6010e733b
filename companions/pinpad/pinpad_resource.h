// Resource identifiers of the PIN pad library's dialog templates (Z7Pinpad_PLW.rc).
#pragma once

#define IDD_PIN_ENTRY 101
#define IDD_LABEL_EDIT 102
#define IDD_KEY_INFO 103
#define IDD_MESSAGE 104
#define IDD_MODE 105

// PIN entry: up to three rows of caption and masked field, the length hint, a status
// line, and the on-screen keys (created at run time, one id each from IDC_PIN_FIRST_KEY).
#define IDC_PIN_CAPTION1 1001
#define IDC_PIN_EDIT1 1002
#define IDC_PIN_CAPTION2 1003
#define IDC_PIN_EDIT2 1004
#define IDC_PIN_CAPTION3 1005
#define IDC_PIN_EDIT3 1006
#define IDC_PIN_HINT 1007
#define IDC_PIN_STATUS 1008
#define IDC_PIN_FIRST_KEY 1100

#define IDC_LABEL_PROMPT 1201
#define IDC_LABEL_EDIT 1202
#define IDC_LABEL_HINT 1203

#define IDC_INFO_LABEL_NAME 1301
#define IDC_INFO_LABEL 1302
#define IDC_INFO_SERIAL_NAME 1303
#define IDC_INFO_SERIAL 1304
#define IDC_INFO_CAPACITY_NAME 1305
#define IDC_INFO_CAPACITY 1306
#define IDC_INFO_COUNT_NAME 1307
#define IDC_INFO_COUNT 1308

#define IDC_MESSAGE_ICON 1401
#define IDC_MESSAGE_TEXT 1402

#define IDC_MODE_CURRENT_NAME 1501
#define IDC_MODE_CURRENT 1502
#define IDC_MODE_PROMPT 1503
#define IDC_MODE_HID 1504
#define IDC_MODE_BOT 1505
