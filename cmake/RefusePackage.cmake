# Run by CPack before it packages: a build that must not be packaged stops here, with its reason.
message(FATAL_ERROR "randexit: no package is made: ${CPACK_RANDEXIT_REFUSAL}")
