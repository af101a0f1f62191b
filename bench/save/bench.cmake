# The engine libraries as one group, as the programs link them.
qv_link_group(${target} ${QV_ENGINE_LIBS})
# The load plays a title with a sound, through the build's own sound module.
target_compile_definitions(${target} PRIVATE QV_ORSEL_MODULE="$<TARGET_FILE:Orsel>")
add_dependencies(${target} Orsel)
