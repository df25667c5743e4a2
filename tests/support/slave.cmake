# The libmodbus test slave, its launcher and the scripted fake TCP peer.
add_executable(modbus_test_slave ${CMAKE_CURRENT_LIST_DIR}/modbus_test_slave.cpp)
target_link_libraries(modbus_test_slave PRIVATE PkgConfig::MODBUS)
set_target_properties(modbus_test_slave PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

target_sources(quorvane_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TestSlave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeTcpPeer.cpp
)
target_compile_definitions(quorvane_testsupport PRIVATE
  QUORVANE_TEST_SLAVE="$<TARGET_FILE:modbus_test_slave>")
add_dependencies(quorvane_testsupport modbus_test_slave)

# The slave is a peer, not code under test: build it without sanitizers, so
# that a TSan build does not delay its signal handling.
if(QUORVANE_SANITIZE)
  target_compile_options(modbus_test_slave PRIVATE -fno-sanitize=all)
  target_link_options(modbus_test_slave PRIVATE -fno-sanitize=all)
endif()
