# The release engine's libraries as one group with the converter, which compiles the titles;
# the sample title's folder is laid out first. Lua runs as a subprocess.
qv_link_group(${target} ${QV_ENGINE_LIBS_R} converter)
add_dependencies(${target} sample_title)
target_compile_definitions(${target} PRIVATE QV_SAMPLE_TITLE_DIR="${CMAKE_BINARY_DIR}/title")
