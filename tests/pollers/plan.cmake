# read plan, write queue
quorvane_add_test(ReadPlanTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReadPlanTest.cpp)
quorvane_add_test(WriteQueueTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/WriteQueueTest.cpp LABELS tsan)
