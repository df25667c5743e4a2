target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GuiDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueuedGuiDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerThread.cpp
)
if(QUORVANE_GUI)
  target_sources(quorvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QtGuiDispatcher.cpp
  )
endif()
