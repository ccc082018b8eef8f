# Decides whether this build makes the font, into MORSENOTES_WITH_FONT:
# always with MORSENOTES_FONT ON (stopping when FontForge is missing), never
# with OFF, and with AUTO where FontForge's Python module is there.

# Debian's python3-fontforge belongs to the system's Python; a python3 found
# first on PATH (a virtual environment, pyenv) may not have it.
set(MORSENOTES_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python interpreter that has the fontforge module")

set(MORSENOTES_WITH_FONT OFF)
if(MORSENOTES_FONT STREQUAL "AUTO")
  set(font_asked OFF)
elseif(MORSENOTES_FONT)
  set(font_asked ON)
else()
  return()
endif()

execute_process(COMMAND ${MORSENOTES_FONT_PYTHON} -c "import fontforge"
                RESULT_VARIABLE fontforge_missing OUTPUT_QUIET ERROR_QUIET)
if(NOT fontforge_missing)
  set(MORSENOTES_WITH_FONT ON)
elseif(font_asked)
  message(FATAL_ERROR "${MORSENOTES_FONT_PYTHON} cannot import fontforge: install the Debian "
                      "package python3-fontforge, or set MORSENOTES_FONT_PYTHON, or turn "
                      "MORSENOTES_FONT off")
else()
  message(STATUS "The font noty is not built: FontForge's Python module is missing (Debian "
                 "package python3-fontforge; tools/build-font installs it and builds the font)")
endif()
