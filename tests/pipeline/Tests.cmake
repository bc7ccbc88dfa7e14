# The preprocess stage's tests run it with the family's preprocess filter.
target_link_libraries(${target} PRIVATE vyr_filters)
# The page object read by a host written in C, against the public header.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/output/ImageDataFromC.c)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/pipeline/output/ImageDataFromC.c PROPERTIES
                            COMPILE_OPTIONS "-std=c11;-pedantic;-Werror")
