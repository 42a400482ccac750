# A part's sources: its folder's .cpp files and, on Windows, its windows/
# folder's in place of those that match `windows_exclude`.
function(quorvox_part_sources out dir windows_exclude)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "${windows_exclude}")
    file(GLOB windows_sources CONFIGURE_DEPENDS ${dir}/windows/*.cpp)
    list(APPEND sources ${windows_sources})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
