# Serial lines for tests: socat pty pairs, a pty the test plays the peer on,
# and the timing relay (a line with real character timing).
if(NOT WIN32)
  quorvane_add_peer(timing_relay SOURCES ${CMAKE_CURRENT_LIST_DIR}/timing_relay.cpp LIBS util)
  target_link_libraries(quorvane_testsupport PUBLIC util)
endif()
target_sources(quorvane_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PtyPair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PtyPeer_${system}.cpp
)
target_compile_definitions(quorvane_testsupport PRIVATE QUORVANE_TIMING_RELAY="${timing_relay_path}")
