# Decides whether this build makes the font, into MORSENOTES_WITH_FONT:
# always with MORSENOTES_FONT ON (stopping when FontForge or DejaVu Sans is
# missing), never with OFF, and with AUTO where both are there.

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
# The font draws its punctuation from DejaVu Sans, read on the build's own
# system as the Python is: a cross build's root holds no fonts.
find_file(MORSENOTES_WORDS_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu
          NO_CMAKE_FIND_ROOT_PATH DOC "DejaVu Sans, whose punctuation the font noty takes")
if(fontforge_missing AND font_asked)
  message(FATAL_ERROR "${MORSENOTES_FONT_PYTHON} cannot import fontforge: install the Debian "
                      "package python3-fontforge, or set MORSENOTES_FONT_PYTHON, or turn "
                      "MORSENOTES_FONT off")
elseif(fontforge_missing)
  message(STATUS "The font noty is not built: FontForge's Python module is missing (Debian "
                 "package python3-fontforge; tools/build-font installs it and builds the font)")
elseif(NOT EXISTS "${MORSENOTES_WORDS_FONT}" AND font_asked)
  message(FATAL_ERROR "DejaVu Sans (DejaVuSans.ttf) is missing: install the Debian package "
                      "fonts-dejavu-core, or set MORSENOTES_WORDS_FONT, or turn MORSENOTES_FONT "
                      "off")
elseif(NOT EXISTS "${MORSENOTES_WORDS_FONT}")
  message(STATUS "The font noty is not built: DejaVu Sans is missing (Debian package "
                 "fonts-dejavu-core; tools/build-font installs it and builds the font)")
else()
  set(MORSENOTES_WITH_FONT ON)
endif()
