# The converter library, as QVConverter links it.
qv_link_group(${target} converter qv_shared)
