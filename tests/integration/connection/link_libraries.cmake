# Makes TARGET a directory of symbolic links to every shared library in
# SOURCE except OMIT (and its versioned names).
file(REMOVE_RECURSE ${TARGET})
file(MAKE_DIRECTORY ${TARGET})
file(GLOB libraries ${SOURCE}/*.so ${SOURCE}/*.so.*)
foreach(library ${libraries})
  get_filename_component(name ${library} NAME)
  if(name STREQUAL OMIT OR name MATCHES "^${OMIT}\\.")
    continue()
  endif()
  file(CREATE_LINK ${library} ${TARGET}/${name} SYMBOLIC)
endforeach()
