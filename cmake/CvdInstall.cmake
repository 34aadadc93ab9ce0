# The installed suite. `cmake --install build --prefix P` (default /opt/halcyra) lays out:
#   P/bin               every program: the one program folder, which KxInstallPath and
#                       LocalRootDir name once scripts/install has set the machine up; the help
#                       pages are there too (as links), where the programs look for them
#   P/lib               the shared libraries; programs find them through RUNPATH $ORIGIN/../lib,
#                       libraries each other through $ORIGIN
#   P/share/halcyra     help pages, the base MIB modules mosy reads (mibs), the Java classes of
#                       the radio API, the templates of the menu entries and of the boot unit,
#                       and install-manifest.txt, the list of every file installed, which the
#                       uninstall program removes
#   P/share/icons/hicolor   the menu icons
# Machine state (registry, services, database) stays outside, in CVD_ROOT (/var/lib/cvd).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/halcyra CACHE PATH "Folder the suite is installed in" FORCE)
endif()

add_subdirectory(packaging)

# What P/bin and P/lib hold (the tests of the installation build them all first).
set(CVD_INSTALLED_PROGRAMS KxConsole oidscope mosy cvdConsole cvdExplorer cvdSupport zarntftp
    zarntftpd Zarnox_Installer ZarnNetMon ZarnBrivoltPDC Zarncmd procwarden sinkhost bqvshell
    cvddb-create reg kxsc netsend snmpprobe halcyra-uninstall halcyra-help)
set(CVD_INSTALLED_LIBRARIES trapsink oidforge cvdMail cvdExIm cvdUtil KxsIns KxvIns ZarnServerApi)

function(cvd_install_rules)
  set(programs ${CVD_INSTALLED_PROGRAMS})
  set(libraries ${CVD_INSTALLED_LIBRARIES})
  set_target_properties(${programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  # Stripped, with --strip or without: the plain build's debug information names the build
  # folder (cmake/CvdToolchain.cmake), and its .dwo files stay in the build anyway. One strip
  # for all of them once they are copied (cmake's own --strip starts strip for each file). The
  # copy that only lists what the install writes (scripts/install's, into a stage of its own, run
  # with -DCVD_INSTALL_LISTING=ON) leaves them as they are: strip names no file. A strip that
  # fails fails the copy.
  install(CODE "set(CMAKE_INSTALL_DO_STRIP FALSE)")
  install(TARGETS ${programs} RUNTIME DESTINATION bin)
  install(TARGETS ${libraries} LIBRARY DESTINATION lib)
  set(stripped)
  foreach(target IN LISTS programs)
    string(APPEND stripped " \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>\"")
  endforeach()
  foreach(target IN LISTS libraries)
    string(APPEND stripped " \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/$<TARGET_FILE_NAME:${target}>\"")
  endforeach()
  if(CMAKE_STRIP)
    install(CODE "
      if(NOT CVD_INSTALL_LISTING)
        execute_process(COMMAND \"${CMAKE_STRIP}\"${stripped} COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()

  set(data share/halcyra)
  # Help pages: the file in share, a link beside the programs, which open the page of their
  # own folder.
  set(pages console/shell/kxconsole-help.html suite/console/cvdHelp.htm
      suite/support/cvd-support.htm tftp/window/zarntftp.htm)
  foreach(page IN LISTS pages)
    get_filename_component(name ${page} NAME)
    install(FILES ${CMAKE_SOURCE_DIR}/${page} DESTINATION ${data}/help)
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${name}\")
      file(CREATE_LINK ../${data}/help/${name} \"\${link}\" SYMBOLIC)
      message(STATUS \"Installing: \${link}\")
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
  endforeach()

  file(GLOB base_modules ${CVD_IETF_MIB_DIR}/*.mib)
  if(NOT base_modules)
    message(WARNING "No IETF base MIB modules in ${CVD_IETF_MIB_DIR}: run scripts/install-deps")
  endif()
  install(FILES ${base_modules} DESTINATION ${data}/mibs)
  if(TARGET ZarnSnmpApiJar)
    install_jar(ZarnSnmpApiJar DESTINATION ${data}/java)
  endif()
  install(DIRECTORY ${CMAKE_BINARY_DIR}/packaging/icons/hicolor DESTINATION share/icons)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/menu/ DESTINATION ${data}/menu)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/halcyra.service.in DESTINATION ${data})
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/VERSION CONTENT "${CVD_FILE_VERSION}\n")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/VERSION DESTINATION ${data})

  # Last: the list of everything installed, itself included, for the uninstall program.
  install(CODE "
    set(record \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${data}/install-manifest.txt\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${record}\")
    list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
    string(REPLACE \";\" \"\\n\" lines \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
    file(WRITE \"\${record}\" \"\${lines}\\n\")
    message(STATUS \"Installing: \${record}\")")
endfunction()
cmake_language(DEFER CALL cvd_install_rules)
