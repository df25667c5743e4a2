quorvane_add_test(pollers_poller_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/poller_test.cpp LABELS tsan)
