# Stream sockets: POSIX sockets or Winsock 2; why a connection failed, in
# words, for both.
if(WIN32)
  target_sources(quorvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TcpSocket_win.cpp)
  target_link_libraries(quorvane_core PUBLIC ws2_32)
else()
  target_sources(quorvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TcpSocket_posix.cpp)
endif()
target_sources(quorvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TcpConnectDiagnosis.cpp)
