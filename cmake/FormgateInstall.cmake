# What `cmake --install` puts where, in the file system hierarchy's layout (with the prefix /usr,
# as Debian's package uses it, the settings go to /etc and the variable data to /var):
#   lib/cgi-bin/formgate            the CGI program, where Debian's web servers run CGI programs
#   lib/formgate/*.so               the modules it opens on first use (not in cgi-bin, where a web
#                                   server would run every file as a program)
#   sbin/formgatectl, bin/cabtool   the administration program and the cabinet tool
#   lib/formgate/setup, sbin/setup  the installer beside its two cabinets, and a link to it
#   share/formgate/templates/       the answer-page templates (TEMPLATE_DIR), samples/ the forms
#   /etc/formgate/QUILPT.ini        the settings, and the link /etc/QUILPT.ini that formgate finds
#   /var/log/formgate/, /var/spool/formgate/tmp/   the log and the temporary files
#   /var/lib/formgate/              the receipt counter (ReceiptCounterFile) and the submission store
#                                   (Store=sqlite:.../submissions.sqlite)
#   /var/spool/formgate/queue/      the spool (SpoolDir), and the systemd units that run it
# Owners and modes for the web server's user are the package's business (docs/package.md).
include(GNUInstallDirs)

set(FG_CGI_DIR ${CMAKE_INSTALL_PREFIX}/lib/cgi-bin)
set(FG_PKG_LIB_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/formgate)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(FG_PKG_LIB_DIR /usr/lib/formgate)  # not multiarch: a private directory of programs
endif()
set(FG_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/formgate)
set(FG_CONFIG_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/formgate)
set(FG_LOG_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/log/formgate)
set(FG_SPOOL_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/spool/formgate)
set(FG_TEMP_DIR ${FG_SPOOL_DIR}/tmp)
set(FG_QUEUE_DIR ${FG_SPOOL_DIR}/queue)
set(FG_STATE_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/formgate)
set(FG_SYSTEMD_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(FG_SYSTEMD_DIR /lib/systemd/system)  # where Debian 12 keeps the units of its packages
endif()
set(payload ${CMAKE_SOURCE_DIR}/setup/payload)
set(man ${CMAKE_SOURCE_DIR}/docs/man)

# Everything the install rules copy, so that a packager can build just that.
add_custom_target(fg_installables)

if(TARGET formgate)
  install(TARGETS formgate RUNTIME DESTINATION ${FG_CGI_DIR})
  install(DIRECTORY ${payload}/main/Harlon/Templates/ DESTINATION ${FG_DATA_DIR}/templates)
  install(DIRECTORY ${payload}/samples/ DESTINATION ${FG_DATA_DIR}/samples)
  install(FILES ${man}/formgate.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/install/QUILPT.ini.in ${CMAKE_BINARY_DIR}/install/QUILPT.ini @ONLY)
  # An installation over an existing one keeps the owner's settings (and the receipt counter).
  install(CODE "if(EXISTS \"\$ENV{DESTDIR}${FG_CONFIG_DIR}/QUILPT.ini\")
  message(STATUS \"Kept: \$ENV{DESTDIR}${FG_CONFIG_DIR}/QUILPT.ini\")
else()
  file(INSTALL ${CMAKE_BINARY_DIR}/install/QUILPT.ini DESTINATION ${FG_CONFIG_DIR})  # DESTDIR added by INSTALL
endif()")
  # The search for the settings looks into /etc itself, not into /etc/formgate: a link leads there.
  install(CODE "file(CREATE_LINK formgate/QUILPT.ini \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_SYSCONFDIR}/QUILPT.ini\" SYMBOLIC)")
  install(DIRECTORY DESTINATION ${FG_LOG_DIR})
  install(DIRECTORY DESTINATION ${FG_TEMP_DIR})
  install(DIRECTORY DESTINATION ${FG_STATE_DIR})
  add_dependencies(fg_installables formgate)
endif()

# formgate finds its modules next to itself or in the package's directory, by a path relative to
# its own, so that an installed tree unpacked elsewhere (a package test) still finds them.
get_property(fg_modules GLOBAL PROPERTY FG_MODULES)
file(RELATIVE_PATH fg_module_dir_from_program ${FG_CGI_DIR} ${FG_PKG_LIB_DIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/module_directories.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/platform
  PROPERTIES COMPILE_DEFINITIONS FG_MODULE_DIR_FROM_PROGRAM="${fg_module_dir_from_program}")
foreach(module ${fg_modules})
  install(TARGETS ${module} LIBRARY DESTINATION ${FG_PKG_LIB_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  add_dependencies(fg_installables ${module})
endforeach()

if(TARGET formgatectl)
  install(TARGETS formgatectl RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
  install(FILES ${man}/formgatectl.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
  # The spool that formgatectl queue works, the service that delivers it (queue serve) and the
  # timer that runs queue run instead; the owner enables one of them.
  install(DIRECTORY DESTINATION ${FG_QUEUE_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/systemd/formgate-queue.service
    ${CMAKE_SOURCE_DIR}/docs/systemd/formgate-queue-run.service ${CMAKE_SOURCE_DIR}/docs/systemd/formgate-queue.timer
    DESTINATION ${FG_SYSTEMD_DIR})
  add_dependencies(fg_installables formgatectl)
endif()

if(TARGET cabtool)
  install(TARGETS cabtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${man}/cabtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  add_dependencies(fg_installables cabtool)
endif()

if(TARGET setup AND TARGET setup_cabinets)
  # setup reads its cabinets from its own directory, which a link does not change.
  install(TARGETS setup RUNTIME DESTINATION ${FG_PKG_LIB_DIR})
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/QPLITE.CAB ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples.cab
          DESTINATION ${FG_PKG_LIB_DIR})
  file(RELATIVE_PATH setup_link_target ${CMAKE_INSTALL_FULL_SBINDIR} ${FG_PKG_LIB_DIR}/setup)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_SBINDIR}\")
file(CREATE_LINK ${setup_link_target} \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_SBINDIR}/setup\" SYMBOLIC)")
  install(FILES ${man}/setup.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
  add_dependencies(fg_installables setup setup_cabinets)
endif()
