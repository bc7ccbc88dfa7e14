# The image-operation tests load the JPEG codec library built beside them and
# compare the codecs with independent ones: libtiff and libjpeg-turbo on
# Linux, stb_image and stb_image_write on Windows.
if(TARGET vyrjcodec)
  add_dependencies(${target} vyrjcodec)
endif()
if(WIN32)
  # Header-only; its own warnings are not ours.
  target_include_directories(${target} SYSTEM PRIVATE /usr/include/stb)
  target_link_libraries(${target} PRIVATE ole32)
else()
  find_package(TIFF REQUIRED)
  find_package(JPEG REQUIRED)
  target_link_libraries(${target} PRIVATE TIFF::TIFF JPEG::JPEG)
  target_compile_definitions(${target} PRIVATE VYR_TEST_HAVE_LIBTIFF VYR_TEST_HAVE_LIBJPEG)
endif()
# The image-processing wrappers and their library are tried on the
# simulator's sheets.
target_link_libraries(${target} PRIVATE scansim)
# The fast kernels of the colour scan, the local thresholds, the paper's
# level and the barcode library's line reader are checked against their
# plain reference loops, from the libraries' own sources.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/vyrpix/ColourScan.cpp
                                 ${PROJECT_SOURCE_DIR}/runtime/vyrpix/LocalThreshold.cpp
                                 ${PROJECT_SOURCE_DIR}/runtime/vyrpix/PaperLevel.cpp
                                 ${PROJECT_SOURCE_DIR}/runtime/vyrcodes/PageLines.cpp)
# The full-colour drop's line kernel, against its plain loop.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/vyrpix/ColorDropKernel.cpp)
# The page detectors' libraries are compared, natively, with independent
# readers: zxing-cpp for barcodes, leptonica for text orientation.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
  pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
  target_link_libraries(${target} PRIVATE PkgConfig::ZXING PkgConfig::LEPTONICA)
  target_compile_definitions(${target} PRIVATE VYR_TEST_HAVE_ZXING VYR_TEST_HAVE_LEPTONICA)
endif()
# Natively the cases run in shards side by side: the unload and short-build
# cases load the library thousands of times.
if(NOT WIN32)
  vyr_shard_test(${target} 4)
endif()
# The text reader's lock is tried from a second process, the lock tests'
# probe program.
add_dependencies(${target} gate_probe)
# The table-binarisation library's fast loop against its plain one.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/lutbin/TableBinarize.cpp)
