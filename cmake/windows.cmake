# Building Quorvane for Windows: the MinGW-w64 toolchain Qt was built with,
# and that Qt and libmodbus (QUORVANE_QT_PREFIX and
# QUORVANE_LIBMODBUS_PREFIX in the environment: scripts/windows-qt.sh and
# scripts/windows-libmodbus.sh print them) among the places packages are
# looked for.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
foreach(prefix QUORVANE_QT_PREFIX QUORVANE_LIBMODBUS_PREFIX)
  if(DEFINED ENV{${prefix}})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{${prefix}})
    list(APPEND CMAKE_PREFIX_PATH $ENV{${prefix}})
  endif()
endforeach()
