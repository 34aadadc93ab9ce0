# Unity builds: each target's C++ sources compile in batches of CVD_UNITY_BATCH_SIZE, a batch
# being one file that includes its sources, so the headers they share are parsed and their
# templates compiled once per batch. CMake's own unity build (before 4.0) includes each source
# by its absolute path; a clone in another folder then compiles other text and misses the
# compiler cache, which CI's fresh clones rely on. These batches include their sources by a
# path relative to the batch file, the same in every clone that keeps its build folder inside.
#
# Left out of the batches, as CMake leaves them: a target whose UNITY_BUILD property is set
# false, a source with SKIP_UNITY_BUILD_INCLUSION or a compile setting of its own, generated
# sources (Qt's among them), and targets of a single source. A source two targets of one
# folder share is batched in both or in neither: leave such a target out as a whole only when
# the other is left out too.

function(cvd_unity_batch_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity STREQUAL "unity-NOTFOUND" AND NOT unity)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  get_property(marked GLOBAL PROPERTY CVD_UNITY_MARKED)

  set(batched)
  set(kept)
  foreach(source IN LISTS sources)
    set(path "${source}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${path}")
    endif()
    set(alone FALSE)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "\\$<"
       OR path MATCHES "^${CMAKE_BINARY_DIR}/")
      set(alone TRUE)
    else()
      foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY COMPILE_OPTIONS
                       COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
        # A source that another target of the folder has batched already is header-only now
        # by our own hand; it goes into this target's batches as well.
        if(value AND property STREQUAL "HEADER_FILE_ONLY" AND "${source_dir}|${path}" IN_LIST marked)
          set(value FALSE)
        endif()
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
    endif()
    if(alone)
      list(APPEND kept "${source}")
    else()
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  set(batch_dir "${binary_dir}/${target}.unity")
  set(batch_files)
  set(index 0)
  set(text "")
  set(in_batch 0)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative "${batch_dir}" "${path}")
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL CVD_UNITY_BATCH_SIZE)
      cvd_unity_write_batch("${batch_dir}/batch_${index}.cpp" "${text}")
      list(APPEND batch_files "${batch_dir}/batch_${index}.cpp")
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    cvd_unity_write_batch("${batch_dir}/batch_${index}.cpp" "${text}")
    list(APPEND batch_files "${batch_dir}/batch_${index}.cpp")
  endif()
  # The batched sources stay in the target (Qt's moc finds a class's header through its
  # source) but are no longer compiled on their own.
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target}
                              PROPERTIES HEADER_FILE_ONLY ON)
  foreach(path IN LISTS batched)
    set_property(GLOBAL APPEND PROPERTY CVD_UNITY_MARKED "${source_dir}|${path}")
  endforeach()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

# Rewritten only when its text changes, so a new configure run compiles nothing again.
function(cvd_unity_write_batch file text)
  set(text "/* Generated at configure time: one unity batch. */\n${text}")
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()

# Every target of the tree; called once the whole tree is known.
function(cvd_unity_batches dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    cvd_unity_batch_target(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    cvd_unity_batches("${sub}")
  endforeach()
endfunction()
