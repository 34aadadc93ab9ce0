# Precompiled headers for what nearly every file of a kind includes: GoogleTest and GoogleMock
# in every test program, Qt Widgets in the window libraries and their tests. Each set is
# compiled once per build folder by a host target and reused by the others
# (target_precompile_headers(... REUSE_FROM ...)), which needs the same compile flags on both
# sides: the hosts are position-independent objects, so every test program compiles with -fPIC
# (the window tests already did, as Qt asks it of everything that uses it).

set(CVD_PCH_STD <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <set> <sstream> <string> <thread> <vector>)
set(CVD_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(CVD_PCH_QT <QApplication> <QDialog> <QWidget> <QLabel> <QLineEdit> <QPushButton>
    <QCheckBox> <QComboBox> <QRadioButton> <QGroupBox> <QHeaderView> <QTreeView> <QTreeWidget>
    <QListWidget> <QMainWindow> <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QStatusBar>
    <QToolBar> <QAbstractTableModel> <QKeyEvent> <QMouseEvent> <QTimer>)

set(CVD_PCH_HOST_SOURCE "${CMAKE_CURRENT_LIST_DIR}/pch/pch_host.cpp")

function(cvd_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  add_library(${name} OBJECT "${CVD_PCH_HOST_SOURCE}")
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

cvd_pch_host(cvd_pch_test HEADERS ${CVD_PCH_GTEST} ${CVD_PCH_STD}
             LIBS GTest::gtest GTest::gmock OPTIONS ${CVD_TEST_SOURCE_OPTIONS})
cvd_pch_host(cvd_pch_window_test HEADERS ${CVD_PCH_GTEST} ${CVD_PCH_STD} ${CVD_PCH_QT}
             LIBS GTest::gtest GTest::gmock Qt6::Widgets OPTIONS ${CVD_TEST_SOURCE_OPTIONS})
cvd_pch_host(cvd_pch_window HEADERS ${CVD_PCH_STD} ${CVD_PCH_QT} LIBS Qt6::Widgets)

# A test program: the window tests (those with the offscreen main) take the set with Qt. Its
# sources compile at the tests' level (CVD_TEST_SOURCE_OPTIONS, cmake/CvdToolchain.cmake).
function(cvd_precompile_test target window)
  target_compile_options(${target} PRIVATE -fPIC ${CVD_TEST_SOURCE_OPTIONS})
  if(window)
    target_precompile_headers(${target} REUSE_FROM cvd_pch_window_test)
  else()
    target_precompile_headers(${target} REUSE_FROM cvd_pch_test)
  endif()
endfunction()

# Every library of the tree that runs moc (the window libraries) takes the Qt set; called once
# the whole tree is known.
function(cvd_precompile_windows dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(automoc AND NOT reuse AND NOT own AND type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      target_precompile_headers(${target} REUSE_FROM cvd_pch_window)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    cvd_precompile_windows("${sub}")
  endforeach()
endfunction()
