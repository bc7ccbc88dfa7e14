# The scanner thread runs over the simulator, as over a host's scanner, in
# the Korrix object, and asks its question in the user interface's
# continue-scan box.
target_link_libraries(${target} PRIVATE scansim vyr_ui)
