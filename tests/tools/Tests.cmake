# The tools and the product as a host sees it: the product and the vyrhost
# program are built beside the tests, which load and start them by file name.
target_link_libraries(${target} PRIVATE scansim vyrhostlib)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/product/PublicHeaderBinding.c
                               ${CMAKE_CURRENT_SOURCE_DIR}/tools/product/ImageApiBinding.c)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tools/product/PublicHeaderBinding.c
                            ${CMAKE_CURRENT_SOURCE_DIR}/tools/product/ImageApiBinding.c PROPERTIES
                            COMPILE_OPTIONS "-std=c11;-pedantic;-Werror")
add_dependencies(${target} vyrvs vyrhost vyrjournal)
# The export lists the product is built from, beside the tests.
configure_file(${PROJECT_SOURCE_DIR}/src/vyrvs.def ${CMAKE_BINARY_DIR}/bin/test-data/vyrvs.def COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/vyrvs.map ${CMAKE_BINARY_DIR}/bin/test-data/vyrvs.map COPYONLY)
# The tests set the log library's settings and the product's program key:
# natively they run alone; under Wine, where those live in the registry
# every program of a prefix shares, in a prefix of their own.
if(WIN32)
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "VYR_WINE_OWN_PREFIX=${target}")
else()
  set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
endif()
# The page files the host double writes are read back with libtiff where it
# is packaged (Linux).
if(NOT WIN32)
  find_package(TIFF REQUIRED)
  target_link_libraries(${target} PRIVATE TIFF::TIFF)
  target_compile_definitions(${target} PRIVATE VYR_TEST_HAVE_LIBTIFF)
endif()
# The image files the own-sheet tests read are written with stb_image_write
# (header-only, the same on both builds; its warnings are not ours).
target_include_directories(${target} SYSTEM PRIVATE /usr/include/stb)
