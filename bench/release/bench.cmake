# The release engine's libraries as one group with the converter, which compiles the titles;
# the sample title's folder is laid out first. Lua runs as a subprocess.
qv_link_group(${target} ${QV_ENGINE_LIBS_R} converter)
add_dependencies(${target} sample_title)
target_compile_definitions(${target} PRIVATE QV_SAMPLE_TITLE_DIR="${CMAKE_BINARY_DIR}/title")
# The sample's oggs play through the sound library module, which the engine loads from its folder.
add_dependencies(${target} Orsel)
add_custom_command(TARGET ${target} POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Orsel>" "$<TARGET_FILE_DIR:${target}>/libOrsel.so")
