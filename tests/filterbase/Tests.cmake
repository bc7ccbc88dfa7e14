# The detection steps are tried on the simulator's sheets, through the
# image-processing library and its test builds (tests/imageops/fixtures).
target_link_libraries(${target} PRIVATE scansim)
