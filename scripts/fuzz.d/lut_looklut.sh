# The LUT inside a look file, behind an XML declaration and the look element.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_looklut_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x00  <LUT>\n    <size>\"2\"</size>\n    <domainmin>\"0,0,0\"</domainmin>\n    <data>\""; head -c 96 /dev/zero | od -An -v -tx1 | tr -d " \n" | tr a-f A-F; printf "\"</data>\n  </LUT>\n</look>\n"; } > "$seeds/look"
}
