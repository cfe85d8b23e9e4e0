# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a manual page as the package ships it: the version in its title line
# is the build's, and the page is compressed as Debian's policy asks
# (gzip -9n: best compression, no name or time in the header, so the same
# page always makes the same bytes).
#
#   cmake -DSOURCE=page.1 -DOUTPUT=dir/page.1 -DVERSION=x.y -DGZIP=gzip -P manpage.cmake
file(READ ${SOURCE} page)
string(REGEX REPLACE "(^|\n)(\\.TH [^\n]*\"Quillmarte )[0-9.]+\"" "\\1\\2${VERSION}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
