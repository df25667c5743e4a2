# RTU reads of SerialPort against libmodbus's own RTU client, through the
# timing relay to the test slave. Needs both, which are built with the tests.
if(TARGET modbus_test_slave AND TARGET timing_relay)
  add_executable(rtu_bench
    ${CMAKE_CURRENT_LIST_DIR}/rtu_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TestSlave.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/PtyPair.cpp)
  target_include_directories(rtu_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(rtu_bench PRIVATE
    QUORVANE_TEST_SLAVE="$<TARGET_FILE:modbus_test_slave>"
    QUORVANE_TIMING_RELAY="$<TARGET_FILE:timing_relay>")
  target_link_libraries(rtu_bench PRIVATE quorvane_core PkgConfig::MODBUS util)
  add_dependencies(rtu_bench modbus_test_slave timing_relay)
endif()
