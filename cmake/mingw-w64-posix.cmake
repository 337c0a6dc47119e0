# Cross-compiles for 64-bit Windows with MinGW-w64. The posix thread model is the one whose
# libstdc++ has std::thread, std::mutex and std::jthread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR ${mingw_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries come from the MinGW sysroot and from the cross-built dependency prefix, never from the
# host; programs (tclsh, pkg-config) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
if(VITRELL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VITRELL_WINDOWS_PREFIX})
  # pkg-config sees the prefix's .pc files only, whichever shell reconfigures the tree.
  set(ENV{PKG_CONFIG_LIBDIR} ${VITRELL_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VITRELL_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: the C and C++ run-times and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Wine through a wrapper that keeps the services Wine starts off the caller's pipes.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run)
