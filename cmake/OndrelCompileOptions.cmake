# Shared warning and sanitizer flags for every target of the project.
add_library(ondrel_compile_options INTERFACE)
target_compile_options(ondrel_compile_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
target_compile_definitions(ondrel_compile_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)

if(ONDREL_WARNINGS_AS_ERRORS)
    target_compile_options(ondrel_compile_options INTERFACE -Werror)
endif()

if(ONDREL_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(ondrel_compile_options INTERFACE ${sanitizers})
    target_link_options(ondrel_compile_options INTERFACE ${sanitizers})
endif()
