#pragma once

// The faces the templates name, mapped to installed fonts: "宋体" to a Song-style CJK face,
// "System" to a CJK sans face. Safe to call more than once.
void InstallFontSubstitutions();
