# The LUT object element with its sub-LUT, read by the XML tag reader.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_objectxml_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x00<is3d>\"0\"</is3d>\n<size>\"2\"</size>\n<min>\"0,0,0\"</min>\n<max>\"1,1,1\"</max>\n<data>\""; head -c 32 /dev/zero | od -An -v -tx1 | tr -d " \n" | tr a-f A-F; printf "\"</data>\n<sublut>\n<is3d>\"0\"</is3d>\n<size>\"2\"</size>\n<data>\""; head -c 32 /dev/zero | od -An -v -tx1 | tr -d " \n"; printf "\"</data>\n</sublut>\n"; } > "$seeds/object"
}
