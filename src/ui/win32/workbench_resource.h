// Resource identifiers of orvane-workbench.exe beside orvane.exe's (resource.h): the nine
// controls keep their numbers, and what the workbench adds takes numbers of its own. Shared by
// the resource script and the C++ code, so plain #defines only.
#pragma once

#include "resource.h"

#define IDD_WORKBENCH 150
#define IDD_PENDING_CHANGES 151
#define IDR_WORKBENCH_MENU 152
#define IDR_WORKBENCH_ACCELERATORS 153
#define IDB_PROJ_2X 161
#define IDB_EQUI_2X 162
#define IDB_WEAP_2X 163
#define IDB_VEHI_2X 164
#define IDB_OTHER_2X 165
#define IDB_ARROW_2X 166
#define IDB_BANNER_2X 167

#define IDC_FILTER 1030
#define IDC_ENTRYSEARCH 1031
#define IDC_STATUSBAR 1032
#define IDC_COLUMNS 1033
#define IDC_SUGGESTIONS 1034
#define IDC_BANNER 1035
#define IDC_PENDING_SUMMARY 1040
#define IDC_PENDING_LIST 1041

// The menu bar's commands besides those of resource.h.
#define ID_FILE_SAVE_PLAIN 40020
#define ID_FILE_COMPRESS 40021
#define ID_FILE_QUIT 40022
#define ID_EDIT_FIND 40023
#define ID_VIEW_PENDING 40024
#define ID_VIEW_COLUMN_OFFSET 40025
#define ID_VIEW_COLUMN_VALUE 40026
#define ID_VIEW_COLUMN_STATUS 40027
#define ID_VIEW_CATALOGUE_ORDER 40028
#define ID_HELP_ABOUT 40029
#define ID_FILE_RECENT_NONE 40030
#define ID_VIEW_EXPAND_ALL 40031
#define ID_VIEW_COLLAPSE_ALL 40032
#define ID_FILE_EXPORT_PATCH 40033
#define ID_FILE_APPLY_PATCH 40034
// Open Recent's entries: ID_FILE_RECENT_FIRST + 0 to 9.
#define ID_FILE_RECENT_FIRST 40100
