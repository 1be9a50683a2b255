# Writes the icon file's bytes as the array behind ProgramIcon.
file(READ "${ICON_FILE}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${ICON_FILE}.\n#include \"ResourceTables.h\"\n\nnamespace {\nconst unsigned char kMainIcon[] = {${bytes}};\n}\n\nstd::span<const unsigned char> ProgramIcon(UINT id)\n{\n    if (id == ${ICON_ID})\n        return kMainIcon;\n    return {};\n}\n")
