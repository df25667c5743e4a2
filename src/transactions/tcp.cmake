target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Tcpclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TcpTransactionIds.cpp
)
