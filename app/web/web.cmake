# SPDX-License-Identifier: MIT
# The browser build: kvelt.html (the page's own shell), kvelt.js, kvelt.wasm
# and kvelt.data, the two wave files preloaded into the page's file system
# where the runtime's program folder names them.
add_executable(kvelt main_web.cpp)
target_link_libraries(kvelt PRIVATE kvelt_game kvelt_web kvelt_warnings)
set_target_properties(kvelt PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kvelt sound_files)
set(KVELT_SHELL ${CMAKE_CURRENT_SOURCE_DIR}/web/kvelt.html)
set_property(TARGET kvelt APPEND PROPERTY LINK_DEPENDS ${KVELT_SHELL} ${CMAKE_BINARY_DIR}/pop.wav ${CMAKE_BINARY_DIR}/bounce.wav
  ${CMAKE_CURRENT_SOURCE_DIR}/web/library_functions.txt)
target_link_options(kvelt PRIVATE
  --shell-file ${KVELT_SHELL}
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/pop.wav@/kvelt/pop.wav"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/bounce.wav@/kvelt/bounce.wav"
  # SDL's emscripten audio driver calls these; emscripten's own SDL port
  # asks for them, a separately built SDL cannot. From a file: their names
  # begin with a dollar, which no quoting carries through CMake's link
  # script unchanged.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/web/library_functions.txt
  # The frame in memory grows with the viewport.
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  # Debian's emcc fails in its HTML minifier at -O2 and above.
  -sMINIFY_HTML=0
)
