# The MIDI bench plays through the media graphs and the MIDI source's test seams.
qv_link_group(${target} platform)
