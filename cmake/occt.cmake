# Open CASCADE, a kernel no one here wrote, serves only as an outside check and a timing reference:
# programs of their own link it, and nothing of norve does. Its libraries are found one by one
# rather than through its CMake package, whose targets also ask for the development files of every
# library it was built with.

# Sets NORVE_OCCT_FOUND and, when found, NORVE_OCCT_INCLUDE and `out` (the libraries named, in
# the order given) in the caller's scope.
function(norve_find_occt out)
  find_path(NORVE_OCCT_INCLUDE Standard_Version.hxx PATH_SUFFIXES opencascade)
  set(found ON)
  if(NOT NORVE_OCCT_INCLUDE)
    set(found OFF)
  endif()
  set(libraries "")
  foreach(lib IN LISTS ARGN)
    find_library(NORVE_OCCT_${lib} ${lib})
    if(NOT NORVE_OCCT_${lib})
      set(found OFF)
    endif()
    list(APPEND libraries ${NORVE_OCCT_${lib}})
  endforeach()
  set(NORVE_OCCT_FOUND ${found} PARENT_SCOPE)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
