# Building Quorvane for Windows: the MinGW-w64 toolchain Qt was built with,
# and that Qt (QUORVANE_QT_PREFIX in the environment: scripts/windows-qt.sh
# prints it) among the places packages are looked for.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
if(DEFINED ENV{QUORVANE_QT_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{QUORVANE_QT_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH $ENV{QUORVANE_QT_PREFIX})
endif()
