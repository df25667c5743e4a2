target_sources(quorvane_testsupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FakeGuiThread.cpp)
