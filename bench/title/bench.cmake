# The whole sample title, played in-process on the real clock; its files are copied beside the
# benchmark, since the engine runs the scripts of its own folder.
qv_link_group(${target} ${QV_ENGINE_LIBS})
add_dependencies(${target} sample_title)
target_compile_definitions(${target} PRIVATE QV_TITLE_DIR="${CMAKE_BINARY_DIR}/title")
