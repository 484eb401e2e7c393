# SPDX-License-Identifier: MIT
# The browser build: kvelt.html (the page's own shell, index.html in the zip), kvelt.js, kvelt.wasm
# and kvelt.data, the sound effects preloaded into the page's file system
# where the runtime's program folder names them.
add_executable(kvelt main_web.cpp)
target_link_libraries(kvelt PRIVATE kvelt_game kvelt_web kvelt_warnings)
set_target_properties(kvelt PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kvelt sound_files)
set(KVELT_SHELL ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html)
set_property(TARGET kvelt APPEND PROPERTY LINK_DEPENDS ${KVELT_SHELL} ${KVELT_SOUND_FILES})
# Every effect on the list, where the runtime's program folder names it.
foreach(name IN LISTS KVELT_SOUND_NAMES)
  target_link_options(kvelt PRIVATE "SHELL:--preload-file ${CMAKE_BINARY_DIR}/${name}@/kvelt/${name}")
endforeach()
target_link_options(kvelt PRIVATE
  --shell-file ${KVELT_SHELL}
  # The frame in memory grows with the viewport.
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  # Debian's emcc fails in its HTML minifier at -O2 and above.
  -sMINIFY_HTML=0
)
