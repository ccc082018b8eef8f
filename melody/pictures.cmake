# The pictures of the melody: the engraving and its SVG and PDF devices,
# drawn from the font's outlines in font/noty_shapes.def.
target_sources(morsenotes_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/glyph_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decimal_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_breaking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engraving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svg_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_device.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/glyph_shapes.cpp APPEND PROPERTY OBJECT_DEPENDS
             ${PROJECT_SOURCE_DIR}/font/noty_shapes.def)
