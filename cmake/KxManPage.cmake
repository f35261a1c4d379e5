# Run at install time (install(CODE) in src/app): writes the manual page from the installed
# program's own --help text and compresses it as Debian wants (gzip -9, no name, no time).
#
# Expects KX_MAN_PROGRAM (the built program), KX_MAN_PAGE (the .1 file to write; the .gz
# lands beside it), KX_MAN_VERSION, KX_MAN_SUMMARY and KX_MAN_SCRIPT (help-to-man.awk).
# The date is the build's (string(TIMESTAMP) honours SOURCE_DATE_EPOCH for a reproducible
# page).

find_program(KX_MAN_AWK NAMES mawk gawk awk REQUIRED)
find_program(KX_MAN_GZIP gzip REQUIRED)

execute_process(COMMAND "${KX_MAN_PROGRAM}" --help
    OUTPUT_FILE "${KX_MAN_PAGE}.help"
    RESULT_VARIABLE help_result)
if(NOT help_result EQUAL 0)
    message(FATAL_ERROR "manual page: ${KX_MAN_PROGRAM} --help failed (${help_result})")
endif()

string(TIMESTAMP man_date "%Y-%m-%d" UTC)
execute_process(
    COMMAND "${KX_MAN_AWK}" -v "version=${KX_MAN_VERSION}" -v "date=${man_date}"
        -v "summary=${KX_MAN_SUMMARY}" -f "${KX_MAN_SCRIPT}" "${KX_MAN_PAGE}.help"
    OUTPUT_FILE "${KX_MAN_PAGE}"
    RESULT_VARIABLE awk_result)
if(NOT awk_result EQUAL 0)
    message(FATAL_ERROR "manual page: the --help text could not be turned into ${KX_MAN_PAGE}")
endif()

execute_process(COMMAND "${KX_MAN_GZIP}" -9 -n -f "${KX_MAN_PAGE}" RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "manual page: gzip of ${KX_MAN_PAGE} failed")
endif()
