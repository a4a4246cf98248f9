// Resource identifiers of the Win32 window. The numbers are fixed: the dialog template, the
// icon and the bitmaps are known by them to anything that reads the program's resources, and the
// tests check them. Shared by the resource script and the C++ code, so plain #defines only.
#pragma once

#define IDD_EDITOR_DIALOG 102
#define IDD_PROGRESS 103
#define IDI_APPICON 128
#define IDB_BANNER 129
#define IDB_PROJ 131
#define IDB_EQUI 132
#define IDB_WEAP 133
#define IDB_VEHI 134
#define IDB_OTHER 135
#define IDB_ARROW 136
#define IDR_ACCELERATORS 140

#define IDC_MAPNAME 1004
#define IDC_OPENMAP 1005
#define IDC_SAVEMAP 1010
#define IDC_ITEMTREE 1011
#define IDC_COMPRESS 1012
#define IDC_CHANGETO 1014
#define IDC_PROGRESS_TEXT 1020
#define IDC_PROGRESS_BAR 1021

// Commands that reach the window by keyboard and the tree's context menu only.
#define ID_EDIT_UNDO 40001
#define ID_EDIT_REDO 40002
#define ID_EDIT_REVERT 40003
#define ID_FILE_SAVE 40004
#define ID_FILE_SAVE_AS 40005
#define ID_FILE_OPEN 40006
#define ID_CATALOGUE_OPEN 40007
#define ID_CATALOGUE_RELOAD 40008
#define ID_PATCH_EXPORT 40009
#define ID_PATCH_APPLY 40010
