# The Korrix object talks to the simulator, as it does to a host's scanner.
target_link_libraries(${target} PRIVATE scansim)
