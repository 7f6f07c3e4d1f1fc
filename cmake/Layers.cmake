# One static library per layer, read from cmake/layers.txt. Sources are picked up by folder, so a new
# file needs no list edit.
#
# A library compiles against an include root of its own under the build tree that holds links to its own
# folders and to those of the libraries it may use, and nothing else: an include that runs the wrong way
# is a "file not found" at build time. Programs, tests and benchmarks sit on top and see the whole tree.

file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt layer_lines REGEX "^[a-z]")
set(STUNTS_LAYERS)
foreach(line ${layer_lines})
  if(NOT line MATCHES "^([a-z]+) *: *([a-z ]+[a-z]) *(<- *([a-z ]+))?$")
    message(FATAL_ERROR "cmake/layers.txt: cannot read the line '${line}'")
  endif()
  set(name ${CMAKE_MATCH_1})
  string(REPLACE " " ";" dirs "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_4}" uses)
  string(REPLACE " " ";" uses "${uses}")
  list(FILTER uses EXCLUDE REGEX "^$")
  set(LAYER_${name}_DIRS ${dirs})
  list(APPEND STUNTS_LAYERS ${name})

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(globs)
  set(visible ${dirs})
  foreach(u ${uses})
    if(NOT DEFINED LAYER_${u}_DIRS)
      message(FATAL_ERROR "cmake/layers.txt: '${name}' uses '${u}', which is not listed above it")
    endif()
    list(APPEND visible ${LAYER_${u}_DIRS})
  endforeach()
  foreach(d ${visible})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${d})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${d} ${root}/${d} SYMBOLIC)
    endif()
  endforeach()
  foreach(d ${dirs})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${globs})

  set(links)
  foreach(u ${uses})
    if(TARGET stunts_${u})
      list(APPEND links stunts_${u})
    endif()
  endforeach()
  if(name STREQUAL "engine")
    # libcurl is opened on the first request (engine/net/HttpClient.cpp), not linked: its headers only.
    list(APPEND links Threads::Threads SQLite::SQLite3 nlohmann_json::nlohmann_json glm::glm
         PkgConfig::BULLET ZLIB::ZLIB ${CMAKE_DL_LIBS})
  endif()

  if(srcs)
    add_library(stunts_${name} STATIC ${srcs})
    target_include_directories(stunts_${name} PRIVATE ${root})
    target_link_libraries(stunts_${name} PUBLIC ${links})
    if(name STREQUAL "engine")
      target_include_directories(stunts_engine PRIVATE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
  else()
    # A layer of headers only (or none yet) still links what it may use.
    add_library(stunts_${name} INTERFACE)
    target_link_libraries(stunts_${name} INTERFACE ${links})
  endif()
endforeach()
