# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a translation is not complete: a message of the .ts is unfinished
# or left over from a text the sources no longer have, or the sources hold a
# text the .ts does not have yet. The .ts itself is never changed: a copy is
# refreshed from the sources and compiled.
#
#   cmake -DLUPDATE=... -DLRELEASE=... -DTS_FILE=... -DSOURCES_FILE=... -DINCLUDE_DIR=... -DWORK_DIR=...
#         -P checktranslations.cmake
foreach(required LUPDATE LRELEASE TS_FILE SOURCES_FILE INCLUDE_DIR WORK_DIR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

file(READ ${TS_FILE} original)
foreach(leftover unfinished vanished obsolete)
    string(FIND "${original}" "type=\"${leftover}\"" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${TS_FILE} holds ${leftover} messages")
    endif()
endforeach()

get_filename_component(name ${TS_FILE} NAME)
set(refreshed ${WORK_DIR}/${name})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${TS_FILE} ${refreshed})
file(STRINGS ${SOURCES_FILE} sources)
execute_process(COMMAND ${LUPDATE} -I ${INCLUDE_DIR} -no-obsolete -locations none ${sources} -ts ${refreshed}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
execute_process(COMMAND ${LRELEASE} ${refreshed} -qm ${WORK_DIR}/check.qm
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "${output}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lrelease failed")
endif()
file(READ ${refreshed} refreshedText)
string(FIND "${refreshedText}" "type=\"unfinished\"" unfinishedAt)
if(NOT output MATCHES "\\(([0-9]+) finished and 0 unfinished\\)" OR output MATCHES "untranslated"
   OR NOT unfinishedAt EQUAL -1)
    message(FATAL_ERROR "${name} has unfinished messages (a text new in the sources is not translated yet: "
                        "build the update_translations target and translate it)")
endif()
