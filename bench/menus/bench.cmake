# The engine libraries as one group, as the programs link them.
qv_link_group(${target} ${QV_ENGINE_LIBS})
