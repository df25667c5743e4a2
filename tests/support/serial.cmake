# Serial lines for tests: socat pty pairs, a pty the test plays the peer on,
# and the timing relay (a line with real character timing).
add_executable(timing_relay ${CMAKE_CURRENT_LIST_DIR}/timing_relay.cpp)
target_link_libraries(timing_relay PRIVATE util)
set_target_properties(timing_relay PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

target_sources(quorvane_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PtyPair.cpp
)
target_link_libraries(quorvane_testsupport PUBLIC util)
target_compile_definitions(quorvane_testsupport PRIVATE
  QUORVANE_TIMING_RELAY="$<TARGET_FILE:timing_relay>")
add_dependencies(quorvane_testsupport timing_relay)
