# TCP transactions against libmodbus's own client, on the same test slave.
# Needs the test slave, which is built with the tests.
if(TARGET modbus_test_slave)
  add_executable(tcp_bench
    ${CMAKE_CURRENT_LIST_DIR}/tcp_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TestSlave.cpp)
  target_include_directories(tcp_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(tcp_bench PRIVATE
    QUORVANE_TEST_SLAVE="$<TARGET_FILE:modbus_test_slave>")
  target_link_libraries(tcp_bench PRIVATE quorvane_core PkgConfig::MODBUS)
  add_dependencies(tcp_bench modbus_test_slave)
endif()
