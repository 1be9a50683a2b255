/*
 * Styles are bits to be or-ed into a DWORD, while messages, ids and metrics are plain numbers to
 * be compared. Some values overlap on purpose and get their meaning from the kind of window they
 * are applied to. MAKEWPARAM packs a control id and code into one value, and LOWORD and HIWORD
 * take it apart again.
 */
#pragma once

// Window, control and message constants of the window toolkit.

#include <cstdint>

#include "WinTypes.h"

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
// Contains the WS_BORDER bit, so a test for a caption has to compare the whole mask: a window with
// only WS_BORDER also gives a nonzero result with &.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_SYSMENU = 0x00080000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX: the first pair
// is for controls, the second for top-level windows.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;

// The styles of value 0 set no bit, so testing for them with & never succeeds.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x0040;
constexpr DWORD LVS_EX_FLATSB = 0x0100;
constexpr int LVCFMT_LEFT = 0;

constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT BN_CLICKED = 0;
// The negative code wraps to 0xFFFFFFFD, since codes are compared as unsigned values.
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;
constexpr UINT ID_HELP = 57670;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
// The masks split a box type: MB_YESNO | MB_ICONEXCLAMATION is 0x34, which gives icon 0x30 and
// buttons 0x4.
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_TYPEMASK = 0xF;

constexpr int ICON_SMALL = 0;
constexpr int ICON_BIG = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int CB_ERR = -1;

// A command's wParam: the control's id in the low word, the notification code in the high word.
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high)
{
    // Only 16 bits of an id survive: -1 goes in as 0xFFFF and LOWORD returns 65535.
    return (low & 0xFFFFu) | (static_cast<WPARAM>(high & 0xFFFFu) << 16);
}

constexpr std::uint16_t LOWORD(std::uintptr_t value)
{
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

constexpr std::uint16_t HIWORD(std::uintptr_t value)
{
    return static_cast<std::uint16_t>((value >> 16) & 0xFFFFu);
}
