# The scanner thread runs over the simulator, as over a host's scanner.
target_link_libraries(${target} PRIVATE scansim)
