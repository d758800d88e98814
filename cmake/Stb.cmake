# The stb headers (the PNG writer and reader of panelhost and its tests): the
# folder that holds stb_image_write.h, in STB_INCLUDE_DIR. Debian puts them in
# /usr/include/stb. Header-only and the same for every target, so a cross
# build may take the build machine's copy when its own root has none; only
# that folder is ever added, so no other header of the build machine can
# reach the cross build.
find_path(STB_INCLUDE_DIR stb_image_write.h
    PATH_SUFFIXES stb
    CMAKE_FIND_ROOT_PATH_BOTH
    DOC "The folder that holds stb_image_write.h"
    REQUIRED)
