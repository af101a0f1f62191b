# The movie bench drives the movie graphs through their test seams; the FFmpeg anchor is a
# platform helper, so the bench sees no FFmpeg header.
qv_link_group(${target} platform)
