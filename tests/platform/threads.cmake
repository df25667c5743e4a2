quorvane_add_test(platform_threads_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp LABELS tsan)
