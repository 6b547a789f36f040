# The help file: the help compiler turns the help source into NORKHELP.HLP
# next to the programs; it is installed with the other data files.
set(NORK_HELP_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/norkhelp.txt)
set(NORK_HELP_FILE ${NORK_PROGRAM_DIR}/NORKHELP.HLP)
add_custom_command(
  OUTPUT ${NORK_HELP_FILE}
  COMMAND nork_helpc ${NORK_HELP_SOURCE} ${NORK_HELP_FILE}
  DEPENDS nork_helpc ${NORK_HELP_SOURCE}
  COMMENT "Compiling the help file NORKHELP.HLP"
  VERBATIM)
add_custom_target(nork_help_file ALL DEPENDS ${NORK_HELP_FILE})
install(FILES ${NORK_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/nork)
