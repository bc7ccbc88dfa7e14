# The light-curve tests build their cache files with the simulator's table writer.
target_link_libraries(${target} PRIVATE scansim)
