# A library of ours: warnings and sanitizers (cmake/Warnings.cmake), include root at src/.
function(tvk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} tvk_sanitize PRIVATE ${ARG_PRIVATE} tvk_warnings)
endfunction()
