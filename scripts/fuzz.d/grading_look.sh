# A look file: mask, shaders and the LUT size, read from a file.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_look_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' '<?xml version="1.0" ?>\n<look>\n<mask><midpoint>"40"</midpoint></mask>\n<shaders><shader><name>"A"</name></shader><shader><name>"MORVEK.ColorSpace"</name></shader></shaders>\n<LUT><size>"2"</size></LUT>\n</look>\n' > "$seeds/look"
}
