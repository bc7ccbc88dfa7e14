# Whole batches through the product as a driver loads it: the product, the
# vyrhost program and the run-time libraries are built beside the tests.
# The G4 pages are decoded with the library's line decoder, the JPEG pages
# with stb_image, and the own page files written with stb_image_write
# (header-only, the same on both builds; their warnings are not ours).
target_link_libraries(${target} PRIVATE scansim vyrhostlib vyr_pipeline)
target_include_directories(${target} SYSTEM PRIVATE /usr/include/stb)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/vyrhost/ImageFileWriters.cpp)
foreach(runtime vyrvs vyrhost vyrjournal vyrjcodec preflow vyrgate)
  if(TARGET ${runtime})
    add_dependencies(${target} ${runtime})
  endif()
endforeach()
# The cases run in shards side by side: natively each has a registry folder
# of its own, under Wine a prefix of its own (the product's program key and
# the log library's settings live in the one registry of a prefix).
# Natively seven: the longest cases (the 200-sheet bound, the 50-sheet
# duplex colour and G4 batches) then fall to different shards.
if(WIN32)
  vyr_shard_test(${target} 4)
else()
  vyr_shard_test(${target} 7)
endif()
# The barcode library without the one-pass question, named in a host's
# request to see the product search in two passes.
if(TARGET vyrcodes_codesnoonepass)
  add_dependencies(${target} vyrcodes_codesnoonepass)
endif()
