# Makes the README that the Debian package installs from README.md: where
# the README runs the program from a copy of the project, the installed copy
# runs the installed program, on the examples installed beside it.
# Usage: cmake -DINPUT=README.md -DOUTPUT=FILE -P installed_readme.cmake
file(READ ${INPUT} text)
string(REPLACE "/path/to/morsenotes/build-and-run" "morsenotes" text "${text}")
string(REPLACE "/path/to/morsenotes/examples/" "/usr/share/doc/morsenotes/examples/" text
       "${text}")
if(text MATCHES "/path/to/morsenotes")
  message(FATAL_ERROR "README.md names /path/to/morsenotes where nothing replaces it")
endif()
file(WRITE ${OUTPUT} "${text}")
