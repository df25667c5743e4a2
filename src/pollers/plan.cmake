# read plan, write queue
target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReadPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteQueue.cpp
)
