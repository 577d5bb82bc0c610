# Two Debian packages made by cpack (scripts/package.sh): "zenlark", the desktop
# host with its desktop entry and icons, and "zenlark-gateway", the Gateway as a
# systemd service under its own user. Dependencies come from the shared
# libraries each program links (dpkg-shlibdeps).
# scripts/package.sh builds the packaged programs itself; without this, cpack's
# install step would first build every target, the test programs included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(package_files ${CMAKE_BINARY_DIR}/package-files)

# The icon's one source is the SVG; the PNG sizes are made from it. 128 at
# double density is the 256 image.
set(icon_source ${CMAKE_SOURCE_DIR}/assets/icons/zenlark.svg)
set(icon_pngs)
foreach(size 32 128 256)
  set(png ${package_files}/icons/zenlark-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}/icons
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${icon_source} -o ${png}
    DEPENDS ${icon_source}
    COMMENT "Drawing the ${size} px icon")
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(zenlark-icons ALL DEPENDS ${icon_pngs})
install(FILES ${package_files}/icons/zenlark-32.png DESTINATION share/icons/hicolor/32x32/apps
        RENAME zenlark.png COMPONENT host)
install(FILES ${package_files}/icons/zenlark-128.png DESTINATION share/icons/hicolor/128x128/apps
        RENAME zenlark.png COMPONENT host)
install(FILES ${package_files}/icons/zenlark-256.png
        DESTINATION share/icons/hicolor/128x128@2/apps RENAME zenlark.png COMPONENT host)
install(FILES ${package_files}/icons/zenlark-256.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME zenlark.png COMPONENT host)
install(FILES ${icon_source} DESTINATION share/icons/hicolor/scalable/apps COMPONENT host)
install(TARGETS zenlark RUNTIME DESTINATION bin COMPONENT host)
install(FILES ${packaging}/host/zenlark.desktop DESTINATION share/applications COMPONENT host)

install(TARGETS zenlark-gateway RUNTIME DESTINATION bin COMPONENT gateway)
install(FILES ${packaging}/gateway/zenlark-gateway.service DESTINATION /lib/systemd/system
        COMPONENT gateway)
install(FILES ${packaging}/gateway/settings.json ${packaging}/gateway/gateway.env
        DESTINATION /etc/zenlark-gateway COMPONENT gateway)
install(FILES ${CMAKE_SOURCE_DIR}/docs/gateway.md DESTINATION share/doc/zenlark-gateway
        RENAME README COMPONENT gateway)

# Debian wants a copyright file and a compressed changelog in each package's
# doc folder (changelog.gz: these are native packages, with no Debian revision).
foreach(component host gateway)
  set(package zenlark)
  if(component STREQUAL gateway)
    set(package zenlark-gateway)
  endif()
  configure_file(${packaging}/changelog ${package_files}/${package}/changelog @ONLY)
  execute_process(COMMAND ${GZIP} -9nc ${package_files}/${package}/changelog
                  OUTPUT_FILE ${package_files}/${package}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${packaging}/copyright ${package_files}/${package}/changelog.gz
          DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Mossgate)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL host gateway)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(ZENLARK_PACKAGE_MAINTAINER "Mossgate <packages@mossgate.com>" CACHE STRING
    "The Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZENLARK_PACKAGE_MAINTAINER})

set(CPACK_DEBIAN_HOST_PACKAGE_NAME zenlark)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_HOST_DESCRIPTION "AI workbench for information workers
Zenlark is a desktop workbench: chat with language models through your
company's Gateway, give the model tools by running local MCP servers, and
manage skills, background assistants and automations.")

set(CPACK_DEBIAN_GATEWAY_PACKAGE_NAME zenlark-gateway)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_DEPENDS adduser)
set(CPACK_COMPONENT_GATEWAY_DESCRIPTION "Gateway service for the Zenlark AI workbench
The Zenlark Gateway routes chat to model providers, keeps tenants, keys,
libraries and runs in SQLite, and runs assistants, automations and
workflows. It runs as the zenlark-gateway service on 127.0.0.1:8787 with its
data under /var/lib/zenlark-gateway and its settings under
/etc/zenlark-gateway.")
set(CPACK_DEBIAN_GATEWAY_PACKAGE_CONTROL_EXTRA
    ${packaging}/gateway/conffiles ${packaging}/gateway/postinst ${packaging}/gateway/prerm
    ${packaging}/gateway/postrm)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
