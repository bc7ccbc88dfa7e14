# The controller reads the panel of a scanner object over the simulator.
target_link_libraries(${target} PRIVATE scansim)
