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
