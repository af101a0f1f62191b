# The text benchmark draws through the library and the engine's text objects and anchors on
# FreeType's bare rendering, which only the platform may call (platform/gdi/gdi_bare.h).
qv_link_group(${target} ${QV_ENGINE_LIBS} library_core library_3d)
