# The filters' tests build raw sensor lines with the simulator's encoder.
target_link_libraries(${target} PRIVATE scansim)
# The page filter loads the JPEG codec library, or one of its test variants.
foreach(codec vyrjcodec vyrjcodec_fake vyrjcodec_half)
  add_dependencies(${target} ${codec})
endforeach()
# The page filter's barcode step watches the searches of a test build of
# the barcode library.
add_dependencies(${target} vyrcodes_codesnoonepass)
