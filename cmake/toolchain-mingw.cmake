# Cross-compiles for Windows with Debian's mingw-w64 (posix threads). Included
# by the toolchain file of each architecture, which sets TOOL_PREFIX, QX_ARCH
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${TOOL_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOL_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOL_PREFIX}-windres)
set(CMAKE_AR           ${TOOL_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TOOL_PREFIX}-ranlib CACHE FILEPATH "")
set(WIDL_EXECUTABLE    ${TOOL_PREFIX}-widl)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOL_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Windows programs run under Wine, in the prefix of this build and of the
# lane's Wine (QX_WINE from the environment; scripts/lib/wine-env.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR env QX_ARCH=${QX_ARCH} BUILD_DIR=${CMAKE_BINARY_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
