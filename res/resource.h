#pragma once

// Every id of the program, written once. One number serves a command's menu
// item, toolbar button and dialog button alike.

// Commands
#define ID_INSTANT          102     // from the trigger key
#define ID_QUIT             32771
#define ID_PIN              32772
#define ID_SHOW             32773
#define ID_ERASE            32774
#define ID_CLIP_INPUT       32775
#define ID_CLIP_OUTPUT      32776
#define ID_CALC_LINE        32777
#define ID_CALC_ALL         32778   // also the "＝" button
#define ID_SHOW_VARS        32779
#define ID_CLEAR_VARS       32780
#define ID_AUTO_DEFINE      32781
#define ID_USE_VARIABLES    32782
#define ID_ASK_ON_DEFINE    32783
#define ID_FONT             32784
#define ID_ALLOW_RETURN     32786
#define ID_MENU             32787   // the "ﾒﾆｭｰ" button
#define ID_HELP_CONTENTS    32788
#define ID_OPEN_TEXT        32789   // from the desktop's launcher: its text into the editor, the window shown
#define ID_EDIT_PASTE       57637   // the editor's paste: no command, it asks for clipboard reads as one
#define ID_APP_ABOUT        57664
#define ID_HELP             57670   // the desktop's own help request; no control here sends it

#define IDOK                1
#define IDCANCEL            2

// Controls
#define IDC_TOOLBAR         101
#define IDC_EXPR            1000
#define IDC_ANSWER          1001
#define IDC_VARLIST         1008
#define IDC_VALUE           1013
#define IDC_STATIC          (-1)

// Dialog templates
#define IDD_TALLY           102
#define IDD_VARLIST         132
#define IDD_INPUT           133

// Other resources
#define IDR_TOOLBAR         128
#define IDB_TOOLBAR         128
#define IDB_UNPINNED        129
#define IDB_PINNED          130
#define IDR_MENU            131
#define IDI_APP             128
#define IDS_ABOUT           102
#define IDS_CAPTION         128
#define IDS_NO_HELP         103     // the help command finds no help file
#define IDS_HELP_SEARCHED   108     // and where it looked
// Names for screen readers, where a control shows no Japanese name itself
#define IDS_NAME_WINDOW     104
#define IDS_NAME_EXPR       105
#define IDS_NAME_ANSWER     106
#define IDS_NAME_TOOLBAR    107
#define IDS_CLIP_TOO_LONG   109     // a text too long for the editor, not put in; a printf format of its size
#define IDS_CANNOT_START    110     // the start is refused for a reason other than a running copy
#define IDS_SEARCH_OPEN     111     // the desktop launcher's action that opens an answer's expression
#define IDS_CLIP_EVALUATED  112     // after IDS_CLIP_TOO_LONG from clipboard input, evaluated all the same
