target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PollerThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Serialthread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tcpthread.cpp
)
