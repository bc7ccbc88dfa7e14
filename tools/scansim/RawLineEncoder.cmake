# The simulator's raw-line encoder as a library of its own, for the band
# filter's tests until the simulator's library carries it.
add_library(vyr_rawline STATIC ${CMAKE_CURRENT_LIST_DIR}/RawLineEncoder.cpp)
target_link_libraries(vyr_rawline PUBLIC vyr_options)
