# The text benchmark draws through the library and anchors on FreeType's bare rendering, which
# only the platform may call (platform/gdi/gdi_bare.h).
# The vertical page runs the engine's text layout.
qv_link_group(${target} ${QV_ENGINE_LIBS} library_core library_3d)
