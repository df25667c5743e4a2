# The RTU link: CRC, settings, opening, the transactions against a peer the
# test plays, the libmodbus slave over socat, and real line timing.
quorvane_add_test(serial_crc_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_crc_test.cpp)
quorvane_add_test(serial_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_settings_test.cpp)
if(WIN32)
  # Why a COM port will not open: missing, taken, not a serial port.
  quorvane_add_test(serial_open_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_open_win_test.cpp)
else()
  # Why a port will not open, on real Linux devices, files and processes.
  quorvane_add_test(serial_open_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_open_test.cpp)
  # A driver that will not take a setting: the test's own driver takes the
  # place of the terminal calls at link time (a pty takes every setting).
  quorvane_add_test(serial_refused_settings_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_refused_settings_test.cpp)
endif()
quorvane_add_test(serial_transactions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_transactions_test.cpp)
quorvane_add_test(serial_slave_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_slave_test.cpp
  LABELS integration)
quorvane_add_test(serial_timing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_timing_test.cpp
  LABELS integration)
# The same link on a line with a virtual clock: the scripted line's serial
# device and clock take the place of the platform's at link time, so the
# test links the core library alone, and no test helper that would pull
# the real device in.
add_executable(serial_clock_test ${CMAKE_CURRENT_LIST_DIR}/serial_clock_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ScriptedSerialLine.cpp)
target_include_directories(serial_clock_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(serial_clock_test PRIVATE quorvane_core GTest::gtest GTest::gtest_main)
quorvane_link_in_order(serial_clock_test)
add_test(NAME serial_clock_test COMMAND serial_clock_test)
