# The message box recorder needs no Qt: core tests may use it as well.
target_sources(quorvane_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxRecorder.cpp
)
