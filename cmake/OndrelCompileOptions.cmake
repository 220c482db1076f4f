# Shared warning, hardening and sanitizer flags for every target of the project.
add_library(ondrel_compile_options INTERFACE)
target_compile_options(ondrel_compile_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
# Every target threaded alike: the GLib-based libraries ask for -pthread, and a precompiled header
# is refused by a target whose thread macros differ from the one that made it.
target_compile_options(ondrel_compile_options INTERFACE -pthread)
target_link_options(ondrel_compile_options INTERFACE -pthread)
target_compile_definitions(ondrel_compile_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)

# Optimised builds are the ones users run: checked buffers, stack canaries and a read-only
# relocation table (the fortified calls need optimisation to work).
set(release_configs "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
target_compile_options(ondrel_compile_options INTERFACE
    "$<${release_configs}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
target_link_options(ondrel_compile_options INTERFACE "$<${release_configs}:LINKER:-z,relro,-z,now>")

if(ONDREL_WARNINGS_AS_ERRORS)
    target_compile_options(ondrel_compile_options INTERFACE -Werror)
endif()

if(ONDREL_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # The null and alignment checks took a third of the compile time of the tests' own code,
    # nearly all of it in the test frameworks' templates; the code under test keeps them.
    set(test_program "$<BOOL:$<TARGET_PROPERTY:ONDREL_TEST_PROGRAM>>")
    target_compile_options(ondrel_compile_options INTERFACE ${sanitizers}
        "$<${test_program}:-fno-sanitize=null,alignment>")
    target_link_options(ondrel_compile_options INTERFACE ${sanitizers})
endif()

# Each target parses the headers most of its sources read once, not once per source: the build
# on a two-core machine is dominated by parsing Qt, QCoro and the test frameworks.
option(ONDREL_PRECOMPILED_HEADERS "Precompile the headers most sources read" ON)
function(ondrel_precompile target kind)
    if(ONDREL_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
    endif()
endfunction()

# Targets built with the same flags share one precompiled header: each copy of an instrumented
# one is a quarter of a gigabyte, and a dozen of them filled a small build disk.
function(ondrel_precompile_shared target kind)
    if(NOT ONDREL_PRECOMPILED_HEADERS)
        return()
    endif()
    get_property(owner GLOBAL PROPERTY ONDREL_PCH_OWNER_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        ondrel_precompile(${target} ${kind})
        set_property(GLOBAL PROPERTY ONDREL_PCH_OWNER_${kind} ${target})
    endif()
endfunction()

# A target of its own that only precompiles a header, so that building one test program never
# builds another one just for its precompiled header. The caller links what the header reads.
function(ondrel_add_precompile_owner target kind)
    add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Anchor.cpp)
    target_link_libraries(${target} PRIVATE ondrel_compile_options)
    if(ONDREL_PRECOMPILED_HEADERS)
        ondrel_precompile(${target} ${kind})
        set_property(GLOBAL PROPERTY ONDREL_PCH_OWNER_${kind} ${target})
    endif()
endfunction()
