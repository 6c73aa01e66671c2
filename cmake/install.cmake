# cmake --install: the command in bin/, the plug-in, the video and studio modules in lib/voxtera/ (where the
# installed command looks for it, relative to itself), the frei0r plug-ins in lib/frei0r-1/ (where
# frei0r hosts look; they find the plug-in relative to themselves), Voxtera.ofx.bundle in
# OFX/Plugins (/usr/OFX/Plugins with the prefix /usr) with the plug-in inside it, the looks in
# share/voxtera/presets, the documents and the example in share/doc/voxtera.
# cpack -G DEB packs the same tree, its dependencies worked out from the binaries.
include(GNUInstallDirs)
set(voxtera_docdir ${VOXTERA_INSTALL_DOCDIR})

install(TARGETS voxtera RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS voxtera_plugin LIBRARY DESTINATION ${VOXTERA_INSTALL_PLUGINDIR})
install(TARGETS voxtera_video_module LIBRARY DESTINATION ${VOXTERA_INSTALL_PLUGINDIR})
install(TARGETS voxtera_studio_module LIBRARY DESTINATION ${VOXTERA_INSTALL_PLUGINDIR})
if(TARGET voxtera_frei0r_filter)
  install(TARGETS voxtera_frei0r_filter voxtera_frei0r_driven LIBRARY DESTINATION ${VOXTERA_INSTALL_FREI0RDIR})
endif()
# The OpenFX bundle where hosts look (OpenFX hosts on Linux know only /usr/OFX/Plugins
# and OFX_PLUGIN_PATH: the prefix /usr, as the .deb has), the effect's plug-in inside it.
if(TARGET voxtera_openfx)
  set(ofx_contents ${VOXTERA_INSTALL_OFXDIR}/Voxtera.ofx.bundle/Contents/Linux-x86-64)
  install(TARGETS voxtera_openfx LIBRARY DESTINATION ${ofx_contents})
  install(TARGETS voxtera_plugin LIBRARY DESTINATION ${ofx_contents})
endif()
install(DIRECTORY presets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/voxtera/presets FILES_MATCHING PATTERN "*.json")
install(FILES README.md DESTINATION ${voxtera_docdir})
install(DIRECTORY docs DESTINATION ${voxtera_docdir})
# Each example with the footage it names, so the installed ones render and the
# installed studio opens example.json (VOXTERA_EXAMPLES_FROM_BIN).
install(FILES examples/README.md examples/example.json examples/dolly.json examples/photo.png examples/plate.png
        DESTINATION ${voxtera_docdir}/examples)
if(TARGET voxtera_example_sequence)
  install(FILES examples/spread.json DESTINATION ${voxtera_docdir}/examples)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/examples/sequence DESTINATION ${voxtera_docdir}/examples)
endif()

set(CPACK_PACKAGE_NAME voxtera)
set(CPACK_PACKAGE_VENDOR "Quellmark Media")
set(CPACK_PACKAGE_CONTACT "Voxtera developers <voxtera@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D point, sphere, surface and line looks from a picture's pixels, rendered from the command line")
set(CPACK_PACKAGE_DESCRIPTION "The Voxtera video-effect plug-in, a stand-in compositing host and the voxtera command that renders stills and composition files through it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
