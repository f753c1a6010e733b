# Compiler settings, the Wine test runner and small helpers shared by every target.

option(Z7_WERROR "Treat warnings as errors" ON)
add_compile_options(-Wall -Wextra)
# GCC 12 reports std::string assignments from literals as overlapping copies at -O2
# (GCC bug 105329); the warning carries no signal for this code base.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(Z7_WERROR)
    add_compile_options(-Werror)
endif()

if(WIN32)
    add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX)
    # Static runtime: every binary imports only system DLLs.
    add_link_options(-static -static-libgcc -static-libstdc++)
    # Release binaries ship without the symbol table and the static runtime's debug
    # sections (most of each file otherwise); Debug and RelWithDebInfo keep them.
    add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(Z7_ARCH x86)
    else()
        set(Z7_ARCH x64)
    endif()
    set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

    # Every test runs through Wine in the prefix the test scripts prepare.
    set(Z7_WINEPREFIX "${CMAKE_SOURCE_DIR}/build/wineprefix" CACHE PATH "Wine prefix for tests")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env WINEPREFIX=${Z7_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
        ${Z7_WINE_LOADER})
else()
    set(Z7_ARCH native)
    option(Z7_SANITIZE "Build with address and undefined-behaviour sanitizers" ON)
    if(Z7_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()

function(z7_generate_deployment_header)
    string(LENGTH "${Z7_INIT_KEY_HEX}" key_len)
    if(NOT key_len EQUAL 32 OR NOT Z7_INIT_KEY_HEX MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "Z7_INIT_KEY_HEX must be 32 hex digits")
    endif()
    set(bytes "")
    foreach(i RANGE 0 30 2)
        string(SUBSTRING "${Z7_INIT_KEY_HEX}" ${i} 2 byte)
        list(APPEND bytes "0x${byte}")
    endforeach()
    list(JOIN bytes ", " Z7_INIT_KEY_BYTES)
    if(NOT Z7_HOSTS_NAME MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
        message(FATAL_ERROR "Z7_HOSTS_NAME must be a host name (letters, digits, dots, hyphens)")
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/config/deployment.h.in
                   ${CMAKE_BINARY_DIR}/generated/z7/deployment.h @ONLY)
endfunction()

# A DLL with undecorated exports from a .def file.
function(z7_module_exports target def_file)
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_sources(${target} PRIVATE ${def_file})
    if(Z7_ARCH STREQUAL "x86")
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
    endif()
endfunction()

# The type library of a COM server from its IDL: <name>.tlb (embedded as TYPELIB 1 by the
# server's .rc), the header <name>.h and the GUIDs in the library <name>_ids, all in the
# calling folder's build folder. The IDL source is UTF-8; widl copies help-string bytes
# unchanged and OLE reads them in the system code page, so it is handed over in GBK.
function(z7_type_library name comment)
    find_path(Z7_WIDL_INCLUDE oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH)
    find_path(Z7_WIDL_TLB_DIR stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
              NO_CMAKE_FIND_ROOT_PATH)
    if(NOT Z7_WIDL_INCLUDE OR NOT Z7_WIDL_TLB_DIR)
        message(FATAL_ERROR "widl needs Wine's IDL files and stdole2.tlb (packages libwine-dev, wine64)")
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR})
    set(idl ${CMAKE_CURRENT_SOURCE_DIR}/${name}.idl)
    add_custom_command(
        OUTPUT ${out}/${name}.tlb ${out}/${name}.h ${out}/${name}_i.c
        COMMAND iconv -f UTF-8 -t GBK ${idl} -o ${out}/${name}.idl
        COMMAND ${Z7_WIDL} --win64 -I${Z7_WIDL_INCLUDE} -L${Z7_WIDL_TLB_DIR} -t -h -u
                -o ${name} ${name}.idl
        WORKING_DIRECTORY ${out}
        DEPENDS ${idl}
        COMMENT "${comment}")
    add_custom_target(${name}_typelib DEPENDS ${out}/${name}.tlb)
    # The interface's GUIDs, for the server and its C++ clients.
    add_library(${name}_ids STATIC ${out}/${name}_i.c)
    target_include_directories(${name}_ids PUBLIC ${out})
    add_dependencies(${name}_ids ${name}_typelib)
endfunction()
