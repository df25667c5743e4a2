# Pollers against misbehaving slaves, dying lines and closing programs;
# writes that must arrive exactly once, in order. Quick under TSan too.
quorvane_add_test(pollers_robustness_tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_tcp.cpp LABELS tsan)
quorvane_add_test(pollers_robustness_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_serial.cpp LABELS tsan)
quorvane_add_test(pollers_robustness_writes SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_writes.cpp LABELS tsan)
