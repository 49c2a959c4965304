# On Windows the executable's file-version resource carries the same four numbers that the programs show
# and stamp on posted coupons (FN_BuscaVersaoExe); elsewhere the compiled-in definitions are all there is.
function(varno_add_version_resource target description)
    if(WIN32)
        set(VARNO_RC_DESCRIPTION "${description}")
        set(VARNO_RC_NAME "${target}")
        configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    endif()
endfunction()
