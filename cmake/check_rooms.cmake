# SPDX-License-Identifier: MIT
# Holds each room to what docs/DESIGN.md says it may include. Run by every
# build (a stray include fails it, as a missing symbol would) and by the
# tests against a tree with faults planted in it.
#
#   cmake -DROOT=SOURCE_ROOT [-DSTAMP=FILE] -P check_rooms.cmake
#
# The link lines catch a room that calls into one it may not, but not one
# that includes a header-only part (the frame grid, the screen scale) or a
# header that forward-declares SDL: those compile wherever the include
# directory reaches, and SDL's headers are on the system's include path
# anyway. So this reads every #include of the rooms' own files.
cmake_minimum_required(VERSION 3.25)

# Project headers each room may include, longest room first so that the
# deepest folder holding a file names its room. "platform/X.h" with no
# further folder is what the game is written against.
set(face "platform/[^/]+\\.h")
set(rooms platform/headless platform/shared platform/sdl platform/web platform game sound app tools tests bench)
set(allow_platform/headless "${face}|platform/shared/.*|platform/headless/.*")
set(allow_platform/shared "${face}|platform/shared/.*")
set(allow_platform/sdl "${face}|platform/shared/.*|platform/sdl/.*")
set(allow_platform/web "${face}|platform/shared/.*|platform/web/.*")
set(allow_platform "${face}")
set(allow_game "${face}|game/.*|sound/.*")
set(allow_sound "${face}|sound/.*")
set(allow_app "app/.*|game/form1\\.h|platform/game_keys\\.h|platform/sdl/runtime\\.h|platform/web/runtime\\.h")
set(allow_tools "tools/.*|platform/shared/icon\\.h")
# The tests reach any room but the runtimes' rooms, which they meet through
# the real binary; the wave decoder and the sound device watch are the SDL
# room's parts tested on their own.
set(allow_tests "tests/.*|tools/.*|game/.*|sound/.*|${face}|platform/shared/.*|platform/headless/.*|platform/sdl/sound_decoder\\.h|platform/sdl/sound_device_watch\\.h")
set(allow_bench ".*")

# The platforms' own headers, and the rooms whose .cpp files may include
# them; a header anywhere forward-declares what it names instead.
set(systems SDL X11 wayland xkbcommon emscripten)
set(system_SDL "^(SDL[^/]*\\.h|SDL2/.*)$")
set(system_X11 "^X11/.*")
set(system_wayland "^wayland-.*")
set(system_xkbcommon "^xkbcommon/.*")
set(system_emscripten "^emscripten/.*|^emscripten\\.h$")
# The tests' stand-in for pads and fingers is preloaded into the real game
# and talks to its SDL, as a driver would.
set(where_SDL "^(platform/sdl/.*|bench/.*|tests/e2e/stand_in/.*)\\.c(pp)?$")
set(where_X11 "^platform/sdl/.*\\.cpp$")
# Besides the runtime, the tests' client that gives KWin its keys (KWin
# takes them only through a protocol of its own) speaks Wayland.
set(where_wayland "^(platform/sdl/.*\\.cpp|tests/e2e/kwin/[^/]+\\.c)$")
set(where_xkbcommon "^platform/sdl/.*\\.cpp$")
set(where_emscripten "^(platform/web/[^/]+|app/main_web)\\.cpp$")

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=SOURCE_ROOT -P check_rooms.cmake")
endif()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${ROOT}" LIST_DIRECTORIES false
  "${ROOT}/app/*" "${ROOT}/game/*" "${ROOT}/platform/*" "${ROOT}/sound/*"
  "${ROOT}/tools/*" "${ROOT}/tests/*" "${ROOT}/bench/*")
foreach(path IN LISTS files)
  if(NOT path MATCHES "\\.(h|c|cpp)$")
    continue()
  endif()
  set(room "")
  foreach(candidate IN LISTS rooms)
    if(candidate STREQUAL "platform")
      set(pattern "^platform/[^/]+$")
    else()
      set(pattern "^${candidate}/")
    endif()
    if(path MATCHES "${pattern}")
      set(room "${candidate}")
      break()
    endif()
  endforeach()
  if(room STREQUAL "")
    continue()
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  file(STRINGS "${ROOT}/${path}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      set(target "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    set(quoted FALSE)
    if(line MATCHES "\"")
      set(quoted TRUE)
    endif()
    # A bare quoted name is found beside the including file first; one
    # that is not there comes from the include path like any <header>.
    if(quoted AND NOT target MATCHES "/" AND EXISTS "${ROOT}/${folder}/${target}")
      continue()
    endif()
    set(system "")
    foreach(candidate IN LISTS systems)
      if(target MATCHES "${system_${candidate}}")
        set(system "${candidate}")
      endif()
    endforeach()
    if(NOT system STREQUAL "")
      if(NOT path MATCHES "${where_${system}}")
        list(APPEND faults "${path}: #include ${target}: only the ${system} code of a runtime's .cpp files includes it")
      endif()
    elseif(quoted AND NOT target MATCHES "^(${allow_${room}})$")
      list(APPEND faults "${path}: ${room}/ may not include ${target}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "${count} includes out of place (docs/DESIGN.md, 'The rooms'):\n  ${listed}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
