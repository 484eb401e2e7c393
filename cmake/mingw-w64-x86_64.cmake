# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Windows with Debian's mingw-w64:
#   cmake --toolchain cmake/mingw-w64-x86_64.cmake ...
# The compilers of the POSIX thread model: GCC 12's win32 model has no
# std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVELT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVELT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVELT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KVELT_MINGW_TRIPLE}-windres)

# Libraries and headers come from the Windows side only; programs such as
# the build-time generators from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KVELT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
