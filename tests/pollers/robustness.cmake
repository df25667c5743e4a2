# Pollers against misbehaving slaves, dying lines and closing programs;
# writes that must arrive exactly once, in order.
quorvane_add_test(pollers_robustness_tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_tcp.cpp)
quorvane_add_test(pollers_robustness_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_serial.cpp)
quorvane_add_test(pollers_robustness_writes SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_writes.cpp)
