# The pictures of the melody: the engraving and its SVG and PDF devices,
# drawn from the font's outlines in font/noty_shapes.def, their text in the
# text font of text_metrics.h and text_outlines.bin.
target_sources(morsenotes_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/glyph_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decimal_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_outlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_breaking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engraving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svg_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_text_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_device.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/glyph_shapes.cpp APPEND PROPERTY OBJECT_DEPENDS
             ${PROJECT_SOURCE_DIR}/font/noty_shapes.def)

# The program holds the text font's outlines; the web core is handed them
# by the page, which loads them beside it (web/CMakeLists.txt).
if(NOT EMSCRIPTEN)
  set(TEXT_OUTLINES_SOURCE ${PROJECT_BINARY_DIR}/melody/text_outlines_data.cpp)
  add_custom_command(OUTPUT ${TEXT_OUTLINES_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DOUTLINES=${CMAKE_CURRENT_LIST_DIR}/text_outlines.bin
            -DOUT=${TEXT_OUTLINES_SOURCE} -P ${CMAKE_CURRENT_LIST_DIR}/embed_outlines.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/text_outlines.bin
            ${CMAKE_CURRENT_LIST_DIR}/embed_outlines.cmake
    VERBATIM)
  target_sources(morsenotes_core PRIVATE ${TEXT_OUTLINES_SOURCE})
endif()
