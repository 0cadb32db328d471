# cmake -DLIST=<file of names> -DDIR=<folder> -DOUT=<source> -P EmbedFiles.cmake
# Writes a C++ source holding each listed file of DIR as a byte array and
# the table gaxVwr::embeddedFiles of name, size and bytes, in list order.
file(STRINGS ${LIST} names)
set(arrays "")
set(table "")
set(i 0)
foreach(name ${names})
  file(READ ${DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "  const unsigned char file${i}[] = {\n    ${bytes}\n  };\n")
  string(APPEND table "    {\"${name}\", sizeof(file${i}), file${i}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from ${LIST}; do not edit.\n"
  "#include \"libs/gaxVwr/EmbeddedFiles.h\"\n\n"
  "namespace gaxVwr {\n\nnamespace {\n\n${arrays}\n}\n\n"
  "  const EmbeddedFile embeddedFiles[] = {\n${table}  };\n"
  "  const int embeddedFileCount = ${i};\n\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
