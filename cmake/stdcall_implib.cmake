# Rewrites the import library of a 32-bit Windows DLL whose __stdcall exports
# carry undecorated names (ConInit), so that a caller compiled against the
# header, which names them decorated (_ConInit@8), links: each export's
# decorated name is read from the DLL's own symbol table, and dlltool makes an
# import library whose symbols keep the decoration while the names imported
# from the DLL drop it.
#   cmake -DNM=... -DDLLTOOL=... -DDLL=... -DIMPLIB=... -DEXPORTS="a;b;..." -P stdcall_implib.cmake
execute_process(COMMAND ${NM} --defined-only ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${DLL}")
endif()
get_filename_component(name ${DLL} NAME)
set(def "LIBRARY ${name}\nEXPORTS\n")
foreach(e ${EXPORTS})
  if(symbols MATCHES " T _${e}@([0-9]+)\n")
    string(APPEND def "  ${e}@${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "${DLL} has no __stdcall symbol for its export ${e}")
  endif()
endforeach()
get_filename_component(dir ${IMPLIB} DIRECTORY)
file(WRITE ${dir}/decorated.def "${def}")
execute_process(COMMAND ${DLLTOOL} --kill-at -d ${dir}/decorated.def -D ${name} -l ${IMPLIB}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not write ${IMPLIB}")
endif()
