# Qt stand-ins for the platform's GUI services.
if(QUORVANE_GUI)
  target_sources(quorvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QtMessageBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnsiText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComboBoxLook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BoldFace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonKeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AccessibleNames.cpp
  )
endif()
