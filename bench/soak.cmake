# A long run of the TCP poller against the libmodbus test slave, with the
# log on: memory at the start and the end, and the counters. Not a test.
# Needs the test slave, which is built with the tests.
if(TARGET modbus_test_slave)
  add_executable(soak_bench
    ${CMAKE_CURRENT_LIST_DIR}/soak_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TestSlave.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/FakeGuiThread.cpp)
  target_include_directories(soak_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(soak_bench PRIVATE
    QUORVANE_TEST_SLAVE="$<TARGET_FILE:modbus_test_slave>")
  target_link_libraries(soak_bench PRIVATE quorvane_core PkgConfig::MODBUS)
  set_target_properties(soak_bench PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  add_dependencies(soak_bench modbus_test_slave)
endif()
