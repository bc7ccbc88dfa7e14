# The controller reads the panel of a scanner object over the simulator.
target_link_libraries(${target} PRIVATE scansim)
# On Windows the dialogs are made from the templates of the module that
# runs them: the test program takes the resource object itself (the folder
# archive's copy reaches only the product, which links it whole).
if(WIN32)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/ui/vyrvs.rc)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/ui/vyrvs.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/ui/ZoomIn.ico ${PROJECT_SOURCE_DIR}/src/ui/ZoomOut.ico)
  target_link_libraries(${target} PRIVATE gdi32)
endif()
# The control library exports no name (its interface is its window class
# and messages); the same reading finds the product's exports, so the check
# is seen to read an export table.
if(WIN32 AND TARGET vyrwidgets)
  find_program(VYR_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump REQUIRED)
  add_test(NAME vyrwidgets_exports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VYR_OBJDUMP} -DLIBRARY=$<TARGET_FILE:vyrwidgets> -DEXPECTED=
                   -P ${CMAKE_CURRENT_LIST_DIR}/ExportTableCheck.cmake)
  add_test(NAME vyrvs_exports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VYR_OBJDUMP} -DLIBRARY=$<TARGET_FILE:vyrvs>
                   -DEXPECTED=ExecWrite,GetImageData,SetDriverInformation
                   -P ${CMAKE_CURRENT_LIST_DIR}/ExportTableCheck.cmake)
endif()
