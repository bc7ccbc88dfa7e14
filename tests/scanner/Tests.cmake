# The scanner's classes talk to the simulator, as they do to a host's scanner.
target_link_libraries(${target} PRIVATE scansim)
