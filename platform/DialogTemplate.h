#pragma once

// Dialog templates: a window and its controls, placed in dialog units.

#include "WinTypes.h"

#include <span>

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

// The program's templates, by resource id; null for an unknown id.
const DialogTemplate* FindDialogTemplate(UINT id);

// The bytes of an icon resource (an .ico file), by resource id; empty for an unknown id.
std::span<const unsigned char> FindIconResource(UINT id);
