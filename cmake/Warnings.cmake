# Warnings for our own targets; tvk_set_warnings(target) is called by every target we define.
add_library(tvk_warnings INTERFACE)
target_compile_options(tvk_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wformat=2 -Wimplicit-fallthrough)
if(TVK_WERROR)
  target_compile_options(tvk_warnings INTERFACE -Werror)
endif()

add_library(tvk_sanitize INTERFACE)
if(TVK_SANITIZE)
  target_compile_options(tvk_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
  target_link_options(tvk_sanitize INTERFACE -fsanitize=address,undefined)
endif()
