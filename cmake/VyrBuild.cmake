# Shared compile settings and the helpers that turn folders into targets.

add_library(vyr_options INTERFACE)
target_include_directories(vyr_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include
                                                 ${PROJECT_SOURCE_DIR})
# Warnings are errors, so a new one is seen when it is written.
# (C and C++ alone: the resource compiler takes none of them.)
target_compile_options(vyr_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wno-unused-parameter -Werror>)
if(WIN32)
  # C99 printf rules for the log's formatting on the Windows C runtime.
  target_compile_definitions(vyr_options INTERFACE __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX
                                                   _WIN32_WINNT=0x0601)
  target_link_options(vyr_options INTERFACE -static-libgcc -static-libstdc++ -static)
else()
  target_link_libraries(vyr_options INTERFACE ${CMAKE_DL_LIBS} pthread)
endif()
if(VYR_SANITIZE)
  target_compile_options(vyr_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(vyr_options INTERFACE -fsanitize=address,undefined)
endif()
if(VYR_TSAN)
  # Its reports name functions, files and lines, which line tables alone
  # (-g1) give: the build keeps to a fraction of the disk full debug
  # information takes.
  target_compile_options(vyr_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -g1)
  target_link_options(vyr_options INTERFACE -fsanitize=thread)
endif()

# The static library of one folder under src/: every .cpp in it and in its
# topic sub-folders. The module entry point (platform/entry/) is left out: it
# is compiled into the product alone. A folder without sources yet gives an
# interface library, so its users link as usual.
function(vyr_add_folder_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/platform/entry/")
  set(target vyr_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC vyr_options ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vyr_options ${ARG_DEPENDS})
  endif()
endfunction()

# A run-time library: runtime/<name>/*.cpp built as <name>.dll or
# lib<name>.so, with nothing beside it but the platform layer. On POSIX the
# version script runtime/<name>/<name>.map names the entry points, the only
# symbols the library exports.
function(vyr_add_runtime_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PRIVATE vyr_platform vyr_options)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
  else()
    # Export the entry points alone: neither the platform layer linked into
    # it nor the standard library's template symbols, whose GNU-unique ones
    # would keep the library loaded for good after its last dlclose.
    set(map ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${name}.map)
    if(NOT EXISTS ${map})
      message(FATAL_ERROR "runtime/${name} has no version script ${name}.map")
    endif()
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${map})
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  endif()
endfunction()
