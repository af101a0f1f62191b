# The sound bench pulls the mixer through its test seam and anchors on SDL's own mixer, which
# the platform target brings in.
qv_link_group(${target} platform)
# The definition of a long ogg is timed through the sound library module itself.
target_compile_definitions(${target} PRIVATE QV_ORSEL_MODULE="$<TARGET_FILE:Orsel>")
add_dependencies(${target} Orsel)
