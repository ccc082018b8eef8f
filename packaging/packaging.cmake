# Installation layout and the packages built from it: a Debian package on
# Linux, a zip on Windows.

# The web page, built apart by tools/build-web, which both packages ship
# where it is given.
set(MORSENOTES_WEB "" CACHE PATH "The folder of the built web page (build-web/web/page) to ship")
if(MORSENOTES_WEB)
  get_filename_component(webPage "${MORSENOTES_WEB}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(NOT EXISTS "${webPage}/index.html")
    message(FATAL_ERROR "MORSENOTES_WEB names no built page: ${webPage} (run tools/build-web)")
  endif()
endif()

set(MORSENOTES_EXAMPLES examples/vstup.txt examples/vstup-morse.txt)
list(TRANSFORM MORSENOTES_EXAMPLES PREPEND ${PROJECT_SOURCE_DIR}/)

# The SOS example as the program draws it, beside the example texts.
function(install_sos_pictures destination)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sos-notes.svg DESTINATION ${destination}
          RENAME sos.svg)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sos-notes-svg.png DESTINATION ${destination}
          RENAME sos.png)
endfunction()

if(WIN32)
  install(TARGETS morsenotes RUNTIME DESTINATION .)
  # Notepad and the rest of Windows expect text with CR LF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
                 ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(FILES ${MORSENOTES_EXAMPLES} DESTINATION examples)
  install_sos_pictures(examples)
  if(MORSENOTES_WEB)
    install(DIRECTORY "${webPage}/" DESTINATION web)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME morsenotes-${PROJECT_VERSION}-windows-x86_64)
else()
  include(GNUInstallDirs)
  install(TARGETS morsenotes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian wants the manual, the changelog and documents larger than 4 KB
  # compressed, reproducibly; the small examples stay as they are.
  set(compressed ${PROJECT_BINARY_DIR}/compressed)
  file(MAKE_DIRECTORY ${compressed})
  # The README speaks of the installed program (packaging/installed_readme.cmake).
  set(installedReadme ${PROJECT_BINARY_DIR}/installed/README.md)
  add_custom_command(
    OUTPUT ${installedReadme}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${installedReadme}
            -P ${PROJECT_SOURCE_DIR}/packaging/installed_readme.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/installed_readme.cmake)
  foreach(document ${PROJECT_SOURCE_DIR}/man/morsenotes.1 ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${installedReadme})
    get_filename_component(documentName ${document} NAME)
    add_custom_command(
      OUTPUT ${compressed}/${documentName}.gz
      COMMAND gzip -9nc ${document} > ${compressed}/${documentName}.gz
      DEPENDS ${document})
    list(APPEND compressedDocuments ${compressed}/${documentName}.gz)
  endforeach()
  add_custom_target(compressed_documents ALL DEPENDS ${compressedDocuments})
  install(FILES ${compressed}/morsenotes.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/copyright ${compressed}/changelog.gz ${compressed}/README.md.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${MORSENOTES_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install_sos_pictures(${CMAKE_INSTALL_DOCDIR}/examples)
  if(MORSENOTES_WEB)
    install(DIRECTORY "${webPage}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/morsenotes/web)
  endif()
  # The README shows these pictures by paths relative to itself.
  install(FILES docs/sos-notes.png docs/sos-notes.svg docs/sos-notes-svg.png docs/page.png
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()

set(CPACK_PACKAGE_NAME morsenotes)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The morsenotes developers <morsenotes@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert text to Morse notes in RTF, or Morse code to text")
set(CPACK_PACKAGE_DESCRIPTION
    "morsenotes turns the letters and digits of a text file into Morse code\n\
written as notes of the music font noty, in an RTF document, or decodes\n\
Morse code written with dots, dashes and slashes back into text.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
