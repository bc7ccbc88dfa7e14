# The preprocess stage's tests run it with the family's preprocess filter.
target_link_libraries(${target} PRIVATE vyr_filters)
