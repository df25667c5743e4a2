# Serial lock files (made on Linux only).
if(NOT WIN32)
  quorvane_add_test(platform_serial_lock_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_lock_test.cpp)
endif()
