# Qt resource files, compiled by rcc through the build folder's cvd-rcc (cmake/rcc-reproducible:
# the same source in every clone, so the compiler cache takes it) by a rule of the tree's own.
# CMake's AUTORCC writes the checkout's path into its rules unquoted, so a checkout path holding
# an apostrophe broke them; this rule quotes every argument (VERBATIM).
set(CVD_RCC ${PROJECT_BINARY_DIR}/cvd-rcc)
get_target_property(rcc Qt6::rcc LOCATION)
string(REPLACE "'" "'\\''" rcc "${rcc}")
string(REPLACE "'" "'\\''" source "${PROJECT_SOURCE_DIR}")
file(CONFIGURE OUTPUT ${CVD_RCC}
     CONTENT "#!/bin/sh\nexec '${source}/cmake/rcc-reproducible' '${rcc}' '${source}' \"$@\"\n")
file(CHMOD ${CVD_RCC} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

# cvd_add_resources(TARGET QRC...): compiles each resource file into TARGET as qrc_<name>.cpp,
# initialised by Q_INIT_RESOURCE(<name>), <name> being the file's name without .qrc. rcc names
# the files the resource file lists in a depfile, so a changed picture compiles it again. The
# rule belongs to a target of its own (TARGET_<name>_qrc) as well, which depends on nothing:
# rcc does not wait for the libraries TARGET links.
function(cvd_add_resources target)
  foreach(qrc IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH qrc BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    cmake_path(GET qrc STEM name)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp")
    add_custom_command(OUTPUT "${out}"
      COMMAND "${CVD_RCC}" --name "${name}" --depfile "${out}.d" -o "${out}" "${qrc}"
      DEPENDS "${qrc}" "${PROJECT_SOURCE_DIR}/cmake/rcc-reproducible"
      DEPFILE "${out}.d"
      COMMENT "Compiling the resources of ${name}.qrc"
      VERBATIM)
    add_custom_target(${target}_${name}_qrc DEPENDS "${out}")
    add_dependencies(${target} ${target}_${name}_qrc)
    target_sources(${target} PRIVATE "${out}")
  endforeach()
endfunction()
