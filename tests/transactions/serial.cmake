# The RTU link: CRC, settings, opening, the transactions against a peer the
# test plays, the libmodbus slave over socat, and real line timing.
quorvane_add_test(serial_crc_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_crc_test.cpp)
quorvane_add_test(serial_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_settings_test.cpp)
quorvane_add_test(serial_open_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_open_test.cpp)
quorvane_add_test(serial_transactions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_transactions_test.cpp)
quorvane_add_test(serial_slave_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_slave_test.cpp
  LABELS integration)
quorvane_add_test(serial_timing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_timing_test.cpp
  LABELS integration)
