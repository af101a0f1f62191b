# The sound bench pulls the mixer through its test seam and anchors on SDL's own mixer, which
# the platform target brings in.
qv_link_group(${target} platform)
