# Strips the staged program as Debian's own packaging does: symbols unneeded for linking, and the
# compiler's notes and version comment, which a package does not keep.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/lib/quillory/Quillory")
foreach(program ${programs})
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                            --strip-unneeded ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
