# The 2D benchmark decodes pictures through the platform's loader and through bare libpng and
# libjpeg (which the platform links) in the same run.
target_link_libraries(${target} PRIVATE platform)
