// Resource identifiers of plw_qmxmanage.dll.
#pragma once

#define IDS_PROJNAME 100
#define IDR_APPID_SCRIPT 101
#define IDR_CLASS_SCRIPT 102
