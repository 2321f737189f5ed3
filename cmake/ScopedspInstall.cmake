# Installs the three libraries, their public headers and a CMake package, so that other projects
# can use them with find_package(scopedsp CONFIG REQUIRED) and the targets scopedsp::dsp,
# scopedsp::measure and scopedsp::io (and scopedsp::result, the header-only home of Result, which
# each of them links). Headers go under include/scopedsp/, which keeps the include
# lines "dsp/SignalDsp.h", "measure/WaveMeasure.h" and "io/Capture.h" the same inside and outside
# this repository. A static scopedsp::io built with libsndfile links it privately: the package
# finds libsndfile again through pkg-config, so its consumers get it on their link line.
# scopedsp::dsp starts threads when a plan is built on several (PlanThreads): it links
# Threads::Threads, which the package finds again with find_dependency(Threads).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SCOPEDSP_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/scopedsp)
set(SCOPEDSP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/scopedsp)

set_target_properties(scopedsp_result PROPERTIES EXPORT_NAME result)
set_target_properties(scopedsp_dsp PROPERTIES EXPORT_NAME dsp)
set_target_properties(scopedsp_measure PROPERTIES EXPORT_NAME measure)
set_target_properties(scopedsp_io PROPERTIES EXPORT_NAME io)
target_include_directories(scopedsp_result INTERFACE
                           $<INSTALL_INTERFACE:${SCOPEDSP_INSTALL_INCLUDEDIR}>)
foreach(library scopedsp_dsp scopedsp_measure scopedsp_io)
  target_include_directories(${library} PUBLIC $<INSTALL_INTERFACE:${SCOPEDSP_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS scopedsp_result scopedsp_dsp scopedsp_measure scopedsp_io
  EXPORT scopedspTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
)
# Only the public headers: each library keeps them, and nothing else, in its include/ folder.
install(DIRECTORY result/include/ dsp/include/ measure/include/ io/include/ DESTINATION ${SCOPEDSP_INSTALL_INCLUDEDIR})
install(TARGETS scopedsp-demo grafor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The measurement tool is built only where CLI11 and nlohmann-json are found.
if(TARGET scopedsp-measure)
  install(TARGETS scopedsp-measure RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT scopedspTargets
  NAMESPACE scopedsp::
  FILE scopedspTargets.cmake
  DESTINATION ${SCOPEDSP_INSTALL_CMAKEDIR}
)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/scopedspConfig.cmake.in
  ${PROJECT_BINARY_DIR}/scopedspConfig.cmake
  INSTALL_DESTINATION ${SCOPEDSP_INSTALL_CMAKEDIR}
)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/scopedspConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
)
install(FILES
  ${PROJECT_BINARY_DIR}/scopedspConfig.cmake
  ${PROJECT_BINARY_DIR}/scopedspConfigVersion.cmake
  DESTINATION ${SCOPEDSP_INSTALL_CMAKEDIR}
)
