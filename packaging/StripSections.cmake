# Run by CPack on its staging tree, after CPACK_STRIP_FILES: removes the
# compiler's .comment and the .note sections as Debian's dh_strip does
# (lintian: binary-has-unneeded-section).
find_program(BRISKO_STRIP strip REQUIRED)
file(GLOB_RECURSE brisko_programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*/libexec/*")
if(NOT brisko_programs)
    message(FATAL_ERROR "no programs to strip under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS brisko_programs)
    execute_process(COMMAND ${BRISKO_STRIP} --remove-section=.comment --remove-section=.note ${program}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot strip ${program}")
    endif()
endforeach()
