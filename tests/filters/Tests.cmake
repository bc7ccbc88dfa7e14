# The filters' tests build raw sensor lines with the simulator's encoder.
target_link_libraries(${target} PRIVATE scansim)
