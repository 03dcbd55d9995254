#pragma once

#include <cstdint>

// Window styles the dialog builder reads.
const uint32_t WS_TABSTOP = 0x00010000;
const uint32_t WS_THICKFRAME = 0x00040000;
const uint32_t WS_SYSMENU = 0x00080000;
const uint32_t WS_HSCROLL = 0x00100000;
const uint32_t WS_VSCROLL = 0x00200000;
const uint32_t WS_BORDER = 0x00800000;
const uint32_t WS_CAPTION = 0x00C00000;
const uint32_t WS_VISIBLE = 0x10000000;
const uint32_t ES_MULTILINE = 0x0004;
const uint32_t ES_AUTOHSCROLL = 0x0080;
const uint32_t BS_DEFPUSHBUTTON = 0x0001;
const uint32_t WS_EX_APPWINDOW = 0x00040000;

// One control of a dialog layout; position and size in dialog units.
struct DialogItem {
    int id;
    const char* className;   // "EDIT", "BUTTON", "STATIC", "SysListView32"
    const char* text;
    int x, y, cx, cy;
    uint32_t style;
};

struct DialogTemplate {
    int id;
    const char* caption;     // nullptr: none
    int x, y, cx, cy;        // the client area, in dialog units
    uint32_t style;
    uint32_t exStyle;
    const char* fontName;    // as the layout names it; mapped by the builder
    int pointSize;
    const DialogItem* items;
    int count;
};

// The layouts, by id (102, 132, 133); nullptr for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);
