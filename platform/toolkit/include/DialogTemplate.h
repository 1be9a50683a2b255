#pragma once

// Dialog templates: a window and its controls, placed in dialog units.

#include <span>

#include "WinTypes.h"

enum class ControlKind
{
    Static,
    Edit,
    Button,
    ComboBox,
    ListView
};

struct ControlTemplate
{
    int id;
    ControlKind kind;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
};

struct DialogTemplate
{
    UINT id;
    const char* caption;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    const char* fontFace;
    int pointSize;
    std::span<const ControlTemplate> controls;
};
