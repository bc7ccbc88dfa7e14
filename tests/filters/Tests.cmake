# The filters' tests build raw sensor lines with the simulator's encoder.
target_link_libraries(${target} PRIVATE scansim)
# The page filter loads the JPEG codec library, or one of its test variants.
foreach(codec vyrjcodec vyrjcodec_fake vyrjcodec_half)
  add_dependencies(${target} ${codec})
endforeach()
